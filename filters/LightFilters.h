#pragma once
// "光効果": "発光" lets the bright parts bleed light around the object,
// "閃光" throws a radial burst from a point, "拡散光" gives a soft haze,
// "ライト" lights the object from inside or haloes it, "グロー" draws
// streaks from the bright parts and "色ずれ" shifts the colour channels
// apart.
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
class EffectItemColor;
class EffectItemSelect;

class BloomFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(BloomFilter)
    BloomFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &strength_, &spread_, &threshold_, &speed_;
    EffectItemColor& colour_;
    EffectItemCheck& fixedSize_;
};

class FlashFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(FlashFilter)
    FlashFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &strength_, &x_, &y_;
    EffectItemSelect& blend_;
    EffectItemColor& colour_;
    EffectItemCheck& fixedSize_;
};

struct DiffusionResource {
    DiffusionResource();
    Media::PixelShader shader;
};

class DiffusionFilter : public SharedResourceEffect<DiffusionResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(DiffusionFilter)

    DiffusionFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &strength_, &spread_;
    EffectItemCheck& fixedSize_;
};

struct LightResource {
    LightResource();
    // L0 grown horizontal, L1 grown vertical over alpha, L2 kept
    // horizontal, L3 kept vertical over alpha, L4 the same over 1 - alpha.
    Media::PixelShader shaders[5];
    struct Constants {
        float color[4] = {1, 1, 1, 1};
        int32_t range = 0;
        float divive = 1;
        float pad[2] = {0, 0};
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class LightFilter : public SharedResourceEffect<LightResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(LightFilter)
    static_assert(sizeof(CommonResource::Constants) == 32);

    LightFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &strength_, &spread_, &ratio_;
    EffectItemCheck& backLight_;
    EffectItemColor& colour_;
};

struct GlowResource {
    GlowResource();
    Media::PixelShader streak;
    struct Constants {
        float offset[2] = {0, 0};
        float step[2] = {0, 0};
        float stepRatio = 1;
        int32_t sampleNum = 0;
        float pad[2] = {0, 0};
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class GlowFilter : public SharedResourceEffect<GlowResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(GlowFilter)
    static_assert(sizeof(CommonResource::Constants) == 32);

    GlowFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    void drawStreak(Media::ResourceBuffer& canvas, Media::ResourceBuffer& light, float length, float stepRatio,
                    float angle);

    EffectItemNumber &strength_, &spread_, &angle_, &threshold_, &ratio_, &blur_;
    EffectItemSelect& shape_;
    EffectItemColor& colour_;
    EffectItemCheck &lightOnly_, &fixedSize_;
};

struct ColorShiftResource {
    ColorShiftResource();
    Media::PixelShader shader;
    struct Constants {
        float inverseSize[2] = {0, 0};
        float offset[2] = {0, 0};
        float offsetR[2] = {0, 0};
        float offsetG[2] = {0, 0};
        float offsetB[2] = {0, 0};
        float alpha = 1;
        int32_t mode = 0;
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class ColorShiftFilter : public SharedResourceEffect<ColorShiftResource> {
public:
    TORIVA_FILTER_CLASS(ColorShiftFilter)
    static_assert(sizeof(CommonResource::Constants) == 48);

    ColorShiftFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &width_, &angle_, &strength_;
    EffectItemSelect& kind_;
};

}  // namespace Effect
