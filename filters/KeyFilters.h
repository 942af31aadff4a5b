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

namespace Effect {

class EffectItemNumber;
class EffectItemCheck;
class EffectItemColor;
class EffectItemSelect;

class ChromaKeyFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(ChromaKeyFilter)
    struct CommonResource {
        CommonResource();
        ~CommonResource();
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

    ChromaKeyFilter();
    void createCommonResource() override;
    void shareResource(EffectBase& other) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

    // The difference of every pixel from the key colour (alpha ignored) into
    // a new image of the source's size: x the saturation distance (or the
    // hue excess), y and z the pixel's chroma, w how much stays. Leaves its
    // constant buffer bound to pixel-shader slot 0.
    void makeDifferenceMap(std::unique_ptr<Media::ResourceBuffer>& result, const Media::ResourceBuffer& source,
                           const std::array<float, 4>& key, float hueRange, float saturationRange, int32_t boundary,
                           bool correctColour, bool correctTransparency);
    const std::shared_ptr<CommonResource>& getCommonResource() const { return common_; }

private:
    EffectItemNumber &hueRange_, &saturationRange_, &boundary_;
    EffectItemColor& key_;
    EffectItemCheck &correctColour_, &correctTransparency_;
    std::shared_ptr<CommonResource> common_;
};

class ColorKeyFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(ColorKeyFilter)
    struct CommonResource {
        CommonResource();
        ~CommonResource();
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

    ColorKeyFilter();
    void createCommonResource() override;
    void shareResource(EffectBase& other) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    const std::shared_ptr<CommonResource>& getCommonResource() const { return common_; }

private:
    EffectItemNumber &luminanceRange_, &chromaRange_, &boundary_;
    EffectItemColor& key_;
    std::shared_ptr<CommonResource> common_;
};

class LuminanceKeyFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(LuminanceKeyFilter)
    struct CommonResource {
        CommonResource();
        Media::PixelShader key;
    };

    LuminanceKeyFilter();
    void createCommonResource() override;
    void shareResource(EffectBase& other) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    const std::shared_ptr<CommonResource>& getCommonResource() const { return common_; }

private:
    EffectItemNumber &level_, &range_;
    EffectItemSelect& mode_;
    std::shared_ptr<CommonResource> common_;
};

class EdgeFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(EdgeFilter)
    struct CommonResource {
        CommonResource();
        ~CommonResource();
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

    EdgeFilter();
    void createCommonResource() override;
    void shareResource(EffectBase& other) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;
    // Keeps the two edge checks exclusive (code 1 only).
    bool command(NotifyParam& param) override;
    const std::shared_ptr<CommonResource>& getCommonResource() const { return common_; }

private:
    EffectItemNumber &strength_, &threshold_;
    EffectItemColor& colour_;
    EffectItemCheck &luminanceEdges_, &transparencyEdges_;
    std::shared_ptr<CommonResource> common_;
};

}  // namespace Effect
