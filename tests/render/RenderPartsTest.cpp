// The parts of a render that need no walk: the output view's matrices, the
// section time, a frame's sample range, the effect tests of the dispatchers
// and the request's temporary image cache.
#include <gtest/gtest.h>

#include "edit/Object.h"
#include "edit/Scene.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "platform/gpu/GpuLock.h"
#include "render/ContextPool.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"
#include "render/ResourceCache.h"
#include "tests/render/RenderFixture.h"

using namespace Render;
using Platform::Math::Matrix4;
using Platform::Math::project;

namespace {

void expectXY(const Platform::Math::Vector4& v, float x, float y, const std::string& what)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
}

}  // namespace

TEST(OutputViewMatrices, TheScreenMatrixMapsTheFramePlaneOneToOneAndConvergesOnTheObject)
{
    OutputView view;
    const Matrix4 screen = view.getScreenMatrix(1920, 1080);
    expectXY(project(960, 540, 0, screen), 1, -1, "corner");
    expectXY(project(0, 0, 0, screen), 0, 0, "centre");
    EXPECT_NEAR(project(0, 0, 0, screen).z, 51.2f / 1024.0f, 1e-6f);

    view.x = 100;
    const Matrix4 moved = view.getScreenMatrix(1920, 1080);
    expectXY(project(100, 0, 0, moved), 100.0f / 960.0f, 0, "the object's own point stays");
    // Depth moves points towards the object's position, not the frame centre.
    const auto far = project(300, 0, 1024, moved);
    EXPECT_NEAR(far.x, (100.0f + (300.0f - 100.0f) / 2.0f) / 960.0f, 1e-5f);
}

TEST(OutputViewMatrices, TheTransformScalesAndTurnsAboutTheCentreZFirst)
{
    OutputView a;
    a.rz = 90;
    a.ry = 90;
    // Z first takes x to y, then Y leaves y: (1,0,0) ends on (0,1,0).
    expectXY(project(1, 0, 0, a.getTransformMatrix()), 0, 1, "Z then Y");
    const Matrix4 reversed = Matrix4::rotationY(90 * Platform::Math::degreeToRadian) *
                             Matrix4::rotationZ(90 * Platform::Math::degreeToRadian);
    EXPECT_GT(std::abs(project(1, 0, 0, reversed).y - 1.0f), 0.5f);

    OutputView c;
    c.cx = 10;
    c.rz = 180;
    // The image turns about its point 10 right of centre.
    expectXY(project(10, 0, 0, c.getTransformMatrix()), 0, 0, "the centre");
    expectXY(project(0, 0, 0, c.getTransformMatrix()), 10, 0, "the image centre swings over");
    OutputView s;
    s.sx = 2;
    s.x = 5;
    expectXY(project(1, 0, 0, s.getTransformMatrix()), 7, 0, "scale, then place");
    expectXY(project(1, 0, 0, s.getRotationMatrix()), 2, 0, "no placement");
}

TEST(OutputViewMatrices, WithoutCameraOrGroupAnAnchorAtTheObjectsDepthProjectsWithoutPerspective)
{
    OutputView view;
    view.z = -512;  // halfway to the eye
    Media::RenderBuffer* none = nullptr;
    view.target = none;
    const Matrix4 worldView = view.getWorldViewMatrix();
    // getScreenMatrix of a missing target uses a 1x1 frame.
    expectXY(project(0.25f, 0, -512, worldView), 0.5f, 0, "1:1 at its own depth");
}

TEST(SectionTimes, FramesFallIntoTheirSectionsWithInclusiveEnds)
{
    Edit::Object object(0, 100, 130);
    object.midPoints = {10, 20};
    struct Case {
        int32_t frame;
        int32_t index, count, length;
        double offset, progress;
    };
    const Case cases[] = {
        {105, 0, 3, 10, 5, 5.0 / 30},
        {110, 1, 3, 10, 0, 10.0 / 30},
        {125, 2, 3, 10, 5, 25.0 / 30},
        {130, 2, 3, 10, 10, 1.0},
    };
    for (const Case& c : cases) {
        const SectionTime t = computeSectionTime(object, c.frame, c.frame);
        EXPECT_EQ(t.index, c.index) << c.frame;
        EXPECT_EQ(t.count, c.count) << c.frame;
        EXPECT_EQ(t.length, c.length) << c.frame;
        EXPECT_DOUBLE_EQ(t.offset, c.offset) << c.frame;
        EXPECT_DOUBLE_EQ(t.progress, c.progress) << c.frame;
    }
    Edit::Object single(0, 7, 7);
    const SectionTime t = computeSectionTime(single, 7, 7);
    EXPECT_EQ(t.length, 1);
    EXPECT_EQ(t.progress, 0.0);
    // A fractional time moves offset and progress, not the section.
    const SectionTime f = computeSectionTime(object, 109, 109.5);
    EXPECT_EQ(f.index, 0);
    EXPECT_DOUBLE_EQ(f.offset, 9.5);
}

TEST(SectionTimes, TheValueContextCarriesTheObjectAndThePosition)
{
    auto object = std::make_shared<Edit::Object>(0, 100, 130);
    object->midPoints = {10, 20};
    ObjectContext ctx;
    ctx.layer = 4;
    ctx.frame = 125;
    ctx.time = 125.5;
    ctx.setObject(object);
    const Effect::ValueContext v = ctx.valueContext();
    EXPECT_EQ(v.object.start, 100);
    EXPECT_EQ(v.object.end, 130);
    EXPECT_EQ(v.object.midPointCount(), 2);
    EXPECT_EQ(v.layer, 4);
    EXPECT_EQ(v.frame, 125);
    EXPECT_EQ(v.time, 125.5);
    EXPECT_EQ(v.sectionTime.index, 2);
    EXPECT_EQ(v.render, &ctx);
}

TEST(SampleRanges, FramesTakeTheNearestSamplesOfTheRunningPosition)
{
    Edit::Scene scene(0, 0);
    scene.videoRate = 30000;
    scene.videoScale = 1001;
    scene.audioRate = 48000;
    EXPECT_EQ(ObjectContextBase::frameSampleRange(scene, 0, 0).sampleCount, 1602);
    EXPECT_EQ(ObjectContextBase::frameSampleRange(scene, 1, 0).sampleCount, 1601);
    int64_t total = 0;
    for (int32_t f = 17; f < 317; ++f) total += ObjectContextBase::frameSampleRange(scene, f, 0).sampleCount;
    EXPECT_EQ(total, ObjectContextBase::frameSampleRange(scene, 317, 0).startSample -
                         ObjectContextBase::frameSampleRange(scene, 17, 0).startSample);
    const SampleRange r = ObjectContextBase::frameSampleRange(scene, 40, 10);
    EXPECT_EQ(r.offsetInObject, r.startSample - ObjectContextBase::frameSampleRange(scene, 10, 0).startSample);
    EXPECT_EQ(r.sampleRate, 48000);
}

TEST(LayerObjects, TheMediaTestFollowsTheRequestedType)
{
    Edit::Scene scene(0, 0);
    struct Kind {
        uint8_t kind, media;
    };
    // One object per layer: video, audio, both, camera filter.
    const Kind kinds[] = {{1, 1}, {1, 2}, {1, 3}, {3, 4}};
    for (int32_t l = 0; l < 4; ++l) {
        auto& o = scene.createObject(l, 0, 10);
        o->effects.push_back(
            std::make_shared<RenderTest::TestEffect>(L"x", kinds[l].kind, kinds[l].media, "", nullptr));
    }
    scene.updateLayers();
    struct Case {
        uint8_t requested;
        bool found[4];
    };
    const Case cases[] = {
        {0, {true, true, true, true}},  {1, {true, false, true, false}},  {2, {false, true, true, false}},
        {3, {true, true, true, false}}, {4, {false, false, false, true}},
    };
    for (const Case& c : cases)
        for (int32_t l = 0; l < 4; ++l)
            EXPECT_EQ(scene.getLayerObjectAt(l, 5, c.requested) != nullptr, c.found[l])
                << "type " << int(c.requested) << " layer " << l;
    EXPECT_EQ(scene.getLayerObjectAt(0, 11, 0), nullptr);
    EXPECT_EQ(scene.getLayerObjectAt(99, 5, 0), nullptr);
    // A filter object counts while any of its effects is enabled.
    auto& filter = scene.createObject(5, 0, 10);
    filter->effects.push_back(std::make_shared<RenderTest::TestEffect>(L"f", 3, 1, "", nullptr));
    filter->effects.push_back(std::make_shared<RenderTest::TestEffect>(L"g", 3, 1, "", nullptr));
    scene.updateLayers();
    filter->effects[0]->disable = true;
    EXPECT_NE(scene.getLayerObjectAt(5, 5, 1), nullptr);
    filter->effects[1]->disable = true;
    EXPECT_EQ(scene.getLayerObjectAt(5, 5, 1), nullptr);
    scene.getLayer(0).layer->hide = true;
    EXPECT_EQ(scene.getLayerObjectAt(0, 5, 0), nullptr);
}

namespace {

class Cache : public ::testing::Test {
protected:
    void SetUp() override
    {
        systemConfig.loadFile(RenderTest::defaultsFile("system.conf"));
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
    }
    void TearDown() override { direct3D.reset(); }
    std::shared_ptr<Media::ResourceBuffer> image(uint32_t w, uint32_t h)
    {
        Platform::Gpu::GpuLock lock;
        return std::make_shared<Media::ResourceBuffer>(w, h);
    }
    System::IniFile mainSettings, systemConfig;
    std::unique_ptr<Media::Direct3DService> direct3D;
};

}  // namespace

TEST_F(Cache, TheBudgetEvictsLeastRecentlyUsedFirstAndAnOversizedImageGoesAtOnce)
{
    ResourceCache cache(8);
    auto one = image(2, 2), two = image(2, 2), three = image(2, 2);
    cache.store("one", one, 4);
    cache.store("two", two, 4);
    EXPECT_EQ(cache.find("one"), one);  // one is now the most recent
    cache.store("three", three, 4);
    EXPECT_EQ(cache.find("two"), nullptr);
    EXPECT_EQ(cache.find("one"), one);
    EXPECT_EQ(cache.find("three"), three);
    EXPECT_EQ(cache.usedSize(), 8);

    cache.store("big", image(3, 3), 9);
    EXPECT_EQ(cache.find("big"), nullptr);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.usedSize(), 0);
}

TEST_F(Cache, StoringUnderANameReplacesItsImageAndSize)
{
    ResourceCache cache(100);
    cache.store("a", image(2, 2), 4);
    auto replacement = image(3, 3);
    cache.insert("a", replacement);
    EXPECT_EQ(cache.find("a"), replacement);
    EXPECT_EQ(cache.usedSize(), 9);
    EXPECT_EQ(cache.count(), 1u);
}

TEST_F(Cache, GetOrCreateReusesAnImageOfTheSameSizeOnly)
{
    ResourceCache cache(100);
    auto first = cache.getOrCreate("t", 4, 2);
    ASSERT_TRUE(first && first->texture);
    EXPECT_EQ(cache.getOrCreate("t", 4, 2), first);
    auto other = cache.getOrCreate("t", 2, 2);
    EXPECT_NE(other, first);
    EXPECT_EQ(cache.find("t"), other);
    EXPECT_EQ(cache.usedSize(), 4);
    // A new request's cache knows nothing of this one's names.
    ResourceCache next(100);
    EXPECT_EQ(next.find("t"), nullptr);
}

TEST(ContextPools, AGivenBackSlotHoldsNoReferenceAndIsReusedWithItsTargetList)
{
    ContextPool<ObjectContext> pool;
    auto object = std::make_shared<Edit::Object>(0, 0, 10);
    auto& first = pool.acquire();
    auto& second = pool.acquire();
    EXPECT_NE(&first, &second);
    EXPECT_NE(first.targets, second.targets);

    first.targets->push_back(object);
    first.context.object = object;
    first.context.targets = first.targets;
    first.context.view.camera = object;
    const std::vector<ObjectRef>* list = first.targets.get();
    pool.release(first);
    // A finished task keeps no object alive until the slot's next use.
    EXPECT_EQ(object.use_count(), 1);
    EXPECT_FALSE(first.context.targets);

    auto& again = pool.acquire();
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.targets.get(), list);
    EXPECT_TRUE(again.targets->empty());
    EXPECT_EQ(pool.size(), 2u);
}
