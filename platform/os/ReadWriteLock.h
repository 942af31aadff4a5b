#pragma once
// The slim reader-writer lock: many readers or one writer, not recursive
// (a thread taking again the lock it holds gets std::runtime_error).
// A waiting writer is let in before readers that arrive after it, so that
// readers that keep coming (continuous renders) never starve a writer (an
// edit).
#include <pthread.h>

namespace Platform::Os {

class ReadWriteLock {
public:
    ReadWriteLock();
    ~ReadWriteLock();
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void lock();
    void unlock();
    void lockShared();
    // False when a writer holds the lock or waits for it.
    bool tryLockShared();
    void unlockShared();

    // For std::unique_lock and std::shared_lock.
    void lock_shared() { lockShared(); }
    void unlock_shared() { unlockShared(); }

private:
    pthread_rwlock_t lock_;
};

}  // namespace Platform::Os
