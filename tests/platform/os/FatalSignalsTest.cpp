#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/os/FatalSignals.h"
#include "platform/os/HangWatchdog.h"

namespace {

// Runs the body in a child process and returns its wait status; the child's
// recovery thread writes the signal number into the pipe.
struct Child {
    pid_t pid = -1;
    int pipe[2] = {-1, -1};
    int ready[2] = {-1, -1};
};

template <class F>
Child runChild(uint32_t timeout, bool hangInRecovery, F body)
{
    Child c;
    EXPECT_EQ(::pipe(c.pipe), 0);
    EXPECT_EQ(::pipe(c.ready), 0);
    c.pid = ::fork();
    if (c.pid == 0) {
        const int out = c.pipe[1];
        const bool ok = Platform::Os::startFatalSignalRecovery(
            [out, hangInRecovery](int sig) {
                const char c = static_cast<char>(sig);
                [[maybe_unused]] auto w = ::write(out, &c, 1);
                if (hangInRecovery) std::this_thread::sleep_for(std::chrono::hours(1));
            },
            timeout);
        if (!ok) ::_exit(3);
        const char r = 'r';
        [[maybe_unused]] auto w = ::write(c.ready[1], &r, 1);
        body();
        ::_exit(0);
    }
    ::close(c.pipe[1]);
    ::close(c.ready[1]);
    char r = 0;
    EXPECT_EQ(::read(c.ready[0], &r, 1), 1);
    return c;
}

int finish(Child& c, int& recovered)
{
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    char sig = 0;
    recovered = ::read(c.pipe[0], &sig, 1) == 1 ? sig : 0;
    ::close(c.pipe[0]);
    ::close(c.ready[0]);
    return status;
}

}  // namespace

TEST(FatalSignals, RecoveryRunsBeforeTheSignalEndsTheProcess)
{
    struct Case {
        const char* what;
        int signal;
        bool fromOutside;
    };
    for (const Case& k : {Case{"fault", SIGSEGV, false}, Case{"abort", SIGABRT, false},
                          Case{"killed with SIGSEGV", SIGSEGV, true}, Case{"bus", SIGBUS, true}}) {
        SCOPED_TRACE(k.what);
        Child c = runChild(5000, false, [&] {
            if (k.fromOutside) {
                for (;;) ::pause();
            } else if (k.signal == SIGABRT) {
                std::abort();
            } else {
                volatile int* p = nullptr;
                *p = 1;
            }
        });
        if (k.fromOutside) ::kill(c.pid, k.signal);
        int recovered = 0;
        const int status = finish(c, recovered);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), k.signal);
        EXPECT_EQ(recovered, k.signal);
    }
}

TEST(FatalSignals, AHangingRecoveryIsCutOffAtTheTimeout)
{
    const auto begin = std::chrono::steady_clock::now();
    Child c = runChild(300, true, [] { std::raise(SIGSEGV); });
    int recovered = 0;
    const int status = finish(c, recovered);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(recovered, SIGSEGV);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
}

TEST(FatalSignals, StopRestoresThePreviousAction)
{
    ASSERT_TRUE(Platform::Os::startFatalSignalRecovery([](int) {}, 100));
    EXPECT_TRUE(Platform::Os::fatalSignalRecoveryActive());
    Platform::Os::stopFatalSignalRecovery();
    EXPECT_FALSE(Platform::Os::fatalSignalRecoveryActive());
    struct sigaction current {};
    ::sigaction(SIGSEGV, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST(HangWatchdog, FiresOncePerStallNeverWhileBeatingOrPaused)
{
    std::atomic<int> fired{0};
    Platform::Os::HangWatchdog dog(150, [&] { ++fired; });
    for (int i = 0; i < 20; ++i) {
        dog.beat();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(fired, 0);
    {
        Platform::Os::HangWatchdog::Pause pause(&dog);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(fired, 0);
    }
    for (int i = 0; i < 300 && fired == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(fired, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(fired, 1);
    dog.beat();
    for (int i = 0; i < 300 && fired == 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(fired, 2);
}
