#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/Failure.h"
#include "core/File.h"
#include "core/StringConvert.h"
#include "tests/support/TestSupport.h"

using System::File;

TEST(File, OpenModesCreateTruncateAndKeep)
{
    TestSupport::TempDir dir;
    const std::wstring path = dir.wfile(L"a.bin");
    File f;
    EXPECT_THROW(f.open(path, 0), System::Exception);  // read: missing fails
    for (int mode : {1, 2}) {
        TestSupport::writeFile(dir.file("a.bin"), "old contents");
        f.open(path, mode);
        f.write("new", 3);
        f.close();
        EXPECT_EQ(TestSupport::readFile(dir.file("a.bin")), "new") << mode;
    }
    TestSupport::writeFile(dir.file("a.bin"), "keep");
    f.open(path, 3);  // opens without truncation
    f.write("K", 1);
    f.close();
    EXPECT_EQ(TestSupport::readFile(dir.file("a.bin")), "Keep");

    f.open(dir.wfile(L"temp.bin"), 4);
    f.write("scratch", 7);
    EXPECT_FALSE(std::filesystem::exists(dir.file("temp.bin")));  // deleted when closed, gone from the folder at once
    f.close();
    EXPECT_THROW(f.open(path, 7), System::Exception);
}

TEST(File, ReadBlockNeedsExactlyTheSize)
{
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir.file("five"), "12345");
    File f;
    f.open(dir.wfile(L"five"), 0);
    char buffer[8]{};
    f.readBlock(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "123");
    // A read at a position leaves the file's own position alone.
    f.readBlockAt(1, buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "234");
    TestSupport::LogCapture log;
    // Both short: from the position 3 the first read left, and at 3.
    for (const bool at : {false, true}) {
        try {
            at ? f.readBlockAt(3, buffer, 3) : f.readBlock(buffer, 3);
            FAIL();
        } catch (const System::Exception& e) {
            EXPECT_STREQ(e.what(),
                         "The system cannot read from the specified device.\n\n[Place]\nSystem::File::readBlock()");
        }
    }
    EXPECT_THROW(f.readBlockAt(-1, buffer, 1), System::Exception);
}

TEST(File, SeekReachesPast4GiBAndWholeReadsRefuseWhatOneReadCannotHold)
{
    TestSupport::TempDir dir;
    const int64_t far = (int64_t{1} << 32) + 16;
    std::filesystem::resize_file(
        [&] {
            TestSupport::writeFile(dir.file("sparse"), "head");
            return dir.file("sparse");
        }(),
        static_cast<uintmax_t>(far));
    File f;
    f.open(dir.wfile(L"sparse"), 3);
    f.seek(far);
    f.write("tail", 4);
    f.close();
    EXPECT_EQ(std::filesystem::file_size(dir.file("sparse")), static_cast<uintmax_t>(far + 4));

    f.open(dir.wfile(L"sparse"), 0);
    char buffer[4]{};
    f.seek(far);
    f.readBlock(buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), "tail");
    f.seek(1);
    f.readBlock(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "ead");
    TestSupport::LogCapture log;
    EXPECT_THROW(f.seek(-1), System::Exception);
    f.close();

    // The low 32 bits of this size are 20: a cut read would report success.
    std::string bytes = "unchanged";
    EXPECT_FALSE(File::readBytes(dir.wfile(L"sparse"), bytes));
    std::wstring text;
    EXPECT_FALSE(File::read(dir.wfile(L"sparse"), text));
}

TEST(File, ReadDecodesUtf8OrTheAnsiCodePage)
{
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir.file("utf8.txt"), "\xE6\x97\xA5\xE6\x9C\xAC");
    TestSupport::writeFile(dir.file("ansi.txt"), "\x93\xFA\x96\x7B");
    TestSupport::writeFile(dir.file("nul.txt"), std::string("ab\0cd", 5));
    std::wstring text;
    ASSERT_TRUE(File::read(dir.wfile(L"utf8.txt"), text));
    EXPECT_EQ(text, L"日本");
    ASSERT_TRUE(File::read(dir.wfile(L"ansi.txt"), text));
    EXPECT_EQ(text, L"日本");
    ASSERT_TRUE(File::read(dir.wfile(L"nul.txt"), text));
    EXPECT_EQ(text, L"ab");
    EXPECT_FALSE(File::read(dir.wfile(L"missing.txt"), text));
}

TEST(File, FindFilesMatchesTheExtensionLengthExactly)
{
    TestSupport::TempDir dir;
    for (const char* name : {"b.tvp2", "a.TVP2", "c.tvp22", "d.tv", "e.txt"})
        TestSupport::writeFile(dir.file(name), "x");
    std::filesystem::create_directory(dir.file("folder.tvp2"));
    std::filesystem::create_directory(dir.file(".hidden"));
    std::filesystem::create_directory(dir.file("sub"));

    const std::wstring folder = dir.wpath();
    auto files = File::findFiles(folder + L"\\*.tvp2", &folder);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, folder + L"/a.TVP2");
    EXPECT_EQ(files[1].path, folder + L"/b.tvp2");
    EXPECT_EQ(files[0].size, 1u);
    EXPECT_NE(files[0].lastWriteTime, 0u);

    EXPECT_TRUE(File::findFiles(folder + L"/*.*").empty());
    EXPECT_TRUE(File::findFiles(folder + L"/*").empty());
    const auto two = File::findFiles(folder + L"/*.tv");
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].path, L"d.tv");
    EXPECT_TRUE(File::findFiles(L"/nonexistent-toriva/*.txt").empty());

    const auto folders = File::findFolders(folder + L"/*");
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].path, L"folder.tvp2");
    EXPECT_EQ(folders[1].path, L"sub");
}

TEST(File, SortFileListComparesUtf16Units)
{
    const std::vector<File::FileEntry> entries = {{L"b", 0, 0},
                                                  {L"B", 0, 0},
                                                  {L"ab", 0, 0},
                                                  {L"a", 0, 0},
                                                  {std::wstring(1, wchar_t(0x1F600)), 0, 0},
                                                  {std::wstring(1, wchar_t(0xFF21)), 0, 0}};
    const auto sorted = File::sortFileList(entries);
    std::vector<std::wstring> names;
    for (const auto* e : sorted) names.push_back(e->path);
    // U+1F600 is a surrogate pair (D83D ...) and so sorts before U+FF21.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"B", L"a", L"ab", L"b", std::wstring(1, wchar_t(0x1F600)),
                                                std::wstring(1, wchar_t(0xFF21))}));
}

TEST(File, CreateDirectoryMakesParentsAndReportsFailure)
{
    TestSupport::TempDir dir;
    File::createDirectory(dir.wfile(L"x/y/z"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("x/y/z")));
    File::createDirectory(dir.wfile(L"x/y/z"));  // already there
    TestSupport::writeFile(dir.file("plain"), "");
    TestSupport::LogCapture log;
    try {
        File::createDirectory(dir.wfile(L"plain/sub"));
        FAIL();
    } catch (const System::Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("SHCreateDirectory() failed.\n\n[Note]\nHRESULT: 0x8007", 0), 0u);
        EXPECT_NE(std::string(e.what()).find("[Place]\nSystem::File::createDirectory()"), std::string::npos);
    }
}

TEST(File, SaveReplacingKeepsThePreviousFileOnFailure)
{
    TestSupport::TempDir dir;
    const std::wstring path = dir.wfile(L"project.tvp2");
    File::saveReplacing(path, "first");
    File::saveReplacing(path, "second");
    EXPECT_EQ(TestSupport::readFile(dir.file("project.tvp2")), "second");
    TestSupport::LogCapture log;
    EXPECT_THROW(File::saveReplacing(dir.wfile(L"missing-folder/p.tvp2"), "x"), System::Exception);
    // A target that is a folder cannot be replaced: the folder and nothing else stays.
    std::filesystem::create_directory(dir.file("taken"));
    std::filesystem::create_directory(dir.file("taken/inside"));
    EXPECT_THROW(File::saveReplacing(dir.wfile(L"taken"), "x"), System::Exception);
    size_t count = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) count += e.exists();
    EXPECT_EQ(count, 2u);  // no temporary file left behind
}

TEST(File, SaveReplacingKeepsTheFilesNature)
{
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    const auto perms = [](const std::string& p) { return fs::status(p).permissions() & fs::perms::mask; };

    // Private stays private.
    TestSupport::writeFile(dir.file("private.tvp2"), "old");
    fs::permissions(dir.file("private.tvp2"), fs::perms::owner_read | fs::perms::owner_write);
    File::saveReplacing(dir.wfile(L"private.tvp2"), "new");
    EXPECT_EQ(TestSupport::readFile(dir.file("private.tvp2")), "new");
    EXPECT_EQ(perms(dir.file("private.tvp2")), fs::perms::owner_read | fs::perms::owner_write);

    // A read-only file is refused, also for root.
    TestSupport::writeFile(dir.file("locked.tvp2"), "kept");
    fs::permissions(dir.file("locked.tvp2"), fs::perms::owner_read | fs::perms::group_read);
    try {
        File::saveReplacing(dir.wfile(L"locked.tvp2"), "new");
        ADD_FAILURE() << "replaced a read-only file";
    } catch (const System::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("the file is read-only."), std::string::npos) << e.what();
    }
    EXPECT_EQ(TestSupport::readFile(dir.file("locked.tvp2")), "kept");

    // Through a link (relative, two hops) the named file gets the text and
    // the links stay links.
    fs::create_directories(dir.file("real"));
    TestSupport::writeFile(dir.file("real/project.tvp2"), "old");
    fs::create_symlink("real/project.tvp2", dir.file("hop.tvp2"));
    fs::create_symlink(dir.file("hop.tvp2"), dir.file("link.tvp2"));
    File::saveReplacing(dir.wfile(L"link.tvp2"), "through");
    EXPECT_TRUE(fs::is_symlink(dir.file("link.tvp2")));
    EXPECT_TRUE(fs::is_symlink(dir.file("hop.tvp2")));
    EXPECT_EQ(TestSupport::readFile(dir.file("real/project.tvp2")), "through");
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

    // A killed save's temporary file goes; one of a writer that still runs,
    // and files of other names, stay.
    TestSupport::writeFile(dir.file("p.tvp2"), "old");
    const std::string dead = dir.file("p.tvp2.tmp999999999_3");
    const std::string live = dir.file("p.tvp2.tmp" + std::to_string(::getppid()) + "_0");
    const std::string other = dir.file("q.tvp2.tmp999999999_3");
    for (const auto& f : {dead, live, other}) TestSupport::writeFile(f, std::string(1000, 'x'));
    File::saveReplacing(dir.wfile(L"p.tvp2"), "new");
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
}
