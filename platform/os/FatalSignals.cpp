#include "platform/os/FatalSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/os/Error.h"
#include "platform/os/SignalHandler.h"

namespace Platform::Os {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int fatalSignalCount = sizeof fatalSignals / sizeof fatalSignals[0];
constexpr char wakeRecover = 'r';
constexpr char wakeQuit = 'q';

struct State {
    std::mutex mutex;  // start and stop only; the signal path never locks
    FatalSignalHandler handler;
    std::thread thread;
    int wakePipe[2] = {-1, -1};
    int donePipe[2] = {-1, -1};
    struct sigaction previous[fatalSignalCount];
    bool handlersInstalled = false;   // the shared handler is in place
    bool guardsNeedHandlers = false;  // a guard ran: keep the handler after a stop
    std::atomic<bool> faultHandlersReady{false};
    bool installed = false;  // the recovery runs
    uint32_t timeout = 0;
    std::atomic<pthread_t> threadId{};
    std::atomic<bool> claimed{false};
    std::atomic<int> signal{0};
};

State& state()
{
    static State s;
    return s;
}

// The alternate stack of the thread that installed the handlers.
alignas(16) char alternateStack[1 << 16];

int64_t monotonicMilliseconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void endWithDefaultAction(int sig)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    // Blocked while this handler runs: the default action happens on return
    // (a fault re-executes its instruction and takes it then anyway).
    ::raise(sig);
}

// Async-signal-safe only: atomics, write, poll, clock_gettime, sigaction.
void onFatalSignal(int sig, siginfo_t* info, void* context)
{
    Internal::jumpToGuard(sig, info, context);
    State& s = state();
    const int savedErrno = errno;
    const bool onRecoveryThread = pthread_equal(s.threadId.load(), pthread_self());
    if (!onRecoveryThread && !s.claimed.exchange(true) && s.wakePipe[1] >= 0) {
        s.signal.store(sig);
        const char c = wakeRecover;
        if (::write(s.wakePipe[1], &c, 1) == 1) {
            const int64_t deadline = monotonicMilliseconds() + s.timeout;
            for (;;) {
                const int64_t left = deadline - monotonicMilliseconds();
                if (left <= 0) break;
                pollfd p{s.donePipe[0], POLLIN, 0};
                const int r = ::poll(&p, 1, static_cast<int>(left));
                if (r > 0 || (r < 0 && errno != EINTR)) break;
            }
        }
    }
    errno = savedErrno;
    endWithDefaultAction(sig);
}

void recoveryThreadMain()
{
    State& s = state();
    ::pthread_setname_np(pthread_self(), "FatalRecovery");
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(s.wakePipe[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == wakeQuit) return;
        try {
            if (s.handler) s.handler(s.signal.load());
        } catch (...) {
            // The process is going down; the signal's default action follows.
        }
        const char done = 'd';
        [[maybe_unused]] const ssize_t w = ::write(s.donePipe[1], &done, 1);
    }
}

void closePipe(int (&p)[2])
{
    for (int& fd : p) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void installHandlersLocked(State& s)
{
    if (s.handlersInstalled) return;
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    for (int sig : fatalSignals) ::sigaddset(&action.sa_mask, sig);
    for (int i = 0; i < fatalSignalCount; ++i) ::sigaction(fatalSignals[i], &action, &s.previous[i]);
    s.handlersInstalled = true;
}

void stopLocked(State& s)
{
    if (!s.installed) return;
    if (!s.guardsNeedHandlers) {
        for (int i = 0; i < fatalSignalCount; ++i) ::sigaction(fatalSignals[i], &s.previous[i], nullptr);
        s.handlersInstalled = false;
    }
    const char c = wakeQuit;
    [[maybe_unused]] const ssize_t w = ::write(s.wakePipe[1], &c, 1);
    if (s.thread.joinable()) s.thread.join();
    s.threadId.store(pthread_t{});
    closePipe(s.wakePipe);
    closePipe(s.donePipe);
    s.handler = nullptr;
    s.claimed.store(false);
    s.installed = false;
}

}  // namespace

namespace Internal {

void ensureFaultHandlers()
{
    State& s = state();
    if (s.faultHandlersReady.load(std::memory_order_acquire)) return;
    std::lock_guard lock(s.mutex);
    s.guardsNeedHandlers = true;
    installHandlersLocked(s);
    s.faultHandlersReady.store(true, std::memory_order_release);
}

}  // namespace Internal

bool startFatalSignalRecovery(FatalSignalHandler handler, uint32_t timeoutMilliseconds)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    stopLocked(s);
    if (::pipe2(s.wakePipe, O_CLOEXEC) != 0 || ::pipe2(s.donePipe, O_CLOEXEC) != 0) {
        setLastErrorFromErrno();
        closePipe(s.wakePipe);
        closePipe(s.donePipe);
        return false;
    }
    s.handler = std::move(handler);
    s.timeout = timeoutMilliseconds;
    // The thread starts with every signal blocked, so that no signal can
    // reach it before it could tell that it is the recovery thread.
    sigset_t all;
    sigset_t previousMask;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previousMask);
    try {
        s.thread = std::thread(recoveryThreadMain);
    } catch (const std::exception&) {
        ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        setLastError(8);  // not enough memory
        closePipe(s.wakePipe);
        closePipe(s.donePipe);
        s.handler = nullptr;
        return false;
    }
    s.threadId.store(s.thread.native_handle());
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    installHandlersLocked(s);
    s.installed = true;
    return true;
}

void stopFatalSignalRecovery()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    stopLocked(s);
}

bool fatalSignalRecoveryActive()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.installed;
}

}  // namespace Platform::Os
