#pragma once
// The process-wide GPU lock. The layer has one GL context; the thread that
// holds this lock has it current. Every call into the device or its context
// takes the lock itself. The lock is recursive, and the context is given up
// when the outermost lock ends: EGL lets no thread take a context that
// another thread has current, and a thread may go idle for good after its
// GPU work. The context is made with the "release without flush" behaviour
// where EGL offers it, so giving it up and taking it again costs about a
// microsecond and queued work simply carries on on the next thread; without
// it every release flushes (about 0.3 ms on llvmpipe once work was queued).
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
    // Whether releasing the context leaves queued work unflushed.
    static bool releaseWithoutFlush();
    // Whether the calling thread holds the lock.
    static bool heldByCaller();

    // For scopes that give the lock up for a while inside a locked stretch:
    // leaveAll gives up every level the calling thread holds and returns how
    // many it held (0 when it held none); enter takes that many levels again.
    static int leaveAll();
    static void enter(int levels);
};

// Gives up the calling thread's hold of the lock, at whatever depth, for a
// wait on another thread that may need the GPU itself (a cache that uploads,
// an event set after a draw), and takes it back at the same depth when the
// scope ends. Holding the lock through such a wait deadlocks. Nothing when
// the thread holds no lock.
class GpuLockSuspend {
public:
    GpuLockSuspend();
    ~GpuLockSuspend();
    GpuLockSuspend(const GpuLockSuspend&) = delete;
    GpuLockSuspend& operator=(const GpuLockSuspend&) = delete;

private:
    int depth_ = 0;
};

}  // namespace Platform::Gpu
