#include "filters/LayoutFilters.h"

#include <algorithm>
#include <cmath>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "media/ResourceBuffer.h"
#include "media/Shader.h"
#include "media/resource/ShaderList.h"
#include "media/resource/StateLists.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"

namespace Effect {

using Media::ResourceBuffer;
using Platform::Gpu::GpuLock;

namespace {

constexpr int blendReplace = 4;
constexpr int rasterNoCull = 0;

// Counts from the items, which cannot go below 1.
int32_t countOf(const EffectItemNumber& item, const ValueContext& values)
{
    return std::clamp(Filters::roundPixels(item.getValue(values)), 1, 100);
}

uint32_t side(uint64_t v)
{
    return static_cast<uint32_t>(std::min<uint64_t>(v, ResourceBuffer::maxSide));
}

}  // namespace

ImageLoop::ImageLoop()
    : BuiltinEffect(Catalogue::effectOfClass(typeName)),
      columns_(Filters::number(*this, L"横回数")),
      rows_(Filters::number(*this, L"縦回数")),
      offsetX_(Filters::number(*this, L"オフセットX")),
      offsetY_(Filters::number(*this, L"オフセットY")),
      individual_(Filters::check(*this, L"個別オブジェクト"))
{
    quad_.vertices.resize(4);
}

void ImageLoop::tile(ResourceBuffer& target, ResourceBuffer& source, float uL, float uR, float vT, float vB)
{
    // Clip space corners: bottom left, bottom right, top right, top left.
    const float corners[4][4] = {{-1, -1, uL, vB}, {1, -1, uR, vB}, {1, 1, uR, vT}, {-1, 1, uL, vT}};
    for (int i = 0; i < 4; ++i)
        quad_.vertices[i] = {corners[i][0], corners[i][1], 0, corners[i][2], corners[i][3], 1, 0};
    GpuLock lock;
    Direct3D.setSamplerState(samplerStates->get(samplerLoop));
    Direct3D.setBlendState(blendStates->get(blendReplace));
    Direct3D.setRasterizerState(rasterizerStates->get(rasterNoCull));
    Direct3D.setVertexShader(Media::FullFrameDraw::get().texcoordVertexShader());
    Direct3D.setPixelShader(shaderList->pixelShaders[Resource::ShaderList::sampleCopy]);
    Direct3D.setRenderTarget(target);
    drawWithTexture(&source, quad_);
}

std::unique_ptr<ResourceBuffer> ImageLoop::filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const int32_t a = countOf(columns_, values), b = countOf(rows_, values);
    const auto ox = static_cast<float>(offsetX_.getValue(values));
    const auto oy = static_cast<float>(offsetY_.getValue(values));
    const uint32_t w = image->width, h = image->height;
    if (!image->texture || !w || !h || !shaderList) return image;

    GpuLock lock;
    if (!individual_.value) {
        auto output = Filters::newImage(side(uint64_t{w} * a), side(uint64_t{h} * b));
        tile(*output, *image, ox, static_cast<float>(a) + ox, oy, static_cast<float>(b) + oy);
        return output;
    }
    const int32_t n = a * b;
    ctx.individualCount *= n;
    ctx.individualIndex *= n;
    auto scrolled = Filters::newImage(w, h);
    tile(*scrolled, *image, ox, 1 + ox, oy, 1 + oy);
    image.reset();
    for (int32_t i = 0; i < b; ++i)
        for (int32_t j = 0; j < a; ++j) {
            Render::ObjectContext copy = ctx;
            copy.view.x += static_cast<float>((j - (a - 1) * 0.5) * w);
            copy.view.y += static_cast<float>((i - (b - 1) * 0.5) * h);
            auto piece = copy.filterBuffer(scrolled->clone(), this, &ctx);
            copy.outputVideo(piece);
            ++ctx.individualIndex;
        }
    ctx.transformDone = true;
    ctx.collectOutputAnchors(static_cast<int32_t>(side(uint64_t{w} * a)), static_cast<int32_t>(side(uint64_t{h} * b)));
    return nullptr;
}

// ---------------------------------------------------------------------------

ObjectDivide::ObjectDivide()
    : BuiltinEffect(Catalogue::effectOfClass(typeName)),
      columns_(Filters::number(*this, L"横分割数")),
      rows_(Filters::number(*this, L"縦分割数"))
{
}

std::unique_ptr<ResourceBuffer> ObjectDivide::filterVideo(Render::ObjectContext& ctx,
                                                          std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const int32_t c = countOf(columns_, values), r = countOf(rows_, values);
    const uint64_t W = image->width, H = image->height;
    const int32_t n = r * c;
    ctx.individualCount *= n;
    ctx.individualIndex *= n;
    GpuLock lock;
    for (int32_t k = 0; k < r; ++k) {
        const uint64_t y0 = k * H / r, t = (k + 1) * H / r - y0;
        for (int32_t i = 0; i < c; ++i) {
            const uint64_t x0 = i * W / c, s = (i + 1) * W / c - x0;
            // More columns or rows than pixels leave some pieces empty: no
            // image can be made of them, but each still counts as an object.
            if (s > 0 && t > 0) {
                auto piece = Filters::newImage(static_cast<uint32_t>(s), static_cast<uint32_t>(t));
                piece->copyRegion(*image, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0),
                                  static_cast<uint32_t>(s), static_cast<uint32_t>(t));
                Render::ObjectContext copy = ctx;
                copy.view.x += static_cast<float>((static_cast<double>(s) - static_cast<double>(W)) * 0.5 +
                                                  static_cast<double>(x0));
                copy.view.y += static_cast<float>((static_cast<double>(t) - static_cast<double>(H)) * 0.5 +
                                                  static_cast<double>(y0));
                piece = copy.filterBuffer(std::move(piece), this, &ctx);
                copy.outputVideo(piece);
            }
            ++ctx.individualIndex;
        }
    }
    ctx.transformDone = true;
    ctx.collectOutputAnchors(static_cast<int32_t>(W), static_cast<int32_t>(H));
    return nullptr;
}

}  // namespace Effect
