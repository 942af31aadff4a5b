#include <gtest/gtest.h>

#include <filesystem>

#include "core/FileName.h"
#include "effect/MovementParams.h"
#include "effect/PaletteManager.h"
#include "tests/effect/RegistryFixture.h"

using namespace Effect;
using RegistryTest::RegistryFixture;

namespace {

std::vector<std::wstring> names(const std::vector<MovementParamsDefine*>& list)
{
    std::vector<std::wstring> n;
    for (const auto* d : list) n.push_back(d->getName());
    return n;
}

}  // namespace

class PresetsTest : public RegistryFixture {};

TEST_F(PresetsTest, PresetNamesFromFilesAndEntries)
{
    TestSupport::writeFile(defaultFile("a.params"), "x=1,2\r\n");
    TestSupport::writeFile(defaultFile("b.params"), "; two entries\nx=1\ny=2\nk=1=2\nbroken\n");
    const std::string builtIn = dir.file("preset.params");
    TestSupport::writeFile(builtIn, "p=0.25,0.5\nq=\n");
    MovementParamsManager manager;
    manager.registerMovementParams(System::String::utf8ToWide(builtIn), true);
    manager.reloadMovementParams();  // drops the built-in test file: the installation has none
    EXPECT_EQ(names(manager.getMovementParamsList()), (std::vector<std::wstring>{L"a", L"x@b", L"y@b"}));
    ASSERT_NE(manager.find(L"a"), nullptr);
    EXPECT_EQ(manager.find(L"a")->getValues(), (std::vector<double>{1, 2}));
    EXPECT_TRUE(boxes.empty());

    manager.registerMovementParams(System::String::utf8ToWide(builtIn), true);
    ASSERT_NE(manager.find(L"p"), nullptr);
    EXPECT_EQ(manager.find(L"q")->getValues(), std::vector<double>());
    // The counter continues across reloads, but an order the main settings
    // file holds (written when the first "p" went) stays.
    EXPECT_EQ(manager.find(L"a")->order, 2);
    EXPECT_EQ(manager.find(L"p")->order, 0);
    EXPECT_EQ(Setting::SettingService::mainSettingsFile().getSection("Params.q").getValue("order").text, "1");
}

TEST_F(PresetsTest, DuplicatesAndMalformedNumbersAreReported)
{
    const std::string builtIn = dir.file("preset.params");
    TestSupport::writeFile(builtIn, "x=1\ny=2\n");
    TestSupport::writeFile(defaultFile("x.params"), "only=3\n");
    TestSupport::writeFile(defaultFile("z.params"), "good=1\nbad=1,q\nlater=2\n");
    MovementParamsManager manager;
    manager.registerMovementParams(System::String::utf8ToWide(builtIn), true);
    manager.registerMovementParams(System::String::utf8ToWide(defaultFile("x.params")), false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Failed to register movement params. [x]\n\nDuplicate params with the same key exist.");
    EXPECT_EQ(manager.find(L"x")->getValues(), std::vector<double>{1});
    const std::wstring z = L"%Default%\\z.params";
    manager.registerMovementParams(z, false);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], L"Failed to register movement params. [%Default%\\z.params]\n\ninvalid stod argument");
    EXPECT_NE(manager.find(L"good@z"), nullptr);
    EXPECT_EQ(manager.find(L"later@z"), nullptr);
    // A file that does not open adds nothing and says nothing.
    manager.registerMovementParams(L"%Default%\\none.params", false);
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(PresetsTest, SavedPresetFileAndMissingFolder)
{
    const std::wstring path = L"%Default%\\new.params";
    MovementParamsDefine::saveMovementParamsFile(path, {0.5, 2});
    EXPECT_EQ(TestSupport::readFile(defaultFile("new.params")), "params=0.5,2\r\n");
    MovementParamsDefine::saveMovementParamsFile(path, {});
    EXPECT_EQ(TestSupport::readFile(defaultFile("new.params")), "params=\r\n");
    MovementParamsManager manager;
    manager.reloadMovementParams();
    ASSERT_NE(manager.find(L"new"), nullptr);

    std::filesystem::remove_all(RegistryTest::folderOf(L"%Default%"));
    EXPECT_THROW(MovementParamsDefine::saveMovementParamsFile(path, {1}), std::exception);
    manager.reloadMovementParams();
    EXPECT_TRUE(manager.getMovementParamsList().empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PresetsTest, LabelsFromTheMainSettingsFile)
{
    auto& file = Setting::SettingService::mainSettingsFile();
    file.getValue("Params.a", "label").text = "ぼかし";
    file.getValue("Params.b", "label").text = "ぼかし";
    file.getValue("Params.a", "order").text = "100";
    TestSupport::writeFile(defaultFile("a.params"), "v=1\n");
    TestSupport::writeFile(defaultFile("b.params"), "v=1\n");
    TestSupport::writeFile(defaultFile("c.params"), "v=1\n");
    MovementParamsManager manager;
    manager.reloadMovementParams();
    EXPECT_EQ(names(manager.getMovementParamsList()), (std::vector<std::wstring>{L"b", L"c", L"a"}));
    EXPECT_EQ(manager.getCategoryList(), std::vector<std::wstring>{L"ぼかし"});
}

class PaletteTest : public RegistryFixture {};

TEST_F(PaletteTest, AnEmptyFolderGetsTheDefaultPalette)
{
    PaletteManager manager;
    manager.reloadPalette();
    const std::string text = TestSupport::readFile(defaultFile("default.palette"));
    EXPECT_EQ(text.substr(0, 26), "0=ffffff|white\r\n1=dfdfdf\r\n");
    ASSERT_EQ(manager.getPaletteList().size(), 1u);
    const auto presets = manager.getPresetColorList();
    ASSERT_EQ(presets.size(), 8u);
    EXPECT_EQ(presets[0]->getName(), L"white");
    EXPECT_EQ(presets[7]->getName(), L"black");
    EXPECT_EQ(presets[1]->getColor(), (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PaletteTest, NamingASlotMovesTheNameAndSavesBothPalettes)
{
    TestSupport::writeFile(defaultFile("A.palette"), "2=0000ff\n");
    TestSupport::writeFile(defaultFile("B.palette"), "7=00ff00|Sky\n3=123456|Base\n");
    TestSupport::writeFile(defaultFile("C.palette"), "1=654321|Base\n");
    PaletteManager manager;
    manager.reloadPalette();
    EXPECT_FALSE(std::filesystem::exists(defaultFile("default.palette")));
    const auto palettes = manager.getPaletteList();
    ASSERT_EQ(palettes.size(), 3u);
    EXPECT_EQ(palettes[0]->palette->name, L"A");
    // The first palette in name order wins a shared name.
    EXPECT_EQ(manager.findPresetColor(L"Base")->getColor()[0], 0x12 / 255.0f);

    const std::wstring sky = L"Sky";
    manager.setPresetColorName(*palettes[0]->palette, &sky, 2);
    EXPECT_EQ(TestSupport::readFile(defaultFile("B.palette")).find("Sky"), std::string::npos);
    EXPECT_NE(TestSupport::readFile(defaultFile("A.palette")).find("2=0000ff|Sky\r\n"), std::string::npos);
    ASSERT_NE(manager.findPresetColor(L"Sky"), nullptr);
    EXPECT_EQ(manager.findPresetColor(L"Sky")->getColor(), (std::array<float, 4>{0, 0, 1, 1}));
    manager.setPresetColorName(*palettes[0]->palette, nullptr, 2);
    EXPECT_EQ(manager.findPresetColor(L"Sky"), nullptr);
    // An index outside the palette changes nothing.
    manager.setPresetColorName(*palettes[0]->palette, &sky, 64);
    EXPECT_EQ(manager.findPresetColor(L"Sky"), nullptr);
}

TEST_F(PaletteTest, ASlotNameReadsBackAsSavedOrIsRefused)
{
    TestSupport::writeFile(defaultFile("A.palette"), "4=ff0000|Red\n");
    PaletteManager manager;
    manager.reloadPalette();
    Palette& palette = *manager.getPaletteList()[0]->palette;
    const std::string before = TestSupport::readFile(defaultFile("A.palette"));
    // Each would be read back as another name, or lose the slot's colour.
    for (const std::wstring bad : {L"a=b", L"a|b", L"a\nb", L"trailing\r", L"a\rb"}) {
        boxes.clear();
        EXPECT_FALSE(manager.setPresetColorName(palette, &bad, 4));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], L"色の名前に「=」「|」や改行は使えません");
        EXPECT_EQ(palette.colors[4].name, L"Red");
        EXPECT_EQ(TestSupport::readFile(defaultFile("A.palette")), before);
    }
    const std::wstring spaced = L" 空の 色 ";
    EXPECT_TRUE(manager.setPresetColorName(palette, &spaced, 4));
    PaletteManager again;
    again.reloadPalette();
    const Palette& read = *again.getPaletteList()[0]->palette;
    EXPECT_EQ(read.colors[4].name, spaced);
    EXPECT_EQ(read.colors[4].color, (std::array<float, 4>{1, 0, 0, 1}));
}

TEST_F(PaletteTest, AMissingFolderReportsTheFailedSave)
{
    std::filesystem::remove_all(RegistryTest::folderOf(L"%Default%"));
    PaletteManager manager;
    manager.reloadPalette();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"パレットの保存に失敗しました");
    // The built-in palette is still there for this run.
    EXPECT_EQ(manager.getPresetColorList().size(), 8u);
    std::filesystem::create_directories(RegistryTest::folderOf(L"%Default%"));
}

TEST_F(PaletteTest, DuplicatePaletteNamesAreReported)
{
    TestSupport::writeFile(defaultFile("P.palette"), "0=ffffff|one\n");
    PaletteManager manager;
    manager.reloadPalette();
    manager.registerPalette(L"%Default%\\P.palette");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Failed to register palette. [P]\n\nDuplicate params with the same key exist.");
}
