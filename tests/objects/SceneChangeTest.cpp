// The scene change through the render walks: the before picture of the
// layers above, the progress over the object, every transition at a
// quarter and three quarters against pixels worked out here, the wipes of
// the transition list and the warnings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effect/MovementDirectory.h"
#include "media/Direct2DService.h"
#include "media/ResourceBuffer.h"
#include "media/resource/NoiseGenerator.h"
#include "objects/Camera.h"
#include "objects/SceneChange.h"
#include "render/PreInputBuffer.h"
#include "tests/objects/LayerControlFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace LayerControlTest;

constexpr int W = 32, H = 16;
constexpr float tolerance = 3e-3f;

Px beforePx(int x, int y)
{
    return {static_cast<float>(x) / W, static_cast<float>(y) / H, 0.25f, 1};
}
Px afterPx(int x, int y)
{
    return {0.5f, 1 - static_cast<float>(x) / W, static_cast<float>(y) / H * 0.5f + 0.25f, 1};
}
Px lerp(const Px& a, const Px& b, float t)
{
    Px r;
    for (int c = 0; c < 4; ++c) r[c] = a[c] * (1 - t) + b[c] * t;
    return r;
}
bool inside(int x, int y)
{
    return x >= 0 && y >= 0 && x < W && y < H;
}

using Expected = std::function<Px(int x, int y)>;

// The figure wipes draw their masks in 2D: the service exists before the GPU's.
struct With2D {
    Media::Direct2DService direct2D;
};

class SceneChanges : private With2D, public Fixture {
protected:
    SceneChanges()
    {
        scene().width = W;
        scene().height = H;
        useBuiltinEffects();
    }

    // The before picture on layer 0 up to frame base + 9, the after picture
    // on layer 1 from base + 10, the scene change on layer 2 over frames
    // base + 10 to base + 13 (t = 0.25, 0.5, 0.75, 1).
    std::shared_ptr<Effect::SceneChangeEffect> setUp(int32_t base, int32_t type,
                                                     std::vector<std::pair<const wchar_t*, double>> numbers = {},
                                                     bool vertical = false, bool invert = false,
                                                     PictureSource::Pixel before = beforePx,
                                                     PictureSource::Pixel after = afterPx)
    {
        picture(0, base, base + 9, std::move(before));
        picture(1, base + 10, base + 29, std::move(after));
        auto change = std::make_shared<Effect::SceneChangeEffect>();
        change->createCommonResource();
        item<Effect::EffectItemSelect>(*change, L"種類").value = type;
        for (auto& [name, v] : numbers) setNumber(*change, name, v);
        item<Effect::EffectItemCheck>(*change, L"縦方向").value = vertical;
        item<Effect::EffectItemCheck>(*change, L"反転").value = invert;
        placeControl(2, base + 10, base + 13, {change});
        return change;
    }
    void expectFrame(const Result& r, const Expected& expected, const std::string& what, float tol = tolerance)
    {
        int wrong = 0;
        for (int y = 0; y < H && wrong < 3; ++y)
            for (int x = 0; x < W && wrong < 3; ++x) {
                const Px e = expected(x, y), a = at(r, x, y);
                for (int c = 0; c < 4; ++c)
                    if (std::abs(a[c] - e[c]) > tol) {
                        ADD_FAILURE() << what << " at " << x << "," << y << " channel " << c << ": " << a[c]
                                      << " instead of " << e[c];
                        ++wrong;
                        break;
                    }
            }
    }
    // The alpha of a wipe's mask image as the transition list makes it.
    std::vector<float> maskAlpha(int32_t index, float progress, int32_t blur, bool keepAspect)
    {
        auto mask = resources->transitionList[index].createMaskImage(W, H, progress, blur, keepAspect);
        std::vector<float> alpha;
        if (!mask) return alpha;
        std::vector<uint16_t> halves(static_cast<size_t>(W) * H * 4);
        {
            Platform::Gpu::GpuLock lock;
            EXPECT_EQ(mask->format, direct3D->pixelFormat);
            Media::CpuAccessBuffer::readBack(mask->texture, halves.data(), W * 8);
        }
        for (size_t i = 3; i < halves.size(); i += 4) alpha.push_back(Half::toFloat(halves[i]));
        return alpha;
    }
};

// A band-shifted read of a picture, or the after picture where it reads outside.
Expected sliced(Expected moving, Expected under, int dx, int dy, uint32_t d)
{
    return [=](int x, int y) {
        const uint32_t row = (static_cast<uint32_t>(y) * d) / H;
        const int sx = row & 1 ? x + dx : x - dx;
        if (sx < 0 || sx >= W) return under(x, y);
        const uint32_t column = (static_cast<uint32_t>(sx) * d) / W;
        const int sy = column & 1 ? y + dy : y - dy;
        if (sy < 0 || sy >= H) return under(x, y);
        return moving(sx, sy);
    };
}
Expected shifted(Expected moving, Expected under, int dx, int dy)
{
    return [=](int x, int y) { return inside(x + dx, y + dy) ? moving(x + dx, y + dy) : under(x, y); };
}

}  // namespace

TEST_F(SceneChanges, TheProgressRunsFromOneOverTheLengthToOne)
{
    EXPECT_FLOAT_EQ(Effect::SceneChangeEffect::progress(10, 10, 13), 0.25f);
    EXPECT_FLOAT_EQ(Effect::SceneChangeEffect::progress(13, 10, 13), 1.0f);
    EXPECT_FLOAT_EQ(Effect::SceneChangeEffect::progress(20, 10, 13), 1.0f);
    EXPECT_FLOAT_EQ(Effect::SceneChangeEffect::progress(5, 5, 5), 1.0f);
}

TEST_F(SceneChanges, TheFlatTransitionsAtAQuarterAndThreeQuarters)
{
    const Px black{0, 0, 0, 1}, white{1, 1, 1, 1};
    const auto noise = Resource::Noise::permutation();
    struct Case {
        const char* what;
        int32_t type;
        std::vector<std::pair<const wchar_t*, double>> numbers;
        bool vertical, invert;
        int32_t step;  // t = (step + 1) / 4
        Expected expected;
    };
    const Expected B = beforePx, A = afterPx;
    const std::vector<Case> cases = {
        {"crossfade 0.25", 0, {}, false, false, 0, [&](int x, int y) { return lerp(B(x, y), A(x, y), 0.25f); }},
        {"crossfade 0.75", 0, {}, false, false, 2, [&](int x, int y) { return lerp(B(x, y), A(x, y), 0.75f); }},
        {"black 0.25", 1, {}, false, false, 0, [&](int x, int y) { return lerp(B(x, y), black, 0.5f); }},
        {"black 0.75", 1, {}, false, false, 2, [&](int x, int y) { return lerp(black, A(x, y), 0.5f); }},
        {"white 0.25", 2, {}, false, false, 0, [&](int x, int y) { return lerp(B(x, y), white, 0.5f); }},
        {"white 0.75", 2, {}, false, false, 2, [&](int x, int y) { return lerp(white, A(x, y), 0.5f); }},
        {"slice 0.25", 3, {}, false, false, 0, sliced(B, A, 8, 0, 5)},
        {"slice 0.75", 3, {}, false, false, 2, sliced(B, A, 24, 0, 5)},
        {"slice bands limited to half the height", 3, {{L"分割数", 1000}}, false, false, 0, sliced(B, A, 8, 0, 8)},
        // Vertical still shifts by the width times the progress.
        {"slice vertical 0.25", 3, {}, true, false, 0, sliced(B, A, 0, 8, 5)},
        {"slice inverted 0.25", 3, {}, false, true, 0, sliced(A, B, 24, 0, 5)},
        {"random lines 0.25",
         4,
         {{L"分割数", 8}},
         false,
         false,
         0,
         [&](int x, int y) { return noise[static_cast<size_t>(y * 8 / H)] < 0.25f ? A(x, y) : B(x, y); }},
        {"random lines vertical 0.75",
         4,
         {{L"分割数", 8}},
         true,
         false,
         2,
         [&](int x, int y) { return noise[static_cast<size_t>(x * 8 / W)] < 0.75f ? A(x, y) : B(x, y); }},
        {"slide 0.25", 5, {}, false, false, 0, shifted(B, A, 8, 0)},
        {"slide at 90 degrees 0.75", 5, {{L"角度", 90}}, false, false, 2, shifted(B, A, 0, 12)},
        {"slide at 225 degrees 0.25", 5, {{L"角度", 225}}, false, false, 0, shifted(B, A, -4, -4)},
        {"slide inverted 0.25", 5, {}, false, true, 0, shifted(A, B, 24, 0)},
        {"push 0.25", 6, {}, false, false, 0, [&](int x, int y) { return x < 24 ? B(x + 8, y) : A(x - 24, y); }},
        {"push half way", 6, {}, false, false, 1, [&](int x, int y) { return x < 16 ? B(x + 16, y) : A(x - 16, y); }},
        {"push 0.75", 6, {}, false, false, 2, [&](int x, int y) { return x < 8 ? B(x + 24, y) : A(x - 8, y); }},
        {"push vertical 0.25", 6, {}, true, false, 0, [&](int x, int y) { return y < 4 ? A(x, y + 12) : B(x, y - 4); }},
        {"push inverted 0.25",
         6,
         {},
         false,
         true,
         0,
         [&](int x, int y) { return x >= 8 ? B(x - 8, y) : A(x + 24, y); }},
    };
    int32_t base = 0;
    for (const Case& c : cases) {
        setUp(base, c.type, c.numbers, c.vertical, c.invert);
        const Result r = renderFrame(base + 10 + c.step);
        expectFrame(r, c.expected, c.what);
        base += 40;
    }
}

TEST_F(SceneChanges, TheTurningTransitionsPlaceTheirPictures)
{
    const Px red{1, 0, 0, 1}, blue{0, 0, 1, 1}, none{0, 0, 0, 0};
    const auto solid = [](Px c) { return [c](int, int) { return c; }; };
    struct Probe {
        int x, y;
        Px colour;
    };
    struct Case {
        const char* what;
        int32_t type;
        int32_t step;
        std::vector<Probe> probes;
    };
    const Px centreQuarter = lerp(blue, red, 0.9375f), centreThreeQuarters = lerp(blue, red, 0.4375f);
    const std::vector<Case> cases = {
        // The before picture turned 45 degrees about y, 23 pixels wide; the after one turned back in.
        {"turn 0.25", 9, 0, {{16, 8, red}, {2, 8, none}, {29, 8, none}}},
        {"turn 0.75", 9, 2, {{16, 8, blue}, {2, 8, none}, {29, 8, none}}},
        // Two thirds and a fifth of the size, turned a quarter and three quarters, fading.
        {"shrink and turn 0.25", 8, 0, {{16, 8, centreQuarter}, {2, 8, blue}, {16, 1, centreQuarter}}},
        {"shrink and turn 0.75", 8, 2, {{16, 8, centreThreeQuarters}, {2, 8, blue}, {16, 1, blue}}},
        // The nearer picture replaces the farther where they overlap.
        {"swap 0.25", 7, 0, {{4, 8, red}, {20, 8, red}, {28, 8, blue}, {28, 1, none}}},
        {"swap 0.75", 7, 2, {{4, 8, red}, {20, 8, blue}, {4, 1, none}}},
        {"cube 0.25", 10, 0, {{10, 8, red}, {28, 8, blue}}},
        {"cube 0.75", 10, 2, {{2, 8, red}, {20, 8, blue}}},
        // Of solid pictures the blurs keep the colour where they are.
        {"radial blur 0.25", 11, 0, {{16, 8, red}}},
        {"radial blur 0.75", 11, 2, {{16, 8, blue}}},
        {"blur 0.25", 12, 0, {{16, 8, red}, {0, 0, red}}},
        {"blur 0.75", 12, 2, {{16, 8, blue}, {31, 15, blue}}},
    };
    int32_t base = 0;
    for (const Case& c : cases) {
        setUp(base, c.type, {}, false, false, solid(red), solid(blue));
        const Result r = renderFrame(base + 10 + c.step);
        for (const Probe& p : c.probes)
            expectNear(at(r, p.x, p.y), p.colour, 0.02f,
                       std::string(c.what) + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
        base += 40;
    }
}

TEST_F(SceneChanges, EveryTransitionEndsOnTheAfterPicture)
{
    const int32_t count = Effect::SceneChangeEffect::wipeBase + resources->transitionList.count();
    for (int32_t type = 0; type < count; ++type) {
        const int32_t base = type * 40;
        setUp(base, type, {}, false, false);
        const Result r = renderFrame(base + 13);
        expectFrame(r, afterPx, "type " + std::to_string(type), 0.01f);
    }
}

TEST_F(SceneChanges, TheWipesRevealTheAfterPictureThroughTheirMask)
{
    struct Case {
        int32_t index;
        bool invert;
        int32_t step;
    };
    const Case cases[] = {{0, false, 0}, {0, true, 2}, {2, false, 2}, {4, true, 0}};
    int32_t base = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        setUp(base, Effect::SceneChangeEffect::wipeBase + c.index, {}, false, c.invert);
        const float t = (c.step + 1) / 4.0f;
        const std::vector<float> m = maskAlpha(c.index, c.invert ? 1 - t : t, 2, true);
        ASSERT_EQ(m.size(), static_cast<size_t>(W * H));
        const Result r = renderFrame(base + 10 + c.step);
        expectFrame(
            r,
            [&](int x, int y) {
                const float a = m[static_cast<size_t>(y) * W + x];
                return c.invert ? lerp(afterPx(x, y), beforePx(x, y), a) : lerp(beforePx(x, y), afterPx(x, y), a);
            },
            "wipe");
        base += 40;
    }
}

TEST_F(SceneChanges, OnTheFirstLayerTheBeforePictureIsEmpty)
{
    auto change = std::make_shared<Effect::SceneChangeEffect>();
    item<Effect::EffectItemSelect>(*change, L"種類").value = 1;
    placeControl(0, 10, 13, {change});
    // Through black at a quarter: the empty picture half way to black.
    const Result r = renderFrame(10);
    expectFrame(
        r,
        [](int, int) {
            return Px{0, 0, 0, 0.5f};
        },
        "black over nothing");
}

TEST_F(SceneChanges, ALostWipeOrAMissingBeforePictureWarnsAndKeepsTheAfterPicture)
{
    TestSupport::LogCapture log;
    setUp(0, Effect::SceneChangeEffect::wipeBase + resources->transitionList.count());
    expectFrame(renderFrame(11), afterPx, "lost wipe");
    EXPECT_TRUE(log.contains("WARN", "Effect::SceneChange::wipe", "no scene change mask"));

    Effect::SceneChangeEffect change;
    Render::ObjectContext ctx;
    change.controlVideo(ctx);
    EXPECT_TRUE(log.contains("WARN", "Effect::SceneChange::controlVideo", "no before frame buffer"));
    ctx.preInput = std::make_shared<Render::PreInputBuffer>();
    change.controlVideo(ctx);
    EXPECT_TRUE(log.contains("WARN", "Effect::SceneChange::controlVideo", "invalid before frame buffer"));
}

TEST_F(SceneChanges, ATypeShowsItsOwnItems)
{
    Effect::SceneChangeEffect change;
    struct Case {
        int32_t type;
        bool invert, angle, divide, vertical, keepAspect;
    };
    const Case cases[] = {
        {0, false, false, false, false, false}, {3, true, false, true, true, false},
        {4, false, false, true, true, false},   {5, true, true, false, false, false},
        {8, true, false, false, false, false},  {13, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        item<Effect::EffectItemSelect>(change, L"種類").value = c.type;
        change.updateItemState();
        EXPECT_EQ(item<Effect::EffectItemCheck>(change, L"反転").shown, c.invert);
        EXPECT_EQ(item<Effect::EffectItemNumber>(change, L"角度").shown, c.angle);
        EXPECT_EQ(item<Effect::EffectItemNumber>(change, L"分割数").shown, c.divide);
        EXPECT_EQ(item<Effect::EffectItemCheck>(change, L"縦方向").shown, c.vertical);
        EXPECT_EQ(item<Effect::EffectItemCheck>(change, L"縦横比固定").shown, c.keepAspect);
        EXPECT_FALSE(item<Effect::EffectItemNumber>(change, L"ぼかし").shown);
    }
}

TEST_F(SceneChanges, AMovingCameraOverASceneChangeRendersAsWithoutIt)
{
    const auto frameWith = [&](int32_t base, bool change) {
        auto camera = std::make_shared<Effect::CameraControlEffect>();
        // Sideways, looking straight ahead: the object moves across the frame.
        moveLinearly(*camera, L"X", -20, 20);
        moveLinearly(*camera, L"目標X", -20, 20);
        place(0, base, base + 20, {camera});
        member(1, {1, 0, 0, 1}, 6, 6, 0, 0, 0, base, base + 20);
        if (change) placeControl(2, base + 10, base + 13, {std::make_shared<Effect::SceneChangeEffect>()});
        return renderFrame(base + 13);
    };
    const Result with = frameWith(0, true), without = frameWith(40, false);
    EXPECT_GT(covered(without), 0u);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            expectNear(at(with, x, y), at(without, x, y), 1e-3f, std::to_string(x) + "," + std::to_string(y));
}
