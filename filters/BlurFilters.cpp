#include "filters/BlurFilters.h"

#include <algorithm>
#include <cmath>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "shaders/FilterShaders.h"

namespace Effect {

using Media::ResourceBuffer;
using Platform::Gpu::GpuLock;

namespace {

void load(Media::PixelShader& shader, const Shaders::Blob& code)
{
    shader.loadFromMemory(code.data, code.size);
}

// Radii per axis from a radius and an aspect in -1 ... 1: a positive aspect
// shortens the vertical one, a negative one the horizontal one.
void splitRadius(int32_t radius, float aspect, int32_t& rx, int32_t& ry)
{
    rx = ry = radius;
    if (aspect > 0) ry = std::max(0, static_cast<int32_t>((1.0f - aspect) * static_cast<float>(radius)));
    if (aspect < 0) rx = std::max(0, static_cast<int32_t>((1.0f + aspect) * static_cast<float>(radius)));
}

}  // namespace

// ---------------------------------------------------------------------------

BorderBlurResource::BorderBlurResource()
{
    using namespace Shaders::Embedded;
    GpuLock lock;
    load(fade, BorderFade);
    load(alphaEdge, BorderAlphaEdge);
    load(alphaSumHorizontal, BorderAlphaSumHorizontal);
    load(alphaSumVertical, BorderAlphaSumVertical);
}

BorderBlurFilter::BorderBlurFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      range_(Filters::number(*this, L"範囲")),
      aspect_(Filters::number(*this, L"縦横比")),
      alphaBorder_(Filters::check(*this, L"透明度の境界をぼかす"))
{
}

std::unique_ptr<ResourceBuffer> BorderBlurFilter::filterVideo(Render::ObjectContext& ctx,
                                                              std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    int32_t rx, ry;
    splitRadius(std::max(0, Filters::roundPixels(range_.getValue(values))),
                static_cast<float>(aspect_.getValue(values) * 0.01), rx, ry);
    GpuLock lock;
    CommonResource& common = commonResource();
    struct {
        int32_t range[2];
        float divide[2];
    } constants = {{rx, ry}, {1.0f / static_cast<float>(2 * rx + 1), 1.0f / static_cast<float>(2 * ry + 1)}};
    const auto& buffer = Filters::sharedConstants(&constants, sizeof(constants));
    auto result = Filters::newImage(image->width, image->height);
    if (!alphaBorder_.value) {
        common.fade.draw(*result, *image, buffer, nullptr);
        return result;
    }
    common.alphaSumVertical.draw(*result, *image, buffer, nullptr);
    auto blurred = Filters::newImage(image->width, image->height);
    common.alphaSumHorizontal.draw(*blurred, *result, buffer, nullptr);
    common.alphaEdge.draw(*result, *image, *blurred, nullptr);
    return result;
}

// ---------------------------------------------------------------------------

BlurResource::BlurResource()
{
    GpuLock lock;
    load(radial, Shaders::Embedded::RadialBlur);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

BlurFilter::BlurFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      range_(Filters::number(*this, L"範囲")),
      x_(Filters::number(*this, L"X")),
      y_(Filters::number(*this, L"Y")),
      fixedSize_(Filters::check(*this, L"サイズ固定"))
{
}

std::unique_ptr<ResourceBuffer> BlurFilter::filterVideo(Render::ObjectContext& ctx,
                                                        std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    return radialBlur(*image, ctx.view.cx, ctx.view.cy, static_cast<float>(range_.getValue(values)),
                      static_cast<float>(x_.getValue(values)), static_cast<float>(y_.getValue(values)),
                      fixedSize_.value);
}

std::unique_ptr<ResourceBuffer> BlurFilter::radialBlur(const ResourceBuffer& image, float& cx, float& cy, float amount,
                                                       float x, float y, bool fixedSize)
{
    GpuLock lock;
    if (!(amount > 0)) return image.clone();
    // At 100 % the zoom would be infinite.
    amount = std::min(amount, 99.0f);
    CommonResource& common = commonResource();
    const auto w = static_cast<int32_t>(image.width), h = static_cast<int32_t>(image.height);
    const float cx0 = static_cast<float>(w) * 0.5f + x, cy0 = static_cast<float>(h) * 0.5f + y;
    const float z = 100.0f / (100.0f - amount);
    const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
    int32_t left = std::min(0, static_cast<int32_t>(cx0 - z * cx0 - 0.5f));
    int32_t top = std::min(0, static_cast<int32_t>(cy0 - z * cy0 - 0.5f));
    int32_t right = std::max(w, static_cast<int32_t>(cx0 - (cx0 - fw) * z + 0.5f));
    int32_t bottom = std::max(h, static_cast<int32_t>(cy0 - (cy0 - fh) * z + 0.5f));
    const double spanX = std::min(std::max(std::abs(left), right - w), w);
    const double spanY = std::min(std::max(std::abs(top), bottom - h), h);
    const int32_t n = std::max(10, static_cast<int32_t>(std::hypot(spanX, spanY)));
    if (fixedSize) {
        left = top = 0;
        right = w;
        bottom = h;
    } else {
        const auto limit = static_cast<int32_t>(ResourceBuffer::maxSide);
        if (right - left > limit) right = left + limit;
        if (bottom - top > limit) bottom = top + limit;
        cx -= static_cast<float>(right - w + left) * 0.5f;
        cy -= static_cast<float>(bottom - h + top) * 0.5f;
    }
    CommonResource& r = common;
    r.constants.sampleNum = n;
    r.constants.sampleStep = amount * 0.01f / static_cast<float>(n);
    r.constants.center[0] = cx0;
    r.constants.center[1] = cy0;
    r.constants.offset[0] = static_cast<float>(left);
    r.constants.offset[1] = static_cast<float>(top);
    Direct3D.context->updateSubresource(r.constantBuffer, &r.constants);
    auto output = Filters::newImage(static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top));
    r.radial.draw(*output, const_cast<ResourceBuffer&>(image), r.constantBuffer, nullptr);
    return output;
}

// ---------------------------------------------------------------------------

BlurDirectionResource::BlurDirectionResource()
{
    GpuLock lock;
    load(direction, Shaders::Embedded::DirectionBlur);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

BlurDirectionFilter::BlurDirectionFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      range_(Filters::number(*this, L"範囲")),
      angle_(Filters::number(*this, L"角度")),
      fixedSize_(Filters::check(*this, L"サイズ固定"))
{
}

std::unique_ptr<ResourceBuffer> BlurDirectionFilter::filterVideo(Render::ObjectContext& ctx,
                                                                 std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const auto length = static_cast<float>(range_.getValue(values));
    GpuLock lock;
    if (!(length > 0)) return image->clone();
    CommonResource& common = commonResource();
    const float theta = static_cast<float>(angle_.getValue(values)) * 0.017453292f;
    const float dx = -std::sin(theta) * length, dy = std::cos(theta) * length;
    const auto w = image->width, h = image->height;
    uint32_t rw = w, rh = h;
    if (!fixedSize_.value) {
        rw = w + 2 * static_cast<uint32_t>(std::ceil(std::fabs(dx)));
        rh = h + 2 * static_cast<uint32_t>(std::ceil(std::fabs(dy)));
    }
    const auto n = std::max<int32_t>(
        5, static_cast<int32_t>(std::ceil(std::min<double>(length, std::hypot(double(w), double(h))))));
    CommonResource& r = common;
    r.constants.offset[0] = (static_cast<float>(w) - static_cast<float>(rw)) * 0.5f;
    r.constants.offset[1] = (static_cast<float>(h) - static_cast<float>(rh)) * 0.5f;
    r.constants.step[0] = dx / static_cast<float>(n);
    r.constants.step[1] = dy / static_cast<float>(n);
    r.constants.stepRatio = 1;
    r.constants.sampleNum = n;
    Direct3D.context->updateSubresource(r.constantBuffer, &r.constants);
    auto output = Filters::newImage(rw, rh);
    r.direction.draw(*output, *image, r.constantBuffer, nullptr);
    return output;
}

// ---------------------------------------------------------------------------

BokehResource::BokehResource()
{
    using namespace Shaders::Embedded;
    GpuLock lock;
    load(directZero, BokehDirectZero);
    load(directClamp, BokehDirectClamp);
    load(reduced, BokehReduced);
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
}

BokehFilter::BokehFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      range_(Filters::number(*this, L"範囲")),
      strength_(Filters::number(*this, L"光の強さ")),
      shape_(Filters::select(*this, L"形状")),
      fixedSize_(Filters::check(*this, L"サイズ固定"))
{
}

Media::ResourceBuffer& BokehFilter::maskOf(int32_t shape, uint32_t n)
{
    if (!mask_ || maskShape_ != shape || maskSize_ != n) {
        mask_ = Resource::ResourceService::Get().figureList.createMaskImage(shape, {}, n, n);
        // A shape the list does not hold: the full square.
        if (!mask_) {
            mask_ = Filters::newImage(n, n);
            const float opaque[4] = {1, 1, 1, 1};
            mask_->clear(opaque);
        }
        maskShape_ = shape;
        maskSize_ = n;
    }
    return *mask_;
}

std::unique_ptr<ResourceBuffer> BokehFilter::apertureBlur(std::unique_ptr<ResourceBuffer> image, int32_t radius,
                                                          int32_t shape, bool fixedSize)
{
    if (radius <= 0) return image;
    GpuLock lock;
    CommonResource& r = commonResource();
    const auto w = static_cast<int32_t>(image->width), h = static_cast<int32_t>(image->height);
    const int32_t rw = fixedSize ? w : w + 2 * radius, rh = fixedSize ? h : h + 2 * radius;
    const int32_t whole = 2 * radius + 1;
    auto output = Filters::newImage(static_cast<uint32_t>(rw), static_cast<uint32_t>(rh));
    if (whole <= 80) {
        const int32_t n = whole;
        r.constants = {};
        r.constants.offset[0] = static_cast<float>(w - n - rw) * 0.5f;
        r.constants.offset[1] = static_cast<float>(h + n - rh) * 0.5f;
        r.constants.sampleNum = n;
        Media::ResourceBuffer& m = maskOf(shape, static_cast<uint32_t>(n));
        Direct3D.context->updateSubresource(r.constantBuffer, &r.constants);
        Direct3D.context->psSetConstantBuffer(0, r.constantBuffer);
        (fixedSize ? r.directClamp : r.directZero).draw(*output, *image, m, nullptr);
        return output;
    }
    const int32_t t = whole / 80 + 1;
    const int32_t n = (whole + t) / t;
    // The picture reduced by t, rows first, edges clamped.
    auto& shaders = Resource::ResourceService::Get().shaders;
    const int32_t shrink[2] = {t, 0};
    const uint32_t rh2 = static_cast<uint32_t>((h + t - 1) / t), rw2 = static_cast<uint32_t>((w + t - 1) / t);
    auto rows = Filters::newImage(static_cast<uint32_t>(w), rh2);
    shaders.pixelShaders[Resource::ShaderList::shrinkVertical].draw(
        *rows, *image, Filters::sharedConstants(shrink, sizeof(shrink)), nullptr);
    auto small = Filters::newImage(rw2, rh2);
    shaders.pixelShaders[Resource::ShaderList::shrinkHorizontal].draw(
        *small, *rows, Filters::sharedConstants(shrink, sizeof(shrink)), nullptr);
    rows.reset();
    image.reset();
    const float u = static_cast<float>(w - rw) * 0.5f, q = static_cast<float>(h - rh) * 0.5f;
    const auto fw = static_cast<float>(w), fh = static_cast<float>(h), ft = static_cast<float>(t);
    r.constants = {};
    r.constants.ratio[0] = 1.0f / fw;
    r.constants.ratio[1] = 1.0f / fh;
    r.constants.step[0] = ft / fw;
    r.constants.step[1] = ft / fh;
    r.constants.offset[0] = u / fw - static_cast<float>(n - 1) * ft / (2 * fw);
    r.constants.offset[1] = static_cast<float>(n + 1) * ft / (2 * fh) + q / fh;
    r.constants.sampleNum = n;
    Media::ResourceBuffer& m = maskOf(shape, static_cast<uint32_t>(n));
    Direct3D.context->updateSubresource(r.constantBuffer, &r.constants);
    Direct3D.context->psSetConstantBuffer(0, r.constantBuffer);
    Direct3D.setSamplerState(Resource::ResourceService::Get().samplerStates.get(fixedSize ? 1 : 0));
    r.reduced.draw(*output, *small, m, nullptr);
    return output;
}

std::unique_ptr<ResourceBuffer> BokehFilter::filterVideo(Render::ObjectContext& ctx,
                                                         std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const float k = 1.0f + 0.15f * static_cast<float>(strength_.getValue(values));
    const int32_t radius = std::max(0, Filters::roundPixels(range_.getValue(values)));
    GpuLock lock;
    auto bright = Filters::exponential(*image, k);
    image.reset();
    bright = apertureBlur(std::move(bright), radius, shape_.value, fixedSize_.value);
    return Filters::logarithm(*bright, 1.0f / k);
}

}  // namespace Effect
