#pragma once
// "加工": "ノイズ除去" pulls each pixel towards neighbours of a similar
// colour; "モザイク" averages blocks on a grid centred on the image;
// "ノイズ" multiplies the image by a moving fractal noise, through its
// alpha or its colour; "シャープ" sharpens by unsharp masking;
// "インターレース解除" rebuilds one field's rows from the other's.
#include <cstdint>
#include <memory>

#include "effect/BuiltinEffects.h"
#include "filters/FilterCommon.h"
#include "media/Direct3DService.h"
#include "media/Shader.h"

namespace Effect {

class EffectItemNumber;
class EffectItemSelect;
class EffectItemInteger;

class NoiseReductionFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(NoiseReductionFilter)
    struct CommonResource {
        CommonResource();
        Media::PixelShader shader;
    };

    NoiseReductionFilter();
    void createCommonResource() override;
    void shareResource(EffectBase& other) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &strength_, &range_, &threshold_;
    std::shared_ptr<CommonResource> common_;
};

class MosaicFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(MosaicFilter)
    struct CommonResource {
        CommonResource();
        Media::PixelShader shader;
    };

    MosaicFilter();
    void createCommonResource() override;
    void shareResource(EffectBase& other) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber& size_;
    std::shared_ptr<CommonResource> common_;
};

class NoiseFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(NoiseFilter)
    struct CommonResource {
        CommonResource();
        ~CommonResource();
        Media::PixelShader shader;
        struct Constants {
            float step[3] = {0, 0, 0};
            int32_t type = 0;
            float offset[2] = {0, 0};
            float cycle[2] = {0, 0};
            float accelerate = 0;
            float level = 0;
            float limit = 0;
            float limitRatio = 1;
        } constants;
        std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
    };
    static_assert(sizeof(CommonResource::Constants) == 48);

    NoiseFilter();
    void createCommonResource() override;
    void shareResource(EffectBase& other) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

    // The offset the seed adds to the noise field, in noise units.
    static void seedOffset(int32_t seed, float& x, float& y);

private:
    EffectItemNumber &strength_, &speedX_, &speedY_, &change_, &cycleX_, &cycleY_, &threshold_;
    EffectItemInteger& seed_;
    EffectItemSelect &blend_, &type_;
    std::shared_ptr<CommonResource> common_;
};

class ShapeFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(ShapeFilter)
    struct CommonResource {
        CommonResource();
        Media::PixelShader shader;
    };

    ShapeFilter();
    void createCommonResource() override;
    void shareResource(EffectBase& other) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &strength_, &range_;
    std::shared_ptr<CommonResource> common_;
};

class DeinterlaceFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(DeinterlaceFilter)
    struct CommonResource {
        CommonResource();
        Media::PixelShader shader;
    };

    DeinterlaceFilter();
    void createCommonResource() override;
    void shareResource(EffectBase& other) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemSelect& method_;
    std::shared_ptr<CommonResource> common_;
};

}  // namespace Effect

namespace Filters {

// Seconds since the object began at the context's fractional frame; 0
// without a scene or object, or at a frame rate that divides by zero.
double objectSeconds(const Render::ObjectContext& ctx);

}  // namespace Filters
