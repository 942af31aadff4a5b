#pragma once
// Every call from the host into plug-in code runs through guardedCall: a
// hardware fault inside it, or a C++ exception raised by a host callback the
// plug-in called, becomes the program's error naming the call, the place, the
// faulting module and the plug-in. Nothing unwinds through plug-in frames:
// host callbacks run their bodies through callbackBoundary, which hands any
// exception to the guard as the code of a C++ exception.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/Failure.h"
#include "platform/os/StructuredGuard.h"

namespace Plugin {

// The code Windows raises a C++ exception with.
constexpr uint32_t exceptionCppException = 0xE06D7363;

[[noreturn]] void throwGuardFault(const Platform::Os::GuardFault& fault, const char* label, const char* place,
                                  const std::wstring* plugin);

template <class F>
auto guardedCall(F&& function, const char* label, const char* place, const std::wstring* plugin = nullptr)
    -> std::invoke_result_t<F&>
{
    using Result = std::invoke_result_t<F&>;
    Platform::Os::GuardFault fault;
    bool threw = false;
    if constexpr (std::is_void_v<Result>) {
        const bool ok = Platform::Os::runGuarded(
            [&] {
                try {
                    function();
                } catch (...) {
                    threw = true;
                }
            },
            fault);
        if (threw) fault = {exceptionCppException, nullptr};
        if (!ok || threw) throwGuardFault(fault, label, place, plugin);
    } else {
        std::optional<Result> result;
        const bool ok = Platform::Os::runGuarded(
            [&] {
                try {
                    result.emplace(function());
                } catch (...) {
                    threw = true;
                }
            },
            fault);
        if (threw) fault = {exceptionCppException, nullptr};
        if (!ok || threw) throwGuardFault(fault, label, place, plugin);
        return std::move(*result);
    }
}

template <class F>
auto guardedCall(F&& function, const char* label, const char* place, const std::wstring& plugin)
    -> std::invoke_result_t<F&>
{
    return guardedCall(std::forward<F>(function), label, place, &plugin);
}

// Runs the body of a host function that plug-ins call. An exception it throws
// ends the guard around the plug-in call with exceptionCppException; outside
// any guard it is swallowed and fallback returned.
template <class R, class F>
R callbackBoundary(F&& body, R fallback)
{
    try {
        return body();
    } catch (...) {
    }
    Platform::Os::raiseInGuard(exceptionCppException, __builtin_return_address(0));
    return fallback;
}

template <class F>
void callbackBoundary(F&& body)
{
    try {
        body();
        return;
    } catch (...) {
    }
    Platform::Os::raiseInGuard(exceptionCppException, __builtin_return_address(0));
}

}  // namespace Plugin
