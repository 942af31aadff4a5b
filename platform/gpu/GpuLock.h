#pragma once
// The process-wide GPU lock. The layer has one GL context; the thread that
// holds this lock has it current. Every call into the device or its context
// takes the lock itself. The lock is recursive, and the context is given up
// when the outermost lock ends: EGL lets no thread take a context that
// another thread has current, and a thread may go idle for good after its
// GPU work. Giving it up and taking it again costs about 0.1 ms once work
// was queued, so a caller that issues many calls (a render task) holds one
// GpuLock around all of them.
#include <cstdint>

namespace Platform::Gpu {

class GpuLock {
public:
    GpuLock();
    ~GpuLock();
    GpuLock(const GpuLock&) = delete;
    GpuLock& operator=(const GpuLock&) = delete;

    // How often the context moved from one thread to another (for tests).
    static uint64_t handOverCount();
};

}  // namespace Platform::Gpu
