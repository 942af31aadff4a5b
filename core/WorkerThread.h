#pragma once
// A named worker thread with a first-in, first-out queue of keyed tasks.
// Callers post tasks, drop queued tasks by key and wait until everything
// posted so far has run. A task's exception is logged and handed to the UI
// thread (event command 4), where it is fatal; the worker goes on.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/InlineFunction.h"
#include "core/Sync.h"

namespace Worker {

class WorkerThread {
public:
    using Function = std::function<void()>;
    // What is posted: held inside the task (no allocation per post) when its
    // captures fit, as those of the render and cache workers do.
    using TaskFunction = System::InlineFunction<void(), 112>;
    // Sets a flush's event when its task is destroyed: after it ran, and
    // just as well when it is dropped unrun (cancel, stop, post after stop).
    class FlushSignal {
    public:
        FlushSignal() = default;
        explicit FlushSignal(Sync::Event* done) : done_(done) {}
        FlushSignal(FlushSignal&& other) noexcept : done_(std::exchange(other.done_, nullptr)) {}
        FlushSignal& operator=(FlushSignal&& other) noexcept
        {
            if (this != &other) {
                signal();
                done_ = std::exchange(other.done_, nullptr);
            }
            return *this;
        }
        ~FlushSignal() { signal(); }

    private:
        void signal()
        {
            if (done_) std::exchange(done_, nullptr)->set();
        }
        Sync::Event* done_ = nullptr;
    };
    struct Task {
        int32_t key = 0;
        TaskFunction function;
        FlushSignal flushed;
    };
    static constexpr int32_t flushKey = -1;

    // The name is kept, not copied. A failed thread start raises
    // std::system_error (resource unavailable, try again).
    explicit WorkerThread(const char* name);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Queues a task; blocks while a bounded queue is full. After stop (also
    // while blocked when stop comes) the function is destroyed unrun.
    void post(int32_t key, TaskFunction function);
    // Removes every queued task with the key; the running one is not affected.
    void cancel(int32_t key);
    // Returns when every task posted before it has run or been removed; at
    // once on a stopped worker. From the worker's own thread it raises
    // std::system_error (resource deadlock would occur) instead of hanging.
    void flush();
    // Finishes the running task, joins the thread and drops the queue; the
    // dropped tasks are destroyed unrun (flush markers among them release
    // their waiters). A second call does nothing. Not from the worker itself.
    void stop();

    // Runs on the worker's thread whenever its queue has run empty, before it
    // sleeps, and once more as the thread ends: an owner that keeps a
    // resource over consecutive tasks gives it up there.
    void setIdleHandler(Function handler);
    // How long the thread looks for a next task before it counts as idle and
    // sleeps; 0 (the default) sleeps at once. Set right after construction.
    void setIdleSpin(std::chrono::microseconds spin);
    // Runs on the worker's thread before every task but a flush's, inside
    // the task's exception handling. Set right after construction.
    void setTaskPrologue(Function prologue) { prologue_ = std::move(prologue); }

    // Owners bound the queue right after construction: semaphore().setMax(n).
    Sync::Semaphore& semaphore() { return semaphore_; }
    const char* name() const { return name_; }
    // The worker whose thread calls, or null on any other thread.
    static const WorkerThread* current();
    bool isRunning() const { return running_; }
    bool isBusy() const { return busy_; }
    size_t queuedCount() const;

private:
    void postTask(Task task);
    Task popTask();
    void runIdleHandler(std::shared_ptr<Function> idle);
    bool processTask();
    void threadMain();

    mutable std::mutex mutex_;
    Sync::Event wake_;
    std::thread thread_;
    // A ring over a buffer that only grows: once it holds the most tasks
    // ever queued at once, queueing allocates nothing. Under the mutex.
    std::vector<Task> ring_;
    size_t head_ = 0;
    size_t count_ = 0;
    std::shared_ptr<Function> idle_;
    Function prologue_;
    std::atomic<size_t> queued_{0};
    std::atomic<int64_t> spin_{0};  // microseconds
    Sync::Semaphore semaphore_;
    std::atomic<bool> running_{true};
    std::atomic<bool> busy_{false};
    const char* name_;
    // Set by the thread as it ends, so that stop waits in a wait that keeps
    // serving what the worker sends to the UI thread.
    Sync::Event exited_;
};

}  // namespace Worker
