#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "core/AlignedBuffer.h"

using System::AlignedBuffer;

TEST(AlignedBuffer, GrowsAlignedAndKeepsStorageForSmallerRequests)
{
    AlignedBuffer b;
    b.allocMemory(0);
    EXPECT_EQ(b.data(), nullptr);
    b.allocMemory(100);  // not a multiple of 32: still aligned and usable
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data()) % 32, 0u);
    EXPECT_EQ(b.capacity(), 100u);
    EXPECT_EQ(b.size(), 100u);
    void* p = b.data();
    b.allocMemory(64);
    EXPECT_EQ(b.data(), p);
    EXPECT_EQ(b.capacity(), 100u);
    EXPECT_EQ(b.size(), 64u);
    b.setSize(60);
    EXPECT_EQ(b.size(), 60u);
    b.setSize(1000);  // never beyond the storage
    EXPECT_EQ(b.size(), 100u);
    b.allocMemory(4096);
    EXPECT_EQ(b.capacity(), 4096u);

    AlignedBuffer moved = std::move(b);
    EXPECT_EQ(moved.capacity(), 4096u);
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(b.capacity(), 0u);
}

TEST(AlignedBuffer, FreedLargeBlocksAreReusedWarmForSimilarSizes)
{
    AlignedBuffer::releasePool();
    void* frame = nullptr;
    {
        AlignedBuffer b;
        b.allocMemory(8 << 20);
        frame = b.data();
    }
    EXPECT_EQ(AlignedBuffer::pooledBytes(), size_t(8) << 20);
    AlignedBuffer small;
    small.allocMemory(1 << 20);  // far smaller: does not pin the frame-sized block
    EXPECT_NE(small.data(), frame);
    AlignedBuffer again;
    again.allocMemory(6 << 20);
    EXPECT_EQ(again.data(), frame);
    EXPECT_EQ(again.capacity(), 6u << 20);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(again.data()) % 32, 0u);
    again.allocMemory(8 << 20);  // still inside the block it holds
    EXPECT_EQ(again.data(), frame);
    EXPECT_EQ(AlignedBuffer::pooledBytes(), 0u);
    AlignedBuffer::releasePool();
}
