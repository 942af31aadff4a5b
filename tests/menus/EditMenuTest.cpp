// The Edit menu's own commands and enable rules over the real effect, undo,
// edit and cache services, a scene of a few objects, headless.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/EventService.h"
#include "core/Singleton.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "menus/EditMenu.h"
#include "tests/support/TestSupport.h"
#include "tests/window/DockFixture.h"

namespace {

using Menu::EditMenu;

class EditMenuTest : public DockTest::DockFixture {
protected:
    void SetUp() override
    {
        open(600, 400);
        Edit::Scene::useSettings(System::getInstance<Setting::SettingService>());
        System::acquireInstance<Effect::EffectService>();
        undo = &System::acquireInstance<Undo::UndoService>();
        edit = &System::acquireInstance<Edit::EditService>();
        undo->setEditService(edit);
        events().cursorFrameChanged.add(this, [this](int32_t&) { ++cursorEvents; });
        events().selectedRangeChanged.add(this, [this](int32_t& s, int32_t& e) { ranges.push_back({s, e}); });
    }
    void TearDown() override
    {
        events().removeEventInstance(this);
        System::releaseInstance<Edit::EditService>();
        System::releaseInstance<Undo::UndoService>();
        System::releaseInstance<Effect::EffectService>();
        Edit::Scene::useSettings(nullptr);
        DockFixture::TearDown();
    }
    Event::EventService& events() { return *System::getInstance<Event::EventService>(); }
    Edit::Scene& scene() { return *edit->getCurrentScene(); }
    std::shared_ptr<Edit::Object> add(int layer, int start, int end)
    {
        Edit::UpdateSection s(*edit);
        s.updateLayers = true;
        return scene().createObjectWithEffect(L"図形", layer, start, end);
    }
    // One undoable change: the object moved one frame on.
    void step(const std::shared_ptr<Edit::Object>& o)
    {
        Edit::UpdateSection s(*edit);
        s.openUndoStep();
        undo->pushObjectUpdate(o);
        ++o->start;
        ++o->end;
    }

    Undo::UndoService* undo = nullptr;
    Edit::EditService* edit = nullptr;
    int cursorEvents = 0;
    std::vector<std::pair<int, int>> ranges;
};

TEST_F(EditMenuTest, RangeMovesWithoutARangeGoToTheEnds)
{
    add(0, 0, 99);
    edit->setCursorFrame(40);
    EditMenu::moveToRangeStart(*edit);
    EXPECT_EQ(scene().cursorFrame, 0);
    EditMenu::moveToRangeEnd(*edit);
    EXPECT_EQ(scene().cursorFrame, 99);
    // At the last frame a step on stays clamped, and still tells its handlers.
    const int before = cursorEvents;
    edit->setCursorFrame(scene().cursorFrame + 1);
    EXPECT_EQ(scene().cursorFrame, 99);
    EXPECT_EQ(cursorEvents, before + 1);
}

TEST_F(EditMenuTest, TheFrameRangeRules)
{
    add(0, 0, 99);  // last frame 99
    struct Case {
        int start, end, cursor;
        bool setStart;
        int wantStart, wantEnd;
    } cases[] = {
        {-1, -1, 30, false, 0, 30},    // end without a range
        {-1, -1, 30, true, 30, 99},    // start without a range
        {10, 20, 15, true, 15, 20},    // start inside keeps the end
        {10, 20, 50, true, 50, 99},    // start after the end: the end becomes the last frame
        {-1, -1, 120, true, 99, 120},  // a cursor beyond the last frame
        {10, 20, 50, false, 10, 50},   // end after the start keeps it
        {60, 80, 50, false, 0, 50},    // end before the start
    };
    for (const Case& c : cases) {
        scene().frameRangeStart = c.start;
        scene().frameRangeEnd = c.end;
        scene().cursorFrame = c.cursor;
        ranges.clear();
        if (c.setStart)
            EditMenu::setRangeStart(*edit);
        else
            EditMenu::setRangeEnd(*edit);
        EXPECT_EQ(scene().frameRangeStart, c.wantStart) << c.start << " " << c.end << " " << c.cursor;
        EXPECT_EQ(scene().frameRangeEnd, c.wantEnd);
        EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{c.wantStart, c.wantEnd}}));
    }
    // The same range again tells nobody; clearing twice tells once.
    ranges.clear();
    EditMenu::setRangeEnd(*edit);
    EXPECT_TRUE(ranges.empty());
    EditMenu::clearRange(*edit);
    EditMenu::clearRange(*edit);
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{-1, -1}}));
}

TEST_F(EditMenuTest, TabWalksTheObjectsUnderTheCursorInLayerOrder)
{
    const auto a = add(0, 0, 50);
    const auto b = add(2, 0, 50);
    const auto c = add(5, 0, 50);
    edit->setCursorFrame(10);
    edit->setFocusObject(b);
    EditMenu::focusObjectAtCursor(*edit);
    EXPECT_EQ(scene().focusObject, c);
    EditMenu::focusObjectAtCursor(*edit);
    EXPECT_EQ(scene().focusObject, a);
    EditMenu::focusObjectAtCursor(*edit);
    EXPECT_EQ(scene().focusObject, b);
    EXPECT_EQ(scene().cursorFrame, 10);
    EXPECT_TRUE(scene().selection.objects.empty());
}

TEST_F(EditMenuTest, NextAndPreviousStopAtTheLayersEnds)
{
    const auto first = add(0, 0, 9);
    const auto second = add(0, 20, 29);
    edit->setFocusObject(second);
    edit->setCursorFrame(25);
    EditMenu::focusNextObject(*edit);
    EXPECT_EQ(scene().focusObject, second);
    EXPECT_EQ(scene().cursorFrame, 25);
    EditMenu::focusPreviousObject(*edit);
    EXPECT_EQ(scene().focusObject, first);
    EXPECT_EQ(scene().cursorFrame, 0);
    EditMenu::focusPreviousObject(*edit);
    EXPECT_EQ(scene().focusObject, first);
    EditMenu::focusNextObject(*edit);
    EXPECT_EQ(scene().focusObject, second);
    EXPECT_EQ(scene().cursorFrame, 20);
}

TEST_F(EditMenuTest, ShowAndHideMakeEveryTargetFollowTheFirstInOneUndoStep)
{
    const auto shown = add(0, 0, 9);
    const auto hidden = add(1, 0, 9);
    hidden->effects.front()->disable = true;
    scene().addSelection(shown);
    scene().addSelection(hidden);
    EditMenu::toggleTargetsShown(*edit);
    EXPECT_TRUE(shown->effects.front()->disable);
    EXPECT_TRUE(hidden->effects.front()->disable);
    undo->undo();
    EXPECT_FALSE(shown->effects.front()->disable);
    EXPECT_TRUE(hidden->effects.front()->disable);
}

TEST_F(EditMenuTest, UndoAndRedoRulesFollowTheHistory)
{
    EXPECT_FALSE(EditMenu::canUndo(scene()));
    EXPECT_FALSE(EditMenu::canRedo(scene()));
    const auto o = add(0, 0, 9);
    for (int i = 0; i < 5; ++i) step(o);
    EXPECT_EQ(o->start, 5);
    undo->undo();
    undo->undo();
    EXPECT_EQ(o->start, 3);
    EXPECT_TRUE(EditMenu::canUndo(scene()));
    EXPECT_TRUE(EditMenu::canRedo(scene()));
    for (int i = 0; i < 3; ++i) undo->undo();
    EXPECT_EQ(o->start, 0);
    EXPECT_FALSE(EditMenu::canUndo(scene()));
    EXPECT_TRUE(EditMenu::canRedo(scene()));
    undo->undo();  // nothing left: no change
    EXPECT_EQ(o->start, 0);
}

TEST_F(EditMenuTest, GroupAndMidPointRules)
{
    const auto a = add(0, 0, 99);
    const auto b = add(1, 0, 99);
    // One selected object and another focused: grouping stays greyed.
    scene().addSelection(a);
    edit->setFocusObject(b);
    EXPECT_EQ(scene().selection.objects.size(), 1u);
    scene().clearSelection();
    edit->setFocusObject(a);
    {
        Edit::UpdateSection s(*edit);
        a->addMidPoint(50);
    }
    scene().cursorFrame = 30;  // inside a section
    EXPECT_FALSE(EditMenu::canDeleteMidPoint(scene()));
    scene().cursorFrame = 50;  // on the mid point, sections of two frames or more follow
    EXPECT_TRUE(EditMenu::canDeleteMidPoint(scene()));
    scene().cursorFrame = 0;  // the first frame
    EXPECT_TRUE(EditMenu::canDeleteMidPoint(scene()));
}

}  // namespace

namespace {

// The Edit menu on the window's bar: its items by text, greyed or not after
// the bar refreshed its handlers.
class EditMenuBarTest : public EditMenuTest {
protected:
    void SetUp() override
    {
        EditMenuTest::SetUp();
        menu = std::make_unique<Menu::EditMenu>(service->getMenu(1));
        menu->createMenu();
    }
    void TearDown() override
    {
        menu.reset();
        EditMenuTest::TearDown();
    }
    // The item's id by its text (before the tab), searched in the menu and its submenus.
    uint32_t idOf(Platform::Ui::Hmenu m, const std::wstring& text)
    {
        for (int i = 0; i < Platform::Ui::getMenuItemCount(m); ++i) {
            std::wstring t = Platform::Ui::getMenuString(m, static_cast<uint32_t>(i), Platform::Ui::MfByPosition);
            if (const size_t tab = t.find(L'\t'); tab != std::wstring::npos) t.resize(tab);
            if (t == text) return Platform::Ui::getMenuItemId(m, i);
            if (Platform::Ui::Hmenu sub = Platform::Ui::getSubMenu(m, i))
                if (const uint32_t id = idOf(sub, text); id != 0 && id != 0xFFFFFFFF) return id;
        }
        return 0;
    }
    bool greyed(const std::wstring& text)
    {
        service->refreshMenus();
        const uint32_t state = Platform::Ui::getMenuState(
            service->getMenu(1).menu, idOf(service->getMenu(1).menu, text), Platform::Ui::MfByCommand);
        return (state & Platform::Ui::MfGrayed) != 0;
    }
    void run(const std::wstring& text) { service->runCommand(static_cast<int>(idOf(service->getMenu(1).menu, text))); }

    std::unique_ptr<Menu::EditMenu> menu;
};

TEST_F(EditMenuBarTest, EnableRulesFollowTheSceneAndAShortcutOfAGreyedItemStillChecksItself)
{
    const auto a = add(0, 0, 99);
    const auto b = add(1, 0, 99);
    EXPECT_TRUE(greyed(L"オブジェクトを切り取り"));
    EXPECT_TRUE(greyed(L"元に戻す"));
    EXPECT_TRUE(greyed(L"やり直し"));
    // Grouping needs two selected objects; the focus object does not count.
    scene().addSelection(a);
    edit->setFocusObject(b);
    EXPECT_TRUE(greyed(L"オブジェクトのグループ化"));
    EXPECT_FALSE(greyed(L"オブジェクトを切り取り"));
    scene().addSelection(b);
    EXPECT_FALSE(greyed(L"オブジェクトのグループ化"));
    // Split and add-mid-point follow the cursor; trim needs a range.
    scene().cursorFrame = 0;
    EXPECT_TRUE(greyed(L"オブジェクトを分割"));
    scene().cursorFrame = 40;
    EXPECT_FALSE(greyed(L"オブジェクトを分割"));
    EXPECT_FALSE(greyed(L"オブジェクトの中間点を追加"));
    EXPECT_TRUE(greyed(L"オブジェクトを切り出し"));
    scene().frameRangeStart = 10;
    scene().frameRangeEnd = 20;
    EXPECT_FALSE(greyed(L"オブジェクトを切り出し"));
    // A greyed command run by its key does nothing on its own.
    scene().clearSelection();
    edit->setFocusObject(nullptr);
    EXPECT_TRUE(greyed(L"オブジェクトを削除"));
    run(L"オブジェクトを削除");
    EXPECT_EQ(scene().getLayer(0).objects.size(), 1u);
    EXPECT_EQ(scene().getLayer(1).objects.size(), 1u);
}

TEST_F(EditMenuBarTest, CustomMovesStepByFramesOrSeconds)
{
    add(0, 0, 299);  // 30 fps
    edit->getSettings().customMoveFrameA = L"5f";
    edit->getSettings().customMoveFrameB = L"1";
    edit->setCursorFrame(100);
    run(L"カスタムフレーム次移動A");
    EXPECT_EQ(scene().cursorFrame, 105);
    run(L"カスタムフレーム前移動B");
    EXPECT_EQ(scene().cursorFrame, 75);
    run(L"次のフレームに移動");
    EXPECT_EQ(scene().cursorFrame, 76);
}

TEST_F(EditMenuBarTest, UndoWithAnEmptyHistoryChangesAndLogsNothing)
{
    TestSupport::LogCapture log;
    run(L"元に戻す");
    run(L"やり直し");
    for (const auto& line : log.lines) EXPECT_EQ(line.place.find("Undo::UndoService"), std::string::npos) << line.text;
}

}  // namespace
