#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "platform/os/FatalSignals.h"
#include "platform/os/StructuredGuard.h"

namespace {

using Platform::Os::GuardFault;
using Platform::Os::runGuarded;

volatile int zero = 0;
volatile int sink = 0;

void nullWrite()
{
    volatile int* p = nullptr;
    *p = 1;
}
void divideByZero()
{
    sink = 7 / zero;
}
void illegalInstruction()
{
    __builtin_trap();
}
int recurse(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (zero == 1) return 0;
    return recurse(depth + 1) + frame[0];
}
void overflowStack()
{
    sink = recurse(0);
}

struct FaultCase {
    const char* what;
    void (*body)();
    uint32_t code;
};
const FaultCase faultCases[] = {
    {"null dereference", nullWrite, Platform::Os::exceptionAccessViolation},
    {"division by zero", divideByZero, Platform::Os::exceptionIntegerDivideByZero},
    {"illegal instruction", illegalInstruction, Platform::Os::exceptionIllegalInstruction},
    {"stack overflow", overflowStack, Platform::Os::exceptionAccessViolation},
};

void expectEveryFaultCaught()
{
    for (const FaultCase& c : faultCases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 2; ++round) {  // the signal is unblocked again after a jump
            GuardFault fault;
            EXPECT_FALSE(runGuarded([&] { c.body(); }, fault));
            EXPECT_EQ(fault.code, c.code);
            EXPECT_NE(fault.address, nullptr);
            EXPECT_FALSE(Platform::Os::insideGuard());
        }
    }
}

}  // namespace

TEST(StructuredGuard, FaultsJumpBackWithTheirCodeOnEveryThread)
{
    expectEveryFaultCaught();
    std::thread worker([] { expectEveryFaultCaught(); });
    worker.join();
}

TEST(StructuredGuard, ReportsTheFaultingInstructionInsideTheBody)
{
    GuardFault fault;
    ASSERT_FALSE(runGuarded([] { illegalInstruction(); }, fault));
    // The trap sits in the small function, not at the guard.
    const auto at = reinterpret_cast<uintptr_t>(fault.address);
    const auto begin = reinterpret_cast<uintptr_t>(&illegalInstruction);
    EXPECT_GE(at, begin);
    EXPECT_LT(at, begin + 64);
}

TEST(StructuredGuard, NestedGuardsCatchInTheInnermostAndExceptionsPassThrough)
{
    GuardFault outer;
    GuardFault inner;
    bool innerResult = true;
    bool afterInner = false;
    EXPECT_TRUE(runGuarded(
        [&] {
            innerResult = runGuarded([] { nullWrite(); }, inner);
            afterInner = Platform::Os::insideGuard();
        },
        outer));
    EXPECT_FALSE(innerResult);
    EXPECT_TRUE(afterInner);
    EXPECT_EQ(inner.code, Platform::Os::exceptionAccessViolation);

    GuardFault fault;
    EXPECT_THROW(runGuarded([] { throw std::runtime_error("codec"); }, fault), std::runtime_error);
    EXPECT_FALSE(Platform::Os::insideGuard());
    EXPECT_FALSE(runGuarded([] { divideByZero(); }, fault));
}

TEST(StructuredGuard, FaultsOutsideAGuardStillReachTheRecovery)
{
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        GuardFault fault;
        if (runGuarded([] { nullWrite(); }, fault)) ::_exit(4);
        const int fd = out[1];
        if (!Platform::Os::startFatalSignalRecovery(
                [fd](int sig) {
                    const char c = static_cast<char>(sig);
                    [[maybe_unused]] auto w = ::write(fd, &c, 1);
                },
                5000))
            ::_exit(3);
        // A guard after the recovery started still catches.
        if (runGuarded([] { divideByZero(); }, fault)) ::_exit(5);
        nullWrite();
        ::_exit(0);
    }
    ::close(out[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    char sig = 0;
    EXPECT_EQ(::read(out[0], &sig, 1), 1);
    ::close(out[0]);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(sig, SIGSEGV);
}
