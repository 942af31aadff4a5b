// The settings dialogs over the real services on an X server: typed into
// through XTest, confirmed with their OK button, and photographed.
#include "core/SettingService.h"
#include "dialogs/GridDialog.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/edit/ServiceFixture.h"

using namespace Platform::Ui;
using namespace DialogDriver;

namespace {

using SettingDialogsX11 = X11DialogOn<EditTest::ServiceFixture>;

Hwnd okButton()
{
    return getDlgItem(currentDialog(), 6);
}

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
