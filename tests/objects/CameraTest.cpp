// The camera control and its filters through the render workers into a tiny
// frame: where the camera puts objects, the 3D drawing's transparency layer,
// the lights and their shadows, the bloom, the guides and the camera drags,
// against pixels worked out here from the projection and lighting formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemLayerObject.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "media/ResourceBuffer.h"
#include "objects/Camera.h"
#include "objects/Outputs.h"
#include "render/AnchorEvent.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"
#include "tests/render/RenderFixture.h"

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
