#pragma once
// Reading a range of an open file where it lies in the page cache, without a
// copy into a buffer first: for readers that convert every byte once anyway
// (widening 24-bit rows), the copy would be a second pass over the frame.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Platform::Os {

// Maps size bytes of the file from the offset read-only and runs use over
// them. A page the file no longer holds when use touches it (the file cut
// short meanwhile, a failing disk) ends use where it stands instead of the
// process, so use must hold nothing that needs undoing: plain loops over the
// bytes. False, with the last error set, when the file is shorter than the
// range, cannot be mapped, or use was ended so; what use wrote is then
// incomplete and the caller reads the range another way.
bool readMapped(int descriptor, int64_t offset, size_t size, void (*use)(const uint8_t*, void*), void* context);

template <class F>
bool readMapped(int descriptor, int64_t offset, size_t size, F&& use)
{
    using Use = std::remove_reference_t<F>;
    return readMapped(
        descriptor, offset, size, [](const uint8_t* bytes, void* c) { (*static_cast<Use*>(c))(bytes); }, &use);
}

}  // namespace Platform::Os
