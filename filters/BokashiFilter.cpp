#include "filters/BokashiFilter.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "filters/FilterCommon.h"
#include "media/ConstantBuffer.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "platform/os/Thread.h"
#include "render/ObjectContext.h"
#include "shaders/FilterShaders.h"

namespace Effect {

using Media::ResourceBuffer;
using Platform::Gpu::GpuLock;

namespace {

const Shaders::Blob* const pixelCode[6] = {
    &Shaders::Embedded::BokashiGrownHorizontal, &Shaders::Embedded::BokashiGrownVertical,
    &Shaders::Embedded::BokashiKeptHorizontal,  &Shaders::Embedded::BokashiKeptVertical,
    &Shaders::Embedded::BokashiEdgeHorizontal,  &Shaders::Embedded::BokashiEdgeVertical,
};
const Shaders::Blob* const computeCode[6] = {
    &Shaders::Embedded::BokashiRunningGrownHorizontal, &Shaders::Embedded::BokashiRunningGrownVertical,
    &Shaders::Embedded::BokashiRunningKeptHorizontal,  &Shaders::Embedded::BokashiRunningKeptVertical,
    &Shaders::Embedded::BokashiRunningEdgeHorizontal,  &Shaders::Embedded::BokashiRunningEdgeVertical,
};
const Shaders::Blob* const segmentCode[6] = {
    &Shaders::Embedded::BokashiSegmentGrownHorizontal, &Shaders::Embedded::BokashiSegmentGrownVertical,
    &Shaders::Embedded::BokashiSegmentKeptHorizontal,  &Shaders::Embedded::BokashiSegmentKeptVertical,
    &Shaders::Embedded::BokashiSegmentEdgeHorizontal,  &Shaders::Embedded::BokashiSegmentEdgeVertical,
};

// Lines a compute group walks (the shaders' numthreads).
constexpr uint32_t linesPerGroup = 64;
// Pixels of a line one thread of the stretch shaders slides over.
constexpr uint32_t stretch = 32;
// The widest radius per axis the CPU loops take: their rings of rows grow
// with it.
constexpr int32_t cpuRadiusLimit = 1000;
// Threads the CPU loops share out to, the caller included: more wait on the
// memory and on one another (measured slower at 16 than at 8).
constexpr unsigned cpuTeamLimit = 8;
// Rows of the result uploaded at a time.
constexpr uint32_t cpuUploadBand = 64;

// A pass's output image, its size and the range given to the shaders.
std::unique_ptr<ResourceBuffer> passOutput(Platform::Gpu::DeviceContext& context, BokashiFilter::CommonResource& r,
                                           uint32_t width, uint32_t height, int32_t range)
{
    auto output = Filters::newImage(width, height);
    r.constants = {static_cast<int32_t>(output->width), static_cast<int32_t>(output->height), range,
                   1.0f / static_cast<float>(2 * range + 1)};
    context.updateSubresource(r.constantBuffer, &r.constants);
    return output;
}

}  // namespace

BokashiResource::BokashiResource()
{
    GpuLock lock;
    for (int i = 0; i < 6; ++i) {
        pixelShaders[i].loadFromMemory(pixelCode[i]->data, pixelCode[i]->size);
        computeShaders[i].loadFromMemory(computeCode[i]->data, computeCode[i]->size);
        segmentShaders[i].loadFromMemory(segmentCode[i]->data, segmentCode[i]->size);
    }
    Filters::createConstantBuffer(constantBuffer, sizeof(constants));
    const auto& device = Media::Direct3DService::Get().device;
    sumsOnCpu = Filters::CpuBoxBlur::supported() && device && device->renderer().find("llvmpipe") != std::string::npos;
}

const wchar_t* BokashiFilter::effectName()
{
    return Catalogue::effectOfClass(typeName).name;
}

BokashiFilter::BokashiFilter()
    : SharedResourceEffect(Catalogue::effectOfClass(typeName)),
      range_(Filters::number(*this, L"範囲")),
      aspect_(Filters::number(*this, L"縦横比")),
      strength_(Filters::number(*this, L"光の強さ")),
      fixedSize_(Filters::check(*this, L"サイズ固定"))
{
}

BokashiFilter::~BokashiFilter() = default;

std::shared_ptr<EffectBase> BokashiFilter::create()
{
    return std::make_shared<BokashiFilter>();
}

std::unique_ptr<ResourceBuffer> BokashiFilter::blurPassPixel(std::unique_ptr<ResourceBuffer> image,
                                                             Media::PixelShader& shader, uint32_t width,
                                                             uint32_t height, int32_t range)
{
    if (range == 0) return image;
    GpuLock lock;
    auto output = passOutput(*Direct3D.context, commonResource(), width, height, range);
    shader.draw(*output, *image, nullptr);
    return output;
}

std::unique_ptr<ResourceBuffer> BokashiFilter::blurPassCompute(std::unique_ptr<ResourceBuffer> image,
                                                               Media::ComputeShader& shader, uint32_t width,
                                                               uint32_t height, int32_t range, uint32_t groupsX,
                                                               uint32_t groupsY)
{
    if (range == 0) return image;
    GpuLock lock;
    auto output = passOutput(*Direct3D.context, commonResource(), width, height, range);
    if (!image->shaderResourceView) image->createShaderResourceView();
    Direct3D.context->csSetShaderResource(0, image->shaderResourceView);
    Direct3D.setComputeUnorderedAccessView(0, *output);
    shader.dispatch(groupsX, groupsY, 1);
    Direct3D.context->csSetShaderResource(0, nullptr);
    Direct3D.context->csSetUnorderedAccessView(0, nullptr);
    return output;
}

std::unique_ptr<ResourceBuffer> BokashiFilter::blurPassSegments(std::unique_ptr<ResourceBuffer> image, int index,
                                                                uint32_t width, uint32_t height, int32_t range)
{
    const bool vertical = (index & 1) != 0;
    const uint32_t w = std::min(width, ResourceBuffer::maxSide), h = std::min(height, ResourceBuffer::maxSide);
    const uint32_t lines = vertical ? w : h, along = vertical ? h : w;
    return blurPassCompute(std::move(image), commonResource().segmentShaders[index], width, height, range,
                           (lines + linesPerGroup - 1) / linesPerGroup, (along + stretch - 1) / stretch);
}

std::unique_ptr<ResourceBuffer> BokashiFilter::pass(std::unique_ptr<ResourceBuffer> image, int32_t mode, bool vertical,
                                                    int32_t range, bool compute)
{
    if (range == 0) return image;
    const uint32_t grow = mode == modeGrow ? 2u * static_cast<uint32_t>(range) : 0u;
    const uint32_t w = image->width + (vertical ? 0 : grow);
    const uint32_t h = image->height + (vertical ? grow : 0);
    const int index = mode * 2 + (vertical ? 1 : 0);
    CommonResource& r = commonResource();
    if (!compute) return blurPassSegments(std::move(image), index, w, h, range);
    const uint32_t cw = std::min(w, ResourceBuffer::maxSide), ch = std::min(h, ResourceBuffer::maxSide);
    const uint32_t groupsX = vertical ? (cw + linesPerGroup - 1) / linesPerGroup : 1;
    const uint32_t groupsY = vertical ? 1 : (ch + linesPerGroup - 1) / linesPerGroup;
    return blurPassCompute(std::move(image), r.computeShaders[index], w, h, range, groupsX, groupsY);
}

bool BokashiFilter::blursOnCpu(const ResourceBuffer& image, int32_t vertical, int32_t horizontal)
{
    return commonResource().sumsOnCpu && image.texture && image.width && image.height &&
           image.format == Media::PixelFormat::R16G16B16A16_FLOAT &&
           Direct3D.pixelFormat == Media::PixelFormat::R16G16B16A16_FLOAT && vertical <= cpuRadiusLimit &&
           horizontal <= cpuRadiusLimit;
}

std::unique_ptr<ResourceBuffer> BokashiFilter::blurOnCpu(std::unique_ptr<ResourceBuffer>& image,
                                                         Filters::CpuBoxBlur::Axis vertical,
                                                         Filters::CpuBoxBlur::Axis horizontal, int32_t mode)
{
    using Filters::CpuBoxBlur;
    GpuLock lock;
    CommonResource& r = commonResource();
    const uint32_t w = image->width, h = image->height;
    const uint32_t rw = CpuBoxBlur::resultSide(w, horizontal, mode, ResourceBuffer::maxSide);
    const uint32_t rh = CpuBoxBlur::resultSide(h, vertical, mode, ResourceBuffer::maxSide);
    // Rows of the result start on 16 bytes, as the loops' streamed stores need.
    const size_t pitch = 8 * (static_cast<size_t>(rw) + (rw & 1));
    // Grown only: touching fresh pages costs more than the blur.
    r.cpuSource.resize(std::max(r.cpuSource.size(), 4 * static_cast<size_t>(w) * h));
    r.cpuResult.resize(std::max(r.cpuResult.size(), pitch / 2 * rh));
    if (Platform::Gpu::failed(Direct3D.context->readTexture(image->texture, r.cpuSource.data(), 8 * w))) return {};
    image.reset();
    if (!r.team) r.team = std::make_unique<Filters::WorkTeam>(std::min(Platform::Os::usableProcessors(), cpuTeamLimit));
    // Each band of the result is uploaded as soon as it is made, while the
    // team makes the rest.
    auto output = Filters::newImage(rw, rh);
    struct Upload {
        Platform::Gpu::DeviceContext* context;
        const std::shared_ptr<Platform::Gpu::Texture2D>* texture;
        const uint16_t* rows;
        size_t pitch;
        uint32_t width;
    } upload{Direct3D.context, &output->texture, r.cpuResult.data(), pitch, rw};
    const Filters::ResultBands bands{[](void* c, uint32_t top, uint32_t count) {
                                         const Upload& u = *static_cast<const Upload*>(c);
                                         const Platform::Gpu::Box box{0, top, 0, u.width, top + count, 1};
                                         u.context->updateSubresource(*u.texture, &box, u.rows + top * (u.pitch / 2),
                                                                      static_cast<uint32_t>(u.pitch));
                                     },
                                     &upload, cpuUploadBand};
    r.cpuBlur.blur(r.cpuSource.data(), w, h, 8 * static_cast<size_t>(w), vertical, horizontal, mode, r.cpuResult.data(),
                   rw, rh, pitch, *r.team, bands);
    return output;
}

std::unique_ptr<ResourceBuffer> BokashiFilter::blur(std::unique_ptr<ResourceBuffer> image, int32_t radius, float aspect,
                                                    int32_t mode)
{
    if (radius <= 0 || !image) return image;
    mode = std::clamp(mode, 0, 2);
    int32_t v = radius, h = radius;
    if (aspect > 0) v = std::max(0, static_cast<int32_t>((1.0f - aspect) * static_cast<float>(radius)));
    if (aspect < 0) h = std::max(0, static_cast<int32_t>((1.0f + aspect) * static_cast<float>(radius)));
    if (blursOnCpu(*image, v, h))
        if (auto blurred = blurOnCpu(image, {v - v / 2, v / 2}, {h - h / 2, h / 2}, mode)) return blurred;
    const bool compute = v + h >= 200;
    GpuLock lock;
    Direct3D.context->csSetConstantBuffer(0, commonResource().constantBuffer);
    image = pass(std::move(image), mode, true, v - v / 2, compute);
    image = pass(std::move(image), mode, false, h - h / 2, compute);
    image = pass(std::move(image), mode, true, v / 2, compute);
    image = pass(std::move(image), mode, false, h / 2, compute);
    return image;
}

std::unique_ptr<ResourceBuffer> BokashiFilter::blurSinglePass(std::unique_ptr<ResourceBuffer> image, int32_t radius)
{
    if (radius <= 0 || !image) return image;
    if (blursOnCpu(*image, radius, radius))
        if (auto blurred = blurOnCpu(image, {radius, 0}, {radius, 0}, modeGrow)) return blurred;
    const bool compute = radius >= 200;
    GpuLock lock;
    Direct3D.context->csSetConstantBuffer(0, commonResource().constantBuffer);
    image = pass(std::move(image), modeGrow, true, radius, compute);
    return pass(std::move(image), modeGrow, false, radius, compute);
}

std::unique_ptr<ResourceBuffer> BokashiFilter::filterVideo(Render::ObjectContext& ctx,
                                                           std::unique_ptr<ResourceBuffer> image)
{
    const auto values = ctx.valueContext();
    const int32_t mode = fixedSize_.value ? modeEdge : modeGrow;
    const float aspect = static_cast<float>(aspect_.getValue(values) * 0.01);
    const int32_t radius = Filters::roundPixels(range_.getValue(values));
    const int32_t strength = Filters::roundPixels(strength_.getValue(values));
    if (strength <= 0) return blur(std::move(image), radius, aspect, mode);
    const float k = 1.0f + 0.15f * static_cast<float>(strength);
    GpuLock lock;
    auto bright = Filters::exponential(*image, k);
    bright = blur(std::move(bright), radius, aspect, mode);
    image.reset();
    return Filters::logarithm(*bright, 1.0f / k);
}

}  // namespace Effect
