#pragma once
// The slim reader-writer lock: many readers or one writer, not recursive
// (a thread taking again the lock it holds exclusively gets
// std::runtime_error). A waiting writer is let in before readers that arrive
// after it, so that readers that keep coming (continuous renders) never
// starve a writer (an edit).
//
// One exception to that order: while a join is asked for (a holder waits for
// work that another reader must do first), a joining reader that arrives
// while readers hold the lock joins them instead of queueing behind the
// waiting writer. The writer still waits for every reader in progress.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Platform::Os {

class ReadWriteLock {
public:
    ReadWriteLock() = default;
    ~ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void lock();
    void unlock();
    void lockShared();
    // False when a writer holds the lock or waits for it.
    bool tryLockShared();
    void unlockShared();

    // lockShared that joins the readers in progress while a join is asked for.
    void lockSharedJoining();
    // Asks for joins until the matching endJoin; waiting joiners are woken.
    void beginJoin();
    void endJoin();

    // For std::unique_lock and std::shared_lock.
    void lock_shared() { lockShared(); }
    void unlock_shared() { unlockShared(); }

private:
    void refuseOwnWriter(const char* call) const;

    std::mutex mutex_;
    std::condition_variable changed_;
    int32_t readers_ = 0;
    int32_t writersWaiting_ = 0;
    int32_t joins_ = 0;
    bool writer_ = false;
    std::thread::id writerThread_;
};

}  // namespace Platform::Os
