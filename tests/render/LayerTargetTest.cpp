// The target position of a layer-object item: the placed position of the
// video source object on each key's layer, moving between keys as the
// layer number moves.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "edit/Layer.h"
#include "effect/EffectItemLayerObject.h"
#include "effect/MovementDirectory.h"
#include "render/LayerTarget.h"
#include "tests/edit/ServiceFixture.h"
#include "tests/render/AnchorTestEffects.h"
#include "tests/render/TestEffects.h"

namespace {

using Effect::EffectItemLayerObject;

struct Aim : RenderTest::TestEffect {
    Aim() : TestEffect(L"カメラ制御", 4, 1, "aim", nullptr), layer(*this, L"目標レイヤー", 0, 0, 1000, 1) {}
    EffectItemLayerObject layer;
};

class LayerTargets : public EditTest::ServiceFixture {
protected:
    // A source of the given kind and media with the moving output at (x, y, z), on a layer.
    std::shared_ptr<Edit::Object> place(int32_t layer, uint8_t kind, uint8_t media, float x, float y, float z,
                                        int32_t end = 10)
    {
        auto& o = scene().createObject(layer, 0, end);
        auto output = std::make_shared<RenderTest::MoveOutput>();
        output->x.setValue(x, 0);
        output->y.setValue(y, 0);
        output->z.setValue(z, 0);
        o->effects = {std::make_shared<RenderTest::TestEffect>(L"源", kind, media, "", nullptr), output};
        return o;
    }

    void aimAt(const std::vector<double>& layers, const wchar_t* movement = L"直線移動")
    {
        aim->layer.setMovement(Effect::MovementDirectory::find(movement));
        aim->layer.resizeValues(static_cast<int32_t>(layers.size()));
        for (size_t i = 0; i < layers.size(); ++i) aim->layer.setValue(layers[i], static_cast<int32_t>(i));
    }

    std::array<float, 3> target(int32_t frame)
    {
        Render::ObjectContext ctx;
        ctx.scene = &scene();
        ctx.layer = 20;
        ctx.frame = frame;
        ctx.time = frame;
        ctx.setObject(camera);
        float out[3];
        Effect::getTargetPosition(aim->layer, out, ctx);
        return {out[0], out[1], out[2]};
    }

    std::shared_ptr<Aim> aim = std::make_shared<Aim>();
    std::shared_ptr<Edit::Object> camera = std::make_shared<Edit::Object>(20, 0, 10);
};

}  // namespace

TEST_F(LayerTargets, OnlyAShownEnabledVideoSourceCountsAsATarget)
{
    camera->effects = {aim};
    place(0, 1, 1, 100, -20, 0);  // layer 1: video
    place(1, 1, 2, 50, 0, 0);     // 2: audio only
    place(2, 1, 1, 60, 0, 0)->effects[0]->disable = true;
    place(3, 1, 1, 70, 0, 0);     // 4: on a hidden layer
    place(4, 3, 1, 80, 0, 0);     // 5: a filter object
    place(5, 1, 3, 300, 0, 7);    // 6: video and audio
    place(6, 1, 1, 90, 0, 0, 3);  // 7: over before the frame
    scene().updateLayers();
    scene().getLayer(3).layer->hide = true;
    struct Case {
        double layer;
        std::array<float, 3> position;
    } cases[] = {
        {1, {100, -20, 0}}, {2, {0, 0, 0}}, {3, {0, 0, 0}}, {4, {0, 0, 0}}, {5, {0, 0, 0}},
        {6, {300, 0, 7}},   {7, {0, 0, 0}}, {0, {0, 0, 0}}, {8, {0, 0, 0}}, {999, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        aimAt({c.layer});
        EXPECT_EQ(target(5), c.position) << "layer " << c.layer;
    }
}

TEST_F(LayerTargets, BetweenKeysThePositionMovesAsTheLayerNumberMoves)
{
    camera->effects = {aim};
    place(0, 1, 1, 100, -20, 0);
    place(5, 1, 1, 300, 0, 7);
    scene().updateLayers();
    struct Case {
        const wchar_t* movement;
        int32_t frame;
        std::array<float, 3> position;
    } cases[] = {
        {L"直線移動", 0, {100, -20, 0}},
        {L"直線移動", 5, {200, -10, 3.5f}},
        {L"直線移動", 10, {300, 0, 7}},
        {L"瞬間移動", 5, {100, -20, 0}},
    };
    for (const Case& c : cases) {
        aimAt({1, 6}, c.movement);
        EXPECT_EQ(target(c.frame), c.position) << c.frame;
    }
    // The working numbers follow the layer number's setup.
    EXPECT_EQ(aim->layer.x.values, (std::vector<int32_t>{10000, 30000}));
    EXPECT_EQ(aim->layer.x.movement, aim->layer.movement);
}
