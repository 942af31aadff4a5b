// "基本効果": the view effects accumulate in the output view, "領域拡張"
// adds margins, "反転" flips and inverts, through the real shaders.
#include <gtest/gtest.h>

#include "FilterFixture.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/MovementDirectory.h"
#include "filters/BasicEffects.h"
#include "media/resource/RenderBuffer.h"
#include "render/AnchorEvent.h"
#include "render/ObjectContext.h"

using namespace FilterTest;

namespace {

class Basic : public FilterFixture {
protected:
    Basic() { startEffects(); }
    std::shared_ptr<Effect::BuiltinEffect> make(const wchar_t* name)
    {
        return std::dynamic_pointer_cast<Effect::BuiltinEffect>(effects->createEffect(name));
    }
    static void set(Effect::BuiltinEffect& e, const wchar_t* item, double value)
    {
        static_cast<Effect::EffectItemNumber*>(e.findItem(item))->setValue(value, 0);
    }
    static void tick(Effect::BuiltinEffect& e, const wchar_t* item)
    {
        static_cast<Effect::EffectItemCheck*>(e.findItem(item))->value = true;
    }
    Picture run(Effect::BuiltinEffect& e, const Picture& p) { return download(*e.filterVideo(context, upload(p))); }
};

}  // namespace

TEST_F(Basic, ViewEffectsAccumulateInStackOrder)
{
    auto scale = make(L"拡大率");
    set(*scale, L"拡大率", 200);
    set(*scale, L"X", 50);
    auto alpha = make(L"透明度");
    set(*alpha, L"透明度", 50);
    auto move = make(L"座標");
    set(*move, L"X", 3);
    set(*move, L"Y", -4);
    set(*move, L"Z", 5);
    auto angle = make(L"回転");
    set(*angle, L"Z", 30);
    context.view.x = 1;
    auto image = upload(pattern(2, 2));
    Media::ResourceBuffer* raw = image.get();
    for (auto* e : {scale.get(), alpha.get(), alpha.get(), move.get(), angle.get(), angle.get()})
        image = e->filterVideo(context, std::move(image));
    EXPECT_EQ(image.get(), raw);
    EXPECT_FLOAT_EQ(context.view.sx, 1.0f);
    EXPECT_FLOAT_EQ(context.view.sy, 2.0f);
    EXPECT_FLOAT_EQ(context.view.sz, 2.0f);
    EXPECT_FLOAT_EQ(context.view.alpha, 0.25f);
    EXPECT_FLOAT_EQ(context.view.x, 4.0f);
    EXPECT_FLOAT_EQ(context.view.y, -4.0f);
    EXPECT_FLOAT_EQ(context.view.z, 5.0f);
    EXPECT_FLOAT_EQ(context.view.rz, 60.0f);
    // Zero scale and full transparency.
    set(*scale, L"拡大率", 0);
    set(*alpha, L"透明度", 100);
    image = scale->filterVideo(context, std::move(image));
    image = alpha->filterVideo(context, std::move(image));
    EXPECT_EQ(context.view.sx, 0.0f);
    EXPECT_EQ(context.view.alpha, 0.0f);
}

TEST_F(Basic, ExpandAddsTransparentOrEdgeMargins)
{
    const Picture src = quantised(pattern(6, 4));
    auto expand = make(L"領域拡張");
    auto image = upload(src);
    Media::ResourceBuffer* raw = image.get();
    set(*expand, L"上", 0.4);  // rounds to 0
    image = expand->filterVideo(context, std::move(image));
    EXPECT_EQ(image.get(), raw);
    set(*expand, L"上", 2);
    set(*expand, L"左", 0.5);  // rounds to 1
    for (const bool fill : {false, true}) {
        static_cast<Effect::EffectItemCheck*>(expand->findItem(L"塗りつぶし"))->value = fill;
        const Picture out = run(*expand, src);
        ASSERT_EQ(out.w, 7u);
        ASSERT_EQ(out.h, 6u);
        Picture want(7, 6);
        for (uint32_t y = 0; y < 6; ++y)
            for (uint32_t x = 0; x < 7; ++x) {
                const int sx = static_cast<int>(x) - 1, sy = static_cast<int>(y) - 2;
                want.at(x, y) = fill ? src.at(std::clamp(sx, 0, 5), std::clamp(sy, 0, 3)) : src.get(sx, sy);
            }
        expectPictureNear(out, want, 0, fill ? "filled" : "transparent");
    }
}

TEST_F(Basic, InvertFlipsAndInvertsColourAndTransparency)
{
    Picture src = pattern(5, 3);
    src.at(0, 0) = {{0, 0, 0, 0}};
    src.at(1, 0) = {{0.1f, 0.2f, 0.3f, 0.5f}};
    src = quantised(src);
    auto flip = make(L"反転");
    tick(*flip, L"上下反転");
    tick(*flip, L"左右反転");
    const Picture turned = run(*flip, src);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(turned.at(x, y)[c], src.at(4 - x, 2 - y)[c]) << x << "," << y;

    const auto yuvInvert = [](Px p, bool luminance, bool hue) {
        if (p[3] < 0.001f) return p;
        const float r = p[0] / p[3], g = p[1] / p[3], b = p[2] / p[3];
        float y = 0.299f * r + 0.587f * g + 0.114f * b;
        float cb = -0.169f * r - 0.331f * g + 0.5f * b, cr = 0.5f * r - 0.419f * g - 0.081f * b;
        if (luminance) y = 1 - y;
        if (hue) cb = -cb, cr = -cr;
        return Px{{(y + 1.402f * cr) * p[3], (y - 0.344f * cb - 0.714f * cr) * p[3], (y + 1.772f * cb) * p[3], p[3]}};
    };
    auto colour = make(L"反転");
    tick(*colour, L"輝度反転");
    tick(*colour, L"色相反転");
    Picture want = src;
    for (Px& p : want.px) p = yuvInvert(p, true, true);
    const Picture inverted = run(*colour, src);
    expectPictureNear(inverted, want, 3e-3f, "colour");
    // Twice restores the picture up to the rounding of the coefficients.
    expectPictureNear(run(*colour, inverted), src, 2e-2f, "twice");

    auto alpha = make(L"反転");
    tick(*alpha, L"透明度反転");
    const Picture opposite = run(*alpha, src);
    for (size_t i = 0; i < src.px.size(); ++i) {
        const Px p = src.px[i];
        const Px w = p[3] < 0.001f
                         ? Px{{1, 1, 1, 1}}
                         : Px{{p[0] / p[3] * (1 - p[3]), p[1] / p[3] * (1 - p[3]), p[2] / p[3] * (1 - p[3]), 1 - p[3]}};
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(opposite.px[i][c], w[c], 3e-3f) << i;
    }
    // Nothing ticked: the image itself.
    auto none = make(L"反転");
    auto image = upload(src);
    Media::ResourceBuffer* raw = image.get();
    EXPECT_EQ(none->filterVideo(context, std::move(image)).get(), raw);
}

namespace {

struct Plain : Effect::EffectBase {
    explicit Plain(uint8_t kind) : EffectBase(L"plain", kind, mediaVideo) {}
    std::shared_ptr<EffectBase> create() override { return std::make_shared<Plain>(kind); }
    void getOutputView(Render::ObjectContext&, Render::OutputView&) override {}
};

// The video shown 1:1 with a 200 x 100 scene.
struct OneToOne : Anchor::AnchorControl {
    Anchor::VideoRect getVideoRect() const override { return {0, 0, 200, 100}; }
    const Anchor::AnchorList& getAnchorList() const override { return *list; }
    std::span<const Anchor::SnapPoint> getSnapPoints() const override { return {}; }
    const Anchor::AnchorList* list = nullptr;
};

}  // namespace

TEST_F(Basic, MoveShowsAHandlePerKeyWithThePathAndAKeyDragMovesThatKeyOnly)
{
    auto move = make(L"座標");
    auto& x = *static_cast<Effect::EffectItemNumber*>(move->findItem(L"X"));
    auto& y = *static_cast<Effect::EffectItemNumber*>(move->findItem(L"Y"));
    x.setMovement(Effect::MovementDirectory::find(L"直線移動"));
    x.resizeValues(2);
    x.setValue(100, 1);
    Edit::Scene scene(0, 0);
    scene.width = 200;
    scene.height = 100;
    auto object = std::make_shared<Edit::Object>(0, 0, 30);
    object->effects = {std::make_shared<Plain>(1), std::make_shared<Plain>(2), move};
    scene.focusObject = object;
    Media::RenderBuffer target(10);
    target.width = 200;
    target.height = 100;
    Anchor::AnchorList list;
    Render::ObjectContext ctx;
    ctx.scene = &scene;
    ctx.frame = 15;
    ctx.time = 15;
    ctx.setObject(object);
    ctx.view.target = &target;
    ctx.anchors = &list;
    auto image = move->filterVideo(ctx, upload(pattern(2, 2)));
    EXPECT_FLOAT_EQ(ctx.view.x, 50);
    move->collectAnchor(ctx, 2, 2);
    EXPECT_FLOAT_EQ(ctx.view.x, 50);  // as the output left it
    std::vector<const Anchor::AnchorItem*> keys;
    size_t paths = 0;
    for (const auto& item : list.items()) {
        if (item.flags & Anchor::AnchorItem::flagKeyPoint) keys.push_back(&item);
        if (item.type == Anchor::AnchorItem::typePath) paths += list.points(item).size();
        if (item.index == Anchor::AnchorItem::indexWholeObject) {
            EXPECT_EQ(item.type, Anchor::AnchorItem::typeLargePoint);
            EXPECT_TRUE(item.flags & Anchor::AnchorItem::flagHidden);
            EXPECT_NEAR(list.points(item)[0].x, 0.5f, 1e-5f);
        }
    }
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NEAR(list.points(*keys[0])[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(list.points(*keys[1])[0].x, 1.0f, 1e-5f);
    EXPECT_EQ(paths, 33u);
    OneToOne control;
    control.list = &list;
    auto event = Anchor::AnchorEvent::fromItem(*keys[1], &control, Anchor::AnchorEvent::codeDrag);
    event.lastX = 10;
    event.lastY = 5;
    EXPECT_TRUE(move->anchorEvent(event));
    EXPECT_NEAR(x.valueAt(0), 0, 1e-9);
    EXPECT_NEAR(x.valueAt(1), 110, 1e-9);
    EXPECT_NEAR(y.valueAt(0), 5, 1e-9);
}
