#include "core/WorkerThread.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/EventService.h"
#include "core/Log.h"
#include "core/Process.h"
#include "platform/os/Thread.h"

namespace Worker {

namespace {

thread_local const WorkerThread* currentWorker = nullptr;

void handOver(const char* name, const char* text)
{
    System::Log::error("Worker::WorkerThread::processTask", "[%s] exception.\n%s", name, text);
    auto* copy = new std::runtime_error(text);
    // Nobody to take it (no command window): the copy is freed here.
    if (!Event::postEventCommand(Event::EventCommandType::Rethrow, reinterpret_cast<Platform::Ui::LParam>(copy)))
        delete copy;
}

}  // namespace

WorkerThread::WorkerThread(const char* name) : name_(name ? name : "")
{
    thread_ = std::thread([this] { threadMain(); });
}

WorkerThread::~WorkerThread()
{
    stop();
}

void WorkerThread::post(int32_t key, TaskFunction function)
{
    postTask({key, std::move(function), {}});
}

void WorkerThread::postTask(Task task)
{
    if (!running_) return;
    if (!semaphore_.acquire()) return;  // closed by stop while waiting for room
    std::lock_guard lock(mutex_);
    // Checked again under the lock: stop may have come while this post waited.
    if (!running_) {
        semaphore_.release(1);
        return;
    }
    // The worker waits only after it saw the queue empty: a queue that holds
    // tasks needs no wake-up (this saves a system call per task).
    if (count_ == 0) wake_.set();
    if (count_ == ring_.size()) {
        std::vector<Task> grown(std::max<size_t>(8, ring_.size() * 2));
        for (size_t i = 0; i < count_; ++i) grown[i] = std::move(ring_[(head_ + i) % ring_.size()]);
        ring_.swap(grown);
        head_ = 0;
    }
    ring_[(head_ + count_) % ring_.size()] = std::move(task);
    ++count_;
    queued_.store(count_, std::memory_order_release);
}

WorkerThread::Task WorkerThread::popTask()
{
    std::lock_guard lock(mutex_);
    Task task;
    if (count_ > 0) {
        task = std::move(ring_[head_]);
        head_ = (head_ + 1) % ring_.size();
        --count_;
        queued_.store(count_, std::memory_order_release);
        semaphore_.release(1);
    }
    return task;
}

void WorkerThread::cancel(int32_t key)
{
    // Destroyed outside the lock: a dropped flush marker wakes its waiter.
    std::vector<Task> removed;
    {
        std::lock_guard lock(mutex_);
        size_t kept = 0;
        for (size_t i = 0; i < count_; ++i) {
            Task& task = ring_[(head_ + i) % ring_.size()];
            if (task.key == key)
                removed.push_back(std::move(task));
            else if (kept++ != i)
                ring_[(head_ + kept - 1) % ring_.size()] = std::move(task);
        }
        for (size_t i = kept; i < count_; ++i) ring_[(head_ + i) % ring_.size()] = Task{};
        count_ = kept;
        queued_.store(count_, std::memory_order_release);
        if (!removed.empty() && semaphore_.hasHandle()) semaphore_.release(static_cast<int32_t>(removed.size()));
    }
}

namespace {

// Trivially destructible, so it can still be read once the thread's other
// thread-local objects are destroyed.
thread_local bool ownFlushEventGone = false;

struct OwnFlushEvent {
    Sync::Event event;
    ~OwnFlushEvent() { ownFlushEventGone = true; }
};

}  // namespace

void WorkerThread::flush()
{
    // The marker could only run after this call returned: refuse instead of hanging.
    if (thread_.get_id() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    if (ownFlushEventGone) {
        // A flush from a static's destructor at exit, after this thread's
        // own event went: one event kept to the end serves such late flushes.
        static std::mutex lateMutex;
        static Sync::Event* const late = new Sync::Event;
        std::lock_guard lock(lateMutex);
        late->reset();
        postTask({flushKey, [] {}, FlushSignal(late)});
        late->wait();
        return;
    }
    // One event per calling thread, reused: a flush allocates nothing. It
    // outlives the wait, so the worker's set never touches a freed event.
    thread_local OwnFlushEvent done;
    done.event.reset();
    postTask({flushKey, [] {}, FlushSignal(&done.event)});
    done.event.wait();
}

bool WorkerThread::processTask()
{
    busy_ = true;
    Task task = popTask();
    if (!task.function) {
        busy_ = false;
        return false;
    }
    try {
        if (prologue_ && task.key != flushKey) prologue_();
        task.function();
    } catch (const std::exception& e) {
        handOver(name_, e.what());
    } catch (...) {
        // Not a standard exception: still no reason to take the process down here.
        handOver(name_, "unknown exception.");
    }
    busy_ = false;
    task.function = nullptr;
    task.flushed = {};
    return true;
}

void WorkerThread::setIdleSpin(std::chrono::microseconds spin)
{
    spin_ = spin.count();
}

void WorkerThread::setIdleHandler(Function handler)
{
    auto shared = handler ? std::make_shared<Function>(std::move(handler)) : nullptr;
    std::lock_guard lock(mutex_);
    idle_ = std::move(shared);
}

void WorkerThread::runIdleHandler(std::shared_ptr<Function> idle)
{
    if (!idle) return;
    try {
        (*idle)();
    } catch (const std::exception& e) {
        handOver(name_, e.what());
    }
}

const WorkerThread* WorkerThread::current()
{
    return currentWorker;
}

void WorkerThread::threadMain()
{
    currentWorker = this;
    Platform::Os::setCurrentThreadName(name_);
    System::Process::SetThreadPriority("WorkerThreadPriority");
    while (running_) {
        if (const int64_t spin = spin_.load(); spin > 0 && running_) {
            // A producer that posts task after task would otherwise wake
            // this thread (and make it give up and retake what it holds)
            // once per task.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spin);
            while (queued_.load(std::memory_order_acquire) == 0 && running_ && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
        {
            std::unique_lock lock(mutex_);
            // Checked under the lock: a stop that came meanwhile has set the
            // wake event already, and resetting it would sleep for good.
            if (count_ == 0 && running_) {
                wake_.reset();
                std::shared_ptr<Function> idle = idle_;
                lock.unlock();
                runIdleHandler(std::move(idle));
                try {
                    wake_.wait();
                } catch (const std::exception&) {
                    // The failure is logged by its builder; wait again rather than spin or lose tasks.
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
        }
        while (running_ && processTask()) {
        }
    }
    {
        std::unique_lock lock(mutex_);
        std::shared_ptr<Function> idle = idle_;
        lock.unlock();
        runIdleHandler(std::move(idle));
    }
    exited_.set();
}

void WorkerThread::stop()
{
    if (!running_) return;
    if (!thread_.joinable()) throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    if (thread_.get_id() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        running_ = false;
        wake_.set();
    }
    // Producers blocked on a full queue give up; new posts are refused.
    semaphore_.close();
    exited_.wait();
    thread_.join();
    std::vector<Task> dropped;
    {
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < count_; ++i) dropped.push_back(std::move(ring_[(head_ + i) % ring_.size()]));
        ring_.clear();
        head_ = count_ = 0;
        queued_.store(0, std::memory_order_release);
    }
}

size_t WorkerThread::queuedCount() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

}  // namespace Worker
