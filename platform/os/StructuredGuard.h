#pragma once
// The stand-in for structured exception handling around calls into code we
// do not trust (codecs, plug-ins, script engines): a hardware fault inside the
// guarded call jumps back to the guard instead of ending the process. Guards
// are per thread and nest; the innermost one catches. Faults outside any guard
// go to the fatal-signal recovery (FatalSignals.h), which shares the handler.
//
// A fault skips the destructors of the frames between the fault and the
// guard, so whatever the faulting code held is leaked: callers never call
// such code again.
#include <cstdint>
#include <type_traits>

namespace Platform::Os {

// The Windows exception codes the faults are reported with.
constexpr uint32_t exceptionAccessViolation = 0xC0000005;      // SIGSEGV, SIGBUS
constexpr uint32_t exceptionIntegerDivideByZero = 0xC0000094;  // SIGFPE
constexpr uint32_t exceptionIllegalInstruction = 0xC000001D;   // SIGILL

struct GuardFault {
    uint32_t code = 0;
    void* address = nullptr;  // the faulting instruction
};

// Runs body (context) on the calling thread. False when a fault (SIGSEGV,
// SIGBUS, SIGFPE or SIGILL raised by the processor, not sent by a process)
// ended it, with the fault filled in. C++ exceptions pass through.
bool runGuarded(void (*body)(void*), void* context, GuardFault& fault);

template <class F>
bool runGuarded(F&& body, GuardFault& fault)
{
    using Body = std::remove_reference_t<F>;
    return runGuarded([](void* c) { (*static_cast<Body*>(c))(); }, &body, fault);
}

// True while the calling thread runs inside a guard.
bool insideGuard();

// Ends the innermost guard of the calling thread as a fault with this code
// would (for an error that must not unwind through code between the guard and
// here, such as a C++ exception caught at a plug-in callback). Returns only
// when the thread runs inside no guard.
void raiseInGuard(uint32_t code, void* address);

}  // namespace Platform::Os
