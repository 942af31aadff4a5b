#pragma once
// Kernel objects a thread can wait on, in the shape of the Windows handles the
// editor waits on: manual-reset events (eventfd) and auto-reset waitable
// timers (timerfd). Failures set the thread's last error and return false.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace Platform::Os {

enum : uint32_t {
    WaitObject0 = 0,
    WaitTimeout = 258,
    WaitFailed = 0xFFFFFFFFu,
    Infinite = 0xFFFFFFFFu,
};

// What a wait watches: a descriptor that is readable while the object is
// signalled. A wait that sees an auto-reset object signalled resets it.
struct WaitHandle {
    int fd = -1;
    bool autoReset = false;
    bool valid() const { return fd >= 0; }
    bool operator==(const WaitHandle& other) const { return fd == other.fd; }
};

// A manual-reset event: stays signalled from set until reset.
class EventObject {
public:
    EventObject() = default;
    ~EventObject();
    EventObject(const EventObject&) = delete;
    EventObject& operator=(const EventObject&) = delete;

    bool create();
    bool set();
    bool reset();
    bool isSet() const;
    WaitHandle handle() const { return {fd_, false}; }

private:
    int fd_ = -1;
};

// An auto-reset waitable timer on the monotonic clock.
class WaitableTimerObject {
public:
    WaitableTimerObject() = default;
    ~WaitableTimerObject();
    WaitableTimerObject(const WaitableTimerObject&) = delete;
    WaitableTimerObject& operator=(const WaitableTimerObject&) = delete;

    bool create();
    // First signal after dueMs (0: at once), then every periodMs (0: once).
    bool set(uint64_t dueMs, uint32_t periodMs);
    bool cancel();
    WaitHandle handle() const { return {fd_, true}; }

private:
    int fd_ = -1;
};

// Waits until one of the handles is signalled; returns WaitObject0 plus the
// lowest index among the signalled ones, WaitTimeout, or WaitFailed with the
// last error set. The auto-reset object returned is reset.
uint32_t waitForHandles(const WaitHandle* handles, size_t count, uint32_t timeoutMs);
inline uint32_t waitForHandle(WaitHandle handle, uint32_t timeoutMs)
{
    return waitForHandles(&handle, 1, timeoutMs);
}

// Whether the handle is signalled now (resetting an auto-reset one).
bool takeSignal(WaitHandle handle);

// The UI thread must go on serving what other threads send it while it
// waits for them: with a service installed, every wait of this thread also
// watches fd and calls serve whenever it becomes readable. An empty serve
// removes the service.
void setThreadWaitService(int fd, std::function<void()> serve);

}  // namespace Platform::Os
