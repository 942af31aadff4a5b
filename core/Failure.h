#pragma once
// Failure reporting. Every failure travels as a std::runtime_error whose text
// is already the text of the error box: the failing call, its code or note and
// the place. Building an error writes its ERROR line (place "Exception") at
// once, even when the caller then drops it. Texts are narrow, in the ANSI code
// page, at most 1023 bytes.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/Format.h"
#include "core/StringConvert.h"

namespace System {

using Exception = std::runtime_error;

constexpr size_t errorTextLimit = 1023;

// A Win32 error code to an HRESULT: 0 and negative values unchanged, a
// positive v to 0x80070000 + (v & 0xFFFF).
int32_t hresultFromCode(int64_t code);
// The system's English text for a code, or "unknown error".
std::string systemMessage(int32_t hresult);

// A failure whose text is fixed without the system's reason, which only its
// log line names: the reason travels with it, for where that text is all
// the user sees (standard error after the loop).
class ReasonedException : public Exception {
public:
    ReasonedException(const Exception& failure, std::string reason) : Exception(failure), reason_(std::move(reason)) {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};
// The reason a failure carries; empty when it carries none.
std::string systemReasonOf(const std::exception& failure);

[[nodiscard]] Exception makeHResultException(const char* call, const char* place, int32_t hresult);
// With the calling thread's last error.
[[nodiscard]] Exception makeLastErrorException(const char* call, const char* place);
[[nodiscard]] Exception makeErrorCodeException(const char* place, int64_t win32Code);
[[nodiscard]] Exception makeMessageException(const char* place, const char* message, const char* note = nullptr);
// The note is a finished ANSI text (from a wide printf format, converted).
[[nodiscard]] Exception makeNoteException(const char* place, const char* message, const std::string& note);

template <class... A>
[[nodiscard]] Exception makeFormattedNoteException(const char* place, const char* message, const wchar_t* format,
                                                   const A&... args)
{
    return makeNoteException(place, message, String::toAnsi(String::formatWide(format, args...)));
}

// A hardware fault (a signal here) caught around a call into a plug-in, a
// script engine or a codec.
struct StructuredExceptionInfo {
    void* address = nullptr;
    uint32_t code = 0;
    char module[256] = "unknown";
};

// Fills the info: the address and code, and the file name of the loaded
// module whose image holds the address ("unknown" when none does).
void captureStructuredException(void* address, uint32_t code, StructuredExceptionInfo& info);

[[nodiscard]] Exception makeStructuredException(const char* call, const char* place,
                                                const StructuredExceptionInfo& info);
[[nodiscard]] Exception makePluginStructuredException(const char* call, const char* place,
                                                      const StructuredExceptionInfo& info,
                                                      const std::wstring& pluginFile);

}  // namespace System
