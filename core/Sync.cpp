#include "core/Sync.h"

#include "core/Failure.h"
#include "platform/os/Error.h"

namespace Sync {

Event::Event()
{
    if (!event_.create()) throw System::makeLastErrorException("CreateEvent", "Sync::Event::Event");
}

void Event::set()
{
    event_.set();
}

void Event::reset()
{
    event_.reset();
}

void Event::wait()
{
    if (Platform::Os::waitForHandle(event_.handle(), Platform::Os::Infinite) == Platform::Os::WaitFailed)
        throw System::makeLastErrorException("WaitForSingleObject", "Sync::Event::wait");
}

void Semaphore::setMax(int32_t n)
{
    std::lock_guard lock(mutex_);
    if (created_ || n == 0) return;
    if (n < 0) {
        Platform::Os::setLastError(Platform::Os::ErrorInvalidParameter);
        throw System::makeLastErrorException("CreateSemaphore", "Sync::Semaphore::setMax");
    }
    if (!available_.create()) throw System::makeLastErrorException("CreateSemaphore", "Sync::Semaphore::setMax");
    created_ = true;
    count_ = n;
    max_ = n;
    available_.set();
}

bool Semaphore::hasHandle() const
{
    std::lock_guard lock(mutex_);
    return created_;
}

bool Semaphore::acquire()
{
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return false;
            if (!created_) return true;
            if (count_ > 0) {
                if (--count_ == 0) available_.reset();
                return true;
            }
        }
        if (Platform::Os::waitForHandle(available_.handle(), Platform::Os::Infinite) == Platform::Os::WaitFailed)
            throw System::makeLastErrorException("WaitForSingleObject", "Sync::Semaphore::acquire");
    }
}

bool Semaphore::release(int32_t count)
{
    std::lock_guard lock(mutex_);
    if (!created_ || closed_) return false;
    if (count <= 0 || count > max_ - count_) {
        Platform::Os::setLastError(count <= 0 ? Platform::Os::ErrorInvalidParameter : Platform::Os::ErrorTooManyPosts);
        return false;
    }
    // Signalled exactly while the count is above 0: only the step up from 0 sets it.
    if (count_ == 0) available_.set();
    count_ += count;
    return true;
}

void Semaphore::close()
{
    std::lock_guard lock(mutex_);
    closed_ = true;
    if (created_) available_.set();
}

Timer::Timer()
{
    if (!timer_.create()) throw System::makeLastErrorException("CreateWaitableTimer", "Sync::Timer::Timer");
}

void Timer::setInterval(uint32_t milliseconds)
{
    if (!timer_.set(milliseconds, milliseconds))
        throw System::makeLastErrorException("SetWaitableTimer", "Sync::Timer::setInterval");
}

void Timer::clear()
{
    if (!timer_.cancel()) throw System::makeLastErrorException("CancelWaitableTimer", "Sync::Timer::clear");
}

}  // namespace Sync
