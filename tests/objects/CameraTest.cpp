// The camera control and its filters through the render workers into a tiny
// frame: where the camera puts objects, the 3D drawing's transparency layer,
// the lights and their shadows, the bloom, the guides and the camera drags,
// against pixels worked out here from the projection and lighting formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "edit/UpdateSection.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemLayerObject.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/MovementDirectory.h"
#include "media/ResourceBuffer.h"
#include "objects/Camera.h"
#include "objects/ModelSource.h"
#include "objects/Outputs.h"
#include "render/AnchorEvent.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using RenderTest::Px;
namespace Gpu = Platform::Gpu;
using Platform::Math::Matrix4;

constexpr float tolerance = 3e-3f;

// An image of one premultiplied colour.
class ColourSource : public RenderTest::TestEffect {
public:
    ColourSource(uint32_t w, uint32_t h, Px colour)
        : TestEffect(L"画像", kindInput, mediaVideo, "colour", nullptr), w(w), h(h), colour(colour)
    {
    }
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext&) override
    {
        Gpu::GpuLock lock;
        auto image = Media::ResourceBuffer::create(w, h, Media::Direct3DService::Get().pixelFormat);
        image->clear(colour.data());
        return image;
    }
    uint32_t w, h;
    Px colour;
};

Effect::EffectItem* item(Effect::EffectBase& effect, const wchar_t* name)
{
    return dynamic_cast<Effect::BuiltinEffect&>(effect).findItem(name);
}

void setNumber(Effect::EffectBase& effect, const wchar_t* name, double value)
{
    auto* number = dynamic_cast<Effect::EffectItemNumber*>(item(effect, name));
    ASSERT_NE(number, nullptr) << System::String::toAnsi(name);
    number->setValue(value, 0);
}

class Camera : public RenderTest::RenderFixture {
protected:
    std::shared_ptr<Effect::CameraControlEffect> camera(int32_t layer = 0)
    {
        auto effect = std::make_shared<Effect::CameraControlEffect>();
        place(layer, 0, 10, {effect});
        return effect;
    }
    // An object with the full output on a layer: a w x h picture of one colour.
    std::shared_ptr<Effect::VideoOutputEffect> object(int32_t layer, uint32_t w, uint32_t h, Px colour,
                                                      std::vector<std::shared_ptr<Effect::EffectBase>> filters = {})
    {
        auto output = std::make_shared<Effect::VideoOutputEffect>();
        std::vector<std::shared_ptr<Effect::EffectBase>> stack{std::make_shared<ColourSource>(w, h, colour), output};
        for (auto& f : filters) stack.push_back(f);
        place(layer, 0, 10, std::move(stack));
        return output;
    }
    size_t covered(const Result& r, float threshold = 0.5f)
    {
        size_t n = 0;
        for (const Px& p : r.pixels) n += p[3] > threshold;
        return n;
    }
    // The area drawn, in pixels.
    static float area(const Result& r)
    {
        float sum = 0;
        for (const Px& p : r.pixels) sum += p[3];
        return sum;
    }
    void expectFrame(const Result& r, const std::vector<Px>& expected, const std::string& what)
    {
        ASSERT_EQ(r.pixels.size(), expected.size());
        for (int y = 0; y < scene().height; ++y)
            for (int x = 0; x < scene().width; ++x)
                expectNear(at(r, x, y), expected[static_cast<size_t>(y) * scene().width + x], tolerance,
                           what + " at " + std::to_string(x) + "," + std::to_string(y));
    }
    // The frame of one w x h object at (x, y) as the flat screen shows it.
    std::vector<Px> flat(int w, int h, int x, int y, Px colour)
    {
        std::vector<Px> px(static_cast<size_t>(scene().width) * scene().height, Px{0, 0, 0, 0});
        const int left = scene().width / 2 - w / 2 + x, top = scene().height / 2 - h / 2 + y;
        for (int j = top; j < top + h; ++j)
            for (int i = left; i < left + w; ++i)
                if (i >= 0 && j >= 0 && i < scene().width && j < scene().height)
                    px[static_cast<size_t>(j) * scene().width + i] = colour;
        return px;
    }
};

const Px red{1, 0, 0, 1}, green{0, 1, 0, 1};

}  // namespace

TEST_F(Camera, TheDefaultCameraShowsThePlaneZeroAtItsFlatSizeAndATargetOnTheEyeLooksAlongZ)
{
    auto cam = camera();
    auto output = object(1, 4, 2, red);
    setNumber(*output, L"X", 2);
    setNumber(*output, L"Y", -1);
    expectFrame(renderFrame(0), flat(4, 2, 2, -1, red), "field of view 0");
    // The target offsets put the target on the eye: it looks along +z all the same.
    setNumber(*cam, L"目標Z", -1024);
    expectFrame(renderFrame(1), flat(4, 2, 2, -1, red), "target on the eye");
    // Farther away the object shrinks by the distance: at z = 1024 to half.
    setNumber(*output, L"Z", 1024);
    setNumber(*output, L"X", 0);
    setNumber(*output, L"Y", 0);
    setNumber(*output, L"拡大率", 200);  // 8 x 4 there: 4 x 2 on the frame
    setNumber(*cam, L"目標Z", 0);
    EXPECT_NEAR(area(renderFrame(2)), 8.0f, 0.05f);
}

TEST_F(Camera, AFieldOfViewSetsTheFocalLengthFromTheFrameHeight)
{
    auto cam = camera();
    object(1, 4, 4, red);
    // 90 degrees over a frame height of 8: focal 4, so an eye 4 in front
    // shows the object at its flat size and one 8 in front at half of it.
    setNumber(*cam, L"視野角", 90);
    setNumber(*cam, L"Z", -4);
    expectFrame(renderFrame(0), flat(4, 4, 0, 0, red), "focal 4 at distance 4");
    setNumber(*cam, L"Z", -8);
    EXPECT_NEAR(area(renderFrame(1)), 4.0f, 0.05f);
}

TEST_F(Camera, ACameraStraightAboveItsTargetShowsTheGround)
{
    auto cam = camera();
    setNumber(*cam, L"Y", -1024);
    setNumber(*cam, L"Z", 0);
    auto output = object(1, 4, 2, red);
    setNumber(*output, L"X軸回転", 90);  // lying on the ground
    const Result r = renderFrame(0);
    EXPECT_EQ(covered(r), 8u);
    for (const Px& p : r.pixels)
        for (float c : p) ASSERT_TRUE(std::isfinite(c));
}

TEST_F(Camera, TheTargetLayerAimsTheCameraOrOffsetsFromIt)
{
    auto cam = camera(0);
    auto target = object(2, 2, 2, red);
    setNumber(*target, L"X", 300);
    Render::ObjectContext ctx;
    ctx.scene = &scene();
    ctx.frame = 0;
    ctx.layer = 0;
    ctx.setObject(scene().getLayerObjectAt(0, 0, Effect::EffectBase::mediaVideo));
    auto* layerItem = dynamic_cast<Effect::EffectItemLayerObject*>(item(*cam, L"目標レイヤー"));
    ASSERT_NE(layerItem, nullptr);
    setNumber(*cam, L"目標Y", 5);
    struct Case {
        double layer;
        float x, y;
        const char* what;
    };
    // Layers are counted from 1 here.
    for (const Case c : {Case{0, 0, 5, "no layer"}, Case{3, 300, 5, "the object's position"},
                         Case{2, 0, 5, "an empty layer"}, Case{1, 0, 5, "its own layer: offsets from the camera"}}) {
        layerItem->setValue(c.layer, 0);
        if (c.layer == 1) setNumber(*cam, L"X", 7);
        float t[4];
        cam->getTarget(ctx, t);
        EXPECT_FLOAT_EQ(t[0], c.layer == 1 ? 7 : c.x) << c.what;
        EXPECT_FLOAT_EQ(t[1], c.y) << c.what;
        EXPECT_FLOAT_EQ(t[3], 1) << c.what;
    }
    // A filter object is no target.
    static const float white[4] = {1, 1, 1, 1};
    place(3, 0, 10, {std::make_shared<RenderTest::FillFilter>("f", nullptr, white)});
    layerItem->setValue(4, 0);
    {
        float t[4];
        cam->getTarget(ctx, t);
        EXPECT_FLOAT_EQ(t[0], 0) << "a filter layer";
    }
    // A hidden layer counts as empty.
    layerItem->setValue(3, 0);
    scene().getLayer(2).layer->hide = true;
    float t[4];
    cam->getTarget(ctx, t);
    EXPECT_FLOAT_EQ(t[0], 0);
}

TEST_F(Camera, TranslucentObjectsJoinAtTheFinishAndOpaqueOnesInFrontHideThem)
{
    camera();
    auto glass = object(1, 4, 4, {0.5f, 0, 0, 0.5f});
    auto wall = object(2, 8, 4, green);
    setNumber(*wall, L"Z", 100);  // behind the glass
    Result r = renderFrame(0);
    expectNear(at(r, 8, 4), {0.5f, 0.5f, 0, 1}, tolerance, "glass over the wall");
    expectNear(at(r, 5, 4), green, tolerance, "the wall beside it");
    // Drawn as the nearer one, the wall hides the glass behind it.
    setNumber(*wall, L"Z", -100);
    r = renderFrame(1);
    expectNear(at(r, 8, 4), green, tolerance, "the wall in front");
}

namespace {

std::shared_ptr<Effect::EffectBase> ambient(double brightness)
{
    auto light = std::make_shared<Effect::CameraLightAmbientEffect>();
    setNumber(*light, L"明るさ", brightness);
    return light;
}

std::shared_ptr<Effect::EffectBase> parallel(double brightness, double longitude, bool shadow = false,
                                             double latitude = 0)
{
    auto light = std::make_shared<Effect::CameraLightEffect>();
    setNumber(*light, L"明るさ", brightness);
    setNumber(*light, L"経度", longitude);
    setNumber(*light, L"緯度", latitude);
    dynamic_cast<Effect::EffectItemCheck*>(item(*light, L"影を付ける"))->value = shadow;
    return light;
}

std::shared_ptr<Effect::EffectBase> gloss(double value)
{
    auto material = std::make_shared<Effect::MaterialSettingEffect>();
    setNumber(*material, L"光沢度", value);
    return material;
}

}  // namespace

TEST_F(Camera, LightsShadeTheFrameWithAmbientAndParallelTerms)
{
    // Facing the camera with gloss 0, lit from the camera's side: H = V = L = n,
    // F = 0.04, D = 1, G = 0.25, so k = 0.25 x 0.04 + 0.96.
    const float k = 0.25f * 0.04f + 0.96f;
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<Effect::EffectBase>> lights;
        float red;
    };
    const std::vector<Case> cases = {
        {"no light", {}, 1.0f},
        {"ambient only", {ambient(50)}, 0.5f},
        {"brightness 100 from behind: the unlit side black", {parallel(100, 180)}, 0.0f},
        {"from the front: the light plus its remainder", {parallel(50, 0)}, 0.5f + 0.5f * k},
        {"an ambient light replaces the remainder", {ambient(20), parallel(50, 180)}, 0.2f},
        {"nine lights: the first eight count",
         {ambient(10), ambient(10), ambient(10), ambient(10), ambient(10), ambient(10), ambient(10), ambient(10),
          ambient(10)},
         0.8f},
    };
    int32_t frame = 0;
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<Effect::EffectBase>> stack{std::make_shared<Effect::CameraControlEffect>()};
        stack.insert(stack.end(), c.lights.begin(), c.lights.end());
        place(0, frame, frame, stack);
        auto output = std::make_shared<Effect::VideoOutputEffect>();
        place(2, frame, frame, {std::make_shared<ColourSource>(8, 4, red), output, gloss(0)});
        const Result r = renderFrame(frame++);
        expectNear(at(r, 8, 4), {c.red, 0, 0, 1}, 4e-3f, c.what);
        expectNear(at(r, 0, 0), {0, 0, 0, 0}, tolerance, std::string(c.what) + ": no surface, unlit");
    }
}

TEST_F(Camera, ALightOnItsOwnLayerBelowTheCameraCounts)
{
    camera(0);
    place(1, 0, 10, {ambient(30)});
    object(2, 8, 4, red);
    expectNear(at(renderFrame(0), 8, 4), {0.3f, 0, 0, 1}, 4e-3f, "the ambient light of layer 2");
}

TEST_F(Camera, ALightStraightAboveCastsItsShadowFromOpaqueObjectsOnly)
{
    scene().width = 64;
    scene().height = 64;
    direct3D->shadowBufferSize = 256;
    // Looking down at 45 degrees on a ground plane with a plate above it.
    struct Case {
        bool shadow;
        int32_t casterBlend;
    };
    std::vector<Result> results;
    int32_t frame = 0;
    for (const Case c : {Case{false, 0}, Case{true, 0}, Case{true, 1}}) {
        auto cam = std::make_shared<Effect::CameraControlEffect>();
        setNumber(*cam, L"Y", -1024);
        auto light = parallel(100, 0, c.shadow, 90);
        dynamic_cast<Effect::EffectItemInteger*>(item(*light, L"影の範囲"))->value = 1000;
        place(0, frame, frame, {cam, light, ambient(20)});
        auto ground = std::make_shared<Effect::VideoOutputEffect>();
        setNumber(*ground, L"X軸回転", 90);
        place(1, frame, frame, {std::make_shared<ColourSource>(512, 512, Px{1, 1, 1, 1}), ground});
        auto plate = std::make_shared<Effect::VideoOutputEffect>();
        setNumber(*plate, L"X軸回転", 90);
        setNumber(*plate, L"Y", -200);
        dynamic_cast<Effect::EffectItemSelect*>(item(*plate, L"合成モード"))->value = c.casterBlend;
        place(2, frame, frame, {std::make_shared<ColourSource>(32, 32, Px{0, 0, 1, 1}), plate});
        results.push_back(renderFrame(frame++));
    }
    const Px lit = at(results[0], 32, 32), shadowed = at(results[1], 32, 32), blended = at(results[2], 32, 32);
    EXPECT_GT(lit[0], 1.0f) << "lit ground under the plate";
    EXPECT_NEAR(shadowed[0], 0.2f, 0.05f) << "in the plate's shadow only the ambient light";
    EXPECT_NEAR(blended[0], lit[0], 4e-3f) << "a blended caster casts none";
    expectNear(at(results[1], 2, 32), at(results[0], 2, 32), 4e-3f, "far from the shadow");
}

TEST_F(Camera, FacingTheCameraTurnsAnObjectToTheViewAndHiddenBackFacesAreCulled)
{
    auto cam = camera();
    setNumber(*cam, L"X", 1024);  // from the side: a plane facing -z is edge-on
    setNumber(*cam, L"Z", 0);
    auto option = std::make_shared<Effect::CameraOptionEffect>();
    object(1, 4, 2, red, {option});
    EXPECT_EQ(covered(renderFrame(0)), 0u);
    dynamic_cast<Effect::EffectItemSelect*>(item(*option, L"オブジェクトの向き"))->value = 3;
    EXPECT_EQ(covered(renderFrame(1)), 8u);

    // Seen from the front, the back of a plane turned over is hidden only when asked.
    setNumber(*cam, L"X", 0);
    setNumber(*cam, L"Z", -1024);
    dynamic_cast<Effect::EffectItemSelect*>(item(*option, L"オブジェクトの向き"))->value = 0;
    dynamic_cast<Effect::EffectItemCheck*>(item(*option, L"裏面を表示しない"))->value = true;
    EXPECT_EQ(covered(renderFrame(2)), 8u) << "the front";
    auto turned = scene().getLayerObjectAt(1, 0, Effect::EffectBase::mediaVideo);
    setNumber(*turned->effects[1], L"Y軸回転", 180);
    EXPECT_EQ(covered(renderFrame(3)), 0u) << "the back";
    dynamic_cast<Effect::EffectItemCheck*>(item(*option, L"裏面を表示しない"))->value = false;
    EXPECT_EQ(covered(renderFrame(4)), 8u) << "the back shown";
}

namespace {

// The bloom worked out on the CPU: the parts brighter than 1, blurred by
// boxes of the radii along rows then columns (zero outside), added four times.
std::vector<Px> bloomed(std::vector<Px> frame, int w, int h, int32_t r, float s)
{
    std::vector<Px> a(frame.size());
    for (size_t i = 0; i < frame.size(); ++i) {
        const Px& c = frame[i];
        const float weight = std::max(c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f - 1, 0.0f);
        a[i] = {std::min(c[0] * weight, 1.0f), std::min(c[1] * weight, 1.0f), std::min(c[2] * weight, 1.0f),
                std::min(weight, 1.0f)};
    }
    const auto blur = [&](int radius, int dx, int dy) {
        std::vector<Px> out(a.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Px sum{0, 0, 0, 0};
                for (int i = -radius; i <= radius; ++i) {
                    const int u = x + i * dx, v = y + i * dy;
                    if (u < 0 || v < 0 || u >= w || v >= h) continue;
                    for (int c = 0; c < 4; ++c) sum[c] += a[static_cast<size_t>(v) * w + u][c];
                }
                for (int c = 0; c < 4; ++c) out[static_cast<size_t>(y) * w + x][c] = sum[c] / (2 * radius + 1);
            }
        a = out;
    };
    int32_t radii[5];
    Effect::CameraLightBloomEffect::radii(r, radii);
    const float k = static_cast<float>(r) * s / 800;
    for (int step = 0; step < 5; ++step) {
        if (radii[step] > 0) {
            blur(radii[step], 1, 0);
            blur(radii[step], 0, 1);
        }
        if (step == 0) continue;
        for (size_t i = 0; i < frame.size(); ++i) {
            for (int c = 0; c < 3; ++c) frame[i][c] += k * a[i][c];
            frame[i][3] = k * a[i][3] + frame[i][3] * (1 - k * a[i][3]);
        }
    }
    return frame;
}

}  // namespace

TEST_F(Camera, TheBloomAddsTheBrightPartsBlurredAtFourWidths)
{
    int32_t radii[5];
    Effect::CameraLightBloomEffect::radii(8, radii);
    EXPECT_EQ(std::vector<int32_t>(radii, radii + 5), (std::vector<int32_t>{0, 0, 1, 2, 4}));

    const Px bright{3, 2.5f, 2, 1};
    struct Case {
        double strength, diffusion;
    };
    int32_t frame = 0;
    for (const Case c : {Case{100, 8}, Case{250, 40}, Case{0, 8}, Case{100, 0}}) {
        auto bloom = std::make_shared<Effect::CameraLightBloomEffect>();
        setNumber(*bloom, L"強さ", c.strength);
        setNumber(*bloom, L"拡散", c.diffusion);
        place(0, frame, frame, {std::make_shared<Effect::CameraControlEffect>(), bloom});
        place(1, frame, frame,
              {std::make_shared<ColourSource>(8, 4, bright), std::make_shared<Effect::VideoOutputEffect>()});
        const std::vector<Px> plain = flat(8, 4, 0, 0, bright);
        const std::vector<Px> expected =
            c.strength > 0 && c.diffusion > 0
                ? bloomed(plain, 16, 8, static_cast<int32_t>(c.diffusion), static_cast<float>(c.strength * 0.01))
                : plain;
        const Result r = renderFrame(frame++);
        ASSERT_EQ(r.pixels.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            expectNear(r.pixels[i], expected[i], 8e-3f,
                       "strength " + std::to_string(c.strength) + " at " + std::to_string(i));
    }
}

TEST_F(Camera, TheGroundGridShowsOnPreviewFramesOnlyAndWhenSwitchedOn)
{
    camera();
    EXPECT_GT(area(renderFrame(0, Render::RenderTaskType::Preview)), 0.5f) << "preview";
    EXPECT_EQ(area(renderFrame(0)), 0.0f) << "not a preview";
    video().cameraGrid = 0;
    EXPECT_EQ(area(renderFrame(0, Render::RenderTaskType::Preview)), 0.0f) << "grid off";
}

TEST_F(Camera, AGuideLineIsCutAtTheNearPlaneOrDroppedBehindIt)
{
    auto cam = camera();
    renderFrame(0);  // the opening call works out the matrices
    Media::RenderBuffer frame(direct3D->pixelFormat);
    const auto line = [&](const float(&from)[3], const float(&to)[3]) {
        {
            Gpu::GpuLock lock;
            frame.createTexture2D(16, 8);
            frame.createRenderTargetView();
            const float none[4] = {0, 0, 0, 0};
            direct3D->context->clearRenderTargetView(frame.renderTargetView, none);
            frame.depthBuffer.reset();
            frame.transparentBuffer.reset();
            frame.transparentDepthBuffer.reset();
            cam->drawLine(frame, from, to, cam->viewProjection, {1, 1, 1, 1}, 1);
            cam->composeTransparent(frame);
        }
        Result r;
        r.pixels = RenderTest::readFrame(frame);
        return r;
    };
    // Both ends behind the eye (z -1024): nothing.
    EXPECT_EQ(area(line({-100, 0, -3000}, {100, 0, -2000})), 0.0f);
    // From behind the eye to far ahead on the left: the part in front runs
    // from the left edge towards the centre and never crosses it.
    const Result cut = line({-100, 1, -3000}, {-100, 1, 100000});
    EXPECT_GT(area(cut), 1.0f);
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x) EXPECT_EQ(at(cut, x, y)[3], 0.0f) << x << "," << y;
    // In front, across the frame's middle row: drawn there and nowhere else.
    const Result across = line({-1000, 0, 0}, {1000, 0, 0});
    for (int y = 0; y < 8; ++y) {
        const float a = at(across, 5, y)[3];
        if (y == 3 || y == 4)
            EXPECT_GT(a, 0.3f) << y;
        else
            EXPECT_EQ(a, 0.0f) << y;
    }
}

namespace {

class FixedControl : public Anchor::AnchorControl {
public:
    Anchor::VideoRect getVideoRect() const override { return {0, 0, 16, 8}; }
    const Anchor::AnchorList& getAnchorList() const override { return list; }
    std::span<const Anchor::SnapPoint> getSnapPoints() const override { return {}; }
    Anchor::AnchorList list;
};

}  // namespace

TEST_F(Camera, OrbitPanAndDollyWriteTheCameraAtTheDraggedKey)
{
    auto cam = camera();
    auto object = scene().getLayerObjectAt(0, 0, Effect::EffectBase::mediaVideo);
    FixedControl control;
    const float pi = 3.14159265f;
    // The default camera: 1024 in front of its target, polar pi/2, azimuth pi.
    const auto drag = [&](int32_t dx, int32_t dy, bool shift, bool ctrl) {
        Anchor::AnchorEvent e;
        e.control = &control;
        e.object = object;
        e.effect = cam;
        e.code = Anchor::AnchorEvent::codeDragRight;
        e.index = 0;
        e.matrix = cam->viewProjection;
        e.data0 = {0, 0, 0, 1};
        e.data1 = {0, 0, 0, 1};
        e.data2 = {pi / 2, pi, 1024, 0};
        e.deltaX = dx;
        e.deltaY = dy;
        e.shift = shift;
        e.ctrl = ctrl;
        for (const wchar_t* n : {L"X", L"Y", L"Z", L"目標X", L"目標Y", L"目標Z"})
            setNumber(*cam, n, n[0] == L'Z' ? -1024 : 0);
        EXPECT_TRUE(cam->anchorEvent(e));
    };
    const auto value = [&](const wchar_t* n) {
        return dynamic_cast<Effect::EffectItemNumber*>(item(*cam, n))->valueAt(0);
    };
    renderFrame(0);
    drag(100, 0, false, false);  // azimuth + 100 x 2 pi x 0.0005
    const double turn = 100 * 2 * pi * 0.0005;
    EXPECT_NEAR(value(L"X"), -1024 * std::sin(turn), 0.02);
    EXPECT_NEAR(value(L"Y"), 0, 0.02);
    EXPECT_NEAR(value(L"Z"), -1024 * std::cos(turn), 0.02);
    drag(0, 10, false, true);  // dolly: 80 farther
    EXPECT_NEAR(value(L"Z"), -1104, 0.05);
    drag(10, 5, true, false);  // pan: one unit a pixel at the target, against the drag
    EXPECT_NEAR(value(L"X"), -10, 0.05);
    EXPECT_NEAR(value(L"Y"), -5, 0.05);
    EXPECT_NEAR(value(L"Z"), -1024, 0.05);
    EXPECT_NEAR(value(L"目標X"), -10, 0.05);
    EXPECT_NEAR(value(L"目標Y"), -5, 0.05);
}

TEST_F(Camera, ARefusedCameraDragChangesNothingAndShowsTheNotAllowedCursor)
{
    auto cam = camera();
    auto object = scene().getLayerObjectAt(0, 0, Effect::EffectBase::mediaVideo);
    object->midPoints = {5};
    // X moves between two keys: at a frame between them nothing may change.
    auto* x = dynamic_cast<Effect::EffectItemNumber*>(item(*cam, L"X"));
    ASSERT_NE(Effect::MovementDirectory::linearSpeed(), nullptr);
    x->setMovement(*Effect::MovementDirectory::linearSpeed());
    x->values = {0, 100000, 0};
    int refused = 0;
    Effect::setCameraRefusedCursor([&] { ++refused; });
    Anchor::AnchorEvent e;
    e.object = object;
    e.effect = cam;
    e.code = Anchor::AnchorEvent::codeDragRight;
    e.index = Effect::EffectItemNumber::wholeObjectKey;
    e.data2 = {3.14159265f / 2, 3.14159265f, 1024, 0};
    e.deltaX = 50;
    const auto before = x->values;
    cam->anchorEvent(e);
    Effect::setCameraRefusedCursor(nullptr);
    EXPECT_EQ(x->values, before);
    EXPECT_EQ(refused, 1);
}

namespace {

// Moves the object along x in its view, as a move filter does.
class MoveFilter : public RenderTest::TestEffect {
public:
    explicit MoveFilter(float dx) : TestEffect(L"移動", kindFilter, mediaVideo, "move", nullptr), dx(dx) {}
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override
    {
        ctx.view.x += dx;
        return image;
    }
    float dx;
};

// A cube of side 4 around the origin, its faces as quads.
const char* const cube =
    "v -2 -2 -2\nv 2 -2 -2\nv 2 2 -2\nv -2 2 -2\nv -2 -2 2\nv 2 -2 2\nv 2 2 2\nv -2 2 2\n"
    "vn 0 0 -1\nvn 0 0 1\nvn 0 -1 0\nvn 1 0 0\nvn 0 1 0\nvn -1 0 0\n"
    "f 1//1 2//1 3//1 4//1\nf 5//2 8//2 7//2 6//2\nf 1//3 5//3 6//3 2//3\nf 2//4 6//4 7//4 3//4\n"
    "f 3//5 7//5 8//5 4//5\nf 4//6 8//6 5//6 1//6\n";

}  // namespace

TEST_F(Camera, AModelIsDrawnWhereItsFiltersPutItAndABrokenFileDrawsNothing)
{
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir.file("cube.obj"), cube);
    TestSupport::writeFile(dir.file("broken.obj"), std::string(cube) + "f 1//1 2//1 9//1\n");
    System::IniFile cacheSettings;
    Cache::CacheService caches(cacheSettings, nullptr);
    camera();
    auto model = std::make_shared<Effect::ModelLoadEffect>();
    dynamic_cast<Effect::EffectItemFile*>(item(*model, L"ファイル"))->path = dir.wfile(L"cube.obj");
    place(1, 0, 10, {model, std::make_shared<Effect::VideoOutputEffect>(), std::make_shared<MoveFilter>(4)});
    Result r = renderFrame(0);
    EXPECT_GT(at(r, 12, 4)[3], 0.99f) << "moved 4 to the right";
    EXPECT_EQ(at(r, 7, 4)[3], 0.0f) << "not where it would be unmoved";
    EXPECT_NEAR(area(r), 16.0f, 0.5f) << "its front face, 4 x 4";

    dynamic_cast<Effect::EffectItemFile*>(item(*model, L"ファイル"))->path = dir.wfile(L"broken.obj");
    EXPECT_EQ(area(renderFrame(1)), 0.0f);
    EXPECT_TRUE(model->isDropFileSupported(L"a/B.OBJ"));
    EXPECT_FALSE(model->isDropFileSupported(L"a/b.png"));
}

TEST_F(Camera, ATranslucentFragmentWaitsForTheFinishAndAnOpaqueOneDrawnLaterInFrontClearsIt)
{
    camera();
    auto glass = object(1, 4, 4, {0.5f, 0, 0, 0.5f});
    auto wall = object(2, 4, 4, green);
    setNumber(*wall, L"Z", -100);
    renderFrame(0);  // the camera's matrices
    Media::RenderBuffer frame(direct3D->pixelFormat);
    Render::ObjectContext ctx;
    ctx.scene = &scene();
    ctx.view.target = &frame;
    ctx.view.camera = scene().getLayerObjectAt(0, 0, Effect::EffectBase::mediaVideo);
    const auto draw = [&](int32_t layer, Effect::VideoOutputEffect& output) {
        ctx.layer = layer;
        ctx.setObject(scene().getLayerObjectAt(layer, 0, Effect::EffectBase::mediaVideo));
        auto image = ctx.object->effects[0]->inputVideo(ctx);
        output.drawObject(ctx, frame, *image);
        Gpu::GpuLock lock;
        image.reset();
    };
    const auto pixel = [&] {
        Result r;
        r.pixels = RenderTest::readFrame(frame);
        return at(r, 8, 4);
    };
    const auto fresh = [&] {
        Gpu::GpuLock lock;
        frame.createTexture2D(16, 8);
        frame.createRenderTargetView();
        const float none[4] = {0, 0, 0, 0};
        direct3D->context->clearRenderTargetView(frame.renderTargetView, none);
        frame.clearSideBuffers();
    };
    fresh();
    draw(1, *glass);
    expectNear(pixel(), {0, 0, 0, 0}, tolerance, "before the finish");
    glass->composeTransparent(frame);
    expectNear(pixel(), {0.5f, 0, 0, 0.5f}, tolerance, "after it");
    fresh();
    draw(1, *glass);
    draw(2, *wall);
    glass->composeTransparent(frame);
    expectNear(pixel(), green, tolerance, "the opaque one in front cleared it");
}

TEST_F(Camera, TwoCamerasDrawTwoScenesOneAfterTheOther)
{
    auto first = camera(0);
    dynamic_cast<Effect::EffectItemInteger&>(first->getLayerRange()).value = 2;
    object(1, 4, 4, red);                              // opaque, at the centre
    auto glass = object(2, 2, 2, {0, 0, 0.5f, 0.5f});  // translucent, on the left
    setNumber(*glass, L"X", -5);
    camera(3);
    auto wall = object(4, 8, 4, green);
    setNumber(*wall, L"Z", 100);  // behind the first camera's object, in a scene of its own
    const Result r = renderFrame(0);
    expectNear(at(r, 8, 4), green, tolerance, "not hidden by the first camera's depth");
    expectNear(at(r, 3, 4), {0, 0, 0.5f, 0.5f}, tolerance, "the first camera's glass composed once");
}

TEST_F(Camera, FreeViewShowsTheScenesDisplayCameraOnPreviewFramesOnly)
{
    // The effect camera looks far to the side, its guides with it.
    auto cam = camera();
    setNumber(*cam, L"X", 100000);
    setNumber(*cam, L"目標X", 100000);
    object(1, 4, 4, red);
    video().cameraFreeView = 1;
    video().cameraGrid = 0;
    scene().cameraView.values[2] = -2048;  // twice as far as the default
    EXPECT_EQ(area(renderFrame(0)), 0.0f) << "an export keeps the effect camera";
    const Result preview = renderFrame(0, Render::RenderTaskType::Preview);
    EXPECT_NEAR(area(preview), 4.0f, 0.05f) << "the display camera's view, half the size";
    expectNear(at(preview, 8, 4), red, tolerance, "at the centre");
}

TEST_F(Camera, ThePreviewCarriesTheCameraAnchorWithItsAnglesAndTheModeButton)
{
    auto cam = camera();
    setNumber(*cam, L"X", 1024);
    setNumber(*cam, L"Y", -1024);
    setNumber(*cam, L"Z", 0);
    object(1, 4, 4, red);
    std::vector<Anchor::AnchorItem> views, buttons;
    Sync::Event done;
    video().requestRenderingFrame(Render::RenderTaskType::Preview, 0,
                                  [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList& anchors) {
                                      for (const Anchor::AnchorItem& i : anchors.items()) {
                                          if (i.type == Anchor::AnchorItem::typeCameraView) views.push_back(i);
                                          if (i.type == Anchor::AnchorItem::typeImageButton) buttons.push_back(i);
                                      }
                                      done.set();
                                  });
    done.wait();
    video().waitForRequests();
    ASSERT_EQ(views.size(), 1u);
    const Anchor::AnchorItem& v = views[0];
    EXPECT_EQ(v.index, 0) << "the frame starts the object's section";
    EXPECT_EQ(v.flags, 0x40000000);
    EXPECT_EQ(v.matrix, cam->viewProjection);
    // From the target to the eye (1024, -1024, 0): polar 3/4 pi from +y (down), azimuth pi/2.
    EXPECT_NEAR(v.data2.x, 3 * 3.14159265f / 4, 1e-4f);
    EXPECT_NEAR(v.data2.y, 3.14159265f / 2, 1e-4f);
    EXPECT_NEAR(v.data2.z, 1024 * std::sqrt(2.0f), 0.01f);
    EXPECT_EQ(v.data2.w, 0.0f) << "not relative";
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].index, Anchor::AnchorItem::indexCameraModeButton);
    EXPECT_EQ(buttons[0].image, 1) << "both groups editable";
}

TEST_F(Camera, TheModeButtonSwitchesFreeViewAndTheShadowSwitchShowsItsRange)
{
    auto cam = camera();
    Anchor::AnchorEvent e;
    e.object = scene().getLayerObjectAt(0, 0, Effect::EffectBase::mediaVideo);
    e.effect = cam;
    e.code = Anchor::AnchorEvent::codeClick;
    e.index = Anchor::AnchorItem::indexCameraModeButton;
    EXPECT_TRUE(cam->anchorEvent(e));
    EXPECT_EQ(video().cameraFreeView, 1);
    EXPECT_TRUE(cam->anchorEvent(e));
    EXPECT_EQ(video().cameraFreeView, 0);

    Effect::CameraLightEffect light;
    auto* range = dynamic_cast<Effect::EffectItemInteger*>(item(light, L"影の範囲"));
    auto* shadow = dynamic_cast<Effect::EffectItemCheck*>(item(light, L"影を付ける"));
    EXPECT_TRUE(range->shown);
    shadow->value = false;
    Edit::UpdateSection scope(*edit);
    Effect::EffectBase::NotifyParam param;
    param.code = 1;
    param.item = shadow;
    param.scope = &scope;
    EXPECT_TRUE(light.command(param));
    EXPECT_FALSE(range->shown);
    EXPECT_TRUE(scope.rebuildSettingPanel);
    param.code = 2;
    EXPECT_FALSE(light.command(param));
}

TEST_F(Camera, AnyFacingModeUnderACameraMarksTheAnchorFixedSize)
{
    camera();
    auto output = object(1, 4, 4, red);
    renderFrame(0);
    Media::RenderBuffer frame(direct3D->pixelFormat);
    {
        Gpu::GpuLock lock;
        frame.createTexture2D(16, 8);
        frame.createRenderTargetView();
    }
    for (const int32_t mode : {0, 1, 3}) {
        Render::ObjectContext ctx;
        ctx.scene = &scene();
        ctx.layer = 1;
        ctx.view.target = &frame;
        ctx.view.camera = scene().getLayerObjectAt(0, 0, Effect::EffectBase::mediaVideo);
        ctx.view.orientation = mode;
        ctx.setObject(scene().getLayerObjectAt(1, 0, Effect::EffectBase::mediaVideo));
        auto image = ctx.object->effects[0]->inputVideo(ctx);
        output->drawObject(ctx, frame, *image);
        EXPECT_EQ(ctx.fixedSize, mode != 0) << mode;
        Gpu::GpuLock lock;
        image.reset();
        frame.clearSideBuffers();
    }
}

TEST_F(Camera, AFreeViewDragMovesTheDisplayCameraAndADoubleClickJumpsToTheKey)
{
    auto cam = camera();
    auto object = scene().getLayerObjectAt(0, 0, Effect::EffectBase::mediaVideo);
    object->midPoints = {4};
    video().cameraFreeView = 1;
    Anchor::AnchorEvent e;
    e.object = object;
    e.effect = cam;
    e.code = Anchor::AnchorEvent::codeDragRight;
    e.index = 0;
    // 100 from the target: the target is pushed to 256 in front of the new eye.
    e.data1 = {0, 0, 0, 1};
    e.data2 = {3.14159265f / 2, 3.14159265f, 100, 0};
    e.ctrl = true;
    e.deltaY = 0;
    EXPECT_TRUE(cam->anchorEvent(e));
    const auto& c = scene().cameraView.values;
    EXPECT_NEAR(c[0], 0, 1e-3f);
    EXPECT_NEAR(c[2], -100, 1e-3f);
    EXPECT_NEAR(c[6], -100 + 256, 1e-3f) << "the target at 256 along the view";
    EXPECT_EQ(dynamic_cast<Effect::EffectItemNumber*>(item(*cam, L"Z"))->valueAt(0), -1024) << "the items kept";

    // Double clicks on key points: the start, the mid point, past them the end.
    e.code = Anchor::AnchorEvent::codeDoubleClick;
    e.flags = Anchor::AnchorItem::flagKeyPoint;
    for (const auto& [key, frame] : {std::pair{0, 0}, {1, 4}, {2, 10}}) {
        e.index = key;
        EXPECT_TRUE(cam->anchorEvent(e));
        EXPECT_EQ(scene().cursorFrame, frame) << key;
    }
}
