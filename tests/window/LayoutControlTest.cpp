// Layout, rectangle and text controls placed in a panel, and the text input
// behind a button face typed into through the window's keys.
#include "tests/window/ControlFixture.h"
#include "window/WindowFloating.h"
#include "window/controls/ButtonInputControl.h"
#include "window/controls/LayoutControl.h"

using namespace ControlTest;

namespace {

constexpr uint32_t text = 0xE6E6E6, background = 0x202020;

class LayoutControlTest : public ControlFixture {
protected:
    bool inked(const Window::WindowControl& c, int x, int y) { return (in(c, x, y) & 0xFF) > 0x60; }
    // The first column and the first row, within the control, that hold a
    // pixel brighter than the background.
    std::pair<int, int> inkCorner(const Window::WindowControl& c)
    {
        int left = -1, top = -1;
        for (int x = 0; x < c.controlRect.width && left < 0; ++x)
            for (int y = 0; y < c.controlRect.height && left < 0; ++y)
                if (inked(c, x, y)) left = x;
        for (int y = 0; y < c.controlRect.height && top < 0; ++y)
            for (int x = 0; x < c.controlRect.width && top < 0; ++x)
                if (inked(c, x, y)) top = y;
        return {left, top};
    }
};

TEST_F(LayoutControlTest, ALayoutControlCoversItsRatiosOfThePlacement)
{
    Control::RectControl parent(*host, 10, 10, 200, 100);
    Control::LayoutControl l(parent, 0, 0, 0, 0);
    l.leftRatio = 0.25f;
    l.rightRatio = 0.75f;
    l.updateLayout();
    EXPECT_EQ(l.controlRect.x - parent.controlRect.x, 50);
    EXPECT_EQ(l.controlRect.x + l.controlRect.width - parent.controlRect.x, 150);
    EXPECT_EQ(l.controlRect.y, parent.controlRect.y);
    EXPECT_EQ(l.controlRect.height, 100);
    // None of them takes the pointer.
    const size_t registered = mouse->targetCount();
    Control::TextControl label(*host, 0, 0, 10, 10, L"x", 0);
    EXPECT_EQ(mouse->targetCount(), registered);
}

TEST_F(LayoutControlTest, TextControlsTrimAndMoveForTheirBorder)
{
    Control::TextControl wide(*host, 10, 10, 60, 24, L"a rather long label for sixty pixels", 2);
    wide.backgroundBrush = Control::brushBackground;
    wide.paint();
    // The trimmed line ends in the sign within the width less 4.
    Control::TextControl plain(*host, 10, 50, 200, 30, L"Label", 3);
    Control::TextControl framed(*host, 10, 90, 200, 30, L"Label", 3);
    plain.backgroundBrush = framed.backgroundBrush = Control::brushBackground;
    framed.borderBrush = Control::brushBackground;  // invisible: only its padding shows
    plain.paint();
    framed.paint();
    const auto a = inkCorner(plain);
    const auto b = inkCorner(framed);
    EXPECT_EQ(b.first - a.first, 2);
    EXPECT_EQ(b.second - a.second, 2);
    int lastInk = -1;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 24; ++y)
            if (inked(wide, x, y)) lastInk = x;
    EXPECT_GT(lastInk, 30);
    EXPECT_LE(lastInk, 56);
    // The sign's three dots: ink on the last ink column's row band only near
    // the baseline, none above the middle.
    int inkAbove = 0;
    for (int x = lastInk - 2; x <= lastInk; ++x)
        for (int y = 0; y < 10; ++y)
            if (inked(wide, x, y)) ++inkAbove;
    EXPECT_EQ(inkAbove, 0);
}

TEST_F(LayoutControlTest, TheTitleHeaderShowsDockedAndNotFloating)
{
    Control::TitleHeaderControl docked(*host, L"Objects");
    EXPECT_TRUE(docked.visible);
    EXPECT_EQ(docked.controlRect.height, 24);
    EXPECT_EQ(docked.controlRect.width, panel->clientRect.width);
    docked.paint();
    EXPECT_EQ(in(docked, 1, 1), 0x2C2C2Cu);  // TitleHeader
    EXPECT_EQ(in(docked, 1, 23), background);
    panel->setFloating(true);
    drain();
    DockTest::Panel* floating = find(L"panel");
    ASSERT_NE(floating, nullptr);
    ASSERT_TRUE(floating->isFloating());
    Window::WindowControlHost frameHost(floating, 200);
    frameHost.updateLayout();
    Control::TitleHeaderControl header(frameHost, L"Objects");
    EXPECT_FALSE(header.visible);
    EXPECT_EQ(header.controlRect.width, 0);
}

class ButtonInputTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        row = std::make_unique<Control::RectControl>(*host, 10, 10, 200, 24);
        input = std::make_unique<Control::ButtonInputControl>(*row, 0, 120);
        input->setPattern(L"^([0-9a-zA-Z]{6}|)$");
        input->edit.setFilter(L"[0-9a-zA-Z]");
        input->fallback = L"FFFFFF";
        input->setText(L"123456", true, false);
        input->onChange = [this](auto& c) { changes.push_back(c.value); };
        host->updateLayout();
    }
    void TearDown() override
    {
        input.reset();
        row.reset();
        ControlFixture::TearDown();
    }
    std::unique_ptr<Control::RectControl> row;
    std::unique_ptr<Control::ButtonInputControl> input;
    std::vector<std::wstring> changes;
};

TEST_F(ButtonInputTest, SixCharactersSetTheValueFiveLeaveIt)
{
    click(30, 20);
    ASSERT_TRUE(input->isEditing());
    EXPECT_TRUE(input->edit.focused);
    EXPECT_EQ(input->edit.selectionEnd, 6);  // all of it, to be typed over
    type(L"abcde");
    EXPECT_EQ(input->value, L"123456");
    EXPECT_TRUE(changes.empty());
    type(L"f");
    EXPECT_EQ(input->value, L"abcdef");
    EXPECT_EQ(changes, (std::vector<std::wstring>{L"abcdef"}));
    type(L"#");  // refused by the box's filter
    EXPECT_EQ(input->edit.text, L"abcdef");
    key(GDK_KEY_Return);
    EXPECT_FALSE(input->isEditing());
    EXPECT_TRUE(input->button.visible);
    EXPECT_EQ(mouse->getFocused(), nullptr);
}

TEST_F(ButtonInputTest, EmptyingTakesTheFallbackThenTheEmptyValue)
{
    int begins = 0, ends = 0;
    input->onBeginEdit = [&](auto&) { ++begins; };
    input->onEndEdit = [&](auto&) { ++ends; };
    click(30, 20);
    key(GDK_KEY_BackSpace);
    EXPECT_EQ(changes, (std::vector<std::wstring>{L"FFFFFF", L""}));
    EXPECT_EQ(input->value, L"");
    EXPECT_EQ(begins, 1);
    // Escape closes without restoring what was there on opening.
    key(GDK_KEY_Escape);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(input->value, L"");
    EXPECT_FALSE(input->isEditing());
    // A text the pattern refuses gives the fallback.
    input->setText(L"12345", true, true);
    EXPECT_EQ(input->value, L"FFFFFF");
    EXPECT_EQ(input->edit.text, L"FFFFFF");
}

}  // namespace
