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

namespace Effect {

class EffectItemNumber;
class EffectItemCheck;

class BorderBlurFilter : public BuiltinEffect {
public:
    TORIVA_FILTER_CLASS(BorderBlurFilter)
    struct CommonResource {
        CommonResource();
        Media::PixelShader fade;
        Media::PixelShader alphaEdge;
        Media::PixelShader alphaSumHorizontal;
        Media::PixelShader alphaSumVertical;
    };

    BorderBlurFilter();
    void createCommonResource() override;
    void shareResource(EffectBase& other) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    const std::shared_ptr<CommonResource>& getCommonResource() const { return common_; }

private:
    EffectItemNumber &range_, &aspect_;
    EffectItemCheck& alphaBorder_;
    std::shared_ptr<CommonResource> common_;
};

class BlurFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(BlurFilter)
    struct CommonResource {
        CommonResource();
        ~CommonResource();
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

    BlurFilter();
    void createCommonResource() override;
    void shareResource(EffectBase& other) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

    // Always a new image; cx and cy move when the canvas grows on one side
    // more than on the other. amount: percent of the way to the centre.
    std::unique_ptr<Media::ResourceBuffer> radialBlur(const Media::ResourceBuffer& image, float& cx, float& cy,
                                                      float amount, float x, float y, bool fixedSize);
    const std::shared_ptr<CommonResource>& getCommonResource() const { return common_; }

private:
    EffectItemNumber &range_, &x_, &y_;
    EffectItemCheck& fixedSize_;
    std::shared_ptr<CommonResource> common_;
};

class BlurDirectionFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(BlurDirectionFilter)
    struct CommonResource {
        CommonResource();
        ~CommonResource();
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

    BlurDirectionFilter();
    void createCommonResource() override;
    void shareResource(EffectBase& other) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    const std::shared_ptr<CommonResource>& getCommonResource() const { return common_; }

private:
    EffectItemNumber &range_, &angle_;
    EffectItemCheck& fixedSize_;
    std::shared_ptr<CommonResource> common_;
};

class EffectItemSelect;

// The aperture blur: bright parts bloom into the figure "形状".
class BokehFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(BokehFilter)
    struct CommonResource {
        CommonResource();
        ~CommonResource();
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

    BokehFilter();
    void createCommonResource() override;
    void shareResource(EffectBase& other) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    // The aperture convolution alone (radius 0 gives the image back).
    std::unique_ptr<Media::ResourceBuffer> apertureBlur(std::unique_ptr<Media::ResourceBuffer> image, int32_t radius,
                                                        int32_t shape, bool fixedSize);
    const std::shared_ptr<CommonResource>& getCommonResource() const { return common_; }

private:
    // The n x n mask of the shape, kept while shape and size stay.
    Media::ResourceBuffer& maskOf(int32_t shape, uint32_t n);

    EffectItemNumber &range_, &strength_;
    EffectItemSelect& shape_;
    EffectItemCheck& fixedSize_;
    std::shared_ptr<CommonResource> common_;
    std::unique_ptr<Media::ResourceBuffer> mask_;
    int32_t maskShape_ = -1;
    uint32_t maskSize_ = 0;
};

}  // namespace Effect
