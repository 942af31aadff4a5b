// The dialogs the edit service asks for, as app/ installs them: a new
// project through the scene dialog, the text and alias dialogs, the frame
// length a command asks for.
#include "app/DialogHooks.h"

#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "output/AviFileSave.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/MessageBox.h"
#include "tests/edit/ServiceFixture.h"
#include "window/ToolTips.h"

using namespace Platform::Ui;

namespace {

Hwnd nthEdit(Hwnd dialog, int n)
{
    for (Hwnd h : getDialogControls(dialog))
        if (getControlClass(h) == L"Edit" && n-- == 0) return h;
    return 0;
}

}  // namespace

class DialogHooksTest : public EditTest::ServiceFixture {
protected:
    DialogHooksTest()
    {
        setHeadless(true);
        App::installEditDialogs(*edit);
    }
    ~DialogHooksTest() override
    {
        Headless::setDialogScript({});
        Window::ToolTips::destroy();
    }
};

TEST_F(DialogHooksTest, ANewProjectTakesItsSizeFromTheSceneDialogWithinItsLimits)
{
    std::wstring refusal;
    Headless::setDialogScript([&](Hwnd d) {
        // Width, height; then the frame rate and the sampling rate.
        Headless::typeText(nthEdit(d, 0), L"31");
        Headless::clickButton(getDlgItem(d, 6));
        if (Window::ToolTips::shown()) refusal = Window::ToolTips::text();
        Headless::typeText(nthEdit(d, 0), L"1280");
        Headless::typeText(nthEdit(d, 1), L"720");
        Headless::typeText(nthEdit(d, 3), L"48000");
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(edit->createProject());
    EXPECT_EQ(refusal, L"値が不正です (32 - 16384)");
    EXPECT_EQ(scene().width, 1280);
    EXPECT_EQ(scene().height, 720);
    EXPECT_EQ(scene().audioRate, 48000);

    // Cancelled: nothing changes.
    Headless::setDialogScript([](Hwnd d) { Headless::closeDialog(d); });
    EXPECT_FALSE(edit->createProject());
    EXPECT_EQ(scene().width, 1280);
}

TEST_F(DialogHooksTest, TheTextAndAliasDialogsWriteBackOnlyOnOk)
{
    Headless::setDialogScript([](Hwnd d) {
        Headless::typeText(nthEdit(d, 0), L"複製");
        Headless::pressKey(nthEdit(d, 0), VkReturn);
    });
    std::wstring text = L"元";
    EXPECT_TRUE(edit->dialogHooks.inputString(L"シーンを複製", text));
    EXPECT_EQ(text, L"複製");

    std::wstring name = L"前の名前", label = L"前のラベル";
    Headless::setDialogScript([](Hwnd d) {
        Headless::typeText(nthEdit(d, 0), L"新しい名前");
        Headless::closeDialog(d);
    });
    EXPECT_FALSE(edit->dialogHooks.aliasDialog(L"エイリアスを作成 - 全体", name, label, {L"A", L"B"}));
    EXPECT_EQ(name, L"前の名前");
    Headless::setDialogScript([](Hwnd d) {
        Headless::typeText(nthEdit(d, 0), L"名前.x");
        Headless::clickButton(getDlgItem(d, 6));
        // The full stop is refused; the dialog stays.
        EXPECT_FALSE(Headless::dialogEnded(d));
        Headless::typeText(nthEdit(d, 0), L"新しい名前");
        Headless::clickButton(getDlgItem(d, 6));
    });
    EXPECT_TRUE(edit->dialogHooks.aliasDialog(L"エイリアスを作成 - 全体", name, label, {L"A", L"B"}));
    EXPECT_EQ(name, L"新しい名前");
    EXPECT_EQ(label, L"前のラベル");
}

TEST_F(DialogHooksTest, MovingToATimeTakesTheFramesOfTheTypedSeconds)
{
    scene().videoRate = 30;
    scene().videoScale = 1;
    scene().lastFrame = 1000;
    Headless::setDialogScript([](Hwnd d) {
        // Seconds first, frames below.
        Headless::typeText(nthEdit(d, 0), L"2.5");
        Headless::pressKey(nthEdit(d, 0), VkReturn);
    });
    Edit::EditCommand::showMoveFrameDialog(*edit);
    EXPECT_EQ(scene().cursorFrame, 75);

    Headless::setDialogScript([](Hwnd d) {
        Headless::typeText(nthEdit(d, 0), L"10");
        Headless::closeDialog(d);
    });
    Edit::EditCommand::showMoveFrameDialog(*edit);
    EXPECT_EQ(scene().cursorFrame, 75);
}

TEST_F(DialogHooksTest, TheAviWritersSettingButtonOpensItsDialog)
{
    App::installOutputDialogs();
    Headless::setDialogScript([](Hwnd d) {
        for (Hwnd h : getDialogControls(d))
            if (getControlClass(h) == L"ComboBox") {
                Headless::chooseEntry(h, 2);
                break;
            }
        Headless::clickButton(getDlgItem(d, 6));
    });
    Plugin::AviFileSave avi;
    EXPECT_EQ(avi.onSettingButton(), L"Video: YUY2 / Audio: PCM16bit");
    App::withdrawDialogHooks();
}
