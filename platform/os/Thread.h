#pragma once
// Names and priorities of the calling thread.
#include <cstdint>

namespace Platform::Os {

// Windows thread priorities.
enum : int32_t {
    ThreadPriorityIdle = -15,
    ThreadPriorityLowest = -2,
    ThreadPriorityBelowNormal = -1,
    ThreadPriorityNormal = 0,
    ThreadPriorityAboveNormal = 1,
    ThreadPriorityHighest = 2,
    ThreadPriorityTimeCritical = 15,
};

// The nice value that stands for a Windows thread priority; false for a
// value Windows does not accept.
bool niceForThreadPriority(int32_t priority, int& nice);

// Applies a Windows thread priority to the calling thread through its nice
// value. False with the last error set: 87 for a value Windows refuses,
// 5 when raising needs a privilege the process lacks.
bool setCurrentThreadPriority(int32_t priority);
// The nice value of the calling thread.
int currentThreadNice();

// The name the system shows for the calling thread (cut to 15 bytes, the
// longest the kernel keeps).
void setCurrentThreadName(const char* name);

// How many processors the calling thread may run on (its affinity, as the
// process's affinity mask counts them); at least 1.
unsigned usableProcessors();

}  // namespace Platform::Os
