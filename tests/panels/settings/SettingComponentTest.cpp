// The object setting panel headless: sections from the cursor, scrolling,
// blocks following the focus object and the closing scopes, the gauge's
// arithmetic and the option menu.
#include <gtest/gtest.h>

#include <climits>

#include "core/GlobalTables.h"
#include "core/SettingService.h"
#include "edit/EditCommand.h"
#include "panels/settings/SliderSettingDialog.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/Menu.h"
#include "tests/panels/settings/PanelFixture.h"
#include "window/ToolTips.h"
#include "window/controls/SliderInputControl.h"

using namespace PanelTest;
using Component::SettingComponent;

namespace {

class SettingPanel : public PanelFixture {
protected:
    void SetUp() override { openPanel(); }
};

TEST_F(SettingPanel, CursorFrameGivesSectionAndNearestKeyPoint)
{
    auto o = object(0, 100, 199, {std::make_shared<CheckFilter>()});
    panel->setObject(o);
    struct Case {
        std::vector<int32_t> mids;
        int32_t mode, frame, section, point;
    } cases[] = {
        {{}, 2, 149, 0, 0},   {{}, 2, 150, 0, 1},   {{}, 0, 150, 1, 1},   {{50}, 2, 150, 1, 1},
        {{50}, 2, 174, 1, 1}, {{50}, 2, 175, 1, 2}, {{50}, 0, 175, 2, 2}, {{50}, 1, 174, 1, 1},
        {{50}, 2, 120, 0, 0}, {{50}, 2, 125, 0, 0}, {{50}, 2, 126, 0, 1},
    };
    for (const Case& c : cases) {
        o->midPoints = c.mids;
        panel->sectionViewMode = c.mode;
        panel->setCurrentFrame(c.frame);
        EXPECT_EQ(panel->sectionCount, static_cast<int32_t>(c.mids.size()) + 1) << c.frame;
        EXPECT_EQ(panel->currentSection, c.section) << "mode " << c.mode << " frame " << c.frame;
        EXPECT_EQ(panel->currentPoint, c.point) << "mode " << c.mode << " frame " << c.frame;
    }
}

TEST_F(SettingPanel, ScrollMarginFollowsTheWindowHeightWithinItsBounds)
{
    const int32_t saved = Global::settingItemHeight;
    Global::settingItemHeight = 18;
    const int32_t height = panel->clientRect.height;
    panel->clientRect.height = 800;
    EXPECT_EQ(panel->scrollMargin(), 80);
    panel->clientRect.height = 200;
    EXPECT_EQ(panel->scrollMargin(), 25);
    panel->clientRect.height = 80;
    EXPECT_EQ(panel->scrollMargin(), 20);
    EXPECT_EQ(panel->scrollStep(), 40);
    panel->clientRect.height = height;
    Global::settingItemHeight = saved;
}

TEST_F(SettingPanel, ShortContentNeverScrollsAndLongContentStopsAtTheMargin)
{
    auto shortObject = mediaObject(0, std::make_shared<CheckFilter>());
    focus(shortObject);
    panel->scrollTo(500);
    EXPECT_EQ(panel->getScrollPosition(), 0);

    std::vector<std::shared_ptr<Effect::EffectBase>> many;
    for (int i = 0; i < 30; ++i) many.push_back(std::make_shared<CheckFilter>());
    auto longObject = object(1, 0, 99, many);
    focus(longObject);
    ASSERT_GT(panel->contentHeight + panel->headerHeight, panel->clientRect.height);
    panel->scrollTo(1000000);
    const Component::EffectSetting& last = *panel->blocks.back();
    EXPECT_EQ(last.controlRect.y + last.controlRect.height,
              panel->clientRect.y + panel->clientRect.height - panel->scrollMargin());
    panel->scrollTo(-50);
    EXPECT_EQ(panel->getScrollPosition(), 0);
    EXPECT_EQ(panel->blocks.front()->controlRect.y, panel->clientRect.y + panel->headerHeight);
}

TEST_F(SettingPanel, TheWheelStepsAndARightDragPullsTheContent)
{
    std::vector<std::shared_ptr<Effect::EffectBase>> many;
    for (int i = 0; i < 30; ++i) many.push_back(std::make_shared<CheckFilter>());
    focus(object(0, 0, 99, many));
    const Window::MouseRect r = panel->blocks[1]->controlRect;
    const int x = r.x + 150, y = r.y + r.height / 2;
    Platform::Ui::Headless::pointerMove(hwnd(), x, y);
    drain();
    Platform::Ui::Headless::scroll(hwnd(), x, y, 1.0);
    drain();
    EXPECT_EQ(panel->getScrollPosition(), panel->scrollStep());
    Platform::Ui::Headless::scroll(hwnd(), x, y, -1.0);
    drain();
    EXPECT_EQ(panel->getScrollPosition(), 0);
    // Dragging up by 100 pixels with the right button shows what lies 100 lower.
    Platform::Ui::Headless::button(hwnd(), 3, true, x, y);
    drain();
    for (int i = 1; i <= 5; ++i) {
        Platform::Ui::Headless::pointerMove(hwnd(), x, y - 20 * i);
        drain();
    }
    EXPECT_EQ(panel->getScrollPosition(), 100);
    Platform::Ui::Headless::button(hwnd(), 3, false, x, y - 100);
    drain();
    EXPECT_EQ(panel->getScrollPosition(), 100);
}

TEST_F(SettingPanel, BlocksFollowTheFocusObject)
{
    auto a = std::make_shared<CheckFilter>(L"フィルタA"), b = std::make_shared<CheckFilter>(L"フィルタB");
    auto o = mediaObject(0, a, b);
    focus(o);
    ASSERT_EQ(panel->blocks.size(), 3u);
    EXPECT_EQ(panel->blocks[0]->header->title.text, L"図形 [標準出力]");
    EXPECT_EQ(panel->blocks[0]->pairedEffect, o->effects[1]);
    EXPECT_EQ(panel->blocks[1]->effect, a);
    EXPECT_EQ(panel->blocks[2]->effect, b);
    EXPECT_EQ(panel->blocks[1]->editors.size(), 2u);

    // The same object again rebuilds nothing and keeps the scroll.
    const Component::EffectSetting* first = panel->blocks[0].get();
    std::vector<std::shared_ptr<Effect::EffectBase>> many;
    for (int i = 0; i < 30; ++i) many.push_back(std::make_shared<CheckFilter>());
    auto other = object(1, 0, 99, many);
    focus(other);
    panel->scrollTo(200);
    ASSERT_GT(panel->getScrollPosition(), 0);
    const Component::EffectSetting* kept = panel->blocks[0].get();
    panel->setObject(other);
    EXPECT_EQ(panel->blocks[0].get(), kept);
    EXPECT_GT(panel->getScrollPosition(), 0);
    focus(o);
    EXPECT_EQ(panel->getScrollPosition(), 0);
    EXPECT_NE(panel->blocks[0].get(), first);

    // Deleting the shown object empties the panel and the gauge.
    Edit::EditCommand::deleteObject(*edit);
    drain();
    EXPECT_TRUE(panel->blocks.empty());
    EXPECT_EQ(panel->object, nullptr);
    EXPECT_EQ(panel->header->gauge.object, nullptr);
    EXPECT_FALSE(panel->header->addButton.enabled);
}

TEST_F(SettingPanel, RefreshScopesKeepEditorsAndEffectListChangesRebuildThem)
{
    auto filter = std::make_shared<CheckFilter>();
    auto o = mediaObject(0, filter);
    focus(o);
    const Component::EffectSetting* block = panel->blocks[1].get();
    const Component::EffectItemBaseControl* editor = block->editors[0].get();
    auto* check = dynamic_cast<Component::EffectItemCheckControl*>(block->editors[0].get());
    ASSERT_NE(check, nullptr);
    {
        Edit::UpdateSection scope(*edit);
        scope.refreshSettingPanel = true;
        scope.notifyObjectChanged = true;
        scope.targetObject = o;
        filter->first.value = true;
        filter->disable = true;
    }
    ASSERT_EQ(panel->blocks.size(), 2u);
    EXPECT_EQ(panel->blocks[1].get(), block);
    EXPECT_EQ(panel->blocks[1]->editors[0].get(), editor);
    EXPECT_TRUE(check->check.checked);
    EXPECT_FALSE(panel->blocks[1]->header->enableCheck.checked);
    {
        Edit::UpdateSection scope(*edit);
        scope.rebuildSettingPanel = true;
        scope.notifyObjectChanged = true;
        scope.targetObject = o;
        o->effects.push_back(std::make_shared<CheckFilter>());
    }
    ASSERT_EQ(panel->blocks.size(), 3u);
}

TEST_F(SettingPanel, GaugeMapsFramesAndPointerInSixtyFourBits)
{
    Control::SettingHeaderGaugeControl& g = panel->header->gauge;
    auto o = object(0, 0, 99, {std::make_shared<CheckFilter>()});
    g.setObject(o.get());
    g.leftMargin = 6;
    g.trackWidth = 199;
    EXPECT_EQ(g.frameToX(50), 100);
    EXPECT_EQ(g.xToFrame(6 + 100), 50);
    EXPECT_EQ(g.frameToX(100), -1);
    EXPECT_EQ(g.frameToX(-1), -1);

    // Key points within 8 frames: the nearer wins, the left one on a tie.
    o->midPoints = {40, 50};
    const int32_t x45 = 6 + g.frameToX(45), x47 = 6 + g.frameToX(47), x30 = 6 + g.frameToX(30);
    EXPECT_EQ(g.hitTest(x45), 1);
    EXPECT_EQ(g.hitTest(x47), 2);
    EXPECT_EQ(g.hitTest(x30), -1);
    EXPECT_EQ(g.hitTest(6 + 198), 3);
    EXPECT_EQ(g.keyFrame(3), 100);

    auto huge = object(1, 0, 1999999999, {std::make_shared<CheckFilter>()});
    g.trackWidth = 1920;
    g.setObject(huge.get());
    const int32_t x = g.frameToX(1999999000);
    EXPECT_GE(x, 0);
    EXPECT_LE(x, 1919);
    EXPECT_EQ(x, static_cast<int32_t>(1999999000LL * 1919 / 1999999999));
    EXPECT_GE(g.xToFrame(6 + 1919), 1999999000);
    g.setObject(nullptr);
}

TEST_F(SettingPanel, PressingTheGaugeMovesTheCursorAndTheEndKeyPointStopsAtTheEndFrame)
{
    auto o = object(0, 0, 99, {std::make_shared<CheckFilter>()});
    auto later = object(1, 0, 500, {std::make_shared<CheckFilter>()});
    {
        Edit::UpdateSection scope(*edit);
        scope.updateLayers = true;
    }
    focus(o);
    Control::SettingHeaderGaugeControl& g = panel->header->gauge;
    g.updateGeometry();
    ASSERT_GE(g.trackWidth, 2);
    auto pressAt = [&](int trackX) {
        clickAt(g.controlRect.x + g.leftMargin + trackX, g.controlRect.y + g.controlRect.height / 2);
    };
    pressAt(g.trackWidth - 1);
    EXPECT_EQ(scene().cursorFrame, 99);
    pressAt(g.frameToX(40));
    EXPECT_EQ(scene().cursorFrame, 40);
    EXPECT_EQ(g.cursorFrame, 40);
    // The wheel over the header steps the cursor through the object.
    panel->header->wheel(0, 0, 120);
    EXPECT_EQ(scene().cursorFrame, 39);
    panel->header->wheel(0, 0, -120);
    EXPECT_EQ(scene().cursorFrame, 40);
}

TEST_F(SettingPanel, GaugeShowsDurationAndCursorTimes)
{
    auto o = object(0, 100, 399, {std::make_shared<CheckFilter>()});
    scene().videoRate = 30;
    scene().videoScale = 1;
    focus(o);
    Control::SettingHeaderGaugeControl& g = panel->header->gauge;
    g.cursorFrame = 85;
    g.paint();
    EXPECT_EQ(std::wstring(g.durationText()), L" 00:10.00");
    EXPECT_EQ(std::wstring(g.cursorText()), L"-00:00.50 /");

    // Resting on a key point names its time in the scene and in the object.
    o->midPoints = {100};
    g.updateGeometry();
    const int x = g.controlRect.x + g.leftMargin + g.frameToX(200), y = g.controlRect.y + g.controlRect.height / 2;
    Platform::Ui::Headless::pointerMove(hwnd(), x, y);
    drain();
    ASSERT_EQ(g.hoveredPoint, 1);
    EXPECT_EQ(mouse->cursor.wanted, &Window::WindowMouseService::hand);
    g.hoverTip();
    EXPECT_EQ(Window::ToolTips::text(), L"00:00:06.66 ( 00:03.33 )");
}

TEST_F(SettingPanel, EvenSpacingSetsMidPointsAndIsOneUndoStep)
{
    auto o = object(0, 0, 89, {std::make_shared<CheckFilter>()});
    o->midPoints = {5, 80};
    Edit::EditCommand::changeSectionSpaceEvenly(*edit, o);
    EXPECT_EQ(o->midPoints, (std::vector<int32_t>{30, 60}));
    undo->undo();
    EXPECT_EQ(o->midPoints, (std::vector<int32_t>{5, 80}));

    // L * k passes 32 bits on the longest objects.
    auto huge = object(1, 0, 1999999999, {std::make_shared<CheckFilter>()});
    huge->midPoints = {1, 2, 3};
    Edit::EditCommand::changeSectionSpaceEvenly(*edit, huge);
    EXPECT_EQ(huge->midPoints, (std::vector<int32_t>{500000000, 1000000000, 1500000000}));
}

TEST_F(SettingPanel, OptionMenuMarksTheDefaultsAndAChoiceRebuildsAndNotifies)
{
    auto o = mediaObject(0, std::make_shared<CheckFilter>());
    focus(o);
    Window::PopupMenu menu;
    panel->createOptionMenu(menu);
    using namespace Platform::Ui;
    const Hmenu options = getSubMenu(menu.menu, 0);
    ASSERT_NE(options, Hmenu{});
    const Hmenu view = getSubMenu(options, 0);
    auto checkedByText = [](Hmenu m, const std::wstring& text) {
        for (int i = 0; i < getMenuItemCount(m); ++i)
            if (getMenuString(m, i, MfByPosition) == text) return (getMenuState(m, i, MfByPosition) & MfChecked) != 0;
        ADD_FAILURE() << "no entry";
        return false;
    };
    EXPECT_TRUE(checkedByText(view, L"区間表示する"));
    EXPECT_FALSE(checkedByText(view, L"区間表示しない"));
    EXPECT_FALSE(checkedByText(view, L"2点間のみ表示"));
    EXPECT_TRUE(checkedByText(options, L"スライダーの増減ボタンを表示"));
    EXPECT_TRUE(checkedByText(options, L"スライダーの値の位置を表示"));
    EXPECT_FALSE(checkedByText(options, L"スライダーをクリックした位置に移動"));
    EXPECT_FALSE(checkedByText(options, L"スライド時にマウスを移動しない"));
    EXPECT_FALSE(checkedByText(options, L"再生位置をフレーム番号で表示"));

    // The mode already set: blocks made anew and an empty object-changed.
    int emptyNotes = 0;
    Event::EventInstance listener;
    listener.add(listener->objectChanged, [&](Event::ObjectRef& changed) { emptyNotes += changed == nullptr; });
    const Component::EffectSetting* before = panel->blocks[0].get();
    uint32_t chosen = 0;
    for (int i = 0; i < getMenuItemCount(view); ++i)
        if (getMenuString(view, i, MfByPosition) == L"区間表示する") chosen = getMenuItemId(view, i);
    ASSERT_TRUE(menu.runCommand(static_cast<int>(chosen)));
    EXPECT_EQ(panel->sectionViewMode, 2);
    EXPECT_NE(panel->blocks[0].get(), before);
    EXPECT_EQ(emptyNotes, 1);
}

TEST_F(SettingPanel, OptionsSurviveARestartAndAMalformedValueFallsBack)
{
    panel->sliderMoveRatio = 250;
    panel->sectionViewMode = 0;
    System::releaseInstance<SettingComponent>();
    System::IniFile& file = Setting::SettingService::mainSettingsFile();
    EXPECT_EQ(file.getValue("Setting", "SliderMoveRatio").toInt(0), 250);
    file.getValue("Setting", "SliderMoveMode").text = "two";
    panel = &System::acquireInstance<SettingComponent>();
    EXPECT_EQ(panel->sliderMoveRatio, 250);
    EXPECT_EQ(panel->sectionViewMode, 0);
    EXPECT_EQ(panel->sliderMoveMode, 1);
    EXPECT_EQ(Control::SliderSettings::current().moveRatio, 250);
}

TEST_F(SettingPanel, TheSliderDialogWritesOnOkOnlyAndRefusesAnOutOfRangeSensitivity)
{
    using namespace Platform::Ui;
    {
        Dialog::SliderSettingDialog dialog(panel->sliderMoveMode, panel->sliderMoveRatio);
        Headless::setDialogScript([&](Hwnd d) {
            Headless::chooseEntry(dialog.base->control, 2);
            Headless::typeText(dialog.sensitivity->control, L"500");
            Headless::closeDialog(d);
        });
        EXPECT_FALSE(panel->runSliderSettingDialog(dialog));
        EXPECT_EQ(panel->sliderMoveMode, 1);
        EXPECT_EQ(panel->sliderMoveRatio, 100);
    }
    {
        Dialog::SliderSettingDialog dialog(panel->sliderMoveMode, panel->sliderMoveRatio);
        bool stayedOpen = false;
        Headless::setDialogScript([&](Hwnd d) {
            Headless::chooseEntry(dialog.base->control, 0);
            Headless::typeText(dialog.sensitivity->control, L"1001");
            // Two rows: the OK button submits.
            Headless::clickButton(getDlgItem(d, 6));
            stayedOpen = !Headless::dialogEnded(d);
            Headless::typeText(dialog.sensitivity->control, L"300");
            Headless::clickButton(getDlgItem(d, 6));
        });
        EXPECT_TRUE(panel->runSliderSettingDialog(dialog));
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(panel->sliderMoveMode, 0);
        EXPECT_EQ(panel->sliderMoveRatio, 300);
        EXPECT_EQ(Control::SliderSettings::current().moveRatio, 300);
        EXPECT_EQ(Control::SliderSettings::current().moveMode, 0);
    }
    Headless::setDialogScript({});
}

TEST_F(SettingPanel, MalformedHeaderHeightFailsConstruction)
{
    System::releaseInstance<SettingComponent>();
    panel = nullptr;
    auto& style = System::getInstance<Setting::SettingService>()->styleConfig;
    const std::string saved = style.getValue("Layout", "SettingHeaderHeight").text;
    for (const char* bad : {"", "tall"}) {
        style.getValue("Layout", "SettingHeaderHeight").text = bad;
        EXPECT_ANY_THROW(System::acquireInstance<SettingComponent>()) << bad;
        EXPECT_EQ(SettingComponent::instance(), nullptr);
    }
    style.getValue("Layout", "SettingHeaderHeight").text = saved;
}

}  // namespace
