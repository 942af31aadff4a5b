#include "platform/os/Wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <vector>

#include "platform/os/Error.h"

namespace Platform::Os {

namespace {

struct WaitService {
    int fd = -1;
    std::function<void()> serve;
};

thread_local WaitService tlsService;

bool fail()
{
    setLastErrorFromErrno();
    return false;
}

bool readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

}  // namespace

EventObject::~EventObject()
{
    if (fd_ >= 0) ::close(fd_);
}

bool EventObject::create()
{
    if (fd_ >= 0) return true;
    fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd_ >= 0 || fail();
}

bool EventObject::set()
{
    if (fd_ < 0) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    // Adding to a counter that is already non-zero keeps it signalled; the
    // only failure is an overflow, which cannot come from single steps.
    const uint64_t one = 1;
    return ::write(fd_, &one, sizeof one) == sizeof one || errno == EAGAIN || fail();
}

bool EventObject::reset()
{
    if (fd_ < 0) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    uint64_t value = 0;
    return ::read(fd_, &value, sizeof value) == sizeof value || errno == EAGAIN || fail();
}

bool EventObject::isSet() const
{
    return fd_ >= 0 && readable(fd_);
}

WaitableTimerObject::~WaitableTimerObject()
{
    if (fd_ >= 0) ::close(fd_);
}

bool WaitableTimerObject::create()
{
    if (fd_ >= 0) return true;
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    return fd_ >= 0 || fail();
}

bool WaitableTimerObject::set(uint64_t dueMs, uint32_t periodMs)
{
    if (fd_ < 0) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    // Drop a signal of the previous setting, as setting a Windows timer does.
    uint64_t expirations = 0;
    (void)!::read(fd_, &expirations, sizeof expirations);
    itimerspec timing{};
    timing.it_value.tv_sec = static_cast<time_t>(dueMs / 1000);
    timing.it_value.tv_nsec = static_cast<long>(dueMs % 1000) * 1000000L;
    // A zero value would disarm the timer: a due time of 0 fires at once.
    if (dueMs == 0) timing.it_value.tv_nsec = 1;
    timing.it_interval.tv_sec = periodMs / 1000;
    timing.it_interval.tv_nsec = static_cast<long>(periodMs % 1000) * 1000000L;
    return ::timerfd_settime(fd_, 0, &timing, nullptr) == 0 || fail();
}

bool WaitableTimerObject::cancel()
{
    if (fd_ < 0) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    itimerspec timing{};
    if (::timerfd_settime(fd_, 0, &timing, nullptr) != 0) return fail();
    uint64_t expirations = 0;
    (void)!::read(fd_, &expirations, sizeof expirations);
    return true;
}

bool takeSignal(WaitHandle handle)
{
    if (handle.fd < 0) return false;
    if (!handle.autoReset) return readable(handle.fd);
    // Another waiter may take the signal first: only a successful read counts.
    uint64_t value = 0;
    return ::read(handle.fd, &value, sizeof value) == sizeof value;
}

uint32_t waitForHandles(const WaitHandle* handles, size_t count, uint32_t timeoutMs)
{
    for (size_t i = 0; i < count; ++i) {
        if (handles[i].fd < 0) {
            setLastError(ErrorInvalidHandle);
            return WaitFailed;
        }
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Waits run on every frame's hand-offs: no allocation for the usual few handles.
    pollfd local[8];
    std::vector<pollfd> many;
    pollfd* fds = local;
    if (count + 1 > std::size(local)) {
        many.resize(count + 1);
        fds = many.data();
    }
    while (true) {
        for (size_t i = 0; i < count; ++i)
            if (takeSignal(handles[i])) return WaitObject0 + static_cast<uint32_t>(i);
        int timeout = -1;
        if (timeoutMs != Infinite) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return WaitTimeout;
            timeout = static_cast<int>(std::min<int64_t>(left, INT32_MAX));
        }
        for (size_t i = 0; i < count; ++i) fds[i] = {handles[i].fd, POLLIN, 0};
        const int service = tlsService.serve ? tlsService.fd : -1;
        fds[count] = {service, POLLIN, 0};
        const int n = ::poll(fds, static_cast<nfds_t>(count + 1), timeout);
        if (n < 0) {
            if (errno == EINTR) continue;
            setLastErrorFromErrno();
            return WaitFailed;
        }
        for (size_t i = 0; i < count; ++i) {
            if (fds[i].revents & (POLLNVAL | POLLERR)) {
                setLastError(ErrorInvalidHandle);
                return WaitFailed;
            }
        }
        if (service >= 0 && (fds[count].revents & POLLIN)) {
            // The service may wait itself or replace the service: call a copy.
            const auto serve = tlsService.serve;
            serve();
        }
    }
}

void setThreadWaitService(int fd, std::function<void()> serve)
{
    tlsService.fd = serve ? fd : -1;
    tlsService.serve = std::move(serve);
}

}  // namespace Platform::Os
