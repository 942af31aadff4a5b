// The edit box typed into through the window's keys, pointer and input
// method: line breaks, characters beyond U+FFFF, filters with the clipboard,
// word and line selection, the delete keys, Tab order, centring, scrolling
// while dragging, composition results, and a picture of a focused box.
#include <cmath>

#include "core/Clipboard.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Menu.h"
#include "tests/media/text/Golden.h"
#include "tests/window/ControlFixture.h"
#include "window/controls/EditControl.h"

using namespace ControlTest;
using Control::EditControl;

namespace {

class EditControlTest : public ControlFixture {
protected:
    std::unique_ptr<EditControl> box(int x, int y, int w, int h)
    {
        auto e = std::make_unique<EditControl>(*host, 0, 0);
        e->setPlacement(x, y, w, h);
        e->updateLayout();
        e->updateScroll();
        return e;
    }
    // The window point of the caret position p of the box.
    static int pointX(EditControl& e, int p, float fraction = 0.3f)
    {
        float x = 0, y = 0;
        Platform::Text::HitTestMetrics m;
        e.textLayout->hitTestTextPosition(static_cast<uint32_t>(p), false, x, y, m);
        return e.controlRect.x + 4 - e.scrollX + static_cast<int>(m.left + m.width * fraction);
    }
    static int lineY(EditControl& e, int line)
    {
        const float h = e.format().getLineHeight();
        return e.controlRect.y + 4 - e.scrollY + static_cast<int>((static_cast<float>(line) + 0.5f) * h);
    }
};

TEST_F(EditControlTest, LineBreaksBecomeLineFeedsAndLines)
{
    auto e = box(10, 10, 300, 100);
    e->setText(L"a\r\nb\rc");
    EXPECT_EQ(e->text, L"a\nb\nc");
    EXPECT_EQ(e->hitTestCapacity, 3);
    EXPECT_NEAR(e->textHeight, 3 * e->format().getLineHeight(), 1.0);
    // Pasted breaks are LF before the caret moves, so it ends after the paste.
    e->cursor = 0;
    e->insertText(L"x\r\ny");
    EXPECT_EQ(e->text, L"x\nya\nb\nc");
    EXPECT_EQ(e->cursor, 3);
}

TEST_F(EditControlTest, CharactersBeyondTheBasicPlaneAreOnePosition)
{
    auto e = box(10, 10, 300, 40);
    click(15, 20);
    ASSERT_TRUE(e->focused);
    type(L"a\U00020BB7b");
    EXPECT_EQ(e->text, L"a\U00020BB7b");
    key(GDK_KEY_Left);
    EXPECT_EQ(e->cursor, 2);
    key(GDK_KEY_Left);
    EXPECT_EQ(e->cursor, 1);  // before the pair, never inside it
    key(GDK_KEY_Right);
    key(GDK_KEY_BackSpace);
    EXPECT_EQ(e->text, L"ab");
    EXPECT_EQ(e->cursor, 1);
}

TEST_F(EditControlTest, AFilterRefusesLettersAndKeepsOnlyMatchesOfAPaste)
{
    auto e = box(10, 10, 300, 40);
    e->setFilter(L"[0-9+-.]");
    int changes = 0;
    e->onChange = [&](EditControl&) { ++changes; };
    click(15, 20);
    type(L"7x");
    EXPECT_EQ(e->text, L"7");
    EXPECT_EQ(changes, 2);  // a refused character still finishes the edit
    if (!Platform::Ui::Clipboard::open()) GTEST_SKIP() << "the clipboard needs a display";
    ASSERT_TRUE(System::Clipboard::setText(L"a1b2c3"));
    key(GDK_KEY_v, KeyControl);
    EXPECT_EQ(e->text, L"7123");
    // A paste the filter refuses entirely keeps the selection.
    ASSERT_TRUE(System::Clipboard::setText(L"abc"));
    key(GDK_KEY_a, KeyControl);
    key(GDK_KEY_v, KeyControl);
    EXPECT_EQ(e->text, L"7123");
    // Copy and cut through the keys.
    key(GDK_KEY_a, KeyControl);
    key(GDK_KEY_Delete, KeyShift);
    EXPECT_EQ(e->text, L"");
    std::wstring board;
    ASSERT_TRUE(System::Clipboard::getText(board));
    EXPECT_EQ(board, L"7123");
}

TEST_F(EditControlTest, DoubleClickSelectsTheWordThenTheLine)
{
    auto e = box(10, 10, 300, 80);
    e->setText(L"foo bar+baz\nnext line");
    const int x = pointX(*e, 5), y = lineY(*e, 0);
    click(x, y);
    EXPECT_FALSE(e->hasSelection());
    click(x, y);
    EXPECT_EQ(e->text.substr(e->selectionStart, e->selectionEnd - e->selectionStart), L"bar");
    click(x, y);
    EXPECT_EQ(e->selectionStart, 0);
    EXPECT_EQ(e->selectionEnd, 11);
}

TEST_F(EditControlTest, DeleteKeysWithShiftAndCtrl)
{
    auto e = box(10, 10, 300, 80);
    e->setText(L"one two\nthree");
    click(15, lineY(*e, 0));
    // Shift+Delete without a selection is a Backspace.
    e->cursor = 3;
    key(GDK_KEY_Delete, KeyShift);
    EXPECT_EQ(e->text, L"on two\nthree");
    // With one it cuts.
    e->cursor = e->anchor = 0;
    key(GDK_KEY_Right, KeyShift);
    key(GDK_KEY_Right, KeyShift);
    key(GDK_KEY_Delete, KeyShift);
    EXPECT_EQ(e->text, L" two\nthree");
    // Ctrl+Delete takes the rest of the line, not the break.
    key(GDK_KEY_Right);
    key(GDK_KEY_Delete, KeyControl);
    EXPECT_EQ(e->text, L" \nthree");
    key(GDK_KEY_Delete);
    EXPECT_EQ(e->text, L" three");
}

TEST_F(EditControlTest, TabMovesThroughTheGroupPastHiddenMembers)
{
    auto a = box(10, 10, 100, 30), b = box(10, 50, 100, 30), c = box(10, 90, 100, 30);
    auto group = std::make_shared<Control::EditFocusGroup::Members>();
    for (auto* m : {a.get(), b.get(), c.get()}) m->joinGroup(group);
    b->visible = false;
    click(15, 20);
    ASSERT_TRUE(a->focused);
    key(GDK_KEY_Tab);
    EXPECT_TRUE(c->focused);
    EXPECT_FALSE(a->focused);
    key(GDK_KEY_Tab, KeyShift);
    EXPECT_TRUE(a->focused);
    // A lone member leaves Tab unhandled; leaving the group empties it.
    c.reset();
    EXPECT_TRUE(group->empty());
    EXPECT_FALSE(a->charInput(9));
}

TEST_F(EditControlTest, ShortTextStaysCentredAndClicksLandOnIt)
{
    auto e = box(10, 10, 300, 40);
    e->centerHorizontal = true;
    e->setText(L"abc");
    EXPECT_LT(e->scrollX, 0);
    EXPECT_EQ(e->scrollX, (e->textWidth - e->innerWidth()) / 2);
    click(pointX(*e, 2, 0.2f), 25);
    EXPECT_EQ(e->cursor, 2);
    EXPECT_EQ(e->scrollX, (e->textWidth - e->innerWidth()) / 2);
}

TEST_F(EditControlTest, DraggingLeftOfTheBoxScrollsThreePixelsPerEvent)
{
    auto e = box(100, 10, 200, 40);
    e->setText(std::wstring(200, L'm'));
    e->cursor = e->textLength;
    e->updateScroll();
    const int start = e->scrollX;
    ASSERT_GT(start, 40);
    press(150, 25);
    const int afterPress = e->scrollX;
    for (int i = 1; i <= 3; ++i) {
        moveTo(100 - 12 - (i % 2), 25);  // 12 or 13 pixels left of the box: -3 each
        EXPECT_EQ(e->scrollX, afterPress - 3 * i);
    }
    release(88, 25);
    EXPECT_EQ(e->selectionEnd - e->selectionStart, std::abs(e->cursor - e->anchor));
}

TEST_F(EditControlTest, ACompositionResultArrivesOnceAndADetachedBoxTakesCharacters)
{
    auto e = box(10, 10, 300, 40);
    int changes = 0;
    e->onChange = [&](EditControl&) { ++changes; };
    click(15, 20);
    Headless::imeCompose(hwnd(), L"にほんご");
    drain();
    EXPECT_EQ(e->text, L"");
    Headless::imeCommit(hwnd(), L"日本語");
    drain();
    EXPECT_EQ(e->text, L"日本語");
    EXPECT_EQ(changes, 1);
    // The composition window follows the caret.
    const WindowRect w = Headless::imeCompositionWindow(hwnd());
    EXPECT_EQ(w.x, pointX(*e, 3, 0));
    // Committed outside a composition, text comes typed, once.
    Headless::imeCommit(hwnd(), L"x");
    drain();
    EXPECT_EQ(e->text, L"日本語x");
    // Detached, the input method hands plain characters to the box.
    immAssociateContext(hwnd(), false);
    Headless::imeCommit(hwnd(), L"ab");
    drain();
    EXPECT_EQ(e->text, L"日本語xab");
}

TEST_F(EditControlTest, TheContextMenuOffersWhatTheSelectionAllows)
{
    auto e = box(10, 10, 300, 40);
    e->setText(L"word");
    const auto labels = [&] {
        Window::PopupMenu menu;
        e->createContextMenu(menu);
        std::vector<std::wstring> out;
        for (int i = 0; i < Platform::Ui::getMenuItemCount(menu.menu); ++i)
            out.push_back(Platform::Ui::getMenuString(menu.menu, static_cast<uint32_t>(i), MfByPosition));
        return out;
    };
    EXPECT_EQ(labels(), (std::vector<std::wstring>{L"貼り付け", L"すべてを選択"}));
    e->selectAll();
    EXPECT_EQ(labels(), (std::vector<std::wstring>{L"切り取り", L"コピー", L"貼り付け", L"削除"}));
}

// A focused box with "選択 text" of which "text" is selected and the caret
// at its end. Tolerance (Golden::compare): every channel within 3/255 on
// 99.5% of the pixels and within 24/255 on all.
TEST_F(EditControlTest, AFocusedBoxWithSelectionAndCaretMatchesItsPicture)
{
    auto e = box(20, 20, 120, 28);
    e->setText(L"選択 text");
    click(25, 30);
    e->cursor = e->textLength;
    e->anchor = 3;
    e->followCursor(true);
    e->caretShown = true;
    e->paint();
    Golden::Picture picture{120, 28, {}};
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 120; ++x) {
            const uint32_t p = at(20 + x, 20 + y);
            picture.rgba.insert(picture.rgba.end(),
                                {(p >> 16) / 255.0f, ((p >> 8) & 0xFF) / 255.0f, (p & 0xFF) / 255.0f, 1.0f});
        }
    EXPECT_EQ(Golden::compare("edit-selection-caret", picture, "tests/window/golden"), "");
    // A blink hides the caret by its own pixels alone, with the same layout.
    const auto layout = e->textLayout;
    e->drawCursor(false);
    EXPECT_EQ(e->textLayout, layout);
    int changed = 0, columnsChanged = 0;
    for (int x = 0; x < 120; ++x) {
        bool column = false;
        for (int y = 0; y < 28; ++y) {
            const float* p = &picture.rgba[(static_cast<size_t>(y) * 120 + x) * 4];
            const uint32_t was = (static_cast<uint32_t>(std::lround(p[0] * 255)) << 16) |
                                 (static_cast<uint32_t>(std::lround(p[1] * 255)) << 8) |
                                 static_cast<uint32_t>(std::lround(p[2] * 255));
            if (at(20 + x, 20 + y) != was) {
                ++changed;
                column = true;
            }
        }
        columnsChanged += column;
    }
    EXPECT_GT(changed, 5);
    EXPECT_EQ(columnsChanged, 1);
}

}  // namespace
