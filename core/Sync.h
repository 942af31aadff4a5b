#pragma once
// The synchronisation objects of the workers and their clients: a
// manual-reset event, the semaphore that bounds a worker's queue, a periodic
// waitable timer for the UI loop's wait map, and the project's reader-writer
// lock. Waits on the UI thread keep serving messages other threads send it.
#include <cstdint>
#include <mutex>

#include "platform/os/ReadWriteLock.h"
#include "platform/os/Wait.h"

namespace Sync {

// Writer-preferring: readers that keep arriving never starve a writer.
using ReadWriteLock = Platform::Os::ReadWriteLock;

class Event {
public:
    Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    void wait();
    bool isSet() const { return event_.isSet(); }
    Platform::Os::WaitHandle handle() const { return event_.handle(); }

private:
    Platform::Os::EventObject event_;
};

// Without a maximum it has no handle and never blocks.
class Semaphore {
public:
    Semaphore() = default;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Creates the handle with count and maximum n; nothing when a handle
    // exists already or n is 0.
    void setMax(int32_t n);
    int32_t max() const { return max_; }
    bool hasHandle() const;
    // Blocks while the count is 0. False once the semaphore is closed: every
    // waiter is released and nothing is taken.
    bool acquire();
    // False (error 298) when the count would pass the maximum; nothing changes then.
    bool release(int32_t count);
    // Releases every waiter for good; later acquires return false at once.
    void close();

private:
    mutable std::mutex mutex_;
    bool created_ = false;
    bool closed_ = false;
    int32_t count_ = 0;
    int32_t max_ = 0;
    // Signalled while the count is above 0 or the semaphore is closed.
    Platform::Os::EventObject available_;
};

// Auto-reset: a wait that sees the signal consumes it.
class Timer {
public:
    Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Signals first after that many milliseconds and then at that period; 0
    // signals once, at once.
    void setInterval(uint32_t milliseconds);
    void clear();
    Platform::Os::WaitHandle handle() const { return timer_.handle(); }

private:
    Platform::Os::WaitableTimerObject timer_;
};

}  // namespace Sync
