#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "core/FileName.h"
#include "core/StringConvert.h"
#include "platform/os/Files.h"
#include "tests/support/TestSupport.h"

using namespace System::FileName;

TEST(FileName, DataFolderIsBesideTheExecutableOnlyWhenItExists)
{
    TestSupport::TempDir install;
    EXPECT_EQ(resolveDataFolder(install.wpath(), L"/pd"), L"/pd/toriva2");
    std::filesystem::create_directory(install.file("data"));
    EXPECT_EQ(resolveDataFolder(install.wpath(), L"/pd"), install.wpath() + L"/data");
}

TEST(FileName, VariablesExpandAndTheirFoldersExist)
{
    const std::string programData = std::getenv("XDG_DATA_HOME");
    const std::wstring data = System::String::utf8ToWide(programData) + L"/toriva2";
    EXPECT_EQ(expanded(L"%AppData%\\system.conf"), data + L"/system.conf");
    for (const wchar_t* sub : {L"Plugin", L"Script", L"Default", L"Alias", L"Figure", L"Transition", L"Language",
                               L"Backup", L"Log"}) {
        EXPECT_TRUE(Platform::Os::isDirectory(toNative(data + L"/" + sub))) << sub;
        EXPECT_EQ(expanded(L"%" + std::wstring(sub) + L"%"), data + L"/" + sub);
    }
    const std::wstring install = getFolder(System::String::utf8ToWide(Platform::Os::executablePath()));
    EXPECT_EQ(expanded(L"%AppInstall%/a"), install + L"/a");
}

TEST(FileName, OnlyAnExactVariableAtTheStartExpands)
{
    const std::wstring unchanged[] = {L"%appdata%\\system.conf", L"x%AppData%\\system.conf", L"%Unknown%\\a.txt",
                                      L"no variable", L"%%", L"%AppData"};
    for (const auto& p : unchanged) EXPECT_EQ(expanded(p), p);
    const std::wstring log = expanded(L"%Log%");
    EXPECT_EQ(expanded(L"%Log%\\x\\%Log%"), log + L"/x/" + log);
}

TEST(FileName, NameHelpersAcceptBothSeparators)
{
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* base;
        const wchar_t* ext;
    } cases[] = {
        {L"C:\\a.dir\\file", L"C:\\a.dir", L"file", L""},
        {L"/a.dir/file", L"/a.dir", L"file", L""},
        {L"dir\\B.TVP2", L"dir", L"B", L"tvp2"},
        {L"dir/b.tar.gz", L"dir", L"b.tar", L"gz"},
        {L"mixed\\sub/.hidden", L"mixed\\sub", L"", L"hidden"},
        {L"plain.txt", L"", L"plain", L"txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getFolder(c.path), c.folder) << c.path;
        EXPECT_EQ(getBaseName(c.path), c.base) << c.path;
        EXPECT_EQ(getExtension(c.path), c.ext) << c.path;
    }
}

TEST(FileName, TimestampNamesHaveTheFixedShape)
{
    const std::wstring name = makeTimestampName(L"%Log%\\", L"toriva2", L"log");
    const std::wstring log = expanded(L"%Log%");
    ASSERT_EQ(name.substr(0, log.size() + 1), log + L"/");
    const std::string rest = System::String::wideToUtf8(name.substr(log.size() + 1));
    EXPECT_TRUE(std::regex_match(rest, std::regex(R"(toriva2_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{3}\.log)"))) << rest;
}

TEST(FileName, FilterListsGiveIndexAndDefaultExtension)
{
    using namespace std::string_literals;
    const std::wstring list = L"ProjectFile (*.tvp2)\0*.tvp2\0AllFile (*.*)\0*.*\0\0"s;
    EXPECT_EQ(findFilterIndex(list, L"x\\a.TVP2"), 1);
    EXPECT_EQ(getFilterExtension(list, 1), L"tvp2");
    EXPECT_EQ(findFilterIndex(list, L"a.png"), 0);
    EXPECT_EQ(getFilterExtension(list, 0), L"tvp2");
    EXPECT_EQ(getFilterExtensions(list), std::vector<std::wstring>{L"tvp2"});

    const std::wstring several = L"Movie (*.avi)\0*.avi;*.AVI\0Picture (*.bmp)\0*.bmp;*.png\0Sound (*.wav)\0*.wav\0\0"s;
    EXPECT_EQ(findFilterIndex(several, L"s.WAV"), 3);
    // A description is never taken for a pattern entry.
    EXPECT_EQ(findFilterIndex(L"Images (*.png)\0*.bmp\0\0"s, L"a.png"), 0);
    EXPECT_EQ(getFilterExtension(several, 2), L"bmp");
    EXPECT_EQ(getFilterExtension(several, 9), L"");
    EXPECT_EQ(getFilterExtensions(several), (std::vector<std::wstring>{L"avi", L"avi", L"bmp", L"png", L"wav"}));
}
