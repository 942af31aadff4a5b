#include <gtest/gtest.h>

#include <cmath>

#include "edit/UndoService.h"
#include "media/Color.h"
#include "media/ImageBuffer.h"
#include "panels/settings/ColorCircleImage.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/Menu.h"
#include "tests/panels/settings/ColorPanelFixture.h"
#include "window/ToolTips.h"

namespace {

using Component::ColorCircleGeometry;
using Component::ColorRgba;
using PanelTest::ColorFilter;
using PanelTest::ColorSource;
using namespace Platform::Ui;

class ColorPanel : public PanelTest::ColorPanelFixture {
protected:
    void SetUp() override { openColorPanel(); }
    void TearDown() override
    {
        Headless::setPopupMenuAnswer({});
        PanelTest::ColorPanelFixture::TearDown();
    }
    // The next menu chooses the item of that text; its texts go to menuTexts.
    void chooseInMenu(const std::wstring& chosen)
    {
        menuTexts.clear();
        Headless::setPopupMenuAnswer([this, chosen](Hmenu menu) -> uint32_t {
            uint32_t id = 0;
            for (int i = 0; i < getMenuItemCount(menu); ++i) {
                menuTexts.push_back(getMenuString(menu, i, MfByPosition));
                if (menuTexts.back() == chosen) id = getMenuItemId(menu, i);
            }
            return id;
        });
    }
    std::vector<std::wstring> menuTexts;
    static uint8_t byte(float v) { return Media::RGB8::fromFloat(v, 0, 0).r; }
};

TEST_F(ColorPanel, BlackKeepsHueAndSaturationAndASameByteValueChangesNothing)
{
    colour->setCurrentColor({1, 0, 0, 1});
    colour->hue = 0.3f;
    colour->saturation = 0.8f;
    colour->setCurrentColor({0, 0, 0, 1});
    EXPECT_FLOAT_EQ(colour->hue, 0.3f);
    EXPECT_FLOAT_EQ(colour->saturation, 0.8f);
    EXPECT_FLOAT_EQ(colour->value, 0.0f);
    colour->updateRows();
    EXPECT_NEAR(colour->hsvRow->inputs[0]->getValue(), 108.0, 1e-9);
    EXPECT_NEAR(colour->hsvRow->inputs[1]->getValue(), 80.0, 1e-9);

    // A grey keeps the hue; its saturation is 0.
    colour->setCurrentColor({0.5f, 0.5f, 0.5f, 1});
    EXPECT_FLOAT_EQ(colour->hue, 0.3f);
    EXPECT_FLOAT_EQ(colour->saturation, 0.0f);

    // 0.5 and 0.501 are both byte 128: nothing moves.
    colour->hue = 0.6f;
    colour->setCurrentColor({0.501f, 0.5f, 0.5f, 1});
    EXPECT_FLOAT_EQ(colour->current.red, 0.5f);
    EXPECT_FLOAT_EQ(colour->hue, 0.6f);
}

TEST_F(ColorPanel, OpenedFromTheEditorAChangeReachesEverySelectedSameEffectInOneStep)
{
    auto a = addFilter(0), b = addFilter(1), c = addFilter(2);
    // Another effect at that place, and the same effect with the item renamed: skipped.
    auto other = std::make_shared<ColorFilter>(L"別の色");
    objects.push_back(
        object(3, 0, 99,
               {std::make_shared<ColorSource>(),
                std::make_shared<PanelTest::TestEffect>(L"標準出力", Effect::EffectBase::kindOutput), other}));
    auto renamed = addFilter(4);
    renamed->color.name = L"改名";
    focus(objects[0]);
    for (auto& o : objects) scene().addSelection(o);
    editor(1, 0).openColorPanel();
    ASSERT_TRUE(colour->target);
    EXPECT_EQ(colour->target.others.size(), 3u);  // b, c and the renamed one
    EXPECT_EQ(colour->target.getLabel(), L"色調整 [色] (複数)");
    EXPECT_FALSE(colour->isHidden());

    const size_t before = steps();
    setInput(*colour->rgbRow->inputs[1], 200);
    for (auto* f : {a.get(), b.get(), c.get()})
        EXPECT_EQ((std::array{f->color.red, f->color.green}), (std::array<uint8_t, 2>{255, 200}));
    EXPECT_EQ(other->color.green, 0);
    EXPECT_EQ(renamed->color.green, 0);
    EXPECT_EQ(steps(), before + 1);
    undo->undo();
    drain();
    for (auto* f : {a.get(), b.get(), c.get()}) EXPECT_EQ(f->color.green, 0);
    EXPECT_NEAR(colour->rgbRow->inputs[1]->getValue(), 0.0, 1e-9);
}

TEST_F(ColorPanel, TheFocusFollowTakesTheFirstEffectsColourAndWritesTheFocusedObjectOnly)
{
    std::shared_ptr<ColorSource> sa, sb;
    addFilter(0, &sa);
    addFilter(1, &sb);
    colour->setVisible(true);
    for (auto& o : objects) scene().addSelection(o);
    focus(objects[0]);
    ASSERT_EQ(colour->target.item, &sa->color);
    EXPECT_TRUE(colour->target.others.empty());
    EXPECT_EQ(colour->target.getLabel(), L"図形 [色]");
    setInput(*colour->rgbRow->inputs[0], 77);
    EXPECT_EQ(sa->color.red, 77);
    EXPECT_EQ(sb->color.red, 0);

    // A first effect without a colour drops the target; the menu still lists
    // the later effect's items and takes one.
    auto later = std::make_shared<ColorFilter>();
    objects.push_back(mediaObject(5, later));
    focus(objects.back());
    EXPECT_FALSE(colour->target);
    chooseInMenu(L"色調整 [縁色]");
    colour->showTargetMenu();
    drain();
    EXPECT_EQ(menuTexts, (std::vector<std::wstring>{L"色調整 [色]", L"色調整 [縁色]"}));
    EXPECT_EQ(colour->target.item, &later->edge);
    EXPECT_TRUE(colour->target.others.empty());
}

TEST_F(ColorPanel, TheTargetMenuExplainsWhyItHasNothingToOffer)
{
    colour->showTargetMenu();
    EXPECT_EQ(Window::ToolTips::text(), L"設定対象のオブジェクトをフォーカスすると表示されます");
    EXPECT_EQ(Window::ToolTips::timeOut(), 3000);
    objects.push_back(mediaObject(0));
    focus(objects[0]);
    colour->showTargetMenu();
    EXPECT_EQ(Window::ToolTips::text(), L"色の設定対象項目がありません");
    Window::ToolTips::dismiss();
}

TEST_F(ColorPanel, AnUnsetOptionalColourIsSetByTheFirstWrite)
{
    auto f = addFilter(0);
    focus(objects[0]);
    ASSERT_TRUE(f->edge.unset);
    ASSERT_TRUE(colour->setTarget(objects[0], &f->edge, false));
    setInput(*colour->hsvRow->inputs[2], 50);
    EXPECT_FALSE(f->edge.unset);
    EXPECT_EQ(f->edge.red, 128);
    // An item no effect of the object holds changes nothing.
    ColorFilter stray;
    EXPECT_FALSE(colour->setTarget(objects[0], &stray.color, false));
    EXPECT_EQ(colour->target.item, &f->edge);
}

TEST_F(ColorPanel, HueInputOf360IsRedAndTheSquaresBottomEdgeIsBlackWithTheHueKept)
{
    auto f = addFilter(0);
    focus(objects[0]);
    colour->setTarget(objects[0], &f->color, false);
    setInput(*colour->hsvRow->inputs[0], 120);
    EXPECT_EQ((std::array{f->color.red, f->color.green, f->color.blue}), (std::array<uint8_t, 3>{0, 255, 0}));
    setInput(*colour->hsvRow->inputs[0], 360);
    EXPECT_FLOAT_EQ(colour->hue, 1.0f);
    EXPECT_EQ((std::array{f->color.red, f->color.green, f->color.blue}), (std::array<uint8_t, 3>{255, 0, 0}));

    setInput(*colour->hsvRow->inputs[0], 200);
    Component::EffectColorCircleControl& circle = *colour->circle;
    const ColorCircleGeometry& g = circle.geometry;
    ASSERT_GT(g.diameter, 0);
    const size_t before = steps();
    // Press in the square, drag below its bottom edge.
    const int x0 = circle.controlRect.x + g.x + g.offset + g.square / 2, y0 = circle.controlRect.y + g.y + g.offset + 5;
    Headless::pointerMove(hwnd(), x0, y0);
    drain();
    Headless::button(hwnd(), 1, true, x0, y0);
    drain();
    for (int y = y0; y <= y0 + g.square + 20; y += 4) {
        Headless::pointerMove(hwnd(), x0, y);
        drain();
    }
    Headless::button(hwnd(), 1, false, x0, y0 + g.square + 20);
    drain();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_FLOAT_EQ(colour->value, 0.0f);
    EXPECT_NEAR(colour->hue, 200.0f / 360.0f, 1e-6);
    EXPECT_EQ((std::array{f->color.red, f->color.green, f->color.blue}), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_NEAR(colour->rgbRow->inputs[2]->getValue(), 0.0, 1e-9);
    EXPECT_NEAR(colour->hsvRow->inputs[0]->getValue(), 200.0, 1e-6);
}

TEST_F(ColorPanel, ThePreviewCornerSwapsInOneStepAndNotAtAllForEqualColours)
{
    auto f = addFilter(0);
    focus(objects[0]);
    colour->setTarget(objects[0], &f->color, false);
    Component::EffectColorPreviewControl& p = *colour->preview;
    const int x = p.controlRect.x + p.controlRect.width - 3, y = p.controlRect.y + p.controlRect.height - 3;
    const size_t before = steps();
    clickAt(x, y);
    EXPECT_EQ(steps(), before);

    setInput(*colour->rgbRow->inputs[2], 255);  // (255, 0, 255); previous stays (255, 0, 0)
    const size_t changed = steps();
    clickAt(x, y);
    EXPECT_EQ(steps(), changed + 1);
    EXPECT_EQ(f->color.blue, 0);
    EXPECT_EQ(byte(colour->previous.blue), 255);
    clickAt(x, y);
    EXPECT_EQ(f->color.blue, 255);
    EXPECT_EQ(byte(colour->current.blue), 255);
    EXPECT_EQ(byte(colour->previous.blue), 0);
    // One undo restores the item and both colours.
    undo->undo();
    drain();
    EXPECT_EQ(f->color.blue, 0);
    EXPECT_EQ(byte(colour->current.blue), 0);
    EXPECT_EQ(byte(colour->previous.blue), 255);
}

TEST_F(ColorPanel, ADragWithoutATargetChangesThePanelOnly)
{
    auto f = addFilter(0);
    colour->setVisible(true);
    layout();
    Component::EffectColorCircleControl& circle = *colour->circle;
    const ColorCircleGeometry& g = circle.geometry;
    const size_t before = steps();
    const int x = circle.controlRect.x + g.x + g.diameter / 2, y = circle.controlRect.y + g.y + g.ring / 2;
    Headless::pointerMove(hwnd(), x, y);
    drain();
    Headless::button(hwnd(), 1, true, x, y);
    drain();
    Headless::button(hwnd(), 1, false, x, y);
    drain();
    EXPECT_NEAR(colour->hue, 60.0f / 360.0f, 0.02);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(f->color.green, 0);
    EXPECT_FALSE(undo->recording);
}

TEST_F(ColorPanel, DraggingARowsSliderIsOneStep)
{
    auto f = addFilter(0);
    focus(objects[0]);
    colour->setTarget(objects[0], &f->color, false);
    const auto& r = colour->rgbRow->inputs[1]->sliderButton.controlRect;
    const int y = r.y + r.height / 2, x0 = r.x + r.width / 2;
    const size_t before = steps();
    Headless::pointerMove(hwnd(), x0, y);
    drain();
    Headless::button(hwnd(), 1, true, x0, y);
    drain();
    for (int i = 1; i <= 30; ++i) {
        Headless::pointerMove(hwnd(), x0 + i, y);
        drain();
    }
    Headless::button(hwnd(), 1, false, x0 + 30, y);
    drain();
    EXPECT_GT(f->color.green, 0);
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(ColorPanel, TooNarrowAWindowShowsTheRgbRowAlone)
{
    colour->setVisible(true);
    layout();
    EXPECT_TRUE(colour->showsHsvRow());
    colour->clientRect.width = 2 * colour->margin + 3 * colour->itemHeight + 2 + 40;
    colour->resize();
    EXPECT_FALSE(colour->showsHsvRow());
    EXPECT_EQ(colour->rgbRow->controlRect.x + colour->rgbRow->controlRect.width,
              colour->clientRect.x + colour->clientRect.width - colour->margin);
}

TEST_F(ColorPanel, TheBaseAngleDialogTakesZeroTo360AndRemakesTheCircle)
{
    colour->setVisible(true);
    layout();
    colour->paint();
    const int64_t made = colour->circle->remakes;
    Headless::setDialogScript([](Hwnd d) {
        Hwnd box = 0;
        for (Hwnd h : getDialogControls(d))
            if (getControlClass(h) == L"Edit") box = h;
        // 361 is refused and the dialog stays.
        setWindowText(box, L"361");
        Headless::pressKey(box, VkReturn);
        setWindowText(box, L"137");
        Headless::pressKey(box, VkReturn);
    });
    colour->showCircleAngleDialog();
    Headless::setDialogScript({});
    EXPECT_EQ(colour->colorCircleAngle, 137);
    EXPECT_EQ(colour->circle->remakes, made + 1);
    // The option menu offers it under "オプション".
    chooseInMenu(L"");
    colour->showContextMenu();
    drain();
    ASSERT_FALSE(menuTexts.empty());
    EXPECT_EQ(menuTexts.front(), L"オプション");
}

// ---- the circle's picture and geometry

TEST(ColorCircleImage, GeometryOfA200PixelControlAndTheSizesThatDrawNothing)
{
    const ColorCircleGeometry g = ColorCircleGeometry::of(200, 200);
    EXPECT_EQ((std::array{g.diameter, g.ring, g.square, g.offset, g.x, g.y}), (std::array{198, 24, 102, 48, 1, 1}));
    // 2 x 2 leaves nothing; 12 x 12 would make a one-pixel square, whose
    // steps would divide by zero.
    for (int side : {0, 2, 3, 12}) {
        const ColorCircleGeometry small = ColorCircleGeometry::of(side, side);
        EXPECT_EQ(small.diameter, 0) << side;
        EXPECT_EQ(small.zoneAt(side / 2, side / 2), 0) << side;
    }
    EXPECT_GT(ColorCircleGeometry::of(13, 13).square, 1);
}

TEST(ColorCircleImage, TheTopOfTheRingShowsTheBaseAngleAndEveryPickedHueIsTheDrawnOne)
{
    const ColorCircleGeometry g = ColorCircleGeometry::of(200, 200);
    Media::ImageBuffer image(28);
    const auto pixelAt = [&image](int x, int y) {
        const uint8_t* p = image.row(static_cast<uint32_t>(y)) + x * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    const int top = g.ring / 2;
    renderColorCircle(image, g, 0.0f, 0);
    EXPECT_EQ(pixelAt(g.diameter / 2, top), (std::array{255, 0, 0, 255}));
    renderColorCircle(image, g, 0.0f, 60);
    EXPECT_EQ(pixelAt(g.diameter / 2, top), (std::array{255, 255, 0, 255}));
    for (int base : {0, 60, 137}) {
        renderColorCircle(image, g, 0.0f, base);
        for (int k = 0; k < 16; ++k) {
            const double a = k * 6.2831853 / 16 + 0.1;
            const int x = static_cast<int>(std::lround(g.diameter / 2.0 + (g.diameter - g.ring) / 2.0 * std::sin(a)));
            const int y = static_cast<int>(std::lround(g.diameter / 2.0 - (g.diameter - g.ring) / 2.0 * std::cos(a)));
            const auto p = pixelAt(x, y);
            ASSERT_EQ(p[3], 255);
            const auto hsv = Media::convertRgbToHsv(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
            float picked = 0;
            ASSERT_TRUE(g.hueAt(x + g.x, y + g.y, base, picked));
            const double d = std::fmod(std::fabs(hsv[0] - picked) + 0.5, 1.0) - 0.5;
            EXPECT_NEAR(d, 0.0, 1.5 / 360) << base << " " << k;
        }
    }
}

TEST(ColorCircleImage, TheSquareRunsFromWhiteToThePureHueAndDownToBlack)
{
    const ColorCircleGeometry g = ColorCircleGeometry::of(200, 200);
    Media::ImageBuffer image(28);
    renderColorCircle(image, g, 2.0f / 3.0f, 60);
    const auto at = [&](int i, int j) {
        const uint8_t* p = image.row(static_cast<uint32_t>(g.offset + j)) + (g.offset + i) * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    const int last = g.square - 1;
    EXPECT_EQ(at(0, 0), (std::array{255, 255, 255, 255}));
    EXPECT_EQ(at(last, 0), (std::array{0, 0, 255, 255}));
    EXPECT_EQ(at(0, last), (std::array{0, 0, 0, 255}));
    EXPECT_EQ(at(last, last), (std::array{0, 0, 0, 255}));
    // The corner outside the ring stays transparent.
    EXPECT_EQ(image.row(0)[3], 0);
    EXPECT_FLOAT_EQ(Component::contrastGrey(1, 1, 1), 0.34f);
    EXPECT_FLOAT_EQ(Component::contrastGrey(0, 0, 0), 0.66f);
}

}  // namespace
