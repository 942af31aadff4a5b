#include "platform/os/Error.h"

#include <cerrno>

namespace Platform::Os {

namespace {

thread_local uint32_t tlsLastError = 0;

struct MessageEntry {
    uint32_t hresult;
    const char* text;
};

// English texts of the codes the editor can report. Win32 errors appear in
// their HRESULT form (facility 7).
constexpr MessageEntry messageTable[] = {
    {0x00000000u, "The operation completed successfully."},
    {0x00000001u, "Incorrect function."},
    {0x80070001u, "Incorrect function."},
    {0x80070002u, "The system cannot find the file specified."},
    {0x80070003u, "The system cannot find the path specified."},
    {0x80070004u, "The system cannot open the file."},
    {0x80070005u, "Access is denied."},
    {0x80070006u, "The handle is invalid."},
    {0x80070008u, "Not enough memory resources are available to process this command."},
    {0x8007000Eu, "Not enough memory resources are available to complete this operation."},
    {0x8007001Du, "The system cannot write to the specified device."},
    {0x8007001Eu, "The system cannot read from the specified device."},
    {0x80070020u,
     "The process cannot access the file because it is being used by another process."},
    {0x80070026u, "Reached the end of the file."},
    {0x80070032u, "The request is not supported."},
    {0x80070050u, "The file exists."},
    {0x80070057u, "The parameter is incorrect."},
    {0x8007006Du, "The pipe has been ended."},
    {0x80070070u, "There is not enough space on the disk."},
    {0x8007007Au, "The data area passed to a system call is too small."},
    {0x8007007Bu, "The filename, directory name, or volume label syntax is incorrect."},
    {0x8007007Eu, "The specified module could not be found."},
    {0x8007007Fu, "The specified procedure could not be found."},
    {0x80070091u, "The directory is not empty."},
    {0x800700AAu, "The requested resource is in use."},
    {0x800700B7u, "Cannot create a file when that file already exists."},
    {0x800700CEu, "The filename or extension is too long."},
    {0x80070102u, "The wait operation timed out."},
    {0x8007012Au, "Too many posts were made to a semaphore."},
    {0x80070459u, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {0x80070578u, "Invalid window handle."},
    {0x800705A4u, "Invalid thread identifier."},
    {0x800705B4u, "This operation returned because the timeout period expired."},
    {0x80070716u, "The specified resource name cannot be found in the image file."},
    {0x80004001u, "Not implemented"},
    {0x80004002u, "No such interface supported"},
    {0x80004003u, "Invalid pointer"},
    {0x80004004u, "Operation aborted"},
    {0x80004005u, "Unspecified error"},
    {0x8000FFFFu, "Catastrophic failure"},
    // The imaging component.
    {0x88982F04u, "The codec is in the wrong state."},
    {0x88982F05u, "The value is out of range."},
    {0x88982F07u, "The image format is unknown."},
    {0x88982F0Bu, "The SDK version is unsupported."},
    {0x88982F0Cu, "The component is not initialized."},
    {0x88982F40u, "The property cannot be found."},
    {0x88982F41u, "The codec does not support the property."},
    {0x88982F45u, "The palette is unavailable."},
    {0x88982F48u, "An internal error occurred."},
    {0x88982F49u, "The source rectangle does not match the source dimensions."},
    {0x88982F50u, "The component cannot be found."},
    {0x88982F51u, "The bitmap size is outside the valid range."},
    {0x88982F60u, "The image is unrecognized."},
    {0x88982F61u, "The image header is unrecognized."},
    {0x88982F62u, "The bitmap frame is missing."},
    {0x88982F70u, "The stream data is corrupt."},
    {0x88982F71u, "The stream could not be written to."},
    {0x88982F72u, "The stream could not be read from."},
    {0x88982F80u, "The bitmap pixel format is unsupported."},
    {0x88982F81u, "The operation is unsupported."},
};

}  // namespace

uint32_t win32FromErrno(int err)
{
    switch (err) {
    case 0: return ErrorSuccess;
    case ENOENT: return ErrorFileNotFound;
    case ENOTDIR: return ErrorPathNotFound;
    case EMFILE:
    case ENFILE: return ErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return ErrorAccessDenied;
    case EISDIR: return ErrorAccessDenied;
    case EBADF: return ErrorInvalidHandle;
    case ENOMEM: return ErrorOutOfMemory;
    case EIO: return ErrorWriteFault;
    case EBUSY:
    case ETXTBSY: return ErrorBusy;
    case EEXIST: return ErrorAlreadyExists;
    case EINVAL: return ErrorInvalidParameter;
    case EPIPE: return ErrorBrokenPipe;
    case ENOSPC:
    case EDQUOT: return ErrorDiskFull;
    case ENAMETOOLONG: return ErrorFilenameExcedRange;
    case ENOTEMPTY: return ErrorDirNotEmpty;
    case ETIMEDOUT: return ErrorTimeout;
    case EILSEQ: return ErrorNoUnicodeTranslation;
    case ENOSYS:
    case EOPNOTSUPP: return ErrorNotSupported;
    default: return ErrorInvalidFunction;
    }
}

int32_t hresultFromWin32(int64_t code)
{
    if (code <= 0) return static_cast<int32_t>(code);
    return static_cast<int32_t>(0x80070000u + (static_cast<uint32_t>(code) & 0xFFFFu));
}

std::string systemMessage(int32_t hresult)
{
    const auto key = static_cast<uint32_t>(hresult);
    for (const auto& e : messageTable)
        if (e.hresult == key) return e.text;
    return {};
}

uint32_t lastError()
{
    return tlsLastError;
}

void setLastError(uint32_t code)
{
    tlsLastError = code;
}

uint32_t setLastErrorFromErrno()
{
    tlsLastError = win32FromErrno(errno);
    return tlsLastError;
}

}  // namespace Platform::Os
