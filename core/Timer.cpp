#include "core/Timer.h"

#include <memory>
#include <unordered_map>

#include "core/Failure.h"
#include "platform/ui/UiTimer.h"

namespace System {

namespace {

// UI thread only. Callbacks are shared so that one that clears or resets its
// own timer stays alive until it returns.
std::unordered_map<uintptr_t, std::shared_ptr<Timer::Callback>>& timerTable()
{
    static std::unordered_map<uintptr_t, std::shared_ptr<Timer::Callback>> table;
    return table;
}

}  // namespace

Timer::~Timer()
{
    try {
        clear();
    } catch (const std::exception&) {
        // Logged by the builder; a destructor lets nothing escape.
    }
}

void Timer::set(uint32_t milliseconds, Callback callback)
{
    const uintptr_t id = Platform::Ui::setTimer(id_, milliseconds, &Timer::timerProc);
    if (id == 0) throw makeLastErrorException("SetTimer", "System::Timer::set");
    id_ = id;
    timerTable()[id] = std::make_shared<Callback>(std::move(callback));
}

void Timer::clear()
{
    if (id_ == 0) return;
    if (!Platform::Ui::killTimer(id_)) throw makeLastErrorException("KillTimer", "System::Timer::clear");
    timerTable().erase(id_);
    id_ = 0;
}

void Timer::timerProc(uintptr_t, uint32_t, uintptr_t id, uint32_t)
{
    const auto it = timerTable().find(id);
    if (it == timerTable().end()) return;
    const std::shared_ptr<Callback> callback = it->second;
    if (*callback) (*callback)();
}

}  // namespace System
