#include "filters/DeformFilters.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"
#include "core/StringConvert.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "filters/ObjectTime.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "shaders/DeformShaders.h"

namespace Effect {

using Media::ResourceBuffer;
using Platform::Gpu::GpuLock;

namespace {

constexpr double pi = 3.14159265358979323846;
// Sampler states of the shared list.
constexpr int samplerClip = 0;
constexpr int samplerClamp = 1;
constexpr int samplerMirrorU = 4;
constexpr int samplerPointClamp = 6;

EffectItemInteger& integer(BuiltinEffect& effect, std::wstring_view name)
{
    if (auto* found = dynamic_cast<EffectItemInteger*>(effect.findItem(name))) return *found;
    throw System::makeNoteException("Filters::item", "item not found.",
                                    System::String::toAnsi(std::wstring(name).c_str()));
}

// A value read from a file is stored without clamping.
int32_t valueOf(const EffectItemInteger& item)
{
    return std::clamp(item.value, item.minimum, item.maximum);
}

void bindSampler(Media::Direct3DService& d3d, int entry)
{
    d3d.setSamplerState(Resource::ResourceService::Get().samplerStates.get(entry));
}

}  // namespace

// ---------------------------------------------------------------------------

RasterResource::RasterResource()
{
    using namespace Shaders::Embedded;
    GpuLock lock;
    const Shaders::Blob* code[4] = {&RasterHorizontal, &RasterVertical, &RasterHorizontalRandom, &RasterVerticalRandom};
    for (int i = 0; i < 4; ++i) shaders[i].loadFromMemory(code[i]->data, code[i]->size);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

RasterFilter::RasterFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      width_(Filters::number(*this, L"横幅")),
      height_(Filters::number(*this, L"高さ")),
      cycle_(Filters::number(*this, L"周期")),
      vertical_(Filters::check(*this, L"縦ラスター")),
      random_(Filters::check(*this, L"ランダム振幅"))
{
}

std::unique_ptr<ResourceBuffer> RasterFilter::filterVideo(Render::ObjectContext& ctx,
                                                          std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const int32_t length = std::max(0, Filters::roundPixels(width_.getValue(values)));
    const int32_t range = std::max(0, Filters::roundPixels(height_.getValue(values)));
    if (length == 0 || range == 0) return image;
    const bool vertical = vertical_.value, randomAmplitude = random_.value;
    const uint32_t w = image->width, h = image->height;
    const uint32_t n = vertical ? w : h;
    const uint32_t grown = (vertical ? h : w) + 2u * static_cast<uint32_t>(std::min(length, 16384));

    GpuLock lock;
    CommonResource& r = commonResource();
    auto& c = r.constants;
    c.type = randomAmplitude ? 1 : 0;
    c.length = static_cast<float>(length);
    c.PI2divideRange = 6.2831855f / static_cast<float>(range);
    c.divideRange = 1.0f / static_cast<float>(range);
    // The phase runs "周期" wave lengths a second and is 0 on the centre line.
    const float t = static_cast<float>(Filters::objectSeconds(ctx));
    const uint32_t whole = (n / static_cast<uint32_t>(range) + 1) * static_cast<uint32_t>(range);
    c.cycle = t * static_cast<float>(cycle_.getValue(values)) * static_cast<float>(range) + static_cast<float>(whole) -
              static_cast<float>(n) * 0.5f;
    auto output = vertical ? Filters::newImage(w, grown) : Filters::newImage(grown, h);
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    Media::PixelShader& shader = r.shaders[(vertical ? 1 : 0) + (randomAmplitude ? 2 : 0)];
    if (randomAmplitude) {
        // The amplitudes: a uniform value in [0, 1] per wave period.
        const auto& noise = Resource::ResourceService::Get().noise0.get();
        Direct3D.context->psSetConstantBuffer(0, r.constantBuffer);
        shader.draw(*output, *image, *noise, nullptr);
    } else {
        shader.draw(*output, *image, r.constantBuffer, nullptr);
    }
    return output;
}

// ---------------------------------------------------------------------------

RippleResource::RippleResource()
{
    GpuLock lock;
    shader.loadFromMemory(Shaders::Embedded::Ripple.data, Shaders::Embedded::Ripple.size);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

RippleFilter::RippleFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      MoveXYAnchorEffect(static_cast<EffectBase&>(*this)),
      x_(Filters::number(*this, L"中心X")),
      y_(Filters::number(*this, L"中心Y")),
      width_(Filters::number(*this, L"幅")),
      height_(Filters::number(*this, L"高さ")),
      speed_(Filters::number(*this, L"速度")),
      count_(integer(*this, L"波紋数")),
      interval_(integer(*this, L"波紋間隔")),
      amplifier_(integer(*this, L"増幅減衰回数"))
{
    anchorGroup = dynamic_cast<EffectItemNumberGroup*>(findItem(L"Group"));
}

void RippleFilter::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height)
{
    MoveXYAnchorEffect::collectAnchor(ctx, width, height);
}

bool RippleFilter::anchorEvent(Anchor::AnchorEvent& event)
{
    return MoveXYAnchorEffect::anchorEvent(event);
}

std::unique_ptr<ResourceBuffer> RippleFilter::filterVideo(Render::ObjectContext& ctx,
                                                          std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const uint32_t w = image->width, h = image->height;
    GpuLock lock;
    CommonResource& r = commonResource();
    auto& c = r.constants;
    c.center[0] = static_cast<float>(w * 0.5 + x_.getValue(values));
    c.center[1] = static_cast<float>(h * 0.5 + y_.getValue(values));
    c.multiply[0] = static_cast<float>(1.0 / (2.0 * std::max(width_.getValue(values), 1e-3)));
    c.multiply[1] = static_cast<float>(height_.getValue(values) * 0.5);
    c.offset = static_cast<float>(Filters::objectSeconds(ctx) * speed_.getValue(values));
    c.interval = valueOf(interval_) + 1;
    c.rippleNum = c.interval * valueOf(count_);
    c.amplifier = c.interval * valueOf(amplifier_);
    auto output = Filters::newImage(w, h);
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    bindSampler(Direct3D, samplerClip);
    r.shader.draw(*output, *image, r.constantBuffer, nullptr);
    return output;
}

// ---------------------------------------------------------------------------

PolarResource::PolarResource()
{
    GpuLock lock;
    shader.loadFromMemory(Shaders::Embedded::Polar.data, Shaders::Embedded::Polar.size);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

PolarFilter::PolarFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      centre_(Filters::number(*this, L"中心幅")),
      zoom_(Filters::number(*this, L"拡大率")),
      angle_(Filters::number(*this, L"回転")),
      spiral_(Filters::number(*this, L"渦巻"))
{
}

std::unique_ptr<ResourceBuffer> PolarFilter::filterVideo(Render::ObjectContext& ctx,
                                                         std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const double w = image->width, h = image->height;
    const double e = std::max(0.0, centre_.getValue(values));
    const double ring = std::max(zoom_.getValue(values), 1e-3) / 100.0 * (w + h) / pi;
    const double rsize = ring + e;
    double theta = angle_.getValue(values);
    if (theta < 0) theta += 360.0 * std::ceil(-theta / 360.0);

    GpuLock lock;
    CommonResource& r = commonResource();
    auto& c = r.constants;
    c.rsize = static_cast<float>(rsize);
    c.offset = static_cast<float>(e);
    c.pix = static_cast<float>(theta * 2.0 * pi / 360.0 + 3.5 * pi);
    c.pia = static_cast<float>(static_cast<float>(spiral_.getValue(values)) * 2.0 * pi / ring);
    c.pio = static_cast<float>(std::min(std::fabs(c.pia * w * 2.0 * std::sqrt(2.0) / (2.0 * pi)), w));
    c.kx = static_cast<float>(w / (2.0 * pi));
    c.ky = static_cast<float>((h + e) / rsize);
    ctx.view.cx = 0;
    ctx.view.cy = 0;
    const double m = std::min(std::ceil(2.0 * rsize), static_cast<double>(ResourceBuffer::maxSide));
    auto output = Filters::newImage(static_cast<uint32_t>(m), static_cast<uint32_t>(m));
    Direct3D.context->updateSubresource(r.constantBuffer, &c);
    bindSampler(Direct3D, samplerMirrorU);
    r.shader.draw(*output, *image, r.constantBuffer, nullptr);
    return output;
}

// ---------------------------------------------------------------------------

ResizeFilter::ResizeFilter()
    : BuiltinEffect(Catalogue::effectOfClass(typeName)),
      zoom_(Filters::number(*this, L"拡大率")),
      x_(Filters::number(*this, L"X")),
      y_(Filters::number(*this, L"Y")),
      nearest_(Filters::check(*this, L"補間なし")),
      pixels_(Filters::check(*this, L"ピクセル数でサイズ指定"))
{
}

std::unique_ptr<ResourceBuffer> ResizeFilter::filterVideo(Render::ObjectContext& ctx,
                                                          std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const uint32_t w = image->width, h = image->height;
    const float f = static_cast<float>(zoom_.getValue(values)) * 0.01f;
    float bx, by;
    if (pixels_.value) {
        bx = static_cast<float>(Filters::roundPixels(x_.getValue(values))) / static_cast<float>(w);
        by = static_cast<float>(Filters::roundPixels(y_.getValue(values))) / static_cast<float>(h);
    } else {
        bx = static_cast<float>(x_.getValue(values)) * 0.01f;
        by = static_cast<float>(y_.getValue(values)) * 0.01f;
    }
    const float sx = f * bx, sy = f * by;
    if (sx == 1.0f && sy == 1.0f) return image;
    if (!(sx > 0.0f) || !(sy > 0.0f)) return nullptr;
    const float W = std::round(static_cast<float>(w) * sx), H = std::round(static_cast<float>(h) * sy);
    if (!(W >= 1.0f) || !(H >= 1.0f)) return nullptr;
    const auto side = [](float v) {
        return static_cast<uint32_t>(std::min(v, static_cast<float>(ResourceBuffer::maxSide)));
    };

    GpuLock lock;
    auto output = Filters::newImage(side(W), side(H));
    Resource::ShaderList& shaders = Resource::ResourceService::Get().shaders;
    if (nearest_.value) {
        bindSampler(Direct3D, samplerPointClamp);
        shaders.pixelShaders[Resource::ShaderList::sampleCopy].draw(*output, *image, nullptr);
        return output;
    }
    bindSampler(Direct3D, samplerClamp);
    const float inverseRatio[2] = {1.0f / sx, 1.0f / sy};
    const auto& constants = Filters::sharedConstants(inverseRatio, sizeof(inverseRatio));
    shaders.pixelShaders[Resource::ShaderList::resample].draw(*output, *image, constants, nullptr);
    return output;
}

}  // namespace Effect
