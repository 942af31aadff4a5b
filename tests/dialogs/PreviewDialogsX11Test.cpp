// The preview's camera grid and level meter dialogs on an X server: typed
// into through XTest, confirmed with their OK button, and photographed.
#include "core/SettingService.h"
#include "dialogs/GridCameraDialog.h"
#include "dialogs/LevelMeterDialog.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/edit/ServiceFixture.h"

using namespace Platform::Ui;
using namespace DialogDriver;

namespace {

using PreviewDialogsX11 = X11DialogOn<EditTest::ServiceFixture>;

}  // namespace

TEST_F(PreviewDialogsX11, TheCameraGridTakesTypedValuesOnOk)
{
    Dialog::GridCameraDialog dialog;
    Driver driver({shown(), clickStep([&] { return dialog.items[1]->control; }), settle(),
                   keyStep(GDK_KEY_a, {GDK_KEY_Control_L}), typeText("2500"), settle(), shot("grid-camera.png"),
                   clickStep(okButton)});
    ASSERT_TRUE(dialog.show(*edit, settings.get()));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(scene().gridRange, 2500.0f);
    EXPECT_EQ(scene().gridStep, 200.0f);
    EXPECT_EQ(settings->gridRange, 2500.0f);
}

TEST_F(PreviewDialogsX11, TheLevelMeterThresholdsRefuseAValueAboveZeroAndEscapeKeepsThem)
{
    int32_t red = -3, yellow = -20;
    std::wstring refusal;
    {
        Dialog::LevelMeterDialog dialog;
        Driver driver({shown(), clickStep([&] { return dialog.items[0]->control; }), settle(),
                       keyStep(GDK_KEY_a, {GDK_KEY_Control_L}), typeText("3"), clickStep(okButton),
                       [&] {
                           if (!Window::ToolTips::shown()) return false;
                           refusal = Window::ToolTips::text();
                           return true;
                       },
                       settle(), shot("level-meter.png"), keyStep(GDK_KEY_Escape)});
        EXPECT_FALSE(dialog.show(red, yellow));
        EXPECT_TRUE(driver.finished());
    }
    EXPECT_EQ(refusal, L"値が不正です (-60 - 0)");
    EXPECT_EQ(red, -3);
    {
        Dialog::LevelMeterDialog dialog;
        Driver driver({shown(), clickStep([&] { return dialog.items[1]->control; }), settle(),
                       keyStep(GDK_KEY_a, {GDK_KEY_Control_L}), typeText("-30"), clickStep(okButton)});
        EXPECT_TRUE(dialog.show(red, yellow));
        EXPECT_TRUE(driver.finished());
    }
    EXPECT_EQ(yellow, -30);
}
