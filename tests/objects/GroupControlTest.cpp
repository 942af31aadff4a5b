// The group controls through the render walks: members placed by the
// group's matrices, nesting, the per-walk state under a nested render, and
// the gains of the sound groups.
#include <gtest/gtest.h>

#include <array>

#include "media/AudioBuffer.h"
#include "objects/GroupControl.h"
#include "platform/math/Matrix.h"
#include "render/RenderWorker.h"
#include "tests/objects/LayerControlFixture.h"

namespace {

using namespace LayerControlTest;
using Platform::Math::transform;

const float red[4] = {1, 0, 0, 1};
const float green[4] = {0, 1, 0, 1};
const float blue[4] = {0, 0, 1, 1};
const float white[4] = {1, 1, 1, 1};
const Px redPx{1, 0, 0, 1}, greenPx{0, 1, 0, 1}, bluePx{0, 0, 1, 1}, whitePx{1, 1, 1, 1}, none{0, 0, 0, 0};

class Groups : public Fixture {
protected:
    Groups()
    {
        scene().width = 32;
        scene().height = 16;
    }
    std::shared_ptr<Effect::GroupControlEffect> group(int32_t layer, int32_t range,
                                                      std::vector<std::pair<const wchar_t*, double>> values = {},
                                                      Effects filters = {})
    {
        auto g = std::make_shared<Effect::GroupControlEffect>();
        item<Effect::EffectItemInteger>(*g, L"対象レイヤー数").value = range;
        for (auto& [name, v] : values) setNumber(*g, name, v);
        Effects stack{g};
        for (auto& f : filters) stack.push_back(f);
        place(layer, base, base + 10, std::move(stack));
        return g;
    }
    // A 2 x 2 sprite centred at (x, y) from the frame centre covers these pixels.
    bool spriteAt(const Result& r, int x, int y, const Px& colour)
    {
        return filled(r, 15 + x, 7 + y, 17 + x, 9 + y, colour);
    }
    int32_t base = 0;
};

// A control that renders the frame before its start of the layers above it
// while the walk is at its layer, as a scene change does.
class BeforeFrameProbe : public RenderTest::RangeControl {
public:
    BeforeFrameProbe() : RangeControl(L"シーンチェンジ", "probe", nullptr, 1) {}
    void preLoadVideo(Render::ObjectContext& ctx) override
    {
        const int32_t before = ctx.object->start - 1;
        ctx.preInput = ctx.worker->renderSceneFrame(*ctx.scene, before, ctx.frame - before, ctx.layer - 1);
    }
};

}  // namespace

TEST_F(Groups, ARangeOfZeroGovernsEveryLayerBelowAndThreeTheNextThree)
{
    const float colours[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    const Px expected[] = {redPx, greenPx, bluePx, whitePx};
    for (int32_t range : {0, 3}) {
        SCOPED_TRACE(range);
        base = range * 20;
        group(0, range, {{L"X", 4}});
        for (int32_t l = 1; l <= 4; ++l) member(l, colours[l - 1], 2, 2, 0, -6 + 4 * (l - 1), 0, base, base + 10);
        const Result r = renderFrame(base + 5);
        for (int32_t l = 1; l <= 4; ++l) {
            const bool governed = range == 0 || l <= 3;
            EXPECT_TRUE(spriteAt(r, governed ? 4 : 0, -6 + 4 * (l - 1), expected[l - 1])) << "layer " << l;
        }
    }
}

TEST_F(Groups, AMovedGroupMovesItsMembersAndTheirVanishingPoint)
{
    scene().width = 64;
    scene().height = 36;
    auto g = group(0, 0, {{L"X", 100}});
    member(1, red, 2, 2, -100, 0);
    // 1024 deep: half way from where it stands to the group's position, half its size.
    member(2, green, 4, 4, -150, 0, 1024);
    const Result r = renderFrame(5);
    EXPECT_TRUE(filled(r, 31, 17, 33, 19, redPx)) << "moved right by 100";
    EXPECT_TRUE(filled(r, 56, 17, 58, 19, greenPx)) << "drawn at 100 + (-50 - 100) / 2";
    EXPECT_EQ(covered(r), 8u);
    EXPECT_TRUE(g->flat);

    base = 20;
    auto deep = group(0, 0, {{L"X", 100}, {L"Z", 1}});
    member(1, red, 2, 2, -100, 0, 0, 20, 30);
    renderFrame(25);
    EXPECT_FALSE(deep->flat);
}

TEST_F(Groups, AZoomOfZeroCollapsesTheMembersToTheGroupsPosition)
{
    auto g = group(0, 0, {{L"X", 5}, {L"Y", 3}, {L"拡大率", 0}});
    member(1, red, 4, 4, 4, 4);
    const Result r = renderFrame(5);
    EXPECT_EQ(covered(r), 0u);
    const auto p = transform({4, 4, 7, 1}, g->groupMatrix);
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_FLOAT_EQ(p.y, 3);
    EXPECT_FLOAT_EQ(p.z, 0);
    EXPECT_FALSE(g->flat);
}

TEST_F(Groups, NestedGroupsComposeTheirTurnsInsideOutAndShareTheOutermostPerspective)
{
    auto outer = group(0, 0, {{L"Z軸回転", 90}});
    auto inner = group(1, 1, {{L"X", 3}, {L"Z軸回転", 90}});
    member(2, red, 2, 2, 6, 0);    // (6, 0) turned, moved by 3, turned again: (-6, 3)
    member(3, green, 2, 2, 6, 0);  // only the outer turn: (0, 6)
    const Result r = renderFrame(5);
    EXPECT_TRUE(spriteAt(r, -6, 3, redPx));
    EXPECT_TRUE(spriteAt(r, 0, 6, greenPx));
    EXPECT_EQ(covered(r), 8u);
    EXPECT_EQ(inner->viewMatrix, outer->viewMatrix);
    EXPECT_FALSE(outer->flat);
}

TEST_F(Groups, AFrameRenderedInsideTheGroupsRangeLeavesTheOuterFramesGroupAlone)
{
    auto g = group(0, 0);
    moveLinearly(*g, L"X", 0, 10);
    auto probe = std::make_shared<BeforeFrameProbe>();
    place(1, 5, 10, {probe});
    member(2, red, 2, 2, 0, 0);
    // The before-frame runs the group at frame 4 between its call at frame 8 and the member.
    const Result r = renderFrame(8);
    EXPECT_TRUE(spriteAt(r, 8, 0, redPx));
    EXPECT_EQ(covered(r), 4u);
}

namespace {

class GroupAudio : public Fixture {
protected:
    std::pair<float, float> mix(int32_t frame)
    {
        std::pair<float, float> result;
        Sync::Event done;
        render->audio.requestRenderingAudio(Render::RenderTaskType::Other, frame,
                                            [&](int32_t, Media::AudioBuffer& buffer) {
                                                result = {buffer.getChannel(0)[0], buffer.getChannel(1)[0]};
                                                done.set();
                                            });
        done.wait();
        return result;
    }
    void groupAudio(int32_t layer, int32_t start, int32_t range, double volume, double pan)
    {
        auto g = std::make_shared<Effect::GroupAudioControlEffect>();
        item<Effect::EffectItemInteger>(*g, L"対象レイヤー数").value = range;
        setNumber(*g, L"音量", volume);
        setNumber(*g, L"左右", pan);
        place(layer, start, start + 99, {g});
    }
    void sound(int32_t layer, int32_t start)
    {
        place(layer, start, start + 99,
              {std::make_shared<RenderTest::ConstantAudioSource>("A", &journal, 1.0f),
               std::make_shared<Effect::AudioOutputEffect>()});
    }
};

}  // namespace

TEST_F(GroupAudio, TheGroupsGainsMultiplyItsMembersAndNest)
{
    scene().audioRate = 48000;
    struct Case {
        const char* what;
        std::vector<std::array<double, 3>> groups;  // range, volume, pan; from layer 0 down
        int32_t soundLayer;
        float left, right;
    };
    const Case cases[] = {
        {"volume 50, pan 50", {{0, 50, 50}}, 1, 0.25f, 0.5f},
        {"pan -100 silences the right", {{0, 100, -100}}, 1, 1.0f, 0.0f},
        {"nested", {{0, 50, 0}, {0, 100, -50}}, 2, 0.5f, 0.25f},
        {"past the range", {{1, 50, 0}}, 2, 1.0f, 1.0f},
    };
    int32_t start = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t layer = 0;
        for (const auto& g : c.groups) groupAudio(layer++, start, static_cast<int32_t>(g[0]), g[1], g[2]);
        sound(c.soundLayer, start);
        const auto [left, right] = mix(start + 3);
        EXPECT_FLOAT_EQ(left, c.left);
        EXPECT_FLOAT_EQ(right, c.right);
        start += 100;
    }
}

TEST_F(Groups, TheGroupShowsItsPositionHandleInThePreview)
{
    group(0, 0, {{L"X", 4}});
    const Result plain = renderFrame(5, Render::RenderTaskType::Preview);
    EXPECT_GT(plain.anchors, 0u);
}
