#include "platform/gpu/GpuLock.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/gpu/GlInternal.h"

namespace Platform::Gpu {

namespace {

std::mutex lockMutex;
std::condition_variable lockFree;
std::thread::id owner;
int depth = 0;
bool contextBound = false;  // current on the owner (or on nobody)
std::atomic<uint64_t> handOvers{0};
std::atomic<bool> noFlushOnRelease{false};

EGLDisplay lockDisplay = EGL_NO_DISPLAY;
EGLContext lockContext = EGL_NO_CONTEXT;

}  // namespace

void setLockContext(EGLDisplay display, EGLContext context, bool releaseWithoutFlush)
{
    std::lock_guard l(lockMutex);
    lockDisplay = display;
    lockContext = context;
    noFlushOnRelease = context != EGL_NO_CONTEXT && releaseWithoutFlush;
    contextBound = context != EGL_NO_CONTEXT && eglGetCurrentContext() == context;
}

void GpuLock::enter(int levels)
{
    if (levels <= 0) return;
    const auto me = std::this_thread::get_id();
    std::unique_lock l(lockMutex);
    if (depth > 0 && owner == me) {
        depth += levels;
        return;
    }
    lockFree.wait(l, [] { return depth == 0; });
    owner = me;
    depth = levels;
    if (lockContext != EGL_NO_CONTEXT && eglGetCurrentContext() != lockContext) {
        eglMakeCurrent(lockDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, lockContext);
        contextBound = true;
        handOvers.fetch_add(1, std::memory_order_relaxed);
    }
}

int GpuLock::leaveAll()
{
    std::unique_lock l(lockMutex);
    if (depth == 0 || owner != std::this_thread::get_id()) return 0;
    const int levels = depth;
    depth = 0;
    // A thread may sit idle for as long as it likes after its GPU work, and
    // EGL lets nobody else make the context current meanwhile: give it up.
    if (contextBound && lockContext != EGL_NO_CONTEXT) {
        eglMakeCurrent(lockDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        contextBound = false;
    }
    owner = {};
    l.unlock();
    lockFree.notify_one();
    return levels;
}

GpuLock::GpuLock()
{
    enter(1);
}

GpuLock::~GpuLock()
{
    {
        std::lock_guard l(lockMutex);
        if (depth > 1) {
            --depth;
            return;
        }
    }
    leaveAll();
}

uint64_t GpuLock::handOverCount()
{
    return handOvers.load(std::memory_order_relaxed);
}

bool GpuLock::heldByCaller()
{
    std::lock_guard l(lockMutex);
    return depth > 0 && owner == std::this_thread::get_id();
}

bool GpuLock::releaseWithoutFlush()
{
    return noFlushOnRelease.load();
}

GpuLockSuspend::GpuLockSuspend() : depth_(GpuLock::leaveAll()) {}

GpuLockSuspend::~GpuLockSuspend()
{
    GpuLock::enter(depth_);
}

}  // namespace Platform::Gpu
