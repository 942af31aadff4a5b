#include "platform/os/HangWatchdog.h"

#include <algorithm>
#include <exception>

#include "platform/os/Thread.h"

namespace Platform::Os {

HangWatchdog::HangWatchdog(uint32_t stallMilliseconds, Callback onHang)
    : stall_(stallMilliseconds), onHang_(std::move(onHang)), lastBeat_(Clock::now())
{
    thread_ = std::thread([this] { run(); });
}

HangWatchdog::~HangWatchdog()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void HangWatchdog::beat()
{
    std::lock_guard lock(mutex_);
    lastBeat_ = Clock::now();
    fired_ = false;
}

void HangWatchdog::pause()
{
    std::lock_guard lock(mutex_);
    ++paused_;
}

void HangWatchdog::resume()
{
    std::lock_guard lock(mutex_);
    if (paused_ > 0 && --paused_ == 0) {
        lastBeat_ = Clock::now();
        fired_ = false;
    }
}

void HangWatchdog::run()
{
    setCurrentThreadName("HangWatchdog");
    const auto step = std::clamp(stall_ / 10, std::chrono::milliseconds(5), std::chrono::milliseconds(1000));
    std::unique_lock lock(mutex_);
    while (!stop_) {
        wake_.wait_for(lock, step, [this] { return stop_; });
        if (stop_) break;
        if (paused_ > 0 || fired_ || Clock::now() - lastBeat_ < stall_) continue;
        fired_ = true;
        lock.unlock();
        try {
            if (onHang_) onHang_();
        } catch (...) {
            // A failed rescue must not end the program it tried to rescue.
        }
        lock.lock();
    }
}

}  // namespace Platform::Os
