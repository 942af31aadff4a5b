// The particle output: its generator's known states, how many particles an
// object shows and where, what makes them vanish, and that every frame is
// the same picture whatever was rendered before it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/resource/VertexList.h"
#include "objects/ParticleOutput.h"
#include "render/ObjectContext.h"
#include "tests/objects/LayerControlFixture.h"

namespace {

using namespace LayerControlTest;

const float white[4] = {1, 1, 1, 1};

struct Particle {
    float x, y, z, alpha;
    float cornerX, cornerY;  // the first vertex
};

class Particles : public Fixture {
protected:
    Particles()
    {
        scene().width = 64;
        scene().height = 36;
        scene().videoRate = 30;
        scene().videoScale = 1;
        Platform::Gpu::GpuLock lock;
        target.createTexture2D(64, 36);
    }
    ~Particles() override
    {
        Platform::Gpu::GpuLock lock;
        target.release();
    }
    std::shared_ptr<Effect::ParticleOutputEffect> emitter(int32_t layer, int32_t start, int32_t end)
    {
        auto p = std::make_shared<Effect::ParticleOutputEffect>();
        objects.push_back(
            place(layer, start, end, {std::make_shared<RenderTest::ImageSource>("dot", &journal, 2, 2, white), p}));
        return p;
    }
    // The particles the output builds at a frame: each quad's centre and alpha, newest first.
    std::vector<Particle> at(Effect::ParticleOutputEffect& effect, const std::shared_ptr<Edit::Object>& object,
                             double frame, bool* fixedSize = nullptr, int32_t layer = -1)
    {
        Render::ObjectContext ctx;
        ctx.scene = &scene();
        ctx.layer = layer >= 0 ? layer : object->layer;
        ctx.frame = static_cast<int32_t>(std::floor(frame));
        ctx.time = frame;
        ctx.resetView(&target);
        ctx.setObject(object);
        Platform::Gpu::GpuLock lock;
        auto image = Media::ResourceBuffer::create(2, 2, direct3D->pixelFormat);
        image->clear(white);
        effect.outputVideo(ctx, *image);
        if (fixedSize) *fixedSize = ctx.fixedSize;
        std::vector<Particle> out;
        auto* list = dynamic_cast<Media::VertexListQuadPosUv*>(ctx.customGeometry.get());
        if (!list) return out;
        for (size_t q = 0; q + 4 <= list->vertices.size(); q += 4) {
            Particle p{0, 0, 0, list->vertices[q].alpha, list->vertices[q].x, list->vertices[q].y};
            for (size_t k = 0; k < 4; ++k) {
                p.x += list->vertices[q + k].x / 4;
                p.y += list->vertices[q + k].y / 4;
                p.z += list->vertices[q + k].z / 4;
            }
            out.push_back(p);
        }
        return out;
    }
    Media::RenderBuffer target{10};
    std::vector<std::shared_ptr<Edit::Object>> objects;
};

}  // namespace

TEST(ParticleGenerator, TheFirstParticleOfAnObjectOnLayerZeroAtFrameZero)
{
    const uint64_t u = Effect::ParticleOutputEffect::initialState(0, 0, 0);
    EXPECT_EQ(u, 0xE6664C4F32C445C6ull);
    const uint64_t v = Effect::ParticleOutputEffect::nextState(u);
    EXPECT_EQ(v, 0xE8683E430D4620D0ull);
    EXPECT_EQ(static_cast<double>(Effect::ParticleOutputEffect::randomValue(v)), 0.14401069283485413);
}

TEST_F(Particles, OneSecondAfterTheStartTwentyOneParticlesFlyTheNewestJustBorn)
{
    auto p = emitter(0, 0, 100);
    setNumber(*p, L"拡散角度", 0);
    bool fixed = false;
    const auto all = at(*p, objects[0], 30, &fixed);
    ASSERT_EQ(all.size(), 21u);
    EXPECT_TRUE(fixed);
    // Down the screen at 400 a second: particle j is j / 20 seconds old.
    for (size_t j = 0; j < all.size(); ++j) {
        EXPECT_NEAR(all[j].x, 0, 1e-3f);
        EXPECT_NEAR(all[j].y, 400.0f * static_cast<float>(j) / 20, 1e-2f) << j;
    }
    // The frequency read at the current frame re-times every particle.
    setNumber(*p, L"出力頻度", 10);
    EXPECT_EQ(at(*p, objects[0], 30).size(), 11u);
    EXPECT_NEAR(at(*p, objects[0], 30)[1].y, 40.0f, 1e-2f);
}

TEST_F(Particles, TheSpreadFollowsTheLayerAndTheStartAndNothingElse)
{
    // The direction each particle index flies in, at a local frame of its object.
    const auto directions = [&](int32_t layer, int32_t start, int32_t end, int32_t local, int32_t seenAs = -1) {
        auto p = emitter(layer, start, end);
        setNumber(*p, L"拡散角度", 360);
        const auto all = at(*p, objects.back(), start + local, nullptr, seenAs);
        std::vector<float> byIndex(all.size());
        for (size_t j = 0; j < all.size(); ++j) byIndex[all.size() - 1 - j] = std::atan2(all[j].x, all[j].y);
        return byIndex;
    };
    const auto base = directions(0, 0, 100, 30);
    ASSERT_EQ(base.size(), 21u);
    const auto same = [&](const std::vector<float>& other) {
        int n = 0;
        // Index 20 is just born at frame 30: no direction yet.
        for (size_t i = 0; i < 20; ++i) n += std::abs(base[i] - other[i]) < 1e-4f;
        return n;
    };
    EXPECT_LT(same(directions(1, 0, 100, 30)), 3) << "another layer";
    EXPECT_LT(same(directions(2, 200, 300, 30)), 3) << "another start";
    EXPECT_EQ(same(directions(3, 0, 400, 45, 0)), 20) << "later and longer, same layer and start";
}

TEST_F(Particles, ParticlesVanishForGoodWhenTheirZoomOrTransparencyRunsOutOrTheirLifeEnds)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const wchar_t*, double>> numbers;
        size_t count;  // at two seconds
        float oldestAlpha;
    };
    const Case cases[] = {
        {"unlimited", {}, 41, 1},
        {"zoom down by 100 a second", {{L"拡大速度", -100}}, 20, 1},
        {"transparency up by 100 a second", {{L"透過速度", 100}}, 20, 0.05f},
        {"half a second of life", {{L"生存時間", 0.5}}, 11, 1},
        {"half transparent", {{L"透過率", 50}}, 41, 0.5f},
    };
    int32_t layer = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = emitter(layer++, 0, 100);
        for (auto& [name, v] : c.numbers) setNumber(*p, name, v);
        const auto all = at(*p, objects.back(), 60);
        ASSERT_EQ(all.size(), c.count);
        EXPECT_NEAR(all.front().alpha, 1 - (c.oldestAlpha == 0.5f ? 0.5f : 0), 1e-5f);
        EXPECT_NEAR(all.back().alpha, c.oldestAlpha, 1e-5f);
    }
    // No particle at all: nothing drawn, the object's anchor still a fixed point.
    auto none = emitter(layer, 0, 100);
    setNumber(*none, L"出力頻度", 0);
    bool fixed = false;
    EXPECT_TRUE(at(*none, objects.back(), 60, &fixed).empty());
    EXPECT_TRUE(fixed);
}

TEST_F(Particles, ARandomTurnInThreeDimensionsIgnoresTheAngle)
{
    // Seen on layer 0 each: the same particles but for "回転角", at the emitter.
    const auto corners = [&](bool random3D, double angle) {
        auto p = emitter(static_cast<int32_t>(objects.size()), 0, 100);
        item<Effect::EffectItemCheck>(*p, L"3Dランダム回転").value = random3D;
        setNumber(*p, L"出力速度", 0);
        setNumber(*p, L"回転角", angle);
        return at(*p, objects.back(), 30, nullptr, 0);
    };
    const auto differ = [](const std::vector<Particle>& a, const std::vector<Particle>& b) {
        EXPECT_EQ(a.size(), b.size());
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += std::abs(a[i].cornerX - b[i].cornerX) > 1e-4f || std::abs(a[i].cornerY - b[i].cornerY) > 1e-4f;
        return n;
    };
    EXPECT_EQ(differ(corners(true, 0), corners(true, 90)), 0);
    EXPECT_EQ(differ(corners(false, 0), corners(false, 90)), 21);
    // Every particle its own turn.
    const auto turned = corners(true, 0);
    EXPECT_GT(std::abs(turned[3].cornerX - turned[4].cornerX), 1e-3f);
}

TEST_F(Particles, EveryFrameIsTheSamePictureWhateverWasRenderedBefore)
{
    auto p = emitter(0, 0, 100);
    setNumber(*p, L"出力速度", 12);
    setNumber(*p, L"拡散角度", 360);
    setNumber(*p, L"回転速度", 1);
    setNumber(*p, L"透過速度", 40);
    const Result first30 = renderFrame(30), first10 = renderFrame(10), first50 = renderFrame(50);
    EXPECT_GT(covered(first30), 20u);
    for (int32_t frame : {10, 50, 30, 10}) {
        const Result again = renderFrame(frame);
        const Result& expected = frame == 10 ? first10 : frame == 30 ? first30 : first50;
        EXPECT_EQ(again.pixels, expected.pixels) << frame;
    }
}

TEST_F(Particles, AMovingEmitterLeavesParticlesBehindAndCanEmitFromAnyPointOfItsPath)
{
    // Right by one unit a frame; 400 units a second straight down otherwise.
    auto trail = emitter(0, 0, 100);
    moveLinearly(*trail, L"X", 0, 100);
    setNumber(*trail, L"拡散角度", 0);
    item<Effect::EffectItemCheck>(*trail, L"出力方向の基準を移動方向にする").value = true;
    const auto behind = at(*trail, objects.back(), 30);
    ASSERT_EQ(behind.size(), 21u);
    for (size_t j = 0; j < behind.size(); ++j) {
        // Emitted at frame 30 - 1.5 j where the emitter stood, flown back along its path.
        const float emittedAt = 30.0f - 1.5f * static_cast<float>(j);
        EXPECT_NEAR(behind[j].x, emittedAt - 400.0f * static_cast<float>(j) / 20, 0.05f) << j;
        EXPECT_NEAR(behind[j].y, 0, 1e-3f) << j;
    }

    auto anywhere = emitter(1, 0, 100);
    moveLinearly(*anywhere, L"X", 0, 100);
    setNumber(*anywhere, L"出力速度", 0);
    item<Effect::EffectItemCheck>(*anywhere, L"移動範囲の座標からランダムに出力").value = true;
    const auto spread = at(*anywhere, objects.back(), 30);
    float lowest = 100, highest = 0;
    for (const Particle& p : spread) {
        EXPECT_GE(p.x, -1e-3f);
        EXPECT_LE(p.x, 100.001f);
        lowest = std::min(lowest, p.x);
        highest = std::max(highest, p.x);
    }
    // Beyond where the emitter has been so far: the whole path counts.
    EXPECT_GT(highest, 40.0f);
    EXPECT_LT(lowest, 30.0f);
}

TEST_F(Particles, AnObjectsOwnGeometryIsWhatEveryParticleCopies)
{
    auto p = emitter(0, 0, 100);
    setNumber(*p, L"拡散角度", 0);
    Render::ObjectContext ctx;
    ctx.scene = &scene();
    ctx.layer = 0;
    ctx.frame = 30;
    ctx.time = 30;
    ctx.resetView(&target);
    ctx.setObject(objects.back());
    auto triangle = std::make_shared<Media::VertexListTrianglePosUv>();
    triangle->vertices = {{0, -1, 0, 0.5f, 0, 1, 0}, {1, 1, 0, 1, 1, 1, 0}, {-1, 1, 0, 0, 1, 1, 0}};
    ctx.customGeometry = triangle;
    Platform::Gpu::GpuLock lock;
    auto image = Media::ResourceBuffer::create(2, 2, direct3D->pixelFormat);
    p->outputVideo(ctx, *image);
    auto* out = dynamic_cast<Media::VertexListTrianglePosUv*>(ctx.customGeometry.get());
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->vertices.size(), 21u * 3);
    // The oldest, one second down: the triangle's tip one unit above its centre.
    EXPECT_NEAR(out->vertices[60].x, 0, 1e-3f);
    EXPECT_NEAR(out->vertices[60].y, 399, 1e-2f);
    EXPECT_EQ(triangle->vertices.size(), 3u);
}
