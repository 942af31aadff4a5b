#pragma once
// "部分フィルタ": the filters after it in its object (and those of the
// filter objects right below it) applied to a copy of the frame composed so
// far, blended back through a figure, image or scene mask.
#include <memory>
#include <vector>

#include "effect/BuiltinEffects.h"
#include "media/Shader.h"
#include "render/AnchorEffect.h"
#include "render/SharedResourceEffect.h"

namespace Edit {
class Object;
}

namespace Effect {

class EffectItemCheck;
class EffectItemMaskSelect;
class EffectItemNumber;

struct PartFilterResource {
    PartFilterResource();
    Media::PixelShader mask;
    std::shared_ptr<Platform::Gpu::Buffer> constants;
};

class PartFilterEffect final : public SharedResourceEffect<PartFilterResource, ItemOnly::PartEffect>,
                               public MoveXYAnchorEffect {
public:
    struct Constants {
        int32_t offset[2];
        float offsetMask[2];
        float inverseMaskSize[2];
        float angleS, angleC;
    };
    static_assert(sizeof(Constants) == 32);

    PartFilterEffect();
    void preLoadVideo(Render::ObjectContext& ctx) override;
    void getOutputView(Render::ObjectContext& ctx, Render::OutputView& view) override;
    void controlVideo(Render::ObjectContext& ctx) override;
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;
    void addAnchors(Render::ObjectContext& ctx, const EffectRef& self, int32_t width, int32_t height) override;
    std::shared_ptr<EffectBase> create() override;

    // The figure "背景": the whole frame, no mask.
    bool isBackground() const;

private:
    EffectItemNumber *x_, *y_, *angle_, *size_, *aspect_, *blur_;
    EffectItemMaskSelect* mask_;
    EffectItemCheck* invert_;
    std::shared_ptr<std::vector<std::shared_ptr<Edit::Object>>> targets_;
};

}  // namespace Effect
