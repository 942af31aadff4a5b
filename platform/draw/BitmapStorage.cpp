#include "platform/draw/BitmapStorage.h"

#include <cstdlib>
#include <cstring>

namespace Platform::Draw {

BitmapStorage& BitmapStorage::shared()
{
    // Never destroyed: bitmaps held by other static objects give their
    // memory back at exit, after the order of static destruction is past.
    static BitmapStorage* storage = new BitmapStorage;
    return *storage;
}

BitmapStorage::~BitmapStorage()
{
    for (auto& [bytes, block] : free_) std::free(block);
}

uint8_t* BitmapStorage::take(size_t bytes)
{
    if (bytes == 0) bytes = 1;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (size_t i = 0; i < free_.size(); ++i) {
            if (free_[i].first == bytes) {
                uint8_t* block = free_[i].second;
                free_[i] = free_.back();
                free_.pop_back();
                pooled_ -= bytes;
                return block;
            }
        }
        ++fresh_;
    }
    const size_t rounded = (bytes + 63) / 64 * 64;
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(64, rounded));
    if (block) std::memset(block, 0, rounded);  // touched once, here
    return block;
}

void BitmapStorage::give(uint8_t* block, size_t bytes)
{
    if (!block) return;
    if (bytes == 0) bytes = 1;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (pooled_ + bytes <= budget_) {
            if (free_.capacity() == free_.size()) free_.reserve(free_.size() * 2 + 16);
            free_.emplace_back(bytes, block);
            pooled_ += bytes;
            return;
        }
    }
    std::free(block);
}

size_t BitmapStorage::pooledBytes() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return pooled_;
}

uint64_t BitmapStorage::freshBlocks() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return fresh_;
}

}  // namespace Platform::Draw
