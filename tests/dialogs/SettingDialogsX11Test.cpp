// The settings dialogs over the real services on an X server: typed into
// through XTest, confirmed with their OK button, and photographed.
#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/StringConvert.h"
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
#include "plugin/InputService.h"
#include "render/CacheService.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/edit/ServiceFixture.h"

using namespace Platform::Ui;
using namespace DialogDriver;

namespace {

using SettingDialogsX11 = X11DialogOn<EditTest::ServiceFixture>;

}  // namespace

TEST_F(SettingDialogsX11, TheGridDialogTakesTypedLinesOnOk)
{
    Dialog::GridDialog dialog;
    Driver driver({shown(), clickStep([&] { return dialog.items[2]->control; }), settle(),
                   keyStep(GDK_KEY_a, {GDK_KEY_Control_L}), typeText("16,abc,32"), settle(), shot("grid.png"),
                   clickStep(okButton)});
    ASSERT_TRUE(dialog.show(*edit, *settings));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(scene().gridX, std::vector<int32_t>{16});
    EXPECT_EQ(settings->gridX, L"16");
}

TEST_F(SettingDialogsX11, TheTempoGridDialogTakesATypedTempoOnOk)
{
    Dialog::GridTempDialog dialog;
    Driver driver({shown(), clickStep([&] { return dialog.items[0]->control; }), settle(),
                   keyStep(GDK_KEY_a, {GDK_KEY_Control_L}), typeText("150"), settle(), shot("tempo-grid.png"),
                   clickStep(okButton)});
    ASSERT_TRUE(dialog.show(*edit, *settings));
    EXPECT_TRUE(driver.finished());
    EXPECT_FLOAT_EQ(scene().tempoBeatPerMinute, 150.0f);
    EXPECT_FLOAT_EQ(settings->tempoBeatPerMinute, 150.0f);
}

TEST_F(SettingDialogsX11, CacheSizesAndFrameMovesShowTheirRefusalAndEscapeKeepsTheValues)
{
    System::IniFile main;
    Plugin::InputService input(main);
    Cache::CacheService caches(main, &input);
    int32_t bufferTime = 500;
    std::wstring cacheRefusal, moveRefusal;
    auto refusal = [](std::wstring& into) {
        return [&into] {
            if (!Window::ToolTips::shown()) return false;
            into = Window::ToolTips::text();
            return true;
        };
    };
    {
        Dialog::CacheSizeDialog dialog;
        Driver driver({shown(), clickStep([&] { return dialog.items[0]->control; }), settle(),
                       keyStep(GDK_KEY_a, {GDK_KEY_Control_L}), typeText("50"), clickStep(okButton),
                       refusal(cacheRefusal), settle(), shot("cache-size.png"), keyStep(GDK_KEY_Escape)});
        EXPECT_FALSE(dialog.show(caches, input, bufferTime, 8192));
        EXPECT_TRUE(driver.finished());
    }
    EXPECT_EQ(cacheRefusal, L"値が不正です (100 - 8192)");
    EXPECT_EQ(caches.image.imageCacheSize, 768);

    Edit::EditSettings& values = edit->getSettings();
    int32_t enterSubmit = 0;
    {
        Dialog::GeneralSettingDialog dialog;
        Driver driver({shown(), clickStep([&] { return dialog.items[4]->control; }), settle(),
                       keyStep(GDK_KEY_a, {GDK_KEY_Control_L}), typeText("1."), clickStep(okButton),
                       refusal(moveRefusal), settle(), shot("general-setting.png"), keyStep(GDK_KEY_Escape)});
        EXPECT_FALSE(dialog.show(values, enterSubmit));
        EXPECT_TRUE(driver.finished());
    }
    EXPECT_EQ(moveRefusal, L"値が不正です");
    EXPECT_EQ(values.customMoveFrameB, L"1");
}

TEST_F(SettingDialogsX11, TheLanguageFileOutputAndAviDialogsConfirmWithOk)
{
    Translate::TranslateOptions options;
    options.folder = dir.wfile(L"install");
    options.uiLanguage = [] { return uint16_t{0x0411}; };
    System::IniFile main;
    Translate::TranslateService translate(main, options);
    translate.language = L"*";
    {
        Dialog::LanguageDialog dialog;
        Driver driver({shown(), shot("language.png"), clickStep(okButton)});
        EXPECT_TRUE(dialog.show(translate));
    }
    EXPECT_EQ(translate.language, L"");

    System::IniFile system;
    system.loadFile(
        System::String::utf8ToWide(std::string(std::getenv("TORIVA_SOURCE_DIR")) + "/defaults/system.conf"));
    Media::YUVformat::InitializeColorTable(system);
    std::wstring sound, space = L"BT.709";
    int32_t range = 0;
    {
        Dialog::OutputFileSettingDialog dialog;
        Driver driver({shown(), clickStep([&] { return dialog.items[0]->control; }), settle(),
                       typeText("/tmp/done.wav"), settle(), shot("output-file.png"), clickStep(okButton)});
        EXPECT_TRUE(dialog.show(sound, space, range));
    }
    EXPECT_EQ(sound, L"/tmp/done.wav");
    EXPECT_EQ(space, L"BT.709");

    std::wstring video = L"YUY2", audio = L"PCM16bit";
    {
        Dialog::AviFileSaveDialog dialog(L"AVIファイル出力");
        Driver driver({shown(), shot("avi-setting.png"), clickStep(okButton)});
        EXPECT_TRUE(dialog.show(0, video, audio));
    }
    EXPECT_EQ(video, L"YUY2");
}
