#include <gtest/gtest.h>

#include <cerrno>

#include "platform/os/Codepage.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"

using namespace Platform::Os;

TEST(OsError, ErrnoMapsToWin32NumbersOfTheSameMeaning)
{
    const struct {
        int err;
        uint32_t win32;
    } cases[] = {{0, 0}, {ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EPERM, 5}, {ENOMEM, 14},
                 {EEXIST, 183}, {EINVAL, 87}, {ENOSPC, 112}, {ENAMETOOLONG, 206}};
    for (const auto& c : cases) EXPECT_EQ(win32FromErrno(c.err), c.win32) << c.err;
}

TEST(OsError, Win32ErrorsBecomeHResultsOfFacilitySeven)
{
    EXPECT_EQ(hresultFromWin32(0), 0);
    EXPECT_EQ(static_cast<uint32_t>(hresultFromWin32(2)), 0x80070002u);
    EXPECT_EQ(static_cast<uint32_t>(hresultFromWin32(0x12345)), 0x80072345u);
    EXPECT_EQ(hresultFromWin32(-5), -5);
    EXPECT_EQ(systemMessage(hresultFromWin32(2)), "The system cannot find the file specified.");
    EXPECT_EQ(systemMessage(0x12345678), "");
}

TEST(OsFiles, MissingFileAndMissingFolderGiveDifferentErrors)
{
    FileHandle h;
    EXPECT_FALSE(h.open("/tmp", OpenMode::Read));
    EXPECT_EQ(lastError(), ErrorAccessDenied);
    EXPECT_FALSE(h.open("/nonexistent-toriva-folder/file.txt", OpenMode::Read));
    EXPECT_EQ(lastError(), ErrorPathNotFound);
    EXPECT_FALSE(h.open("/tmp/nonexistent-toriva-file.txt", OpenMode::Read));
    EXPECT_EQ(lastError(), ErrorFileNotFound);
}

TEST(OsFiles, WildcardsMatchCaseInsensitively)
{
    EXPECT_TRUE(matchWildcard("*.tvp2", "Project.TVP2"));
    EXPECT_TRUE(matchWildcard("a?c*", "abcdef"));
    EXPECT_FALSE(matchWildcard("*.tvp2", "x.tvp"));
    EXPECT_TRUE(matchWildcard("*", ""));
}

TEST(OsCodepage, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(utf8ToAnsi("a\xC3\xA9" "b"), "a?b");  // é has no CP932 form
    EXPECT_EQ(ansiToUtf8("\x82\xA0"), "\xE3\x81\x82");  // あ
    EXPECT_EQ(ansiToUtf8("\x82"), "\xEF\xBF\xBD");       // a lead byte alone
}
