#pragma once
// Windows-style error numbers for the editor's failure texts. The editor's
// texts show Win32 error numbers and HRESULTs; errno and library errors are
// mapped to the number of the same meaning here.
#include <cstdint>
#include <string>

namespace Platform::Os {

// Win32 error numbers the layers report.
enum : uint32_t {
    ErrorSuccess = 0,
    ErrorInvalidFunction = 1,
    ErrorFileNotFound = 2,
    ErrorPathNotFound = 3,
    ErrorTooManyOpenFiles = 4,
    ErrorAccessDenied = 5,
    ErrorInvalidHandle = 6,
    ErrorNotEnoughMemory = 8,
    ErrorOutOfMemory = 14,
    ErrorWriteFault = 29,
    ErrorReadFault = 30,
    ErrorSharingViolation = 32,
    ErrorHandleEof = 38,
    ErrorNotSupported = 50,
    ErrorFileExists = 80,
    ErrorInvalidParameter = 87,
    ErrorBrokenPipe = 109,
    ErrorDiskFull = 112,
    ErrorInsufficientBuffer = 122,
    ErrorInvalidName = 123,
    ErrorModNotFound = 126,
    ErrorProcNotFound = 127,
    ErrorDirNotEmpty = 145,
    ErrorBusy = 170,
    ErrorAlreadyExists = 183,
    ErrorFilenameExcedRange = 206,
    ErrorWaitTimeout = 258,
    ErrorTooManyPosts = 298,
    ErrorNoUnicodeTranslation = 1113,
    ErrorInvalidWindowHandle = 1400,
    ErrorResourceNameNotFound = 1814,
    ErrorInvalidThreadId = 1444,
    ErrorTimeout = 1460,
};

// Common HRESULTs that are not Win32 errors.
enum : int32_t {
    SOk = 0,
    SFalse = 1,
    ENotImpl = static_cast<int32_t>(0x80004001),
    ENoInterface = static_cast<int32_t>(0x80004002),
    EPointer = static_cast<int32_t>(0x80004003),
    EAbort = static_cast<int32_t>(0x80004004),
    EFail = static_cast<int32_t>(0x80004005),
    EUnexpected = static_cast<int32_t>(0x8000FFFF),
    EAccessDenied = static_cast<int32_t>(0x80070005),
    EHandle = static_cast<int32_t>(0x80070006),
    EOutOfMemory = static_cast<int32_t>(0x8007000E),
    EInvalidArg = static_cast<int32_t>(0x80070057),
};

// HRESULTs of the imaging component (platform/imaging).
enum : int32_t {
    WincodecErrWrongState = static_cast<int32_t>(0x88982F04),
    WincodecErrValueOutOfRange = static_cast<int32_t>(0x88982F05),
    WincodecErrUnknownImageFormat = static_cast<int32_t>(0x88982F07),
    WincodecErrInternalError = static_cast<int32_t>(0x88982F48),
    WincodecErrComponentNotFound = static_cast<int32_t>(0x88982F50),
    WincodecErrImageSizeOutOfRange = static_cast<int32_t>(0x88982F51),
    WincodecErrBadImage = static_cast<int32_t>(0x88982F60),
    WincodecErrBadHeader = static_cast<int32_t>(0x88982F61),
    WincodecErrFrameMissing = static_cast<int32_t>(0x88982F62),
    WincodecErrBadStreamData = static_cast<int32_t>(0x88982F70),
    WincodecErrStreamWrite = static_cast<int32_t>(0x88982F71),
    WincodecErrStreamRead = static_cast<int32_t>(0x88982F72),
    WincodecErrUnsupportedPixelFormat = static_cast<int32_t>(0x88982F80),
    WincodecErrUnsupportedOperation = static_cast<int32_t>(0x88982F81),
};

// Win32 error number of the same meaning as an errno value.
uint32_t win32FromErrno(int err);

// 0 and negative values unchanged; a positive Win32 error v becomes
// 0x80070000 + (v & 0xFFFF).
int32_t hresultFromWin32(int64_t code);

// The English system text of an HRESULT (Win32 errors are looked up through
// their HRESULT form), without trailing white space; empty when unknown.
std::string systemMessage(int32_t hresult);

// The calling thread's last error, as the layers set it.
uint32_t lastError();
void setLastError(uint32_t code);
// Sets the last error from errno and returns it.
uint32_t setLastErrorFromErrno();

}  // namespace Platform::Os
