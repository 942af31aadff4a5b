#include "core/AlignedBuffer.h"

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "core/Failure.h"

namespace System {

namespace {

// Warm blocks kept for reuse: a handful of frames or audio blocks, bounded in
// count and bytes. A taken block is at most twice the size asked for, so a
// small request never pins a huge block.
class BlockPool {
public:
    void* take(size_t bytes, size_t& blockSize)
    {
        std::lock_guard lock(mutex_);
        size_t best = blocks_.size();
        for (size_t i = 0; i < blocks_.size(); ++i) {
            const size_t size = blocks_[i].size;
            if (size >= bytes && size / 2 <= bytes && (best == blocks_.size() || size < blocks_[best].size)) best = i;
        }
        if (best == blocks_.size()) return nullptr;
        const Block b = blocks_[best];
        blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(best));
        total_ -= b.size;
        blockSize = b.size;
        return b.data;
    }

    void give(void* data, size_t size)
    {
        std::vector<void*> evicted;
        {
            std::lock_guard lock(mutex_);
            if (size > maxBytes) {
                evicted.push_back(data);
            } else {
                blocks_.push_back({data, size});
                total_ += size;
                // The oldest blocks go first.
                while (blocks_.size() > maxBlocks || total_ > maxBytes) {
                    evicted.push_back(blocks_.front().data);
                    total_ -= blocks_.front().size;
                    blocks_.erase(blocks_.begin());
                }
            }
        }
        for (void* p : evicted) std::free(p);
    }

    void release()
    {
        std::vector<Block> blocks;
        {
            std::lock_guard lock(mutex_);
            blocks.swap(blocks_);
            total_ = 0;
        }
        for (const auto& b : blocks) std::free(b.data);
    }

    size_t total()
    {
        std::lock_guard lock(mutex_);
        return total_;
    }

private:
    static constexpr size_t maxBlocks = 16;
    static constexpr size_t maxBytes = size_t(256) << 20;
    struct Block {
        void* data;
        size_t size;
    };
    std::mutex mutex_;
    std::vector<Block> blocks_;
    size_t total_ = 0;
};

// Never destroyed: buffers held by other static objects may be freed after
// static destruction has begun.
BlockPool& pool()
{
    static BlockPool* p = new BlockPool;
    return *p;
}

}  // namespace

AlignedBuffer::~AlignedBuffer()
{
    free();
}

AlignedBuffer::AlignedBuffer(AlignedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      blockSize_(std::exchange(other.blockSize_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0))
{
}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept
{
    if (this != &other) {
        free();
        data_ = std::exchange(other.data_, nullptr);
        blockSize_ = std::exchange(other.blockSize_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void AlignedBuffer::allocMemory(uint32_t n)
{
    if (capacity_ < n && blockSize_ >= n) {
        capacity_ = n;  // a pooled block larger than asked for already holds it
    } else if (capacity_ < n) {
        free();
        // aligned_alloc wants a multiple of the alignment; callers usually pass one already.
        const size_t rounded = (static_cast<size_t>(n) + alignment - 1) / alignment * alignment;
        data_ = rounded >= poolMinimum ? pool().take(rounded, blockSize_) : nullptr;
        if (!data_) {
            data_ = std::aligned_alloc(alignment, rounded);
            blockSize_ = rounded;
        }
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
    if (data_ && blockSize_ >= poolMinimum) {
        pool().give(data_, blockSize_);
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    blockSize_ = 0;
    capacity_ = size_ = 0;
}

void AlignedBuffer::releasePool()
{
    pool().release();
}

size_t AlignedBuffer::pooledBytes()
{
    return pool().total();
}

}  // namespace System
