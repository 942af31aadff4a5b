#pragma once
// The process-wide GPU lock. The layer has one GL context; the thread that
// holds this lock has it current. Every call into the device or its context
// takes the lock itself; callers that issue many calls hold a GpuLock around
// them so that the context stays with their thread. The lock is recursive.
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
