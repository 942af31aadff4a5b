#pragma once
// The pixel memory of bitmaps, kept warm by size when a bitmap goes: the
// preview makes a frame-sized bitmap per frame, and a fresh 8 MB block costs
// about 19 ms of page faults before it is used.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace Platform::Draw {

class BitmapStorage {
public:
    static constexpr size_t defaultBudget = 256u << 20;

    static BitmapStorage& shared();
    ~BitmapStorage();

    // A block of that many bytes, warm from the pool or new and touched;
    // null when memory runs out.
    uint8_t* take(size_t bytes);
    // Back to the pool, or freed when the pool is over its budget.
    void give(uint8_t* block, size_t bytes);

    size_t pooledBytes() const;
    // Blocks made anew since the start (tests check reuse with it).
    uint64_t freshBlocks() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<size_t, uint8_t*>> free_;
    size_t pooled_ = 0;
    size_t budget_ = defaultBudget;
    uint64_t fresh_ = 0;
};

}  // namespace Platform::Draw
