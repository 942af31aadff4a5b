#include "platform/os/ScatterFile.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "platform/os/Error.h"
#include "tests/support/TestSupport.h"

using Platform::Os::ReadSlice;
using Platform::Os::ScatterFile;

TEST(ScatterFile, FillsManySlicesInOrderFromAnOffsetAndStopsAtTheEnd)
{
    TestSupport::TempDir dir;
    std::string bytes(5000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
    TestSupport::writeFile(dir.file("rows"), bytes);
    ScatterFile file;
    ASSERT_TRUE(file.open(dir.file("rows")));
    EXPECT_EQ(file.size(), 5000);

    // More slices than one system call takes, of uneven sizes, one empty,
    // filled in reverse memory order as bottom-up rows are.
    std::vector<size_t> sizes(1300);
    for (size_t i = 0; i < sizes.size(); ++i) sizes[i] = i % 7 == 3 ? 0 : 1 + i % 5;
    const size_t total = std::accumulate(sizes.begin(), sizes.end(), size_t{0});
    std::vector<char> memory(total, 'x');
    std::vector<ReadSlice> slices;
    size_t end = total;
    for (size_t s : sizes) {
        end -= s;
        slices.push_back({memory.data() + end, s});
    }
    size_t done = 0;
    ASSERT_TRUE(file.read(100, slices.data(), slices.size(), done));
    EXPECT_EQ(done, total);
    size_t position = 100;
    for (const auto& slice : slices) {
        EXPECT_EQ(std::string(static_cast<char*>(slice.data), slice.size), bytes.substr(position, slice.size));
        position += slice.size;
    }

    char tail[64];
    ASSERT_TRUE(file.read(4990, tail, sizeof tail, done));
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(std::string(tail, 10), bytes.substr(4990));
}

TEST(ScatterFile, FailuresSetTheLastError)
{
    TestSupport::TempDir dir;
    ScatterFile file;
    EXPECT_FALSE(file.open(dir.file("missing")));
    EXPECT_EQ(Platform::Os::lastError(), Platform::Os::ErrorFileNotFound);
    EXPECT_FALSE(file.open(dir.path()));
    EXPECT_EQ(Platform::Os::lastError(), Platform::Os::ErrorAccessDenied);
    char buffer[4];
    size_t done = 1;
    EXPECT_FALSE(file.read(0, buffer, 4, done));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(file.size(), -1);
}
