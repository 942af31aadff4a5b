#pragma once
// A file opened for reading at offsets straight into several buffers, so
// that rows stored in one order land in their places in another without a
// copy through a buffer of the whole picture.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform::Os {

struct ReadSlice {
    void* data;
    size_t size;
};

class ScatterFile {
public:
    ScatterFile() = default;
    ~ScatterFile();
    ScatterFile(const ScatterFile&) = delete;
    ScatterFile& operator=(const ScatterFile&) = delete;

    // Native UTF-8 path. Failures set the thread's last error and return false.
    bool open(const std::string& path);
    int64_t size() const;                   // -1 on failure
    int descriptor() const { return fd_; }  // for readMapped
    // Consecutive bytes from the offset into the slices in order; done holds
    // the bytes read, fewer at the end of the file. False on a failed call.
    bool read(int64_t offset, const ReadSlice* slices, size_t count, size_t& done);
    bool read(int64_t offset, void* buffer, size_t n, size_t& done)
    {
        const ReadSlice slice{buffer, n};
        return read(offset, &slice, 1, done);
    }

private:
    int fd_ = -1;
};

}  // namespace Platform::Os
