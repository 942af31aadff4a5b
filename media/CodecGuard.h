#pragma once
// Calls into codec code under the structured-exception guard: a fault becomes
// the program's error naming the call and the place.
#include "core/Failure.h"
#include "platform/os/StructuredGuard.h"

namespace Media {

template <class F>
void guardedCodecCall(const char* call, const char* place, F&& body)
{
    Platform::Os::GuardFault fault;
    if (Platform::Os::runGuarded(body, fault)) return;
    System::StructuredExceptionInfo info;
    System::captureStructuredException(fault.address, fault.code, info);
    throw System::makeStructuredException(call, place, info);
}

}  // namespace Media
