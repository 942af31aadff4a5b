#include "filters/DecorationFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "core/Failure.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "filters/BokashiFilter.h"
#include "filters/ColorFilters.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"
#include "shaders/LightProcessDecorShaders.h"

namespace Effect {

using Media::ResourceBuffer;
using Platform::Gpu::GpuLock;

namespace {

// Entries of the shared shader list.
constexpr int copyOffset = 5;
constexpr int colourByAlpha = 8;
// Entries of the blend list.
constexpr int over = 0;
constexpr int clipSampler = 0;

void load(Media::PixelShader& shader, const Shaders::Blob& code)
{
    GpuLock lock;
    shader.loadFromMemory(code.data, code.size);
}

Resource::ResourceService& resources()
{
    return Resource::ResourceService::Get();
}

Media::PixelShader& shared(int entry)
{
    return resources().shaders.pixelShaders[entry];
}

// Target pixel p takes the source's pixel p + (x, y), zero outside; with
// blending off when blendEntry is negative.
void drawOffset(ResourceBuffer& target, ResourceBuffer& source, int32_t x, int32_t y, int blendEntry)
{
    const int32_t offset[2] = {x, y};
    shared(copyOffset)
        .draw(target, source, Filters::sharedConstants(offset, sizeof(offset)),
              blendEntry < 0 ? Media::PixelShader::BlendState{} : resources().blendStates.get(blendEntry));
}

EffectItemFile& fileItem(BuiltinEffect& effect)
{
    if (auto* found = dynamic_cast<EffectItemFile*>(effect.findItem(L"パターン画像"))) return *found;
    throw System::makeNoteException("Filters::item", "item not found.", "パターン画像");
}

int32_t side(uint32_t v)
{
    return static_cast<int32_t>(v);
}

}  // namespace

// ---------------------------------------------------------------------------

DropShadowFilter::DropShadowFilter()
    : BuiltinEffect(Catalogue::effectOfClass(typeName)),
      x_(Filters::number(*this, L"X")),
      y_(Filters::number(*this, L"Y")),
      density_(Filters::number(*this, L"濃さ")),
      spread_(Filters::number(*this, L"拡散")),
      colour_(Filters::color(*this, L"影色")),
      separate_(Filters::check(*this, L"影を別オブジェクトで描画"))
{
}

std::unique_ptr<ResourceBuffer> DropShadowFilter::filterVideo(Render::ObjectContext& ctx,
                                                              std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const int32_t x = std::clamp(Filters::roundPixels(x_.getValue(values)), -16384, 16384);
    const int32_t y = std::clamp(Filters::roundPixels(y_.getValue(values)), -16384, 16384);
    const int32_t g = std::clamp(Filters::roundPixels(spread_.getValue(values)), 0, 8192);
    const float density = static_cast<float>(density_.getValue(values)) * 0.01f;
    auto tint = Filters::getColorF(colour_, ctx);
    for (float& c : tint) c *= density;
    BokashiFilter& bokashi = Filters::defaultEffect<BokashiFilter>();
    GpuLock lock;
    auto shadow = Filters::newImage(image->width, image->height);
    shared(colourByAlpha).draw(*shadow, *image, Filters::sharedConstants(tint.data(), sizeof(tint)), nullptr);
    if (g > 0) shadow = bokashi.blur(std::move(shadow), g, 0.0f, BokashiFilter::modeGrow);
    if (separate_.value) {
        // Drawn now, before the object itself: below it, with its output
        // settings, and out of reach of the filters after this one.
        const float ox = ctx.view.x, oy = ctx.view.y;
        ctx.view.x = ox + static_cast<float>(x);
        ctx.view.y = oy + static_cast<float>(y);
        ctx.outputVideo(shadow);
        ctx.view.x = ox;
        ctx.view.y = oy;
        return image;
    }
    // The shadow's copy writes every pixel of the canvas, so it needs no clearing.
    auto canvas = Filters::newImage(static_cast<uint32_t>(std::abs(x)) + shadow->width,
                                    static_cast<uint32_t>(std::abs(y)) + shadow->height);
    drawOffset(*canvas, *shadow, -std::max(x, 0), -std::max(y, 0), -1);
    drawOffset(*canvas, *image, std::min(x, 0) - g, std::min(y, 0) - g, over);
    ctx.view.cx -= static_cast<float>(x) * 0.5f;
    ctx.view.cy -= static_cast<float>(y) * 0.5f;
    return canvas;
}

// ---------------------------------------------------------------------------

BorderResource::BorderResource()
{
    using namespace Shaders::Embedded;
    load(direct, BorderDirect);
    load(sampled, BorderSampled);
    load(directPattern, BorderDirectPattern);
    load(sampledPattern, BorderSampledPattern);
    GpuLock lock;
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

BorderFilter::BorderFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      size_(Filters::number(*this, L"サイズ")),
      blur_(Filters::number(*this, L"ぼかし")),
      colour_(Filters::color(*this, L"縁色")),
      pattern_(fileItem(*this))
{
}

void BorderFilter::preLoadVideo(Render::ObjectContext&)
{
    Filters::preLoadPattern(pattern_.path);
}

std::unique_ptr<ResourceBuffer> BorderFilter::filterVideo(Render::ObjectContext& ctx,
                                                          std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const int32_t a = std::clamp(Filters::roundPixels(size_.getValue(values)), 0, 8192);
    if (a == 0) return image;
    const int32_t b = std::clamp(Filters::roundPixels(blur_.getValue(values)), 0, 100);
    const auto colour = Filters::getColorF(colour_, ctx);
    // Fetched before the lock: the cache may wait for its loader.
    const auto pattern = Filters::patternImage(pattern_.path);
    Resource::ResourceService& res = resources();
    GpuLock lock;
    CommonResource& r = commonResource();
    auto& c = r.constants;
    std::copy(colour.begin(), colour.end(), c.color);
    const uint32_t w = image->width, h = image->height;
    auto border = Filters::newImage(w + 2 * a, h + 2 * a);
    if (a <= directLimit) {
        c.offset[0] = c.offset[1] = static_cast<float>(-a);
        c.step[0] = c.step[1] = 0;
        c.ratio[0] = c.ratio[1] = 0;
        c.range = a;
        c.inverseRange = 1.0f / static_cast<float>(a);
        const float limit = static_cast<float>(a * b) / 100.0f + 1.0f;
        c.limit = limit * limit;
        Direct3D.context->updateSubresource(r.constantBuffer, &c);
        Direct3D.context->psSetConstantBuffer(0, r.constantBuffer);
        if (pattern)
            r.directPattern.draw(*border, *image, *pattern, nullptr);
        else
            r.direct.draw(*border, *image, nullptr);
    } else {
        // Every m x m source pixels become one, so the window stays about 2 x 40 taps wide.
        const int32_t m = a / directLimit + 1, range = (a + m) / m;
        std::unique_ptr<ResourceBuffer> reduced;
        if (!pattern) {
            const uint32_t um = static_cast<uint32_t>(m);
            const int32_t pass[2] = {m, 0};
            auto rows = Filters::newImage(w, (h + um - 1) / um);
            res.shaders.pixelShaders[Resource::ShaderList::shrinkVertical].draw(
                *rows, *image, Filters::sharedConstants(pass, sizeof(pass)), nullptr);
            reduced = Filters::newImage((w + um - 1) / um, rows->height);
            res.shaders.pixelShaders[Resource::ShaderList::shrinkHorizontal].draw(
                *reduced, *rows, Filters::sharedConstants(pass, sizeof(pass)), nullptr);
        }
        const auto fw = static_cast<float>(w), fh = static_cast<float>(h), fr = static_cast<float>(range);
        const auto span = static_cast<float>(2 * (m - 1) + a);
        c.ratio[0] = 1.0f / fw;
        c.ratio[1] = 1.0f / fh;
        c.step[0] = span / fw / fr;
        c.step[1] = span / fh / fr;
        c.offset[0] = -static_cast<float>(a) / fw - c.step[0] * fr;
        c.offset[1] = -static_cast<float>(a) / fh - c.step[1] * fr;
        c.range = range;
        c.inverseRange = 1.0f / fr;
        const float limit = static_cast<float>(range * b) / 100.0f + 1.0f;
        c.limit = limit * limit;
        Direct3D.context->updateSubresource(r.constantBuffer, &c);
        Direct3D.setSamplerState(res.samplerStates.get(clipSampler));
        Direct3D.context->psSetConstantBuffer(0, r.constantBuffer);
        if (pattern)
            r.sampledPattern.draw(*border, *image, *pattern, nullptr);
        else
            r.sampled.draw(*border, *reduced, nullptr);
    }
    drawOffset(*border, *image, -a, -a, over);
    return border;
}

// ---------------------------------------------------------------------------

BevelResource::BevelResource()
{
    load(shader, Shaders::Embedded::Bevel);
    GpuLock lock;
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

BevelFilter::BevelFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      width_(Filters::number(*this, L"幅")),
      height_(Filters::number(*this, L"高さ")),
      angle_(Filters::number(*this, L"角度"))
{
}

std::unique_ptr<ResourceBuffer> BevelFilter::filterVideo(Render::ObjectContext& ctx,
                                                         std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const int32_t n =
        std::min({Filters::roundPixels(width_.getValue(values)), side(image->width / 2), side(image->height / 2)});
    if (n <= 0) return image;
    const float theta = static_cast<float>(angle_.getValue(values)) * (-3.14159265f / 180.0f);
    GpuLock lock;
    CommonResource& r = commonResource();
    auto& c = r.constants;
    c.step[0] = std::sin(theta);
    c.step[1] = std::cos(theta);
    c.sampleNum = n;
    c.depth = static_cast<float>(height_.getValue(values)) * 0.5f / static_cast<float>(n);
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    auto output = Filters::newImage(image->width, image->height);
    r.shader.draw(*output, *image, r.constantBuffer, nullptr);
    return output;
}

// ---------------------------------------------------------------------------

FrameLineResource::FrameLineResource()
{
    load(colour, Shaders::Embedded::FrameLine);
    load(pattern, Shaders::Embedded::FrameLinePattern);
    GpuLock lock;
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

FrameLineFilter::FrameLineFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      x_(Filters::number(*this, L"X")),
      y_(Filters::number(*this, L"Y")),
      size_(Filters::number(*this, L"サイズ")),
      round_(Filters::number(*this, L"丸み")),
      colour_(Filters::color(*this, L"枠色")),
      pattern_(fileItem(*this))
{
}

void FrameLineFilter::preLoadVideo(Render::ObjectContext&)
{
    Filters::preLoadPattern(pattern_.path);
}

std::unique_ptr<ResourceBuffer> FrameLineFilter::filterVideo(Render::ObjectContext& ctx,
                                                             std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const auto pixels = [&](const EffectItemNumber& item) {
        return std::clamp(Filters::roundPixels(item.getValue(values)), -16384, 16384);
    };
    const int32_t s = std::max(0, pixels(size_));
    const int32_t dx = pixels(x_) + s, dy = pixels(y_) + s;
    const int32_t w = side(image->width), h = side(image->height);
    const int32_t W = w + 2 * dx, H = h + 2 * dy;
    if (W <= 0 || H <= 0) return nullptr;
    const int32_t radius = std::min({std::max(0, pixels(round_)), W / 2, H / 2});
    const auto pattern = Filters::patternImage(pattern_.path);
    GpuLock lock;
    CommonResource& r = commonResource();
    auto& c = r.constants;
    // The item's own bytes: the frame takes no extended colour.
    c.color[0] = static_cast<float>(colour_.red) / 255.0f;
    c.color[1] = static_cast<float>(colour_.green) / 255.0f;
    c.color[2] = static_cast<float>(colour_.blue) / 255.0f;
    c.color[3] = 1.0f;
    c.center[0] = static_cast<float>(W) * 0.5f;
    c.center[1] = static_cast<float>(H) * 0.5f;
    c.offset[0] = static_cast<float>(w - W) * 0.5f;
    c.offset[1] = static_cast<float>(h - H) * 0.5f;
    c.dist[0] = static_cast<float>(w + 1) * 0.5f + static_cast<float>(dx);
    c.dist[1] = static_cast<float>(h + 1) * 0.5f + static_cast<float>(dy);
    c.radius = static_cast<float>(radius);
    c.len = static_cast<float>(s);
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    Direct3D.context->psSetConstantBuffer(0, r.constantBuffer);
    auto canvas = Filters::newImage(static_cast<uint32_t>(W), static_cast<uint32_t>(H));
    if (pattern)
        r.pattern.draw(*canvas, *image, *pattern, nullptr);
    else
        r.colour.draw(*canvas, *image, nullptr);
    return canvas;
}

}  // namespace Effect

namespace Filters {

std::shared_ptr<Media::ResourceBuffer> patternImage(const std::wstring& path)
{
    if (path.empty()) return nullptr;
    auto* caches = Cache::CacheService::find();
    if (!caches) return nullptr;
    return caches->vram.getSharedImageResource(path);
}

void preLoadPattern(const std::wstring& path)
{
    if (path.empty()) return;
    if (auto* caches = Cache::CacheService::find()) caches->vram.preLoadImageResource(path);
}

}  // namespace Filters
