#include "core/DataBuffer.h"

#include <cstdlib>

#include "core/Failure.h"

namespace System {

DataBuffer::~DataBuffer()
{
    std::free(data_);
}

void DataBuffer::allocMemory(uint32_t n)
{
    if (capacity_ < n) {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
        data_ = std::malloc(n);
        if (!data_) throw makeErrorCodeException("System::DataBuffer::allocMemory", 14);
        capacity_ = n;
    }
    size_ = n;
}

}  // namespace System
