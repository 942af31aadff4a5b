#include "platform/os/ReadWriteLock.h"

#include <stdexcept>
#include <string>

namespace Platform::Os {

// Taking the lock again on the thread that holds it exclusively would hang
// the slim lock of Windows: that is reported, not waited on.
void ReadWriteLock::refuseOwnWriter(const char* call) const
{
    if (writer_ && writerThread_ == std::this_thread::get_id())
        throw std::runtime_error(std::string(call) + "() failed: the lock is already held by this thread.");
}

void ReadWriteLock::lock()
{
    std::unique_lock l(mutex_);
    refuseOwnWriter("AcquireSRWLockExclusive");
    ++writersWaiting_;
    changed_.wait(l, [this] { return !writer_ && readers_ == 0; });
    --writersWaiting_;
    writer_ = true;
    writerThread_ = std::this_thread::get_id();
}

void ReadWriteLock::unlock()
{
    {
        std::lock_guard l(mutex_);
        writer_ = false;
        writerThread_ = {};
    }
    changed_.notify_all();
}

void ReadWriteLock::lockShared()
{
    std::unique_lock l(mutex_);
    refuseOwnWriter("AcquireSRWLockShared");
    changed_.wait(l, [this] { return !writer_ && writersWaiting_ == 0; });
    ++readers_;
}

bool ReadWriteLock::tryLockShared()
{
    std::lock_guard l(mutex_);
    if (writer_ || writersWaiting_ != 0) return false;
    ++readers_;
    return true;
}

void ReadWriteLock::unlockShared()
{
    bool last;
    {
        std::lock_guard l(mutex_);
        last = --readers_ == 0;
    }
    if (last) changed_.notify_all();
}

void ReadWriteLock::lockSharedJoining()
{
    std::unique_lock l(mutex_);
    refuseOwnWriter("AcquireSRWLockShared");
    changed_.wait(l, [this] { return !writer_ && (writersWaiting_ == 0 || (joins_ > 0 && readers_ > 0)); });
    ++readers_;
}

void ReadWriteLock::beginJoin()
{
    {
        std::lock_guard l(mutex_);
        ++joins_;
    }
    changed_.notify_all();
}

void ReadWriteLock::endJoin()
{
    std::lock_guard l(mutex_);
    --joins_;
}

}  // namespace Platform::Os
