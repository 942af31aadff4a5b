#pragma once
// "色調整": "色調補正" corrects brightness, contrast, hue, luminance and
// saturation; "特定色域変換" replaces the colours near one colour;
// "拡張色設定" supplies moving colours to the colour items before it;
// "グラデーション" lays a two-colour gradient over the image; "単色化" pulls
// the colours towards one colour. Also the colour of a colour item as a
// render reads it, through the extended colours.
#include <array>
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
class EffectItemColor;
class EffectItemSelect;

struct ColorResource {
    ColorResource();
    Media::PixelShader shader;
    struct Constants {
        float brightness = 0, contrast = 1, hue = 0, luminance = 1, chroma = 1;
        int32_t processSaturate = 1, processYUV = 0;
        float pad = 0;
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class ColorFilter : public SharedResourceEffect<ColorResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(ColorFilter)

    ColorFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &brightness_, &contrast_, &hue_, &luminance_, &chroma_;
    EffectItemCheck& saturate_;
};

struct ColorChangeResource {
    ColorChangeResource();
    Media::PixelShader plain;
    Media::PixelShader eroded;
    struct Constants {
        float afterY = 0, afterU = 0, afterV = 0;
        float beforeY = 0, beforeU = 0, beforeV = 0;
        int32_t range = 0;
        float divie = 1, correct = 0;
        float pad[3] = {0, 0, 0};
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class ColorChangeFilter : public SharedResourceEffect<ColorChangeResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(ColorChangeFilter)

    ColorChangeFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &hueRange_, &saturationRange_, &boundary_;
    EffectItemColor &before_, &after_;
    EffectItemCheck& correct_;
};

class ExpandedColorFilter : public BuiltinEffect {
public:
    TORIVA_FILTER_CLASS(ExpandedColorFilter)
    ExpandedColorFilter();
    // Draws nothing: the colours are read by the items before it.
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

    // "R", "G", "B" at the context's time, rounded and clamped to 0 ... 255.
    std::array<uint8_t, 3> getColor(const Render::ObjectContext& ctx) const;
    // The colour of an item of the context's object: the n-th colour item of
    // an effect takes the n-th "拡張色設定" of the unbroken run directly
    // after that effect (after a source, its output is passed over), else
    // its own bytes. Allocates nothing.
    static void getItemColor(std::array<uint8_t, 3>& result, const Render::ObjectContext& ctx,
                             const EffectItemColor& item);

private:
    EffectItemNumber &red_, &green_, &blue_;
};

struct GradationResource {
    GradationResource();
    Media::PixelShader shader;
    struct Constants {
        float col0[4] = {0, 0, 0, 0};
        float col1[4] = {0, 0, 0, 0};
        float offset[2] = {0, 0};
        float direction[2] = {0, 0};
        float range = 1;
        int32_t type = 0;
        float pad[2] = {0, 0};
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class GradationFilter : public SharedResourceEffect<GradationResource>,
                        public MoveXYAnchorEffect,
                        public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(GradationFilter)

    GradationFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    // The centre point of the anchor base.
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;

private:
    EffectItemNumber &strength_, &x_, &y_, &angle_, &width_;
    EffectItemSelect &blend_, &shape_;
    EffectItemColor &start_, &end_;
};

struct MonochromeResource {
    MonochromeResource();
    Media::PixelShader shader;
    struct Constants {
        float level[4] = {0, 0, 0, 0};
        float yuv[3] = {0, 0, 0};
        float pad = 0;
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class MonochromeFilter : public SharedResourceEffect<MonochromeResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(MonochromeFilter)

    MonochromeFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber& strength_;
    EffectItemColor& colour_;
    EffectItemCheck& keepLuminance_;
};

}  // namespace Effect

namespace Filters {

// A colour item as a render reads it: its bytes / 255 and alpha 1, the
// bytes taken from the extended colours when the context's object task
// carries them.
std::array<float, 4> getColorF(const Effect::EffectItemColor& item, const Render::ObjectContext& ctx);

}  // namespace Filters
