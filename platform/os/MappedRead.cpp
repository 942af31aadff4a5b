#include "platform/os/MappedRead.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/Error.h"
#include "platform/os/StructuredGuard.h"

namespace Platform::Os {

namespace {

struct Mapping {
    void* base;
    size_t length;
    ~Mapping() { ::munmap(base, length); }
};

}  // namespace

bool readMapped(int descriptor, int64_t offset, size_t size, void (*use)(const uint8_t*, void*), void* context)
{
    struct stat st;
    if (descriptor < 0 || offset < 0) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    if (::fstat(descriptor, &st) != 0) {
        setLastErrorFromErrno();
        return false;
    }
    if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) < static_cast<uint64_t>(offset) + size) {
        setLastError(ErrorHandleEof);
        return false;
    }
    if (size == 0) {
        static const uint8_t none = 0;
        use(&none, context);
        return true;
    }
    static const int64_t page = ::sysconf(_SC_PAGESIZE);
    const int64_t start = offset / page * page;
    const size_t lead = static_cast<size_t>(offset - start);
    // Populated: one call maps every page instead of a fault for each run of them.
    void* base = ::mmap(nullptr, lead + size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, start);
    if (base == MAP_FAILED) {
        setLastErrorFromErrno();
        return false;
    }
    const Mapping mapping{base, lead + size};
    const uint8_t* bytes = static_cast<const uint8_t*>(base) + lead;
    GuardFault fault;
    if (runGuarded([&] { use(bytes, context); }, fault)) return true;
    setLastError(ErrorReadFault);
    return false;
}

}  // namespace Platform::Os
