#pragma once
// "変形": a raster wave that shifts rows or columns, an expanding ripple
// around a point that can be dragged in the preview, a polar transform that
// wraps the image into a disc, and a resize with or without interpolation.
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
class EffectItemInteger;

struct RasterResource {
    RasterResource();
    // Horizontal, vertical, and the same with random amplitudes.
    Media::PixelShader shaders[4];
    struct Constants {
        int32_t type = 0;
        float length = 0;
        float cycle = 0;
        float PI2divideRange = 0;
        float divideRange = 0;
        float pad[3] = {0, 0, 0};
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class RasterFilter : public SharedResourceEffect<RasterResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(RasterFilter)

    RasterFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &width_, &height_, &cycle_;
    EffectItemCheck &vertical_, &random_;
};

struct RippleResource {
    RippleResource();
    Media::PixelShader shader;
    struct Constants {
        float center[2] = {0, 0};
        float multiply[2] = {0, 0};
        float offset = 0;
        int32_t rippleNum = 0;
        int32_t interval = 0;
        int32_t amplifier = 0;
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class RippleFilter : public SharedResourceEffect<RippleResource>,
                     public MoveXYAnchorEffect,
                     public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(RippleFilter)

    RippleFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;

private:
    EffectItemNumber &x_, &y_, &width_, &height_, &speed_;
    EffectItemInteger &count_, &interval_, &amplifier_;
};

struct PolarResource {
    PolarResource();
    Media::PixelShader shader;
    struct Constants {
        float rsize = 0;
        float offset = 0;
        float pix = 0;
        float pia = 0;
        float pio = 0;
        float kx = 0;
        float ky = 0;
        float pad = 0;
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class PolarFilter : public SharedResourceEffect<PolarResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(PolarFilter)

    PolarFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &centre_, &zoom_, &angle_, &spiral_;
};

class ResizeFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(ResizeFilter)
    ResizeFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &zoom_, &x_, &y_;
    EffectItemCheck &nearest_, &pixels_;
};

}  // namespace Effect
