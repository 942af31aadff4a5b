// The settings dialogs over the real services: every value written on OK
// only, each into the service that reads it.
#include <gtest/gtest.h>

#include "core/SettingService.h"
#include "dialogs/GridDialog.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/MessageBox.h"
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

}  // namespace
