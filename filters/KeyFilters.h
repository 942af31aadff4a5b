#pragma once
// "抽出": "クロマキー" keys by hue and saturation (its difference map also
// serves "特定色域変換"), "カラーキー" by luminance and colour difference,
// "ルミナンスキー" by luminance in six ways, and "エッジ抽出" replaces the
// image by its edges in one colour.
#include <array>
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

struct ChromaKeyResource {
    ChromaKeyResource();
    Media::PixelShader differenceMap;
    Media::PixelShader key;
    Media::PixelShader keyEroded;
    struct Constants {
        float keyH = 0, keyS = 0, lenH = 0, lenS = 0;
        float keyU = 0, keyV = 0;
        int32_t range = 0;
        float divie = 1;
        float correct = 0, transparent = 1;
        float pad[2] = {0, 0};
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class ChromaKeyFilter : public SharedResourceEffect<ChromaKeyResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(ChromaKeyFilter)

    ChromaKeyFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

    // The difference of every pixel from the key colour (alpha ignored) into
    // a new image of the source's size: x the saturation distance (or the
    // hue excess), y and z the pixel's chroma, w how much stays. Leaves its
    // constant buffer bound to pixel-shader slot 0.
    void makeDifferenceMap(std::unique_ptr<Media::ResourceBuffer>& result, const Media::ResourceBuffer& source,
                           const std::array<float, 4>& key, float hueRange, float saturationRange, int32_t boundary,
                           bool correctColour, bool correctTransparency);

private:
    EffectItemNumber &hueRange_, &saturationRange_, &boundary_;
    EffectItemColor& key_;
    EffectItemCheck &correctColour_, &correctTransparency_;
};

struct ColorKeyResource {
    ColorKeyResource();
    Media::PixelShader match;
    Media::PixelShader eroded;
    struct Constants {
        float key[3] = {0, 0, 0};
        int32_t range = 0;
        float len[3] = {0, 0, 0};
        float divie = 1;
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class ColorKeyFilter : public SharedResourceEffect<ColorKeyResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(ColorKeyFilter)

    ColorKeyFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &luminanceRange_, &chromaRange_, &boundary_;
    EffectItemColor& key_;
};

struct LuminanceKeyResource {
    LuminanceKeyResource();
    Media::PixelShader key;
};

class LuminanceKeyFilter : public SharedResourceEffect<LuminanceKeyResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(LuminanceKeyFilter)

    LuminanceKeyFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &level_, &range_;
    EffectItemSelect& mode_;
};

struct EdgeResource {
    EdgeResource();
    Media::PixelShader colour;
    Media::PixelShader luminance;
    Media::PixelShader transparency;
    struct Constants {
        float color[4] = {1, 1, 1, 1};
        float limit = 0;
        float ratio = 1;
        float pad[2] = {0, 0};
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class EdgeFilter : public SharedResourceEffect<EdgeResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(EdgeFilter)

    EdgeFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    // Keeps the two edge checks exclusive (code 1 only).
    bool command(NotifyParam& param) override;

private:
    EffectItemNumber &strength_, &threshold_;
    EffectItemColor& colour_;
    EffectItemCheck &luminanceEdges_, &transparencyEdges_;
};

}  // namespace Effect
