// Hit tests on interface layouts: positions count characters (one per code
// point), the caret's box, the character under a point with its trailing
// half, and one box per line of a range.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/text/TextLayout.h"

namespace {

using namespace Platform::Text;

std::shared_ptr<TextLayout> layoutOf(const std::string& text)
{
    std::shared_ptr<TextFactory> factory;
    TextFactory::create(factory);
    std::shared_ptr<TextFormat> format;
    EXPECT_EQ(factory->createTextFormat("Noto Sans CJK JP", 400, FontStyle::normal, 5, 16, "", format), 0);
    format->setWordWrapping(WordWrapping::noWrap);
    std::shared_ptr<TextLayout> layout;
    EXPECT_EQ(factory->createTextLayout(text, format, 65536, 65536, layout), 0);
    return layout;
}

TEST(TextHitTest, PositionsCountCodePointsAndFindTheirBoxes)
{
    // "a", U+20BB7 (four bytes of UTF-8), "b", a break, "cd".
    const auto l = layoutOf(
        "a\xF0\xA0\xAE\xB7"
        "b\ncd");
    EXPECT_EQ(l->characterCount(), 6u);
    float x = 0, y = 0;
    HitTestMetrics a, wide, b, brk, c, end;
    l->hitTestTextPosition(0, false, x, y, a);
    l->hitTestTextPosition(1, false, x, y, wide);
    l->hitTestTextPosition(2, true, x, y, b);
    const float afterB = x;
    l->hitTestTextPosition(3, false, x, y, brk);
    l->hitTestTextPosition(4, false, x, y, c);
    l->hitTestTextPosition(6, false, x, y, end);
    EXPECT_EQ(a.left, 0);
    EXPECT_NEAR(wide.left, a.width, 0.01);
    EXPECT_GT(wide.width, a.width);  // a full-width ideograph
    EXPECT_NEAR(afterB, b.left + b.width, 0.01);
    EXPECT_EQ(brk.width, 0);
    EXPECT_FALSE(brk.isText);
    EXPECT_EQ(c.left, 0);
    EXPECT_NEAR(c.top, a.height, 0.5);
    EXPECT_EQ(end.width, 0);
    EXPECT_EQ(end.textPosition, 6u);
    EXPECT_EQ(end.top, c.top);

    struct Case {
        float x, y;
        uint32_t position;
        bool trailing;
    } cases[] = {
        {wide.left + 1, 2, 1, false},
        {wide.left + wide.width - 1, 2, 1, true},
        {500, 2, 2, true},            // right of the first line: its last character's end
        {-20, c.top + 2, 4, false},   // left of the second line
        {c.left + 1, 500, 4, false},  // below the text: the last line
    };
    for (const auto& k : cases) {
        bool trailing = false, inside = false;
        HitTestMetrics m;
        ASSERT_EQ(l->hitTestPoint(k.x, k.y, trailing, inside, m), 0);
        EXPECT_EQ(m.textPosition, k.position) << k.x << "," << k.y;
        EXPECT_EQ(trailing, k.trailing) << k.x << "," << k.y;
    }
}

TEST(TextHitTest, ARangeGivesOneBoxPerLineWithinTheText)
{
    const auto l = layoutOf("abc\nde\n\nfgh");
    HitTestMetrics boxes[8];
    uint32_t count = 0;
    // "bc\nde\n\nf": the empty line has no box, no box reaches past a line's text.
    ASSERT_EQ(l->hitTestTextRange(1, 8, 10, 20, boxes, 8, count), 0);
    ASSERT_EQ(count, 3u);
    float x = 0, y = 0;
    HitTestMetrics b, c, f;
    l->hitTestTextPosition(1, false, x, y, b);
    l->hitTestTextPosition(2, false, x, y, c);
    l->hitTestTextPosition(8, false, x, y, f);
    EXPECT_NEAR(boxes[0].left, 10 + b.left, 0.01);
    EXPECT_NEAR(boxes[0].width, b.width + c.width, 0.01);
    EXPECT_NEAR(boxes[0].top, 20, 0.01);
    EXPECT_EQ(boxes[1].left, 10);
    EXPECT_NEAR(boxes[2].top, 20 + f.top, 0.01);
    EXPECT_NEAR(boxes[2].width, f.width, 0.01);
    // Too small a buffer says how many are needed.
    EXPECT_EQ(l->hitTestTextRange(1, 8, 0, 0, boxes, 2, count), E_NOT_SUFFICIENT_BUFFER);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(l->hitTestTextRange(50, 2, 0, 0, boxes, 8, count), 0);
    EXPECT_EQ(count, 0u);
    bool trailing, inside;
    HitTestMetrics m;
    EXPECT_NE(l->hitTestPoint(std::nanf(""), 0, trailing, inside, m), 0);
}

}  // namespace

TEST(TextHitTest, ANewTextReplacesTheMeasureAndTheHitTestsButNotTheFormat)
{
    const auto l = layoutOf("00:00:00.00");
    const auto fresh = layoutOf("ab\xF0\xA0\xAE\xB7");
    ASSERT_EQ(l->setText("ab\xF0\xA0\xAE\xB7"), 0);
    EXPECT_EQ(l->text(), "ab\xF0\xA0\xAE\xB7");
    EXPECT_EQ(l->characterCount(), 3u);
    TextMetrics a, b;
    l->getMetrics(a);
    fresh->getMetrics(b);
    EXPECT_FLOAT_EQ(a.width, b.width);
    float x = 0, y = 0;
    HitTestMetrics m;
    l->hitTestTextPosition(3, false, x, y, m);
    EXPECT_NEAR(x, b.width, 0.01);
    EXPECT_NE(l->setText("\xFF"), 0) << "not UTF-8";
    EXPECT_EQ(l->characterCount(), 3u) << "kept";
}
