#include "platform/ui/UiTimer.h"

#include <glib.h>

#include <algorithm>
#include <map>

#include "platform/os/Error.h"

namespace Platform::Ui {

namespace {

struct TimerEntry {
    guint source = 0;
    TimerProc proc = nullptr;
};

std::map<uintptr_t, TimerEntry>& timers()
{
    static std::map<uintptr_t, TimerEntry> t;
    return t;
}

uintptr_t nextId = 1;

gboolean tick(gpointer data)
{
    const auto id = reinterpret_cast<uintptr_t>(data);
    const auto it = timers().find(id);
    if (it == timers().end()) return G_SOURCE_REMOVE;
    postTimerMessage(id, it->second.proc);
    return G_SOURCE_CONTINUE;
}

}  // namespace

uintptr_t setTimer(uintptr_t id, uint32_t milliseconds, TimerProc proc)
{
    if (!isUiThread()) {
        Os::setLastError(Os::ErrorInvalidThreadId);
        return 0;
    }
    auto& t = timers();
    auto it = id != 0 ? t.find(id) : t.end();
    if (it == t.end()) {
        while (nextId == 0 || t.count(nextId)) ++nextId;
        it = t.emplace(nextId++, TimerEntry{}).first;
    } else {
        g_source_remove(it->second.source);
    }
    it->second.proc = proc;
    const guint interval = std::max<uint32_t>(milliseconds, 10);
    it->second.source = g_timeout_add(interval, tick, reinterpret_cast<gpointer>(it->first));
    return it->first;
}

bool killTimer(uintptr_t id)
{
    auto& t = timers();
    const auto it = t.find(id);
    if (it == t.end() || !isUiThread()) {
        Os::setLastError(it == t.end() ? Os::ErrorInvalidParameter : Os::ErrorInvalidThreadId);
        return false;
    }
    g_source_remove(it->second.source);
    t.erase(it);
    return true;
}

}  // namespace Platform::Ui
