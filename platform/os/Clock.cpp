#include "platform/os/Clock.h"

#include <ctime>

namespace Platform::Os {

LocalTime localNow()
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t {};
    localtime_r(&ts.tv_sec, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
            t.tm_min,         t.tm_sec,     static_cast<int>(ts.tv_nsec / 1000000)};
}

int64_t performanceCounter()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t performanceFrequency()
{
    return 1000000000;
}

uint64_t tickCount()
{
    return static_cast<uint64_t>(performanceCounter() / 1000000);
}

}  // namespace Platform::Os
