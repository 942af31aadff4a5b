#include "platform/os/StructuredGuard.h"

#include <setjmp.h>
#include <signal.h>
#include <ucontext.h>
#include <cstdlib>

#include "platform/os/SignalHandler.h"

namespace Platform::Os {

namespace {

struct GuardFrame {
    sigjmp_buf jump;
    GuardFrame* previous = nullptr;
    volatile uint32_t code = 0;
    void* volatile address = nullptr;
};

// Trivial, constant-initialised thread-locals: safe to read in a signal handler.
thread_local GuardFrame* innermost = nullptr;
thread_local bool alternateStackChecked = false;

// Each thread that enters a guard gets its own alternate signal stack, so
// that a stack overflow inside the guarded call is caught too.
struct AlternateStack {
    void* memory = nullptr;
    ~AlternateStack()
    {
        if (!memory) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        std::free(memory);
    }
};
thread_local AlternateStack alternateStack;

void ensureAlternateStack()
{
    if (alternateStackChecked) return;
    alternateStackChecked = true;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    const size_t size = 64 * 1024 > SIGSTKSZ ? 64 * 1024 : SIGSTKSZ;
    void* memory = std::malloc(size);
    if (!memory) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    if (::sigaltstack(&stack, nullptr) != 0) {
        std::free(memory);
        return;
    }
    alternateStack.memory = memory;
}

uint32_t exceptionCode(int signal)
{
    switch (signal) {
        case SIGFPE:
            return exceptionIntegerDivideByZero;
        case SIGILL:
            return exceptionIllegalInstruction;
        default:
            return exceptionAccessViolation;
    }
}

void* faultingInstruction(siginfo_t* info, void* context)
{
#if defined(__x86_64__)
    if (context) return reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (context) return reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#endif
    return info ? info->si_addr : nullptr;
}

}  // namespace

namespace Internal {

void jumpToGuard(int signal, siginfo_t* info, void* context)
{
    GuardFrame* frame = innermost;
    if (!frame) return;
    if (signal != SIGSEGV && signal != SIGBUS && signal != SIGFPE && signal != SIGILL) return;
    // Only faults of the guarded code itself: a signal sent by kill or raise
    // means the process is being ended, which the recovery handles.
    if (!info || info->si_code <= 0) return;
    frame->code = exceptionCode(signal);
    frame->address = faultingInstruction(info, context);
    innermost = frame->previous;
    ::siglongjmp(frame->jump, 1);
}

}  // namespace Internal

bool runGuarded(void (*body)(void*), void* context, GuardFault& fault)
{
    Internal::ensureFaultHandlers();
    ensureAlternateStack();
    GuardFrame frame;
    frame.previous = innermost;
    // The saved mask is restored by the jump, so the fault's signal is
    // unblocked again for the next guarded call.
    if (sigsetjmp(frame.jump, 1) != 0) {
        innermost = frame.previous;
        fault.code = frame.code;
        fault.address = frame.address;
        return false;
    }
    innermost = &frame;
    try {
        body(context);
    } catch (...) {
        innermost = frame.previous;
        throw;
    }
    innermost = frame.previous;
    return true;
}

bool insideGuard()
{
    return innermost != nullptr;
}

void raiseInGuard(uint32_t code, void* address)
{
    GuardFrame* frame = innermost;
    if (!frame) return;
    frame->code = code;
    frame->address = address;
    innermost = frame->previous;
    ::siglongjmp(frame->jump, 1);
}

}  // namespace Platform::Os
