#pragma once
#include <cstdint>

namespace Platform::Os {

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};

// The wall clock in the local time zone.
LocalTime localNow();
// A monotonic counter and its ticks per second.
int64_t performanceCounter();
int64_t performanceFrequency();
// Milliseconds of the monotonic clock, for time-outs and tick counts.
uint64_t tickCount();

}  // namespace Platform::Os
