#include "platform/os/ReadWriteLock.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Platform::Os {

ReadWriteLock::ReadWriteLock()
{
    pthread_rwlockattr_t attr;
    pthread_rwlockattr_init(&attr);
    // The default kind prefers readers; this kind queues new readers behind a waiting writer.
    pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    if (pthread_rwlock_init(&lock_, &attr) != 0) std::abort();
    pthread_rwlockattr_destroy(&attr);
}

ReadWriteLock::~ReadWriteLock()
{
    pthread_rwlock_destroy(&lock_);
}

// The calls fail only on misuse: a thread taking again the lock it holds
// (which would hang the slim lock of Windows). That is reported, not waited on.
namespace {
void refuse(const char* call)
{
    throw std::runtime_error(std::string(call) + "() failed: the lock is already held by this thread.");
}
}  // namespace

void ReadWriteLock::lock()
{
    if (pthread_rwlock_wrlock(&lock_) != 0) refuse("AcquireSRWLockExclusive");
}

void ReadWriteLock::unlock()
{
    pthread_rwlock_unlock(&lock_);
}

void ReadWriteLock::lockShared()
{
    if (pthread_rwlock_rdlock(&lock_) != 0) refuse("AcquireSRWLockShared");
}

bool ReadWriteLock::tryLockShared()
{
    return pthread_rwlock_tryrdlock(&lock_) == 0;
}

void ReadWriteLock::unlockShared()
{
    pthread_rwlock_unlock(&lock_);
}

}  // namespace Platform::Os
