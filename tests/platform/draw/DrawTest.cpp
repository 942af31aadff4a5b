// Paths, strokes, brushes and text drawn into window images and GPU images:
// coverage probed well inside and outside each shape (antialiased edges are
// never probed), colours compared within one 8-bit step.
#include <gtest/gtest.h>

#include <cmath>

#include "DrawCanvas.h"
#include "platform/text/TextLayout.h"

using namespace DrawTest;

namespace {

const Color white{1, 1, 1, 1};

struct Probe {
    int x, y;
    bool covered;
};

struct ShapeCase {
    const char* name;
    std::function<void(GeometrySink&)> build;
    std::vector<Probe> probes;
};

void expectProbes(const Picture& p, const std::vector<Probe>& probes, const std::string& what)
{
    for (const Probe& probe : probes) {
        const float c = p.coverage(probe.x, probe.y);
        if (probe.covered)
            EXPECT_GT(c, 0.95f) << what << " at " << probe.x << "," << probe.y;
        else
            EXPECT_LT(c, 0.05f) << what << " at " << probe.x << "," << probe.y;
    }
}

ArcSegment arc(Point end, Size radii, float rotation, bool clockwise, bool large)
{
    ArcSegment a;
    a.point = end;
    a.size = radii;
    a.rotation = rotation;
    a.sweep = clockwise ? SweepDirection::clockwise : SweepDirection::counterClockwise;
    a.arcSize = large ? ArcSize::large : ArcSize::small;
    return a;
}

void square(GeometrySink& s, float l, float t, float r, float b)
{
    s.beginFigure({l, t}, FigureBegin::filled);
    s.addLine({r, t});
    s.addLine({r, b});
    s.addLine({l, b});
    s.endFigure(FigureEnd::closed);
}

}  // namespace

TEST(DrawPath, EachSinkCommandFillsItsShapeOnEveryTarget)
{
    const std::vector<ShapeCase> cases = {
        {"lines", [](GeometrySink& s) { square(s, 8, 8, 40, 40); }, {{24, 24, true}, {50, 24, false}, {4, 4, false}}},
        {"clockwise half circle",
         [](GeometrySink& s) {
             s.beginFigure({10, 30}, FigureBegin::filled);
             s.addArc(arc({50, 30}, {20, 20}, 0, true, false));
             s.endFigure(FigureEnd::closed);
         },
         {{30, 15, true}, {30, 40, false}, {30, 7, false}}},
        {"counter-clockwise half circle",
         [](GeometrySink& s) {
             s.beginFigure({10, 30}, FigureBegin::filled);
             s.addArc(arc({50, 30}, {20, 20}, 0, false, false));
             s.endFigure(FigureEnd::closed);
         },
         {{30, 45, true}, {30, 15, false}}},
        {"small arc",
         [](GeometrySink& s) {
             s.beginFigure({24, 40}, FigureBegin::filled);
             s.addArc(arc({40, 24}, {16, 16}, 0, true, false));
             s.endFigure(FigureEnd::closed);
         },
         {{30, 30, true}, {12, 24, false}}},
        {"large arc",
         [](GeometrySink& s) {
             s.beginFigure({24, 40}, FigureBegin::filled);
             s.addArc(arc({40, 24}, {16, 16}, 0, true, true));
             s.endFigure(FigureEnd::closed);
         },
         {{30, 30, true}, {12, 24, true}, {45, 45, false}}},
        // Turned a quarter, the long radius runs from end point to end point;
        // unturned it would have to grow and bulge far to the right.
        {"rotated arc",
         [](GeometrySink& s) {
             s.beginFigure({30, 8}, FigureBegin::filled);
             s.addArc(arc({30, 56}, {24, 6}, 90, true, false));
             s.endFigure(FigureEnd::closed);
         },
         {{33, 32, true}, {26, 32, false}, {38, 32, false}}},
        {"too small radii grow to reach the end point",
         [](GeometrySink& s) {
             s.beginFigure({10, 30}, FigureBegin::filled);
             s.addArc(arc({50, 30}, {2, 2}, 0, true, false));
             s.endFigure(FigureEnd::closed);
         },
         {{30, 15, true}, {30, 27, true}, {12, 14, false}, {30, 40, false}}},
        {"a zero radius is a straight line",
         [](GeometrySink& s) {
             s.beginFigure({10, 30}, FigureBegin::filled);
             s.addArc(arc({50, 30}, {0, 5}, 0, true, false));
             s.addLine({30, 50});
             s.endFigure(FigureEnd::closed);
         },
         {{30, 35, true}, {30, 25, false}}},
        {"quadratic curve",
         [](GeometrySink& s) {
             s.beginFigure({8, 8}, FigureBegin::filled);
             s.addQuadraticBezier({{32, 56}, {56, 8}});
             s.endFigure(FigureEnd::closed);
         },
         {{32, 28, true}, {32, 36, false}}},
        {"cubic curve",
         [](GeometrySink& s) {
             s.beginFigure({8, 8}, FigureBegin::filled);
             s.addBezier({{8, 48}, {56, 48}, {56, 8}});
             s.endFigure(FigureEnd::closed);
         },
         {{32, 34, true}, {32, 42, false}}},
        {"alternate fill leaves the inner square open",
         [](GeometrySink& s) {
             square(s, 4, 4, 60, 60);
             square(s, 20, 20, 44, 44);
         },
         {{10, 10, true}, {32, 32, false}}},
        {"winding fill closes it",
         [](GeometrySink& s) {
             s.setFillMode(FillMode::winding);
             square(s, 4, 4, 60, 60);
             square(s, 20, 20, 44, 44);
         },
         {{10, 10, true}, {32, 32, true}}},
        {"a hollow figure is not filled",
         [](GeometrySink& s) {
             square(s, 4, 4, 28, 28);
             s.beginFigure({36, 36}, FigureBegin::hollow);
             s.addLine({60, 36});
             s.addLine({60, 60});
             s.endFigure(FigureEnd::closed);
         },
         {{16, 16, true}, {56, 40, false}}},
    };
    for (const Kind kind : allKinds) {
        for (const ShapeCase& shape : cases) {
            const auto geometry = path(shape.build);
            const auto paint = brush(white);
            const Picture p = render(kind, 64, 64, [&](DeviceContext& c) { c.fillGeometry(*geometry, *paint); });
            expectProbes(p, shape.probes, std::string(nameOf(kind)) + " " + shape.name);
            dump(p, std::string(nameOf(kind)) + " " + shape.name);
        }
    }
}

TEST(DrawPath, SinkMisuseFailsAndLeavesThePathEmpty)
{
    std::shared_ptr<PathGeometry> p;
    ASSERT_EQ(factory().createPathGeometry(p), S_OK);
    std::shared_ptr<GeometrySink> sink;
    ASSERT_EQ(p->open(sink), S_OK);
    std::shared_ptr<GeometrySink> again;
    EXPECT_EQ(p->open(again), D2DERR_WRONG_STATE);
    sink->beginFigure({0, 0}, FigureBegin::filled);
    sink->addLine({10, 10});
    EXPECT_EQ(sink->close(), D2DERR_WRONG_STATE);  // the figure is still open
    Rect box;
    EXPECT_FALSE(p->bounds(Matrix{}, box));
    EXPECT_EQ(sink->close(), D2DERR_WRONG_STATE);

    const auto stray = [] {
        std::shared_ptr<PathGeometry> q;
        factory().createPathGeometry(q);
        std::shared_ptr<GeometrySink> s;
        q->open(s);
        s->addLine({1, 1});  // outside a figure
        return s->close();
    };
    EXPECT_EQ(stray(), D2DERR_WRONG_STATE);
}

TEST(DrawStroke, CapsJoinsMiterLimitsAndDashesFollowDirect2D)
{
    // An open corner: in from the left, out downwards, 20 wide. (48, 31) lies
    // in the miter's tip, (46, 33) inside a round join, (5, 40) in a round cap.
    const auto corner = path([](GeometrySink& s) {
        s.beginFigure({8, 40}, FigureBegin::hollow);
        s.addLine({40, 40});
        s.addLine({40, 62});
        s.endFigure(FigureEnd::open);
    });
    auto style = [](CapStyle cap, LineJoin join, float limit) {
        StrokeStyleProperties p;
        p.startCap = p.endCap = p.dashCap = cap;
        p.lineJoin = join;
        p.miterLimit = limit;
        std::shared_ptr<StrokeStyle> s;
        EXPECT_EQ(factory().createStrokeStyle(p, nullptr, 0, s), S_OK);
        return s;
    };
    struct Case {
        const char* name;
        std::shared_ptr<StrokeStyle> style;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"no style: flat caps, miter joins, limit 10", nullptr, {{48, 31, true}, {46, 33, true}, {5, 40, false}}},
        {"round", style(CapStyle::round, LineJoin::round, 1), {{48, 31, false}, {46, 33, true}, {5, 40, true}}},
        {"bevel", style(CapStyle::flat, LineJoin::bevel, 1), {{48, 31, false}, {46, 33, false}, {5, 40, false}}},
        // A right angle's miter reaches 2.83 half widths.
        {"miter limit 2 half widths cuts the corner", style(CapStyle::flat, LineJoin::miter, 2), {{48, 31, false}}},
        {"miter limit 3 half widths keeps it", style(CapStyle::flat, LineJoin::miter, 3), {{48, 31, true}}},
    };
    const auto paint = brush(white);
    for (const Kind kind : allKinds) {
        for (const Case& c : cases) {
            const Picture p =
                render(kind, 64, 64, [&](DeviceContext& dc) { dc.drawGeometry(*corner, *paint, 20, c.style.get()); });
            expectProbes(p, c.probes, std::string(nameOf(kind)) + " " + c.name);
            dump(p, std::string(nameOf(kind)) + " stroke " + c.name);
        }
    }

    // Dashes count in stroke widths: {3, 3} at width 2 is 6 pixels on, 6 off;
    // Direct2D's dash {2, 2} is 4 on, 4 off.
    StrokeStyleProperties dotted;
    dotted.dashStyle = DashStyle::custom;
    const float pattern[] = {3, 3};
    std::shared_ptr<StrokeStyle> custom, dashed;
    ASSERT_EQ(factory().createStrokeStyle(dotted, pattern, 2, custom), S_OK);
    StrokeStyleProperties dash;
    dash.dashStyle = DashStyle::dash;
    ASSERT_EQ(factory().createStrokeStyle(dash, nullptr, 0, dashed), S_OK);
    for (const Kind kind : allKinds) {
        const Picture p = render(kind, 64, 16, [&](DeviceContext& dc) {
            dc.drawLine({0, 4}, {64, 4}, *paint, 2, custom.get());
            dc.drawLine({0, 12}, {64, 12}, *paint, 2, dashed.get());
        });
        expectProbes(p, {{2, 4, true}, {8, 4, false}, {14, 4, true}, {20, 4, false}}, nameOf(kind));
        expectProbes(p, {{1, 12, true}, {5, 12, false}, {9, 12, true}, {13, 12, false}}, nameOf(kind));
    }
    // Dashes belong to the custom style only, and it needs them.
    std::shared_ptr<StrokeStyle> refused;
    EXPECT_EQ(factory().createStrokeStyle(dotted, nullptr, 0, refused), E_INVALIDARG);
    EXPECT_EQ(factory().createStrokeStyle(dash, pattern, 2, refused), E_INVALIDARG);
}

TEST(DrawBrush, StraightColoursArePremultipliedAndGradientsInterpolateStoredValues)
{
    const GradientStop stops[] = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
    std::shared_ptr<GradientStopCollection> collection;
    ASSERT_EQ(context().createGradientStopCollection(stops, 2, Gamma::gamma22, ExtendMode::clamp, collection), S_OK);
    std::shared_ptr<LinearGradientBrush> gradient;
    ASSERT_EQ(context().createLinearGradientBrush({{8, 0}, {56, 0}}, collection, gradient), S_OK);
    const auto half = brush({1, 0, 0, 0.5f});
    const float step = 1.5f / 255;
    for (const Kind kind : {Kind::window, Kind::gpuRgba8, Kind::gpuHalf}) {
        const Picture p = render(kind, 64, 8, [&](DeviceContext& c) {
            c.fillRectangle({0, 0, 64, 4}, *gradient);
            c.fillRectangle({0, 4, 64, 8}, *half);
        });
        const std::string what = nameOf(kind);
        const float t = (31.5f - 8) / 48;  // the centre of pixel 31
        EXPECT_NEAR(p.at(31, 1).r, 1 - t, step) << what;
        EXPECT_NEAR(p.at(31, 1).b, t, step) << what;
        EXPECT_NEAR(p.at(2, 1).r, 1, step) << what << " clamped before the start";
        EXPECT_NEAR(p.at(60, 1).b, 1, step) << what << " clamped after the end";
        EXPECT_NEAR(p.at(60, 1).r, 0, step) << what;
        EXPECT_NEAR(p.at(30, 6).r, 0.5f, step) << what << " half-transparent red, premultiplied";
        if (kind != Kind::window) {
            EXPECT_NEAR(p.at(30, 6).a, 0.5f, step) << what;
        }
    }
}

TEST(DrawText, ALayoutInksInsideItsBoxOnEveryTarget)
{
    std::shared_ptr<Platform::Text::TextFactory> text;
    ASSERT_EQ(Platform::Text::TextFactory::create(text), S_OK);
    std::shared_ptr<Platform::Text::TextFormat> format;
    ASSERT_EQ(text->createTextFormat("Noto Sans CJK JP", 400, Platform::Text::FontStyle::normal, 5, 24, "", format),
              S_OK);
    std::shared_ptr<Platform::Text::TextLayout> layout;
    ASSERT_EQ(text->createTextLayout("\u25a0", format, 1000, 1000, layout), S_OK);  // a black square
    Platform::Text::TextMetrics metrics;
    ASSERT_EQ(layout->getMetrics(metrics), S_OK);
    EXPECT_EQ(metrics.lineCount, 1u);
    EXPECT_GT(metrics.height, 24.0f);
    double l, t, r, b;
    layout->inkBox(l, t, r, b);
    ASSERT_GT(r - l, 8);
    ASSERT_GT(b - t, 8);
    const auto paint = brush(white);
    for (const Kind kind : allKinds) {
        const Picture p = render(kind, 64, 48, [&](DeviceContext& c) { c.drawTextLayout({8, 4}, *layout, *paint); });
        dump(p, std::string(nameOf(kind)) + " text");
        const int cx = 8 + static_cast<int>((l + r) / 2), cy = 4 + static_cast<int>((t + b) / 2);
        EXPECT_GT(p.coverage(cx, cy), 0.95f) << nameOf(kind) << " the square's middle";
        for (int y = 0; y < p.h; ++y) {
            for (int x = 0; x < p.w; ++x) {
                const bool inside = x >= 8 + l - 1 && x < 8 + r + 1 && y >= 4 + t - 1 && y < 4 + b + 1;
                if (!inside) {
                    ASSERT_EQ(p.coverage(x, y), 0.0f) << nameOf(kind) << " ink outside at " << x << "," << y;
                }
            }
        }
    }
}

TEST(DrawTarget, EndDrawReportsMisuseAndAGpuImageKeepsWhatWasNotDrawn)
{
    DeviceContext& c = context();
    EXPECT_EQ(c.endDraw(), D2DERR_WRONG_STATE);  // never begun
    c.setTarget(nullptr);
    c.beginDraw();
    c.fillRectangle({0, 0, 1, 1}, *brush(white));
    EXPECT_EQ(c.endDraw(), D2DERR_WRONG_STATE);  // no target

    // Only the drawn box reaches the texture: a pixel set before stays.
    Platform::Gpu::GpuLock lock;
    auto texture = transparentTexture(32, 32, Format::R8G8B8A8_UNORM);
    const uint8_t mark[4] = {0, 255, 0, 255};
    const Platform::Gpu::Box corner{31, 31, 0, 32, 32, 1};
    GpuTest::device().immediateContext().updateSubresource(texture, &corner, mark, 4);
    BitmapProperties properties;
    properties.pixelFormat = {Format::R8G8B8A8_UNORM, AlphaMode::premultiplied};
    properties.options = BitmapOptions::target;
    std::shared_ptr<Bitmap> bitmap;
    ASSERT_EQ(c.createBitmapFromDxgiSurface(texture, properties, bitmap), S_OK);
    c.setTarget(bitmap);
    c.beginDraw();
    c.fillRectangle({2, 2, 10, 10}, *brush(white));
    EXPECT_EQ(c.endDraw(), S_OK);
    c.setTarget(nullptr);
    const Picture p = readTexture(texture, Kind::gpuRgba8);
    EXPECT_EQ(p.at(5, 5).a, 1.0f);
    EXPECT_EQ(p.at(31, 31).g, 1.0f);
    EXPECT_EQ(p.at(20, 20).a, 0.0f);

    // The pooled surface is transparent again for the next image of that size.
    auto second = transparentTexture(32, 32, Format::R8G8B8A8_UNORM);
    ASSERT_EQ(c.createBitmapFromDxgiSurface(second, properties, bitmap), S_OK);
    c.setTarget(bitmap);
    c.beginDraw();
    c.fillRectangle({20, 20, 24, 24}, *brush(white));
    EXPECT_EQ(c.endDraw(), S_OK);
    c.setTarget(nullptr);
    const Picture q = readTexture(second, Kind::gpuRgba8);
    EXPECT_EQ(q.at(5, 5).a, 0.0f);
    EXPECT_EQ(q.at(21, 21).a, 1.0f);

    // Formats the layer cannot draw into, and staging textures, are refused.
    auto floats = GpuTest::texture(4, 4, Format::R32_FLOAT, Platform::Gpu::Bind::shaderResource);
    EXPECT_EQ(c.createBitmapFromDxgiSurface(floats, properties, bitmap), D2DERR_UNSUPPORTED_PIXEL_FORMAT);
    properties.options = BitmapOptions::none;
    EXPECT_EQ(c.createBitmapFromDxgiSurface(second, properties, bitmap), E_INVALIDARG);
}

TEST(DrawTarget, AWindowImageRecordsTheAreaDrawnAndTransformsApply)
{
    DeviceContext& c = context();
    std::shared_ptr<Bitmap> window;
    ASSERT_EQ(c.createWindowBitmap({40, 30}, window), S_OK);
    EXPECT_EQ(window->pixelFormat().format, Format::B8G8R8A8_UNORM);
    EXPECT_EQ(window->pixelFormat().alphaMode, AlphaMode::ignore);
    c.setTarget(window);
    c.beginDraw();
    c.setTransform(Matrix::translation(10, 5));
    c.fillRectangle({0, 0, 4, 4}, *brush({1, 0, 0, 1}));
    c.setTransform(Matrix{});
    EXPECT_EQ(c.endDraw(), S_OK);
    c.setTarget(nullptr);
    const Picture p = readWindow(*window);
    EXPECT_EQ(p.at(11, 6).r, 1.0f);
    EXPECT_EQ(p.at(11, 6).g, 0.0f);
    EXPECT_EQ(p.at(2, 2).g, 1.0f);  // white where nothing was drawn
    const RectU area = window->takeDrawnArea();
    EXPECT_LE(area.left, 10u);
    EXPECT_LE(area.top, 5u);
    EXPECT_GE(area.right, 14u);
    EXPECT_GE(area.bottom, 9u);
    EXPECT_LT(area.right, 20u);
    EXPECT_EQ(window->takeDrawnArea().right, 0u);
    std::shared_ptr<Bitmap> tooWide;
    EXPECT_EQ(c.createWindowBitmap({maxBitmapSide + 1, 4}, tooWide), D2DERR_MAX_TEXTURE_SIZE_EXCEEDED);
}

// Clips nest whether or not the outer ones were drawn in: each draw is held
// to the intersection of every clip pushed, a clip that is not a whole-pixel
// box (kept by Cairo itself) included, and nothing outlives its pop.
TEST(DrawTarget, NestedClipsHoldTheirIntersectionUntilPopped)
{
    const Picture p = render(Kind::window, 40, 30, [](DeviceContext& c) {
        c.pushAxisAlignedClip({5, 5, 30, 25}, AntialiasMode::aliased);
        c.pushAxisAlignedClip({10, 10, 40, 30}, AntialiasMode::aliased);
        c.fillRectangle({0, 0, 40, 30}, *brush({0, 1, 0, 1}));
        c.popAxisAlignedClip();
        c.fillRectangle({0, 0, 8, 8}, *brush({0, 0, 1, 1}));
        c.pushAxisAlignedClip({0.5f, 0.5f, 20.5f, 20.5f}, AntialiasMode::aliased);
        c.fillRectangle({0, 15, 40, 30}, *brush({1, 1, 0, 1}));
        c.popAxisAlignedClip();
        c.popAxisAlignedClip();
        c.fillRectangle({0, 0, 3, 3}, *brush({1, 0, 0, 1}));
    });
    struct Case {
        int x, y;
        float r, g, b;
    } cases[] = {
        {12, 12, 0, 1, 0},  // both boxes
        {32, 12, 0, 0, 0},  // the inner box only
        {7, 12, 0, 0, 0},   // the outer box only, before the inner was popped
        {6, 6, 0, 0, 1},    // the outer box alone, after
        {2, 6, 0, 0, 0},    // outside it
        {10, 17, 1, 1, 0},  // the outer box and the half-pixel one
        {25, 17, 0, 1, 0},  // the outer box only: the half-pixel one keeps the yellow out
        {1, 1, 1, 0, 0},    // no clip any more
    };
    for (const Case& k : cases) {
        const Px& px = p.at(k.x, k.y);
        EXPECT_EQ(px.r, k.r) << k.x << "," << k.y;
        EXPECT_EQ(px.g, k.g) << k.x << "," << k.y;
        EXPECT_EQ(px.b, k.b) << k.x << "," << k.y;
    }
}
