#pragma once
// Storage aligned to 32 bytes for pixel rows and sample blocks, so that the
// converters can use 256-bit loads and stores. It keeps its storage when asked
// for the same or fewer bytes, which is what lets images and audio blocks be
// reused frame after frame without touching fresh pages. Large blocks that are
// freed go to a small process-wide pool of warm blocks that the next
// allocation of a similar size takes, because a fresh page costs far more
// than the work done on it (a new 1080p frame costs ~19 ms of page faults).
#include <cstddef>
#include <cstdint>

namespace System {

class AlignedBuffer {
public:
    static constexpr uint32_t alignment = 32;

    AlignedBuffer() = default;
    ~AlignedBuffer();
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    AlignedBuffer(AlignedBuffer&& other) noexcept;
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept;

    // Holds n bytes afterwards. A larger block drops the old contents; a
    // failed allocation leaves the buffer empty and throws code 14.
    void allocMemory(uint32_t n);
    // The exact byte count after rounding the allocation; never above the capacity.
    void setSize(uint32_t n);
    void free();

    // Blocks at least this large are pooled when freed.
    static constexpr size_t poolMinimum = 64 * 1024;
    // Frees the pooled blocks (for tests and low-memory handling).
    static void releasePool();
    static size_t pooledBytes();

    uint32_t size() const { return size_; }
    uint32_t capacity() const { return capacity_; }
    void* data() const { return data_; }
    template <class T>
    T* as() const
    {
        return static_cast<T*>(data_);
    }

private:
    void* data_ = nullptr;
    size_t blockSize_ = 0;  // bytes of the block held, at least the capacity
    uint32_t capacity_ = 0;
    uint32_t size_ = 0;
};

}  // namespace System
