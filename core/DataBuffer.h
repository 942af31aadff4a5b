#pragma once
// A growable malloc'ed byte buffer for codec and plug-in data. It never shrinks.
#include <cstdint>

namespace System {

class DataBuffer {
public:
    DataBuffer() = default;
    ~DataBuffer();
    DataBuffer(const DataBuffer&) = delete;
    DataBuffer& operator=(const DataBuffer&) = delete;

    // Holds n bytes afterwards; a larger block drops the old contents. A
    // failed allocation leaves the buffer empty and throws code 14.
    void allocMemory(uint32_t n);

    uint32_t size() const { return size_; }
    uint32_t capacity() const { return capacity_; }
    void* data() const { return data_; }

private:
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    void* data_ = nullptr;
};

}  // namespace System
