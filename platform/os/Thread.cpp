#include "platform/os/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/Error.h"

namespace Platform::Os {

bool niceForThreadPriority(int32_t priority, int& nice)
{
    switch (priority) {
        case ThreadPriorityIdle:
            nice = 19;
            return true;
        case ThreadPriorityLowest:
            nice = 10;
            return true;
        case ThreadPriorityBelowNormal:
            nice = 5;
            return true;
        case ThreadPriorityNormal:
            nice = 0;
            return true;
        case ThreadPriorityAboveNormal:
            nice = -5;
            return true;
        case ThreadPriorityHighest:
            nice = -10;
            return true;
        case ThreadPriorityTimeCritical:
            nice = -20;
            return true;
        default:
            return false;
    }
}

bool setCurrentThreadPriority(int32_t priority)
{
    int nice = 0;
    if (!niceForThreadPriority(priority, nice)) {
        setLastError(ErrorInvalidParameter);
        return false;
    }
    // On Linux the nice value of a thread id applies to that thread alone.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    return true;
}

int currentThreadNice()
{
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

void setCurrentThreadName(const char* name)
{
    char cut[16] = {};
    if (name) std::strncpy(cut, name, sizeof cut - 1);
    ::pthread_setname_np(::pthread_self(), cut);
}

unsigned usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1u;
}

}  // namespace Platform::Os
