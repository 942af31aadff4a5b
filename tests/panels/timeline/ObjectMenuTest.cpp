// The object area's context menu through a right click in the headless
// window: which menu opens, what is greyed, and the split at the cursor.
#include <gtest/gtest.h>

#include <map>

#include "edit/EditSettings.h"
#include "edit/LayerEntry.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "tests/panels/timeline/TimelineFixture.h"

namespace TimelineTest {

using namespace Platform::Ui;

class ObjectMenuTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        // Activates the window (it releases a held key that is up).
        click(850, rowY(12), 1);
    }
    Component::EditLayerObjectControl& area() { return timeline->objectArea; }
    int rowY(int32_t layer) { return layer * timeline->layerHeight + timeline->layerHeight / 2; }
    void click(int x, int y, int button)
    {
        const int wx = area().controlRect.x + x, wy = area().controlRect.y + y;
        Headless::pointerMove(hwnd(), wx, wy);
        Headless::button(hwnd(), button, true, wx, wy);
        Headless::button(hwnd(), button, false, wx, wy);
        drain();
    }
    // The top level items of the menu a right click opens, by text: whether
    // each is enabled; the item named choose is chosen.
    std::map<std::wstring, bool> rightClick(int x, int y, const std::wstring& choose = L"")
    {
        std::map<std::wstring, bool> items;
        Headless::setPopupMenuAnswer([&](Hmenu menu) -> uint32_t {
            uint32_t chosen = 0;
            for (int i = 0; i < getMenuItemCount(menu); ++i) {
                const uint32_t state = getMenuState(menu, i, MfByPosition);
                if (state & MfSeparator) continue;
                const std::wstring text = getMenuString(menu, i, MfByPosition);
                items[text] = !(state & MfGrayed);
                if (text == choose) chosen = getMenuItemId(menu, i);
            }
            return chosen;
        });
        click(x, y, 3);
        Headless::setPopupMenuAnswer({});
        return items;
    }
};

TEST_F(ObjectMenuTest, AnUnselectedObjectGetsTheObjectMenuWithPasteGreyedWithoutACopy)
{
    make(0, 100, 199);
    changed();
    auto items = rightClick(150, rowY(0));
    EXPECT_TRUE(items[L"切り取り"]);
    EXPECT_TRUE(items[L"削除"]);
    EXPECT_FALSE(items[L"貼り付け"]) << "no copy buffer";
    EXPECT_FALSE(items.contains(L"オブジェクトを追加"));
    EXPECT_FALSE(area().holdsOverlay()) << "the drop mark goes with the menu";
}

TEST_F(ObjectMenuTest, EmptySpaceGetsTheInsertionMenuWithSelectionOnlyUnderCtrl)
{
    auto items = rightClick(150, rowY(3));
    EXPECT_TRUE(items[L"オブジェクトを追加"]);
    EXPECT_TRUE(items[L"フィルタ効果を追加"]);
    EXPECT_TRUE(items[L"空のフレームを挿入"]);
    EXPECT_FALSE(items[L"オブジェクト選択"]);
    setHeadlessKeyState(KeyControl);
    items = rightClick(150, rowY(3));
    setHeadlessKeyState(0);
    EXPECT_TRUE(items[L"オブジェクト選択"]);
}

TEST_F(ObjectMenuTest, UnderCtrlNoObjectIsHitSoTheMidPointItemsAreGreyed)
{
    const auto a = make(0, 100, 199);
    a->addMidPoint(150);
    make(1, 100, 199);
    changed();
    setHeadlessKeyState(KeyControl);
    click(150, rowY(0), 1);
    click(150, rowY(1), 1);
    auto items = rightClick(150, rowY(0));
    setHeadlessKeyState(0);
    EXPECT_TRUE(items[L"切り取り"]) << "the object menu of the selection";
    EXPECT_FALSE(items.contains(L"音声を分離"));
    EXPECT_FALSE(items[L"中間点を追加"]);
    EXPECT_FALSE(items[L"中間点を削除"]);
}

TEST_F(ObjectMenuTest, SplitNeedsAFrameAfterTheStartAndCanFollowTheCursor)
{
    make(0, 100, 199);
    changed();
    EXPECT_FALSE(rightClick(100, rowY(0))[L"分割"]) << "at its start";
    EXPECT_TRUE(rightClick(199, rowY(0))[L"分割"]) << "at its end";
    edit->getSettings().addSectionSplitByCursorFrame = 1;
    scene().cursorFrame = 130;
    rightClick(180, rowY(0), L"分割");
    edit->getSettings().addSectionSplitByCursorFrame = 0;
    ASSERT_EQ(scene().getLayer(0).objects.size(), 2u);
    EXPECT_EQ(scene().getLayer(0).objects[0]->end, 129) << "split at the cursor, not at the click";
    EXPECT_EQ(scene().getLayer(0).objects[1]->start, 130);
}

TEST_F(ObjectMenuTest, AnOptionsCheckMarkFollowsItsValue)
{
    struct Case {
        const wchar_t* text;
        bool inSubmenu;
        const int32_t* value;
    };
    const Case cases[] = {
        {L"グリッド(BPM)の表示", false, &timeline->settings.tempoGrid},
        {L"オブジェクトのスナップ(レイヤー)", true, &edit->getSettings().layerObjectMoveSnap},
    };
    for (const Case& c : cases) {
        const int32_t before = *c.value;
        for (int round = 0; round < 2; ++round) {
            bool checked = false;
            Headless::setPopupMenuAnswer([&](Hmenu menu) -> uint32_t {
                Hmenu in = menu;
                if (c.inSubmenu)
                    for (int i = 0; i < getMenuItemCount(menu); ++i)
                        if (getMenuString(menu, i, MfByPosition) == L"オプション") in = getSubMenu(menu, i);
                for (int i = 0; i < getMenuItemCount(in); ++i)
                    if (getMenuString(in, i, MfByPosition) == c.text) {
                        checked = getMenuState(in, i, MfByPosition) & MfChecked;
                        return getMenuItemId(in, i);
                    }
                return 0;
            });
            click(150, rowY(3), 3);
            Headless::setPopupMenuAnswer({});
            EXPECT_EQ(checked, round == 0 ? before != 0 : before == 0) << "round " << round;
            EXPECT_EQ(*c.value != 0, round == 0 ? before == 0 : before != 0) << "round " << round;
        }
    }
}

TEST_F(ObjectMenuTest, TheSceneButtonListsScenesInDisplayOrderAndSwitches)
{
    Edit::Project& project = edit->getProject();
    const auto s1 = project.getScene(1), s2 = project.getScene(2), s3 = project.getScene(3);
    s1->name = L"S1";
    s2->name = L"S2";
    s3->name = L"S3";
    scene().displayOrder = 3;
    s2->displayOrder = 0;
    s1->displayOrder = 1;
    s3->displayOrder = 2;
    edit->updateScene(1);
    drain();
    std::vector<std::wstring> texts;
    std::wstring marked;
    Headless::setPopupMenuAnswer([&](Hmenu menu) -> uint32_t {
        uint32_t s3Id = 0;
        for (int i = 0; i < getMenuItemCount(menu); ++i) {
            const std::wstring text = getMenuString(menu, i, MfByPosition);
            texts.push_back(text);
            if (getMenuState(menu, i, MfByPosition) & MfChecked) marked = text;
            if (text == L"S3") s3Id = getMenuItemId(menu, i);
        }
        return s3Id;
    });
    timeline->sceneButton.showSceneMenu();
    Headless::setPopupMenuAnswer({});
    drain();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ((std::vector<std::wstring>{texts[0], texts[1], texts[2]}),
              (std::vector<std::wstring>{L"S2", L"S1", L"S3"}));
    EXPECT_EQ(marked, L"S1");
    EXPECT_EQ(edit->getCurrentScene(), s3);
    EXPECT_EQ(timeline->sceneButton.label, L"S3");
}

}  // namespace TimelineTest
