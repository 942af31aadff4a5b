#include "filters/LightFilters.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "filters/BlurFilters.h"
#include "filters/BokashiFilter.h"
#include "filters/ColorFilters.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "shaders/LightProcessDecorShaders.h"

namespace Effect {

using Media::ResourceBuffer;
using Platform::Gpu::GpuLock;

namespace {

// Entries of the shared shader list.
constexpr int copyProgram = 2;
constexpr int fillColor = 3;
constexpr int copyOffset = 5;
constexpr int brightPass = 20;
// Entries of the blend list.
constexpr int over = 0;
constexpr int scaleByAlpha = 8;
constexpr int addOver = 12;
constexpr int addUnder = 13;
constexpr int tint = 15;
constexpr int lightenInside = 19;
constexpr int clipSampler = 0;

void load(Media::PixelShader& shader, const Shaders::Blob& code)
{
    GpuLock lock;
    shader.loadFromMemory(code.data, code.size);
}

float floatOf(const EffectItemNumber& item, const ValueContext& values)
{
    return static_cast<float>(item.getValue(values));
}

Resource::ResourceService& resources()
{
    return Resource::ResourceService::Get();
}

Media::PixelShader& shared(int entry)
{
    return resources().shaders.pixelShaders[entry];
}

const Media::PixelShader::BlendState& blend(int entry)
{
    return resources().blendStates.get(entry);
}

// The bright parts: luminance above the threshold, amplified by ratio and
// limited to it.
std::unique_ptr<ResourceBuffer> lightOf(ResourceBuffer& input, float threshold, float ratio)
{
    const float c[3] = {threshold, ratio, ratio};
    auto light = Filters::newImage(input.width, input.height);
    shared(brightPass).draw(*light, input, Filters::sharedConstants(c, sizeof(c)), nullptr);
    return light;
}

// The light takes the colour and keeps its alpha.
void tintWith(ResourceBuffer& light, const std::array<float, 4>& colour)
{
    const float c[4] = {colour[0], colour[1], colour[2], 1.0f};
    shared(fillColor).draw(light, Filters::sharedConstants(c, sizeof(c)), blend(tint));
}

// The layer centred on the canvas (a larger one cropped).
void drawCentred(ResourceBuffer& canvas, ResourceBuffer& layer, int blendEntry)
{
    if (layer.width == canvas.width && layer.height == canvas.height) {
        shared(copyProgram).draw(canvas, layer, blend(blendEntry));
        return;
    }
    const int32_t offset[2] = {(static_cast<int32_t>(layer.width) - static_cast<int32_t>(canvas.width)) / 2,
                               (static_cast<int32_t>(layer.height) - static_cast<int32_t>(canvas.height)) / 2};
    shared(copyOffset).draw(canvas, layer, Filters::sharedConstants(offset, sizeof(offset)), blend(blendEntry));
}

void drawOffset(ResourceBuffer& target, ResourceBuffer& source, int32_t x, int32_t y, int blendEntry)
{
    const int32_t offset[2] = {x, y};
    shared(copyOffset).draw(target, source, Filters::sharedConstants(offset, sizeof(offset)), blend(blendEntry));
}

std::unique_ptr<ResourceBuffer> transparentImage(uint32_t width, uint32_t height)
{
    auto image = Filters::newImage(width, height);
    const float none[4] = {0, 0, 0, 0};
    image->clear(none);
    return image;
}

int32_t signedSide(uint32_t side)
{
    return static_cast<int32_t>(side);
}

}  // namespace

// ---------------------------------------------------------------------------

BloomFilter::BloomFilter()
    : BuiltinEffect(Catalogue::effectOfClass(typeName)),
      strength_(Filters::number(*this, L"強さ")),
      spread_(Filters::number(*this, L"拡散")),
      threshold_(Filters::number(*this, L"しきい値")),
      speed_(Filters::number(*this, L"拡散速度")),
      colour_(Filters::color(*this, L"光色")),
      fixedSize_(Filters::check(*this, L"サイズ固定"))
{
}

std::unique_ptr<ResourceBuffer> BloomFilter::filterVideo(Render::ObjectContext& ctx,
                                                         std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const float e = floatOf(strength_, values) * 0.01f;
    const float f = e <= 1 ? 1.25f * e : 1.25f * (3 * e - 2);
    const int32_t d = std::max(0, Filters::roundPixels(spread_.getValue(values)));
    const int32_t s = std::max(0, Filters::roundPixels(speed_.getValue(values)));
    const bool fixed = fixedSize_.value;
    BokashiFilter& bokashi = Filters::defaultEffect<BokashiFilter>();
    GpuLock lock;
    auto light = lightOf(*image, floatOf(threshold_, values) * 0.01f, f);
    if (!colour_.unset) tintWith(*light, Filters::getColorF(colour_, ctx));
    // Each layer's radius is (s + 50) % of the one before.
    int32_t radii[4] = {d, 0, 0, 0};
    for (int i = 1; i < 4; ++i) radii[i] = (s + 50) * radii[i - 1] / 100;
    std::unique_ptr<ResourceBuffer> canvas;
    if (fixed) {
        canvas = image->clone();
    } else {
        // A layer grown by its radius and centred on the canvas holds what
        // a blur of the same radius keeping the size gives on the light
        // padded by the largest radius: so every pass of every layer is of
        // one size, which the texture pool keeps from frame to frame.
        const int32_t pad = *std::max_element(radii, radii + 4);
        canvas = image->copyToCanvas(image->width + 2 * d, image->height + 2 * d, d, d);
        light = light->copyToCanvas(image->width + 2 * pad, image->height + 2 * pad, pad, pad);
    }
    image.reset();
    for (int layer = 0; layer < 4; ++layer) {
        auto blurred =
            bokashi.blur(layer < 3 ? light->clone() : std::move(light), radii[layer], 0.0f, BokashiFilter::modeKeep);
        drawCentred(*canvas, *blurred, addOver);
    }
    return canvas;
}

// ---------------------------------------------------------------------------

FlashFilter::FlashFilter()
    : BuiltinEffect(Catalogue::effectOfClass(typeName)),
      strength_(Filters::number(*this, L"強さ")),
      x_(Filters::number(*this, L"X")),
      y_(Filters::number(*this, L"Y")),
      blend_(Filters::select(*this, L"合成モード")),
      colour_(Filters::color(*this, L"光色")),
      fixedSize_(Filters::check(*this, L"サイズ固定"))
{
}

std::unique_ptr<ResourceBuffer> FlashFilter::filterVideo(Render::ObjectContext& ctx,
                                                         std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    BlurFilter& radial = Filters::defaultEffect<BlurFilter>();
    GpuLock lock;
    float dx = 0, dy = 0;
    auto flash = radial.radialBlur(*image, dx, dy, 75.0f, floatOf(x_, values), floatOf(y_, values), fixedSize_.value);
    ctx.view.cx += dx;
    ctx.view.cy += dy;
    // Where the input lies inside the flash.
    const int32_t gx =
        Filters::roundPixels((static_cast<float>(image->width) - static_cast<float>(flash->width)) * 0.5f - dx);
    const int32_t gy =
        Filters::roundPixels((static_cast<float>(image->height) - static_cast<float>(flash->height)) * 0.5f - dy);
    if (!colour_.unset) tintWith(*flash, Filters::getColorF(colour_, ctx));
    const float h = floatOf(strength_, values) * 0.01f;
    if (h < 1) {
        const float c[4] = {0, 0, 0, h};
        shared(fillColor).draw(*flash, Filters::sharedConstants(c, sizeof(c)), blend(scaleByAlpha));
    }
    if (blend_.value == 0)
        drawOffset(*flash, *image, gx, gy, addUnder);
    else if (blend_.value == 1)
        drawOffset(*flash, *image, gx, gy, over);
    return flash;
}

// ---------------------------------------------------------------------------

DiffusionResource::DiffusionResource()
{
    load(shader, Shaders::Embedded::Diffusion);
}

DiffusionFilter::DiffusionFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      strength_(Filters::number(*this, L"強さ")),
      spread_(Filters::number(*this, L"拡散")),
      fixedSize_(Filters::check(*this, L"サイズ固定"))
{
}

std::unique_ptr<ResourceBuffer> DiffusionFilter::filterVideo(Render::ObjectContext& ctx,
                                                             std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const int32_t d = std::max(0, Filters::roundPixels(spread_.getValue(values)));
    BokashiFilter& bokashi = Filters::defaultEffect<BokashiFilter>();
    GpuLock lock;
    CommonResource& common = commonResource();
    auto blurred =
        bokashi.blur(image->clone(), d, 0.0f, fixedSize_.value ? BokashiFilter::modeKeep : BokashiFilter::modeGrow);
    const int32_t w = signedSide(image->width), h = signedSide(image->height);
    const int32_t bw = signedSide(blurred->width), bh = signedSide(blurred->height);
    auto canvas = image->copyToCanvas(blurred->width, blurred->height, (bw - w) / 2, (bh - h) / 2);
    const struct {
        int32_t offset[2];
        float level;
    } c{{(w - bw) / 2, (h - bh) / 2}, floatOf(strength_, values) * 0.01f};
    Direct3D.context->psSetConstantBuffer(0, Filters::sharedConstants(&c, sizeof(c)));
    common.shader.draw(*canvas, *blurred, *image, blend(over));
    return canvas;
}

// ---------------------------------------------------------------------------

LightResource::LightResource()
{
    using namespace Shaders::Embedded;
    load(shaders[0], LightGrowHorizontal);
    load(shaders[1], LightGrowVertical);
    load(shaders[2], LightKeepHorizontal);
    load(shaders[3], LightKeepVertical);
    load(shaders[4], LightKeepVerticalInverse);
    GpuLock lock;
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

LightFilter::LightFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      strength_(Filters::number(*this, L"強さ")),
      spread_(Filters::number(*this, L"拡散")),
      ratio_(Filters::number(*this, L"比率")),
      backLight_(Filters::check(*this, L"逆光")),
      colour_(Filters::color(*this, L"色"))
{
}

std::unique_ptr<ResourceBuffer> LightFilter::filterVideo(Render::ObjectContext& ctx,
                                                         std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const float k = floatOf(strength_, values) * 0.01f;
    const int32_t r = std::clamp(Filters::roundPixels(spread_.getValue(values)), 0, 8192);
    const float q = floatOf(ratio_, values) * 0.01f;
    const float inner = q > 0 ? (1 - q) * k : k;
    const float outer = q < 0 ? (1 + q) * k : k;
    const bool back = backLight_.value;
    const auto colour = Filters::getColorF(colour_, ctx);
    GpuLock lock;
    CommonResource& res = commonResource();
    auto& c = res.constants;
    std::copy(colour.begin(), colour.end(), c.color);
    c.range = r;
    const float side = static_cast<float>(2 * r + 1);
    const auto send = [&](float divive) {
        c.divive = divive;
        Direct3D.context->updateSubresource(res.constantBuffer, &c);
    };
    if (inner > 0) {
        send(1.0f / side);
        auto vertical = Filters::newImage(image->width, image->height);
        res.shaders[back ? 4 : 3].draw(*vertical, *image, res.constantBuffer, nullptr);
        send((back ? inner : inner * 0.5f) / side);
        res.shaders[2].draw(*image, *vertical, res.constantBuffer, blend(lightenInside));
    }
    if (outer > 0) {
        send(1.0f / side);
        auto vertical = Filters::newImage(image->width, image->height + 2 * r);
        res.shaders[1].draw(*vertical, *image, res.constantBuffer, nullptr);
        send(outer / side);
        auto halo = Filters::newImage(image->width + 2 * r, image->height + 2 * r);
        res.shaders[0].draw(*halo, *vertical, res.constantBuffer, nullptr);
        vertical.reset();
        drawOffset(*halo, *image, -r, -r, over);
        image = std::move(halo);
    }
    return image;
}

// ---------------------------------------------------------------------------

GlowResource::GlowResource()
{
    load(streak, Shaders::Embedded::GlowStreak);
    GpuLock lock;
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

GlowFilter::GlowFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      strength_(Filters::number(*this, L"強さ")),
      spread_(Filters::number(*this, L"拡散")),
      angle_(Filters::number(*this, L"角度")),
      threshold_(Filters::number(*this, L"しきい値")),
      ratio_(Filters::number(*this, L"比率")),
      blur_(Filters::number(*this, L"ぼかし")),
      shape_(Filters::select(*this, L"形状")),
      colour_(Filters::color(*this, L"光色")),
      lightOnly_(Filters::check(*this, L"光成分のみ")),
      fixedSize_(Filters::check(*this, L"サイズ固定"))
{
}

void GlowFilter::drawStreak(ResourceBuffer& canvas, ResourceBuffer& light, float length, float stepRatio, float angle)
{
    if (!(length > 0)) return;
    const auto w = static_cast<float>(light.width), h = static_cast<float>(light.height);
    const int32_t n = std::max(5, static_cast<int32_t>(std::ceil(std::min(std::hypot(w, h), length))));
    const float radians = angle * 0.017453292f;
    CommonResource& res = commonResource();
    auto& c = res.constants;
    c.sampleNum = n;
    c.step[0] = -std::sin(radians) * length / static_cast<float>(n);
    c.step[1] = std::cos(radians) * length / static_cast<float>(n);
    c.stepRatio = stepRatio;
    c.offset[0] = (w - static_cast<float>(canvas.width)) * 0.5f;
    c.offset[1] = (h - static_cast<float>(canvas.height)) * 0.5f;
    Direct3D.context->updateSubresource(res.constantBuffer, &c);
    res.streak.draw(canvas, light, res.constantBuffer, blend(addOver));
}

std::unique_ptr<ResourceBuffer> GlowFilter::filterVideo(Render::ObjectContext& ctx,
                                                        std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const int32_t shape = shape_.value;
    float g = floatOf(strength_, values) * 0.01f * 32;
    if (shape == 0) g *= 4;
    const int32_t u = std::clamp(Filters::roundPixels(spread_.getValue(values)), 0, 8192);
    const int32_t b = std::max(0, Filters::roundPixels(blur_.getValue(values)));
    const float G = static_cast<float>(u), I = floatOf(ratio_, values) * 0.01f, J = I * G;
    const float theta = floatOf(angle_, values);
    BokashiFilter& bokashi = Filters::defaultEffect<BokashiFilter>();
    GpuLock lock;
    auto light = lightOf(*image, floatOf(threshold_, values) * 0.01f, g);
    if (!colour_.unset) tintWith(*light, Filters::getColorF(colour_, ctx));
    auto canvas = fixedSize_.value ? transparentImage(image->width, image->height)
                                   : transparentImage(image->width + 2 * u, image->height + 2 * u);
    switch (shape) {
        case 0: {
            auto first = bokashi.blur(std::move(light), u / 2, 0.0f, BokashiFilter::modeGrow);
            drawCentred(*canvas, *first, addOver);
            auto second = bokashi.blurSinglePass(std::move(first), u - u / 2);
            drawCentred(*canvas, *second, addOver);
            break;
        }
        case 1:
            drawStreak(*canvas, *light, G, 1, theta);
            drawStreak(*canvas, *light, J, 1, theta + 90);
            break;
        case 2:
            for (float turn : {0.0f, 120.0f, -120.0f}) drawStreak(*canvas, *light, G, I, theta + turn);
            break;
        case 3:
            drawStreak(*canvas, *light, G, 1, theta);
            drawStreak(*canvas, *light, J, 1, theta + 45);
            drawStreak(*canvas, *light, G, 1, theta + 90);
            drawStreak(*canvas, *light, J, 1, theta - 45);
            break;
        case 4:
            for (int i = 0; i < 5; ++i) drawStreak(*canvas, *light, G, I, theta + 72.0f * static_cast<float>(i));
            break;
        case 5:
            for (int i = 0; i < 6; ++i)
                drawStreak(*canvas, *light, i % 2 ? J : G, 1, theta + 30.0f * static_cast<float>(i));
            break;
        case 6:
            drawStreak(*canvas, *light, J, 1, theta + 90);
            break;
        default:
            break;
    }
    light.reset();
    if (b > 0) canvas = bokashi.blurSinglePass(std::move(canvas), b);
    if (lightOnly_.value) return canvas;
    drawOffset(*canvas, *image, (signedSide(image->width) - signedSide(canvas->width)) / 2,
               (signedSide(image->height) - signedSide(canvas->height)) / 2, addUnder);
    return canvas;
}

// ---------------------------------------------------------------------------

ColorShiftResource::ColorShiftResource()
{
    load(shader, Shaders::Embedded::ColorShift);
    GpuLock lock;
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

ColorShiftFilter::ColorShiftFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      width_(Filters::number(*this, L"ずれ幅")),
      angle_(Filters::number(*this, L"角度")),
      strength_(Filters::number(*this, L"強さ")),
      kind_(Filters::select(*this, L"色ずれの種類"))
{
}

std::unique_ptr<ResourceBuffer> ColorShiftFilter::filterVideo(Render::ObjectContext& ctx,
                                                              std::unique_ptr<ResourceBuffer> image)
{
    const int32_t kind = kind_.value;
    if (kind < 0 || kind > 5) return image;
    const auto values = ctx.valueContext();
    const auto phi = static_cast<float>(angle_.getValue(values) * 3.14159265358979323846 / 180.0);
    const float length = floatOf(width_, values);
    const float dx = -std::sin(phi) * length, dy = std::cos(phi) * length;
    // The 0.001 absorbs the residue of a cosine or sine that should be 0.
    const auto grow = [](float v) {
        return std::clamp(static_cast<int32_t>(std::ceil(std::fabs(v) - 0.001f)), 0, 8192);
    };
    const int32_t u = grow(dx), t = grow(dy);
    Media::Direct3DService& d3d = Media::Direct3DService::Get();
    GpuLock lock;
    CommonResource& res = commonResource();
    auto& c = res.constants;
    const auto w = static_cast<float>(image->width), h = static_cast<float>(image->height);
    c.inverseSize[0] = 1.0f / w;
    c.inverseSize[1] = 1.0f / h;
    c.offset[0] = static_cast<float>(-u);
    c.offset[1] = static_cast<float>(-t);
    c.alpha = floatOf(strength_, values) * 0.01f;
    c.mode = kind / 3;
    const float d[2] = {dx / w, dy / h};
    float* first = kind % 3 == 2 ? c.offsetG : c.offsetR;
    float* second = kind % 3 == 0 ? c.offsetG : c.offsetB;
    float* still = kind % 3 == 0 ? c.offsetB : kind % 3 == 1 ? c.offsetG : c.offsetR;
    first[0] = d[0];
    first[1] = d[1];
    second[0] = -d[0];
    second[1] = -d[1];
    still[0] = still[1] = 0;
    d3d.context->updateSubresource(res.constantBuffer, &c);
    d3d.setSamplerState(resources().samplerStates.get(clipSampler));
    auto output = Filters::newImage(image->width + 2 * u, image->height + 2 * t);
    res.shader.draw(*output, *image, res.constantBuffer, nullptr);
    return output;
}

}  // namespace Effect
