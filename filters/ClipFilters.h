#pragma once
// "クリッピング": cuts rows and columns off the four sides; "斜めクリッピング"
// clears one side of a line or a band along it; "扇クリッピング" clears a
// fan around a point; "マスク" multiplies the image by the brightness of a
// figure, picture, scene or cached image. The line and fan clips are also
// called by the wipes of the transition list on the registered prototypes.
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
class EffectItemMaskSelect;

class ClipFilter : public BuiltinEffect {
public:
    TORIVA_FILTER_CLASS(ClipFilter)
    // The handles' flags, one per side.
    enum Handle : int32_t { handleLeft = 0x20, handleRight = 0x40, handleTop = 0x80, handleBottom = 0x100 };

    ClipFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    // A handle in the middle of each side of the final image, for the sides
    // whose number may change at the frame (focus object only).
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;
    // Drags move the side under the handle with it.
    bool anchorEvent(Anchor::AnchorEvent& event) override;

private:
    EffectItemNumber &top_, &bottom_, &left_, &right_;
    EffectItemCheck& keepCentre_;
};

struct LineClipResource {
    LineClipResource();
    Media::PixelShader halfPlane;
    Media::PixelShader band;
    struct Constants {
        float offset[2] = {0, 0};
        float direction[2] = {0, 0};
        float length = 1;
        float range = 0;
        float pad[2] = {0, 0};
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class LineClipFilter : public SharedResourceEffect<LineClipResource>,
                       public MoveXYAnchorEffect,
                       public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(LineClipFilter)

    LineClipFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    // The centre point of the anchor base.
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;

    // Clears, in place, the side of the line through the centre (pixels from
    // the image centre) that the angle turns away from (angle 0 keeps the
    // upper side); a width other than 0 keeps the band of that width (a
    // negative width clears it). The edge fades over blur + 1 pixels.
    void clip(std::unique_ptr<Media::ResourceBuffer>& image, float angle, int32_t width, float centreX, float centreY,
              int32_t blur);
    void clip(Media::ResourceBuffer& image, float angle, int32_t width, float centreX, float centreY, int32_t blur);

private:
    EffectItemNumber &x_, &y_, &angle_, &blur_, &width_;
};

struct AngleClipResource {
    AngleClipResource();
    Media::PixelShader narrow;
    Media::PixelShader wide;
    struct Constants {
        float offset[2] = {0, 0};
        float directionS[2] = {0, 0};
        float directionE[2] = {0, 0};
        float directionL[2] = {0, 0};
        float range = 0;
        float limit = 0;
        float pad[2] = {0, 0};
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class AngleClipFilter : public SharedResourceEffect<AngleClipResource>,
                        public MoveXYAnchorEffect,
                        public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(AngleClipFilter)

    AngleClipFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    // The centre point of the anchor base.
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;

    // Clears, in place, the fan from start + 180 degrees sweeping clockwise
    // on screen by sweep degrees around the centre (pixels from the image
    // centre); centred puts the fan's middle on the start direction.
    void clip(std::unique_ptr<Media::ResourceBuffer>& image, float start, float sweep, float centreX, float centreY,
              int32_t blur, bool centred);
    void clip(Media::ResourceBuffer& image, float start, float sweep, float centreX, float centreY, int32_t blur,
              bool centred);

private:
    EffectItemNumber &x_, &y_, &start_, &sweep_, &blur_;
    EffectItemCheck& centred_;
};

struct MaskResource {
    MaskResource();
    Media::PixelShader mask;
    struct Constants {
        float offset[2] = {0, 0};
        float inverseMaskSize[2] = {0, 0};
        float angleS = 0;
        float angleC = 1;
        float pad[2] = {0, 0};
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class MaskFilter : public SharedResourceEffect<MaskResource>,
                   public MoveXYAnchorEffect,
                   public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(MaskFilter)

    MaskFilter();
    void preLoadVideo(Render::ObjectContext& ctx) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    // The centre point of the anchor base.
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;

private:
    EffectItemNumber &x_, &y_, &angle_, &size_, &aspect_, &blur_;
    EffectItemMaskSelect& mask_;
    EffectItemCheck &invert_, &fit_;
};

}  // namespace Effect
