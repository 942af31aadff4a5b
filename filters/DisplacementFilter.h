#pragma once
// "ディスプレイスメントマップ": a figure, image or scene placed over the object
// as a map, whose colour values move, scale or turn the pixels under it. The
// map's centre is an anchor of the preview.
#include <cstdint>
#include <memory>

#include "effect/BuiltinEffects.h"
#include "filters/FilterCommon.h"
#include "media/Direct3DService.h"
#include "media/Shader.h"
#include "render/AnchorEffect.h"
#include "render/SharedResourceEffect.h"

namespace Effect {

class EffectItemNumber;
class EffectItemCheck;
class EffectItemSelect;
class EffectItemMaskSelect;

struct DisplacementResource {
    DisplacementResource();
    Media::PixelShader shiftScale;
    Media::PixelShader rotation;
    struct Constants {
        float offset[2] = {0, 0};
        float len[2] = {0, 0};
        float inverseMaskSize[2] = {0, 0};
        float angleS = 0;
        float angleC = 1;
        int32_t type = 0;
        float pad[3] = {0, 0, 0};
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class DisplacementFilter : public SharedResourceEffect<DisplacementResource>,
                           public MoveXYAnchorEffect,
                           public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(DisplacementFilter)
    // "変形方法".
    enum Method { methodMove = 0, methodScale = 1, methodRotate = 2 };

    DisplacementFilter();
    void preLoadVideo(Render::ObjectContext& ctx) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    // Shows only the amounts of the chosen method.
    void updateItemState() override;
    // A new method rebuilds the setting panel.
    bool command(NotifyParam& param) override;
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;

    // The shader's amounts for a method: a shift in pixels for a full map
    // value, a scale factor per axis, or the turn (first component).
    static void amounts(int32_t method, double moveX, double moveY, double scale, double scaleAspect, double turn,
                        float (&len)[2]);

private:
    EffectItemNumber &x_, &y_, &angle_, &size_, &aspect_, &blur_;
    EffectItemNumber &moveX_, &moveY_, &scale_, &scaleAspect_, &turn_;
    EffectItemSelect& method_;
    EffectItemMaskSelect& map_;
    EffectItemCheck& fit_;
};

}  // namespace Effect
