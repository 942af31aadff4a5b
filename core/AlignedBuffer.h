#pragma once
// Storage aligned to 32 bytes for pixel rows and sample blocks, so that the
// converters can use 256-bit loads and stores. It keeps its storage when asked
// for the same or fewer bytes, which is what lets images and audio blocks be
// reused frame after frame without touching fresh pages.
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
    uint32_t capacity_ = 0;
    uint32_t size_ = 0;
};

}  // namespace System
