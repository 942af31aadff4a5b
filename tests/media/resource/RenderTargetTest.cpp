// Drawing on window targets and into GPU images through the shared context:
// the shape operations of window drawing, the GPU-image scope with its
// locks, and geometries moved and drawn with fill over stroke.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "DrawingFixture.h"
#include "media/resource/Brushes.h"
#include "media/resource/RenderTarget.h"
#include "media/resource/RenderTargetDirect3D.h"

using namespace DrawingTest;
using namespace Platform::Draw;

namespace {

class WindowDrawing : public Drawing {
protected:
    void SetUp() override
    {
        Drawing::SetUp();
        ASSERT_EQ(direct3D->d2dDevice->createDeviceContext(context), S_OK);
        ASSERT_EQ(context->createWindowBitmap({160, 80}, window), S_OK);
        context->setTarget(window);
        target = std::make_unique<Media::RenderTarget>(context, &counter);
        const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
        background = Resource::ColorBrush::create(*context, black);
        paint = Resource::ColorBrush::create(*context, white);
        target->beginDraw();
        target->area = {0, 0, 160, 80};
        target->fillBackground(*background);
    }
    // Closes the drawing and gives the red channel (white on black) per pixel.
    std::vector<float> finish()
    {
        target->endDraw();
        std::vector<float> red(160 * 80);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 160; ++x) red[y * 160 + x] = window->data()[y * window->pitch() + x * 4 + 2] / 255.0f;
        return red;
    }

    std::shared_ptr<DeviceContext> context;
    std::shared_ptr<Bitmap> window;
    int32_t counter = 0;
    std::unique_ptr<Media::RenderTarget> target;
    std::shared_ptr<SolidColorBrush> background, paint;
};

}  // namespace

TEST_F(WindowDrawing, ShapesLandWhereTheOriginAndTheIconScaleSay)
{
    target->origin = {3, 2};
    // A two-point path is a line drawn there and back.
    const Point line[] = {{10, 10}, {50, 10}};
    target->drawPath(line, 2, *paint, 4, nullptr);
    // An icon scaled 16 at (100, 50): the rectangle (0.25, 0.25)-(0.75, 0.75)
    // lands on (104, 54)-(112, 62) plus the origin.
    const Rect box{0.25f, 0.25f, 0.75f, 0.75f};
    Media::RenderTarget::Icon icon;
    icon.rectangle = &box;
    target->drawIcon(icon, 100, 50, 16, 16, *paint);
    // Lines only: a line 0.1 wide is stroked 1.6 pixels wide.
    const Media::RenderTarget::Icon::Line thin{0, 0.5f, 1, 0.5f, 0.1f};
    Media::RenderTarget::Icon lines;
    lines.lines = &thin;
    lines.lineCount = 1;
    target->drawIcon(lines, 20, 40, 16, 16, *paint);
    const auto red = finish();
    auto at = [&](int x, int y) { return red[y * 160 + x]; };
    EXPECT_GT(at(30, 12), 0.95f);
    EXPECT_LT(at(30, 18), 0.05f);
    EXPECT_GT(at(110, 60), 0.95f);
    EXPECT_LT(at(105, 60), 0.05f);
    EXPECT_LT(at(116, 60), 0.05f);
    // The line runs at y = 48 + 2 from x = 23 to 39; its width is what its
    // column sums to.
    float sum = 0;
    for (int y = 44; y < 56; ++y) sum += at(30, y);
    EXPECT_NEAR(sum, 1.6f, 0.1f);
    EXPECT_LT(at(21, 50), 0.05f);
}

TEST_F(WindowDrawing, TheNestingCounterEndsDrawingAtZeroOnlyAndAFailingEndThrows)
{
    target->beginDraw();
    EXPECT_EQ(counter, 2);
    target->endDraw();
    EXPECT_EQ(counter, 1);
    EXPECT_TRUE(context->drawing());
    const Point triangle[] = {{10, 10}, {40, 10}, {10, 40}};
    target->fillPath(triangle, *paint);
    const auto red = finish();
    EXPECT_EQ(counter, 0);
    EXPECT_FALSE(context->drawing());
    EXPECT_GT(red[15 * 160 + 15], 0.95f);

    context->setTarget(nullptr);
    target->beginDraw();
    const std::string text = failureText([&] { target->endDraw(); });
    EXPECT_NE(text.find("target->EndDraw() failed."), std::string::npos) << text;
    EXPECT_NE(text.find("Media::RenderTarget::endDraw"), std::string::npos) << text;
}

TEST_F(Drawing, AGpuImageScopeReleasesTargetAndLockWhenDrawingThrows)
{
    auto picture = image(16, 16);
    Media::RenderTargetDirect3D target(*picture);
    try {
        Media::RenderTargetDirect3D::Scope scope(target);
        EXPECT_TRUE(direct3D->d2dContext->getTarget());
        throw std::runtime_error("drawing failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(direct3D->d2dContext->getTarget());
    EXPECT_FALSE(direct3D->d2dContext->drawing());
    auto other = std::async(std::launch::async, [&] {
        direct2D->factory->multithread().enter();
        direct2D->factory->multithread().leave();
        Platform::Gpu::GpuLock lock;
        return true;
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "a lock was left taken";

    // An image that cannot be a target throws instead of drawing into nothing.
    auto floats = image(4, 4, 41);
    const std::string text = failureText([&] { Media::RenderTargetDirect3D refused(*floats); });
    EXPECT_NE(text.find("d2dContext->CreateBitmapFromDxgiSurface() failed."), std::string::npos) << text;
}

TEST_F(Drawing, TwoThreadsDrawingInTurnEachGetTheirOwnPixels)
{
    auto left = image(32, 32), right = image(32, 32);
    auto draw = [&](Media::ResourceBuffer& picture, Rect rect, Color color) {
        for (int i = 0; i < 20; ++i) {
            Media::RenderTargetDirect3D target(picture);
            Media::RenderTargetDirect3D::Scope scope(target);
            std::shared_ptr<SolidColorBrush> brush;
            target.d2dContext->createSolidColorBrush(color, brush);
            target.d2dContext->fillRectangle(rect, *brush);
        }
    };
    std::thread a([&] { draw(*left, {0, 0, 8, 8}, {1, 0, 0, 1}); });
    std::thread b([&] { draw(*right, {24, 24, 32, 32}, {0, 0, 1, 1}); });
    a.join();
    b.join();
    const auto l = pixels(*left), r = pixels(*right);
    EXPECT_EQ(l[4 * 32 + 4].r, 1.0f);
    EXPECT_EQ(l[28 * 32 + 28].a, 0.0f);
    EXPECT_EQ(r[28 * 32 + 28].b, 1.0f);
    EXPECT_EQ(r[4 * 32 + 4].a, 0.0f);
}

TEST_F(Drawing, AMovedGeometryIsStrokedThenFilledOver)
{
    std::shared_ptr<PathGeometry> square;
    ASSERT_EQ(direct2D->factory->createPathGeometry(square), S_OK);
    std::shared_ptr<GeometrySink> sink;
    ASSERT_EQ(square->open(sink), S_OK);
    sink->beginFigure({0, 0}, FigureBegin::filled);
    sink->addLine({16, 0});
    sink->addLine({16, 16});
    sink->addLine({0, 16});
    sink->endFigure(FigureEnd::closed);
    ASSERT_EQ(sink->close(), S_OK);
    struct Case {
        bool fill;
        float width;
        Px inside, onTheInnerEdge, outsideTheEdge;
    };
    const Px none{}, red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    const Case cases[] = {
        {true, 6, blue, blue, red},   // the fill covers the stroke's inner half
        {true, 0, blue, blue, none},  // width 0: fill only
        {false, 6, none, red, red},   // no fill brush: stroke only
    };
    for (const Case& c : cases) {
        auto picture = image(40, 40);
        {
            Media::RenderTargetDirect3D target(*picture);
            Media::RenderTargetDirect3D::Scope scope(target);
            auto stroke = Resource::ColorBrush::create(*target.d2dContext, std::array<float, 4>{1, 0, 0, 1}.data());
            auto fill = Resource::ColorBrush::create(*target.d2dContext, std::array<float, 4>{0, 0, 1, 1}.data());
            target.drawGeometry(square, c.fill ? fill.get() : nullptr, 10, 10, stroke.get(), c.width, nullptr);
        }
        const auto px = pixels(*picture);
        auto expect = [&](int x, int y, const Px& want) {
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_NEAR(px[y * 40 + x][ch], want[ch], 0.01f)
                    << "fill " << c.fill << " width " << c.width << " at " << x << "," << y;
        };
        expect(18, 18, c.inside);
        expect(11, 18, c.onTheInnerEdge);
        expect(8, 18, c.outsideTheEdge);
    }
}

TEST_F(Drawing, TheSharedStrokeStylesDrawAsTheyAreDefined)
{
    // A corner 8 wide in from the left and out downwards, and a dashed row.
    std::shared_ptr<PathGeometry> corner;
    ASSERT_EQ(direct2D->factory->createPathGeometry(corner), S_OK);
    std::shared_ptr<GeometrySink> sink;
    ASSERT_EQ(corner->open(sink), S_OK);
    sink->beginFigure({4, 16}, FigureBegin::hollow);
    sink->addLine({24, 16});
    sink->addLine({24, 40});
    sink->endFigure(FigureEnd::open);
    ASSERT_EQ(sink->close(), S_OK);
    struct Case {
        int style;
        float cornerTip, roundJoin, pastTheStart, onTheDash;
    };
    // (27, 12): the tip of a miter; (26, 13): inside a round join, outside a
    // bevel; (2, 16): a round cap's reach; (8, 44): on a dashed row 2 wide
    // ({2, 2}: 4 on, 4 off), in a gap of a dotted one ({3, 3}: 6 on, 6 off).
    const Case cases[] = {{0, 1, 1, 0, 0}, {1, 1, 1, 0, 1}, {2, 0, 1, 1, 1}, {3, 0, 0, 0, 1}};
    for (const Case& c : cases) {
        auto picture = image(40, 48);
        {
            Media::RenderTargetDirect3D target(*picture);
            Media::RenderTargetDirect3D::Scope scope(target);
            const float white[4] = {1, 1, 1, 1};
            auto brush = Resource::ColorBrush::create(*target.d2dContext, white);
            const StrokeStyle* style = resources->strokeStyles.get(c.style).get();
            // Dashes would cut the corner: it is drawn solid with the same
            // caps and joins for the dashed styles.
            std::shared_ptr<StrokeStyle> solid;
            StrokeStyleProperties p = style->properties();
            p.dashStyle = DashStyle::solid;
            ASSERT_EQ(direct2D->factory->createStrokeStyle(p, nullptr, 0, solid), S_OK);
            target.d2dContext->drawGeometry(*corner, *brush, 8, solid.get());
            target.d2dContext->drawLine({0, 44}, {40, 44}, *brush, 2, style);
        }
        const auto px = pixels(*picture);
        auto expect = [&](int x, int y, float covered) {
            const float a = px[y * 40 + x].a;
            if (covered > 0) {
                EXPECT_GT(a, 0.8f) << "style " << c.style << " at " << x << "," << y;
            } else {
                EXPECT_LT(a, 0.05f) << "style " << c.style << " at " << x << "," << y;
            }
        };
        expect(27, 12, c.cornerTip);
        expect(26, 13, c.roundJoin);
        expect(2, 16, c.pastTheStart);
        expect(8, 44, c.onTheDash);
    }
}
