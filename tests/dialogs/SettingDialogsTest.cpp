// The settings dialogs over the real services: every value written on OK
// only, each into the service that reads it.
#include <gtest/gtest.h>

#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/TranslateService.h"
#include "dialogs/AviFileSaveDialog.h"
#include "dialogs/CacheSizeDialog.h"
#include "dialogs/GeneralSettingDialog.h"
#include "dialogs/GridDialog.h"
#include "dialogs/GridTempDialog.h"
#include "dialogs/LanguageDialog.h"
#include "dialogs/OutputFileSettingDialog.h"
#include "edit/EditSettings.h"
#include "media/resource/YUVformat.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/MessageBox.h"
#include "plugin/InputService.h"
#include "render/CacheService.h"
#include "tests/edit/ServiceFixture.h"
#include "window/ToolTips.h"

using namespace Platform::Ui;

namespace {

Hwnd nth(Hwnd dialog, const wchar_t* className, int n = 0)
{
    for (Hwnd h : getDialogControls(dialog))
        if (getControlClass(h) == className && n-- == 0) return h;
    return 0;
}

class SettingDialogsTest : public EditTest::ServiceFixture {
protected:
    SettingDialogsTest() { setHeadless(true); }
    ~SettingDialogsTest() override
    {
        Headless::setDialogScript({});
        Window::ToolTips::destroy();
    }
    static void script(std::function<void(Hwnd)> s) { Headless::setDialogScript(std::move(s)); }
};

TEST_F(SettingDialogsTest, TheGridKeepsTheParsedLinesInOneScopeAndAsTheProjectDefault)
{
    // The scene's lines as the object-changed event of the scope sees them.
    std::vector<int32_t> seenX;
    int changes = 0;
    events.objectChanged.add(this, [&](Event::ObjectRef&) {
        ++changes;
        seenX = scene().gridX;
    });
    scene().gridX = {1, 2};
    script([](Hwnd d) {
        // Width, height, X lines, Y lines.
        Headless::typeText(nth(d, L"Edit", 0), L"64");
        Headless::typeText(nth(d, L"Edit", 2), L"16,abc,32");
        Headless::typeText(nth(d, L"Edit", 3), L"");
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(Dialog::GridDialog().show(*edit, *settings));
    EXPECT_EQ(scene().gridX, std::vector<int32_t>{16});
    EXPECT_TRUE(scene().gridY.empty());
    EXPECT_EQ(scene().gridWidth, 64);
    EXPECT_EQ(scene().gridHeight, 200);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seenX, std::vector<int32_t>{16});
    EXPECT_EQ(settings->gridX, L"16");
    EXPECT_EQ(settings->gridY, L"");
    EXPECT_EQ(settings->gridWidth, 64);
    EXPECT_EQ(settings->gridHeight, 200);

    // Cancel, and a width below 8 refused: nothing changes.
    std::wstring shownX;
    bool stayed = false;
    script([&](Hwnd d) {
        shownX = getWindowText(nth(d, L"Edit", 2));
        Headless::typeText(nth(d, L"Edit", 1), L"7");
        Headless::clickButton(getDlgItem(d, 6));
        stayed = !Headless::dialogEnded(d);
        Headless::typeText(nth(d, L"Edit", 2), L"5");
        Headless::closeDialog(d);
    });
    EXPECT_FALSE(Dialog::GridDialog().show(*edit, *settings));
    EXPECT_EQ(shownX, L"16");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(scene().gridX, std::vector<int32_t>{16});
    EXPECT_EQ(scene().gridHeight, 200);
    EXPECT_EQ(changes, 1);
    events.objectChanged.removeOwner(this);
}

TEST_F(SettingDialogsTest, TheTempoGridGoesToTheSceneAndTheNewScenesDefaultsWithoutAnUndoStep)
{
    int changes = 0;
    events.objectChanged.add(this, [&](Event::ObjectRef&) { ++changes; });
    const size_t steps = scene().undoHistory.steps.size();
    script([](Hwnd d) {
        // Tempo, beat, reference time.
        Headless::typeText(nth(d, L"Edit", 0), L"90.5");
        Headless::typeText(nth(d, L"Edit", 1), L"3");
        Headless::typeText(nth(d, L"Edit", 2), L"-1.25");
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(Dialog::GridTempDialog().show(*edit, *settings));
    EXPECT_FLOAT_EQ(scene().tempoBeatPerMinute, 90.5f);
    EXPECT_EQ(scene().tempoBeatTime, 3);
    EXPECT_FLOAT_EQ(scene().tempoOffset, -1.25f);
    EXPECT_FLOAT_EQ(settings->tempoBeatPerMinute, 90.5f);
    EXPECT_EQ(settings->tempoBeatTime, 3);
    EXPECT_FLOAT_EQ(settings->tempoOffsetTime, -1.25f);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(scene().undoHistory.steps.size(), steps);

    // A tempo of 0 is refused and Cancel keeps everything.
    bool stayed = false;
    script([&](Hwnd d) {
        Headless::typeText(nth(d, L"Edit", 0), L"0");
        Headless::clickButton(getDlgItem(d, 6));
        stayed = !Headless::dialogEnded(d);
        Headless::closeDialog(d);
    });
    EXPECT_FALSE(Dialog::GridTempDialog().show(*edit, *settings));
    EXPECT_TRUE(stayed);
    EXPECT_FLOAT_EQ(scene().tempoBeatPerMinute, 90.5f);
    EXPECT_EQ(changes, 1);
    events.objectChanged.removeOwner(this);
}

TEST_F(SettingDialogsTest, CacheSizesAreRefusedOutOfRangeAndApplyAtOnce)
{
    System::IniFile main;
    Plugin::InputService input(main);
    Cache::CacheService caches(main, &input);
    // Six open files, "f0" the least recently used.
    for (int i = 0; i < 6; ++i) {
        const std::wstring key = L"f" + std::to_wstring(i);
        input.fileHandleCache().getOrOpen(key, [key](Plugin::InputService::FileHandleCache& cache) {
            cache.insert(key, nullptr);
            return nullptr;
        });
    }
    input.setFileHandleMax(6);
    ASSERT_EQ(input.fileHandleCache().keys().size(), 6u);
    int32_t bufferTime = 500;

    std::wstring refusal;
    script([&](Hwnd d) {
        Headless::typeText(nth(d, L"Edit", 0), L"50");
        Headless::clickButton(getDlgItem(d, 6));
        if (Window::ToolTips::shown()) refusal = Window::ToolTips::text();
        Headless::typeText(nth(d, L"Edit", 0), L"1000");
        Headless::typeText(nth(d, L"Edit", 4), L"0");
        Headless::typeText(nth(d, L"Edit", 5), L"5");
        Headless::typeText(nth(d, L"Edit", 6), L"1200");
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(Dialog::CacheSizeDialog().show(caches, input, bufferTime, 4096));
    EXPECT_EQ(refusal, L"値が不正です (100 - 4096)");
    EXPECT_EQ(caches.image.imageCacheSize, 1000);
    EXPECT_EQ(caches.vram.vramCacheSize, 0);
    EXPECT_EQ(caches.audio.audioCacheSize, 64);
    EXPECT_EQ(bufferTime, 1200);
    EXPECT_EQ(input.fileHandleMax(), 5);
    EXPECT_EQ(input.fileHandleCache().keys(), (std::vector<std::wstring>{L"f5", L"f4", L"f3", L"f2", L"f1"}));

    // Cancel keeps every value.
    script([](Hwnd d) {
        Headless::typeText(nth(d, L"Edit", 1), L"20");
        Headless::closeDialog(d);
    });
    EXPECT_FALSE(Dialog::CacheSizeDialog().show(caches, input, bufferTime, 4096));
    EXPECT_EQ(caches.audio.audioCacheSize, 64);
    EXPECT_EQ(input.fileHandleMax(), 5);
}

TEST_F(SettingDialogsTest, TheLanguageOpensOnDefaultForAStartChoiceAndAppliesTheChosenFile)
{
    std::filesystem::create_directories(dir.file("lang"));
    TestSupport::writeFile(dir.file("lang/fr.tvl2"), "[Menu]\r\nファイル=Fichier\r\n");
    System::IniFile main;
    Translate::TranslateOptions options;
    options.folder = dir.wfile(L"lang");
    options.uiLanguage = [] { return uint16_t{0x0411}; };
    Translate::TranslateService translate(main, options);
    int rebuilds = 0;
    translate.setRebuildHandler([&] { ++rebuilds; });

    translate.language = L"*";
    std::vector<std::wstring> entries;
    int opened = -1;
    script([&](Hwnd d) {
        entries = comboEntries(nth(d, L"ComboBox"));
        opened = comboGetCurSel(nth(d, L"ComboBox"));
        Headless::chooseEntry(nth(d, L"ComboBox"), 1);
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(Dialog::LanguageDialog().show(translate));
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"Default", L"fr"}));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(translate.language, L"fr");
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(translate.translateMenu(L"ファイル"), L"Fichier");

    script([](Hwnd d) {
        Headless::chooseEntry(nth(d, L"ComboBox"), 0);
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(Dialog::LanguageDialog().show(translate));
    EXPECT_EQ(translate.language, L"");
    EXPECT_EQ(rebuilds, 2);
    EXPECT_FALSE(Translate::translationActive);

    script([](Hwnd d) {
        Headless::chooseEntry(nth(d, L"ComboBox"), 1);
        Headless::closeDialog(d);
    });
    EXPECT_FALSE(Dialog::LanguageDialog().show(translate));
    EXPECT_EQ(translate.language, L"");
    EXPECT_EQ(rebuilds, 2);
}

TEST_F(SettingDialogsTest, CommonOperationsRefuseABarePointAndKeepFrameTextsAsTyped)
{
    Edit::EditSettings& values = edit->getSettings();
    int32_t enterSubmit = 0;
    std::wstring refusal;
    script([&](Hwnd d) {
        Headless::chooseEntry(nth(d, L"ComboBox", 0), 0);
        Headless::chooseEntry(nth(d, L"ComboBox", 1), 1);
        Headless::typeText(nth(d, L"Edit", 1), L"1.");
        Headless::clickButton(getDlgItem(d, 6));
        if (Window::ToolTips::shown()) refusal = Window::ToolTips::text();
        Headless::typeText(nth(d, L"Edit", 1), L"2.5");
        Headless::typeText(nth(d, L"Edit", 3), L"12f");
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(Dialog::GeneralSettingDialog().show(values, enterSubmit));
    EXPECT_EQ(refusal, L"値が不正です");
    EXPECT_EQ(values.moveFrameSelectRangeMode, 0);
    EXPECT_EQ(enterSubmit, 1);
    EXPECT_EQ(values.altLeftClickToRightClick, 0);
    EXPECT_EQ(values.customMoveFrameA, L"5f");
    EXPECT_EQ(values.customMoveFrameB, L"2.5");
    EXPECT_EQ(values.customMoveFrameD, L"12f");

    script([](Hwnd d) {
        Headless::chooseEntry(nth(d, L"ComboBox", 2), 1);
        Headless::typeText(nth(d, L"Edit", 0), L"7");
        Headless::closeDialog(d);
    });
    EXPECT_FALSE(Dialog::GeneralSettingDialog().show(values, enterSubmit));
    EXPECT_EQ(values.altLeftClickToRightClick, 0);
    EXPECT_EQ(values.customMoveFrameA, L"5f");
}

TEST_F(SettingDialogsTest, FileOutputOpensUnknownColourSpacesOnAutomaticAndBrowsesForASound)
{
    System::IniFile system;
    system.loadFile(
        System::String::utf8ToWide(std::string(std::getenv("TORIVA_SOURCE_DIR")) + "/defaults/system.conf"));
    Media::YUVformat::InitializeColorTable(system);
    EXPECT_EQ(System::lookupNameIndex(L""), 0);
    EXPECT_EQ(System::lookupNameIndex(L"BT.709"), 2);
    EXPECT_EQ(System::lookupNameIndex(L"BT.999"), 0);

    std::wstring sound = L"old.wav", space = L"BT.999";
    int32_t range = 1;
    std::vector<std::wstring> spaces;
    int opened = -1;
    std::vector<Platform::Ui::FileFilter> filters;
    Headless::setFileChooserAnswer([&](FileChooserRequest& request, uintptr_t) {
        filters = request.filters;
        EXPECT_EQ(request.path, L"typed.wav");
        request.path = L"/sounds/done.wav";
        return true;
    });
    std::wstring shownAfterBrowse;
    script([&](Hwnd d) {
        spaces = comboEntries(nth(d, L"ComboBox", 0));
        opened = comboGetCurSel(nth(d, L"ComboBox", 0));
        Headless::typeText(nth(d, L"Edit", 0), L"typed.wav");
        Headless::clickButton(getDlgItem(d, 10000));
        shownAfterBrowse = getWindowText(nth(d, L"Edit", 0));
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(Dialog::OutputFileSettingDialog().show(sound, space, range));
    Headless::setFileChooserAnswer({});
    ASSERT_GE(spaces.size(), 3u);
    EXPECT_EQ(spaces[0], L"自動");
    EXPECT_EQ(spaces[2], L"BT.709");
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].name, L"WavFile (*.wav)");
    EXPECT_EQ(filters[0].patterns, std::vector<std::wstring>{L"*.wav"});
    EXPECT_EQ(shownAfterBrowse, L"/sounds/done.wav");
    EXPECT_EQ(sound, L"/sounds/done.wav");
    EXPECT_EQ(space, L"");
    EXPECT_EQ(range, 1);

    // An empty sound is no sound; a named colour space is stored by name.
    script([](Hwnd d) {
        Headless::typeText(nth(d, L"Edit", 0), L"");
        Headless::chooseEntry(nth(d, L"ComboBox", 0), 2);
        Headless::chooseEntry(nth(d, L"ComboBox", 1), 0);
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(Dialog::OutputFileSettingDialog().show(sound, space, range));
    EXPECT_EQ(sound, L"");
    EXPECT_EQ(space, L"BT.709");
    EXPECT_EQ(range, 0);
}

TEST_F(SettingDialogsTest, TheAviSettingsOpenUnknownNamesOnTheFirstEntryAndStoreTheNames)
{
    struct Case {
        std::wstring video, audio;
        int chooseVideo, chooseAudio;
        std::wstring storedVideo, storedAudio;
    };
    const Case cases[] = {
        {L"RGBA64bit(PA64)", L"?", -1, -1, L"RGB24bit", L"PCM16bit"},
        {L"YUY2", L"PCM(float)32bit", -1, -1, L"YUY2", L"PCM(float)32bit"},
        {L"RGB24bit", L"PCM16bit", 1, 1, L"RGBA32bit", L"PCM(float)32bit"},
    };
    for (const Case& c : cases) {
        script([&](Hwnd d) {
            if (c.chooseVideo >= 0) Headless::chooseEntry(nth(d, L"ComboBox", 0), c.chooseVideo);
            if (c.chooseAudio >= 0) Headless::chooseEntry(nth(d, L"ComboBox", 1), c.chooseAudio);
            Headless::clickButton(getDlgItem(d, 6));
        });
        std::wstring video = c.video, audio = c.audio;
        ASSERT_TRUE(Dialog::AviFileSaveDialog(L"AVIファイル出力").show(0, video, audio));
        EXPECT_EQ(video, c.storedVideo) << c.video;
        EXPECT_EQ(audio, c.storedAudio) << c.audio;
    }
    script([](Hwnd d) {
        Headless::chooseEntry(nth(d, L"ComboBox", 0), 2);
        Headless::closeDialog(d);
    });
    std::wstring video = L"RGB24bit", audio = L"PCM16bit";
    EXPECT_FALSE(Dialog::AviFileSaveDialog(L"AVIファイル出力").show(0, video, audio));
    EXPECT_EQ(video, L"RGB24bit");
}

}  // namespace
