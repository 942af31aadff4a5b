#pragma once
// "装飾": "ドロップシャドウ" casts a shadow of the object (onto its own
// canvas or drawn as a separate object below it), "縁取り" borders the
// opaque parts in a colour or a tiled pattern, "凸エッジ" raises the edges
// lit from one direction and "枠線" frames the object with a line of
// rounded corners.
#include <cstdint>
#include <memory>
#include <string>

#include "effect/BuiltinEffects.h"
#include "filters/FilterCommon.h"
#include "media/Direct3DService.h"
#include "media/Shader.h"
#include "render/SharedResourceEffect.h"

namespace Effect {

class EffectItemNumber;
class EffectItemCheck;
class EffectItemColor;
class EffectItemFile;

class DropShadowFilter : public BuiltinEffect, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(DropShadowFilter)
    DropShadowFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &x_, &y_, &density_, &spread_;
    EffectItemColor& colour_;
    EffectItemCheck& separate_;
};

struct BorderResource {
    BorderResource();
    Media::PixelShader direct, sampled, directPattern, sampledPattern;
    struct Constants {
        float color[4] = {1, 1, 1, 1};
        float offset[2] = {0, 0};
        float step[2] = {0, 0};
        float ratio[2] = {0, 0};
        int32_t range = 0;
        float inverseRange = 0;
        float limit = 1;
        float pad[3] = {0, 0, 0};
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class BorderFilter : public SharedResourceEffect<BorderResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(BorderFilter)
    // Up to this size the border reads every pixel of its window; above,
    // it samples a reduced copy.
    static constexpr int32_t directLimit = 40;

    static_assert(sizeof(CommonResource::Constants) == 64);

    BorderFilter();
    void preLoadVideo(Render::ObjectContext& ctx) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &size_, &blur_;
    EffectItemColor& colour_;
    EffectItemFile& pattern_;
};

struct BevelResource {
    BevelResource();
    Media::PixelShader shader;
    struct Constants {
        float step[2] = {0, 0};
        float depth = 0;
        int32_t sampleNum = 0;
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class BevelFilter : public SharedResourceEffect<BevelResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(BevelFilter)
    static_assert(sizeof(CommonResource::Constants) == 16);

    BevelFilter();
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &width_, &height_, &angle_;
};

struct FrameLineResource {
    FrameLineResource();
    Media::PixelShader colour, pattern;
    struct Constants {
        float color[4] = {1, 1, 1, 1};
        float center[2] = {0, 0};
        float offset[2] = {0, 0};
        float dist[2] = {0, 0};
        float radius = 0;
        float len = 0;
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
};

class FrameLineFilter : public SharedResourceEffect<FrameLineResource>, public Media::Direct3DInstance {
public:
    TORIVA_FILTER_CLASS(FrameLineFilter)
    static_assert(sizeof(CommonResource::Constants) == 48);

    FrameLineFilter();
    void preLoadVideo(Render::ObjectContext& ctx) override;
    // No image when the gap is so negative that nothing of the canvas is left.
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

private:
    EffectItemNumber &x_, &y_, &size_, &round_;
    EffectItemColor& colour_;
    EffectItemFile& pattern_;
};

}  // namespace Effect

namespace Filters {

// The shared GPU image of a pattern file through the VRAM cache; none for an
// empty path, without the cache, or when the file does not load.
std::shared_ptr<Media::ResourceBuffer> patternImage(const std::wstring& path);
void preLoadPattern(const std::wstring& path);

}  // namespace Filters
