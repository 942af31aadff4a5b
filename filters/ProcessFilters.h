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
#include "render/SharedResourceEffect.h"

namespace Effect {

class EffectItemNumber;
class EffectItemSelect;
class EffectItemInteger;

struct NoiseReductionResource {
    NoiseReductionResource();
    Media::PixelShader shader;
};

class NoiseReductionFilter : public SharedResourceEffect<NoiseReductionResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(NoiseReductionFilter)

    NoiseReductionFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &strength_, &range_, &threshold_;
};

struct MosaicResource {
    MosaicResource();
    Media::PixelShader shader;
};

class MosaicFilter : public SharedResourceEffect<MosaicResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(MosaicFilter)

    MosaicFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber& size_;
};

struct NoiseResource {
    NoiseResource();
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

class NoiseFilter : public SharedResourceEffect<NoiseResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(NoiseFilter)
    static_assert(sizeof(CommonResource::Constants) == 48);

    NoiseFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

    // The offset the seed adds to the noise field, in noise units.
    static void seedOffset(int32_t seed, float& x, float& y);

private:
    EffectItemNumber &strength_, &speedX_, &speedY_, &change_, &cycleX_, &cycleY_, &threshold_;
    EffectItemInteger& seed_;
    EffectItemSelect &blend_, &type_;
};

struct ShapeResource {
    ShapeResource();
    Media::PixelShader shader;
};

class ShapeFilter : public SharedResourceEffect<ShapeResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(ShapeFilter)

    ShapeFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &strength_, &range_;
};

struct DeinterlaceResource {
    DeinterlaceResource();
    Media::PixelShader shader;
};

class DeinterlaceFilter : public SharedResourceEffect<DeinterlaceResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(DeinterlaceFilter)

    DeinterlaceFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemSelect& method_;
};

}  // namespace Effect

namespace Filters {

// Seconds since the object began at the context's fractional frame; 0
// without a scene or object, or at a frame rate that divides by zero.
double objectSeconds(const Render::ObjectContext& ctx);

}  // namespace Filters
