// The camera grid and level meter dialogs: OK writes both values where their
// owners read them, a value out of range keeps the dialog open, Cancel
// changes nothing.
#include "dialogs/GridCameraDialog.h"

#include "dialogs/LevelMeterDialog.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectService.h"
#include "tests/dialogs/DialogFixture.h"

using namespace Platform::Ui;

class GridCameraDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        effects = std::make_unique<Effect::EffectService>();
        undo = std::make_unique<Undo::UndoService>();
        edit = std::make_unique<Edit::EditService>(&events, undo.get());
        undo->setEditService(edit.get());
    }
    void TearDown() override
    {
        edit.reset();
        undo.reset();
        effects.reset();
        DialogFixture::TearDown();
    }
    Event::EventService events;
    std::unique_ptr<Effect::EffectService> effects;
    std::unique_ptr<Undo::UndoService> undo;
    std::unique_ptr<Edit::EditService> edit;
};

TEST_F(GridCameraDialogTest, OkSetsTheSceneAndTheNewSceneDefaultsAndRendersAgain)
{
    int changes = 0;
    events.objectChanged.add(this, [&](const std::shared_ptr<Edit::Object>&) { ++changes; });
    script([](Hwnd d) {
        EXPECT_EQ(getWindowText(nth(d, L"Edit", 0)), L"200");
        Headless::typeText(nth(d, L"Edit", 0), L"50");
        Headless::typeText(nth(d, L"Edit", 1), L"2500");
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(Dialog::GridCameraDialog().show(*edit));
    EXPECT_EQ(edit->getCurrentScene()->gridStep, 50.0f);
    EXPECT_EQ(edit->getCurrentScene()->gridRange, 2500.0f);
    EXPECT_EQ(settings->gridStep, 50.0f);
    EXPECT_EQ(settings->gridRange, 2500.0f);
    EXPECT_EQ(changes, 1);

    script([](Hwnd d) {
        Headless::typeText(nth(d, L"Edit", 1), L"5");  // below 10
        Headless::clickButton(getDlgItem(d, 6));
        EXPECT_FALSE(Headless::dialogEnded(d)) << "refused";
        Headless::closeDialog(d);
    });
    EXPECT_FALSE(Dialog::GridCameraDialog().show(*edit));
    EXPECT_EQ(edit->getCurrentScene()->gridRange, 2500.0f);
    EXPECT_EQ(changes, 1);
    events.removeEventInstance(this);
}

TEST_F(GridCameraDialogTest, LevelMeterThresholdsStayWithinTheScale)
{
    int32_t red = -3, yellow = -20;
    script([](Hwnd d) {
        Headless::typeText(nth(d, L"Edit", 0), L"-70");
        Headless::clickButton(getDlgItem(d, 6));
        EXPECT_FALSE(Headless::dialogEnded(d)) << "below -60 is refused";
        Headless::typeText(nth(d, L"Edit", 0), L"-6");
        Headless::typeText(nth(d, L"Edit", 1), L"-30");
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(Dialog::LevelMeterDialog().show(red, yellow));
    EXPECT_EQ(red, -6);
    EXPECT_EQ(yellow, -30);
    script([](Hwnd d) {
        Headless::typeText(nth(d, L"Edit", 0), L"-1");
        Headless::closeDialog(d);
    });
    EXPECT_FALSE(Dialog::LevelMeterDialog().show(red, yellow));
    EXPECT_EQ(red, -6);
}
