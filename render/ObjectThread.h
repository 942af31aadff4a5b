#pragma once
// A render worker's object thread: a worker thread whose tasks hold the GPU
// lock, taken by the first task after the queue ran empty and kept over the
// tasks that follow until the queue runs empty again. Taking and giving up
// the lock per task would hand the GPU context over between threads each
// time; a task that waits on another thread gives it up meanwhile through
// Platform::Gpu::GpuLockSuspend.
#include <cstdint>
#include <functional>
#include <optional>

#include "core/WorkerThread.h"
#include "platform/gpu/GpuLock.h"

namespace Render {

class ObjectThread {
public:
    // Posting blocks while that many tasks wait. A thread whose tasks never
    // draw (the audio one) does not hold the GPU.
    ObjectThread(const char* name, int32_t queueBound, bool holdsGpu = true);
    ~ObjectThread();
    ObjectThread(const ObjectThread&) = delete;
    ObjectThread& operator=(const ObjectThread&) = delete;

    // Task key 0, as every object-thread task.
    template <class F>
    void post(F&& task)
    {
        thread_.post(0, std::forward<F>(task));
    }
    void flush() { thread_.flush(); }
    void stop() { thread_.stop(); }
    Worker::WorkerThread& thread() { return thread_; }

private:
    void hold();

    Worker::WorkerThread thread_;
    const bool holdsGpu_;
    // Touched only on the thread itself.
    std::optional<Platform::Gpu::GpuLock> held_;
};

}  // namespace Render
