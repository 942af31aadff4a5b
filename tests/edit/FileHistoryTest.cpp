#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "edit/FileHistory.h"
#include "platform/os/Files.h"
#include "tests/support/TestSupport.h"

using namespace TestSupport;

namespace {

std::vector<std::wstring> entries(const Edit::FileHistory& h)
{
    std::vector<std::wstring> out;
    for (const auto* p : h.getFileList()) out.push_back(*p);
    return out;
}

}  // namespace

TEST(FileHistory, AddMovesToFrontKeepsCaseAndTrims)
{
    Edit::FileHistory h;
    h.setLimit(3);
    for (const wchar_t* p : {L"/a/1.tvp2", L"/a/2.tvp2", L"/a/1.tvp2", L"/a/1.TVP2", L"/a/", L""}) h.addFile(p);
    EXPECT_EQ(entries(h), (std::vector<std::wstring>{L"/a/1.TVP2", L"/a/1.tvp2", L"/a/2.tvp2"}));
    h.addFile(L"/a/3.tvp2");
    EXPECT_EQ(h.size(), 3u);
    EXPECT_EQ(h.getFile(0), L"/a/3.tvp2");
    EXPECT_EQ(h.getFile(3), L"");
    EXPECT_EQ(h.getFile(-1), L"");
    h.setLimit(150);
    EXPECT_EQ(h.limit(), 100);
    h.setLimit(-5);
    h.trim();
    EXPECT_EQ(h.size(), 0u);
}

// A menu shows a history again only when its version moved.
TEST(FileHistory, TheVersionMovesWithEveryChangeAndOnlyThen)
{
    TempDir dir;
    writeFile(dir.file("history.ini"), "[project]\n1=/one\n");
    Edit::ProjectHistory h(dir.wfile(L"history.ini"));
    Edit::ProjectHistory other(dir.wfile(L"other.ini"));
    EXPECT_NE(h.version(), other.version());
    const struct {
        const char* what;
        std::function<void()> change;
        bool moves;
    } steps[] = {
        {"load", [&] { h.load(); }, true},
        {"add", [&] { h.addFile(L"/two"); }, true},
        {"a path without a name", [&] { h.addFile(L"/p/"); }, false},
        {"a limit above the size", [&] { h.setLimit(5), h.trim(); }, false},
        {"trim", [&] { h.setLimit(1), h.trim(); }, true},
        {"read", [&] { (void)h.getFileList(), (void)h.files(), (void)h.getFile(0), h.save(); }, false},
    };
    for (const auto& step : steps) {
        const uint64_t before = h.version();
        step.change();
        EXPECT_EQ(h.version() != before, step.moves) << step.what;
    }
}

TEST(ProjectHistory, FileFormatAndKeysOneToHundred)
{
    TempDir dir;
    const std::wstring path = dir.wfile(L"history.ini");
    {
        Edit::ProjectHistory h(path);
        h.addFile(L"/p/old.tvp2");
        h.addFile(L"/p/日本.tvp2");
        h.save();
    }
    EXPECT_EQ(readFile(dir.file("history.ini")), "[project]\r\n1=/p/日本.tvp2\r\n2=/p/old.tvp2\r\n");

    writeFile(dir.file("history.ini"), "[project]\n0=zero\n1=/one\n2=/two\n5=/five\n101=/big\n");
    Edit::ProjectHistory h(path);
    h.load();
    EXPECT_EQ(entries(h), (std::vector<std::wstring>{L"/one", L"/two", L"/five"}));

    writeFile(dir.file("history.ini"), "not an ini \xff\xfe");
    h.load();
    EXPECT_EQ(h.size(), 0u);
}

TEST(BackupHistory, ListsOnlyFullNamesNewestFirstAndTrimDeletesOldest)
{
    TempDir dir;
    const std::vector<std::string> backups = {
        "AutoBackup_2026-12-19_04-00-00-000.tvp2", "ExceptionBackup_2026-12-19_04-30-00-000.tvp2",
        "AutoBackup_2026-12-19_05-00-00-000.tvp2", "AutoBackup_2026-12-19_03-59-59-999.tvp2",
        "AutoBackup_2025-01-01_00-00-00-000.tvp2"};
    for (const auto& b : backups) writeFile(dir.file(b), "x");
    writeFile(dir.file("AutoBackup_12.tvp2"), "x");
    writeFile(dir.file("other.tvp2"), "x");

    Edit::BackupHistory h(dir.wpath());
    h.load();
    ASSERT_EQ(h.size(), 5u);
    EXPECT_EQ(h.getFile(0), dir.wfile(L"AutoBackup_2026-12-19_05-00-00-000.tvp2"));
    EXPECT_EQ(h.getFile(1), dir.wfile(L"ExceptionBackup_2026-12-19_04-30-00-000.tvp2"));
    EXPECT_EQ(h.getFile(4), dir.wfile(L"AutoBackup_2025-01-01_00-00-00-000.tvp2"));

    h.setLimit(3);
    h.trim();
    EXPECT_FALSE(Platform::Os::fileExists(dir.file("AutoBackup_2025-01-01_00-00-00-000.tvp2")));
    EXPECT_FALSE(Platform::Os::fileExists(dir.file("AutoBackup_2026-12-19_03-59-59-999.tvp2")));
    EXPECT_TRUE(Platform::Os::fileExists(dir.file("AutoBackup_2026-12-19_04-00-00-000.tvp2")));
    EXPECT_TRUE(Platform::Os::fileExists(dir.file("AutoBackup_12.tvp2")));
    EXPECT_TRUE(Platform::Os::fileExists(dir.file("other.tvp2")));
    // A file that is gone already is trimmed without complaint.
    h.addFile(dir.wfile(L"AutoBackup_2026-12-19_06-00-00-000.tvp2"));
    h.setLimit(0);
    h.trim();
    EXPECT_EQ(h.size(), 0u);
}
