#include "core/AlignedBuffer.h"

#include <cstdlib>
#include <utility>

#include "core/Failure.h"

namespace System {

AlignedBuffer::~AlignedBuffer()
{
    std::free(data_);
}

AlignedBuffer::AlignedBuffer(AlignedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0))
{
}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept
{
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void AlignedBuffer::allocMemory(uint32_t n)
{
    if (capacity_ < n) {
        free();
        // aligned_alloc wants a multiple of the alignment; callers usually pass one already.
        const size_t rounded = (static_cast<size_t>(n) + alignment - 1) / alignment * alignment;
        data_ = std::aligned_alloc(alignment, rounded);
        if (!data_) throw makeErrorCodeException("System::AlignedBuffer::allocMemory", 14);
        capacity_ = n;
    }
    size_ = n;
}

void AlignedBuffer::setSize(uint32_t n)
{
    size_ = n <= capacity_ ? n : capacity_;
}

void AlignedBuffer::free()
{
    std::free(data_);
    data_ = nullptr;
    capacity_ = size_ = 0;
}

}  // namespace System
