#include "platform/os/MappedRead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/os/Error.h"
#include "tests/support/TestSupport.h"

using Platform::Os::readMapped;

namespace {

std::string pattern(size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 131 + i / 4096);
    return bytes;
}

}  // namespace

TEST(MappedRead, HandsOverTheRangeFromAnyOffsetAndRefusesOneTheFileDoesNotHold)
{
    TestSupport::TempDir dir;
    const std::string bytes = pattern(3 * 4096 + 100);
    TestSupport::writeFile(dir.file("f"), bytes);
    const int fd = ::open(dir.file("f").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    for (const auto& [offset, size] :
         {std::pair<size_t, size_t>{0, bytes.size()}, {4095, 4098}, {8193, 4195}, {7, 0}}) {
        std::string seen = "untouched";
        ASSERT_TRUE(readMapped(fd, static_cast<int64_t>(offset), size, [&](const uint8_t* b) {
            seen.assign(reinterpret_cast<const char*>(b), size);
        })) << offset;
        EXPECT_EQ(seen, bytes.substr(offset, size)) << offset;
    }
    bool ran = false;
    EXPECT_FALSE(readMapped(fd, 4096, bytes.size() - 4095, [&](const uint8_t*) { ran = true; }));
    EXPECT_EQ(Platform::Os::lastError(), Platform::Os::ErrorHandleEof);
    EXPECT_FALSE(ran);
    ::close(fd);
    EXPECT_FALSE(readMapped(-1, 0, 1, [&](const uint8_t*) { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(MappedRead, AFileCutShortWhileItIsReadEndsTheReadNotTheProcess)
{
    TestSupport::TempDir dir;
    const std::string bytes = pattern(16 * 4096);
    TestSupport::writeFile(dir.file("f"), bytes);
    const int fd = ::open(dir.file("f").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    volatile unsigned sum = 0;
    size_t reached = 0;
    EXPECT_FALSE(readMapped(fd, 0, bytes.size(), [&](const uint8_t* b) {
        sum = sum + b[0];
        if (::ftruncate(fd, 4096) != 0) return;
        for (size_t i = 0; i < bytes.size(); i += 4096, reached = i) sum = sum + b[i];
    }));
    EXPECT_EQ(Platform::Os::lastError(), Platform::Os::ErrorReadFault);
    EXPECT_EQ(reached, 4096u);  // the first page is still the file's
    // And the next read of what is left works.
    EXPECT_TRUE(readMapped(fd, 0, 4096, [&](const uint8_t* b) { sum = sum + b[4095]; }));
    ::close(fd);
}
