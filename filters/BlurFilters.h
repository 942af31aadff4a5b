#pragma once
// The blurs beside "ぼかし": "境界ぼかし" fades the border or the edges of
// opaque parts, "放射ブラー" zooms toward a centre (also called by other
// effects on the registered prototype), "方向ブラー" smears along a
// direction.
#include <cstdint>
#include <memory>

#include "effect/BuiltinEffects.h"
#include "filters/FilterCommon.h"
#include "media/Direct3DService.h"
#include "media/Shader.h"
#include "render/SharedResourceEffect.h"

namespace Effect {

class EffectItemNumber;
class EffectItemCheck;

struct BorderBlurResource {
    BorderBlurResource();
    Media::PixelShader fade;
    Media::PixelShader alphaEdge;
    Media::PixelShader alphaSumHorizontal;
    Media::PixelShader alphaSumVertical;
};

class BorderBlurFilter : public SharedResourceEffect<BorderBlurResource> {
public:
    TORIVA_FILTER_CLASS(BorderBlurFilter)

    BorderBlurFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &range_, &aspect_;
    EffectItemCheck& alphaBorder_;
};

struct BlurResource {
    BlurResource();
    Media::PixelShader radial;
    struct Constants {
        int32_t sampleNum = 0;
        float sampleStep = 0;
        float center[2] = {0, 0};
        float offset[2] = {0, 0};
        float pad[2] = {0, 0};
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class BlurFilter : public SharedResourceEffect<BlurResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(BlurFilter)

    BlurFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

    // Always a new image; cx and cy move when the canvas grows on one side
    // more than on the other. amount: percent of the way to the centre.
    std::unique_ptr<Media::ResourceBuffer> radialBlur(const Media::ResourceBuffer& image, float& cx, float& cy,
                                                      float amount, float x, float y, bool fixedSize);

private:
    EffectItemNumber &range_, &x_, &y_;
    EffectItemCheck& fixedSize_;
};

struct BlurDirectionResource {
    BlurDirectionResource();
    Media::PixelShader direction;
    struct Constants {
        float offset[2] = {0, 0};
        float step[2] = {0, 0};
        float stepRatio = 1;
        int32_t sampleNum = 0;
        float pad[2] = {0, 0};
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class BlurDirectionFilter : public SharedResourceEffect<BlurDirectionResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(BlurDirectionFilter)

    BlurDirectionFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &range_, &angle_;
    EffectItemCheck& fixedSize_;
};

class EffectItemSelect;

struct BokehResource {
    BokehResource();
    Media::PixelShader directZero;
    Media::PixelShader directClamp;
    Media::PixelShader reduced;
    struct Constants {
        float offset[2] = {0, 0};
        float step[2] = {0, 0};
        float ratio[2] = {0, 0};
        int32_t sampleNum = 0;
        float pad = 0;
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

// The aperture blur: bright parts bloom into the figure "形状".
class BokehFilter : public SharedResourceEffect<BokehResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(BokehFilter)

    BokehFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    // The aperture convolution alone (radius 0 gives the image back).
    std::unique_ptr<Media::ResourceBuffer> apertureBlur(std::unique_ptr<Media::ResourceBuffer> image, int32_t radius,
                                                        int32_t shape, bool fixedSize);

private:
    // The n x n mask of the shape, kept while shape and size stay.
    Media::ResourceBuffer& maskOf(int32_t shape, uint32_t n);

    EffectItemNumber &range_, &strength_;
    EffectItemSelect& shape_;
    EffectItemCheck& fixedSize_;
    std::unique_ptr<Media::ResourceBuffer> mask_;
    int32_t maskShape_ = -1;
    uint32_t maskSize_ = 0;
};

}  // namespace Effect
