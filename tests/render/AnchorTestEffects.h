#pragma once
// Small effects on the anchor bases: an output that places its object by X,
// Y, Z and zoom, and a filter with a centre point X, Y.
#include <memory>

#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "render/AnchorEffect.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"

namespace RenderTest {

class MoveOutput : public Effect::EffectBase, public Effect::MoveEffect {
public:
    MoveOutput()
        : EffectBase(L"移動出力", kindOutput, mediaVideo),
          MoveEffect(static_cast<EffectBase&>(*this)),
          x(*this, L"X", 0, -100000, 100000, 0.01),
          y(*this, L"Y", 0, -100000, 100000, 0.01),
          z(*this, L"Z", 0, -100000, 100000, 0.01),
          zoom(*this, L"拡大率", 100, 0, 5000, 0.01),
          group(*this, L"Group", {&x, &y, &z})
    {
        anchorGroup = &group;
        zoomItem = &zoom;
    }
    void getOutputView(Render::ObjectContext& ctx, Render::OutputView& view) override
    {
        addPositionToView(ctx, view);
        const auto f = static_cast<float>(zoom.getValue(ctx.valueContext()) * 0.01);
        view.sx *= f;
        view.sy *= f;
        view.sz *= f;
    }
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override
    {
        MoveEffect::collectAnchor(ctx, width, height);
    }
    bool anchorEvent(Anchor::AnchorEvent& event) override { return MoveEffect::anchorEvent(event); }
    std::shared_ptr<EffectBase> create() override { return std::make_shared<MoveOutput>(); }

    Effect::EffectItemNumber x, y, z, zoom;
    Effect::EffectItemNumberGroup group;
};

class CentreFilter : public Effect::EffectBase, public Effect::MoveXYAnchorEffect {
public:
    CentreFilter()
        : EffectBase(L"中心", kindFilter, mediaVideo),
          MoveXYAnchorEffect(static_cast<EffectBase&>(*this)),
          x(*this, L"X", 0, -100000, 100000, 0.1),
          y(*this, L"Y", 0, -100000, 100000, 0.1),
          group(*this, L"Group", {&x, &y})
    {
        anchorGroup = &group;
    }
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override
    {
        MoveXYAnchorEffect::collectAnchor(ctx, width, height);
    }
    bool anchorEvent(Anchor::AnchorEvent& event) override { return MoveXYAnchorEffect::anchorEvent(event); }
    std::shared_ptr<EffectBase> create() override { return std::make_shared<CentreFilter>(); }

    Effect::EffectItemNumber x, y;
    Effect::EffectItemNumberGroup group;
};

}  // namespace RenderTest
