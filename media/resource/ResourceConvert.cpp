#include "media/resource/ResourceConvert.h"

#include <algorithm>
#include <vector>

#include "core/Failure.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/PixelConvert.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/BandPipeline.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "media/resource/YUVformat.h"
#include "platform/gpu/GpuLock.h"

namespace Media {

namespace Gpu = Platform::Gpu;

namespace {

constexpr uint32_t maxSide = 16384;

System::Exception unsupported(int32_t from, int32_t to)
{
    return System::makeFormattedNoteException("Media::ResourceConvert::convert", "unsupported convert format.",
                                              L"DXGI format %d -> %d", from, to);
}

const std::shared_ptr<Gpu::Buffer>& blockBuffer(const YUVformat::ConvertBlock& block)
{
    return Resource::ResourceService::Get().convertPool.constants(&block, sizeof(block));
}

// YUY2 converted on the CPU into the image's texture a band of rows at a
// time, bit for bit what the packed conversion shader gives: on the software
// rasteriser that pass costs ten times the conversion and the wider upload.
// Bands are converted on helpers while this thread uploads the ones before.
void uploadYuy2(const ImageBuffer& image, ResourceBuffer& target, const YUVformat::ConvertBlock& block)
{
    constexpr size_t bandBytes = 256 * 1024;
    const uint32_t width = target.width, height = target.height;
    const size_t rowHalves = static_cast<size_t>(width) * 4;
    const auto bandRows = static_cast<uint32_t>(std::max<size_t>(1, bandBytes / (rowHalves * 2)));
    auto& context = *target.Direct3D.context;
    auto make = [&](uint32_t band, uint8_t* bytes) {
        auto* halves = reinterpret_cast<uint16_t*>(bytes);
        const uint32_t top = band * bandRows, rows = std::min(bandRows, height - top);
        for (uint32_t r = 0; r < rows; ++r)
            PixelConvert::yuy2ToHalf(image.row(top + r), &halves[r * rowHalves], width, block.transform, block.offset);
    };
    auto use = [&](uint32_t band, uint8_t* bytes) {
        const uint32_t top = band * bandRows, rows = std::min(bandRows, height - top);
        const Gpu::Box box{0, top, 0, width, top + rows, 1};
        context.updateSubresource(target.texture, &box, bytes, static_cast<uint32_t>(rowHalves * 2));
    };
    BandPipeline::get().run((height + bandRows - 1) / bandRows, rowHalves * 2 * bandRows, BandPipeline::Step::of(make),
                            BandPipeline::Step::of(use));
    const float* alpha = block.transform + 12;
    if (alpha[0] == 0 && alpha[1] == 0 && alpha[2] == 0 && alpha[3] == 1 && block.offset[3] == 0) target.markOpaque();
}

}  // namespace

std::unique_ptr<ResourceBuffer> ResourceConvert::createFromImage(const ImageBuffer& image,
                                                                 const ConvertOptions& options)
{
    auto& direct3D = Direct3DService::Get();
    if (image.format == direct3D.pixelFormat) {
        auto buffer = ResourceBuffer::create(0, 0, image.format);
        buffer->uploadImage(image);
        return buffer;
    }
    auto buffer = ResourceBuffer::create(0, 0, direct3D.pixelFormat);
    ResourceConvert().convert(image, *buffer, options);
    return buffer;
}

std::unique_ptr<ResourceBuffer> ResourceConvert::createFromImage(const std::shared_ptr<const ImageBuffer>& image,
                                                                 const ConvertOptions& options)
{
    if (!image || image->width == 0 || image->height == 0) return nullptr;
    return createFromImage(*image, options);
}

void ResourceConvert::convert(const ImageBuffer& image, ResourceBuffer& target, const ConvertOptions& options)
{
    if (target.width != image.width || target.height != image.height || !target.texture || target.sharesTexture()) {
        target.width = std::min(image.width, maxSide);
        target.height = std::min(image.height, maxSide);
        target.release();
        target.createTexture2D(nullptr, false);  // the conversion writes every pixel
    }
    int entry;
    const YUVformat::ConvertBlock* block = nullptr;
    const auto& table = YUVformat::yuvToRgb();
    switch (image.format) {
        case PixelFormat::R16G16B16A16_FLOAT:
        case PixelFormat::R16G16B16A16_UNORM:
            entry = 2;
            break;
        case PixelFormat::R16G16B16A16_SNORM:
            entry = 0;
            block = &table.entries.at(table.inputChoice(options.colorSetting, image.height, image.matrix)).sixteen;
            break;
        case PixelFormat::YUY2: {
            entry = 0;
            const auto& e = table.entries.at(table.inputChoice(options.colorSetting, image.height, image.matrix));
            block = options.fullRange ? &e.full : &e.limited;
            break;
        }
        case PixelFormat::R8G8B8A8_UNORM:
        case PixelFormat::B8G8R8A8_UNORM:
            entry = 12;
            break;
        case PixelFormat::B8G8R8X8_UNORM:
            entry = 14;
            break;
        default:
            throw unsupported(image.format, target.format);
    }
    if (target.format != PixelFormat::R16G16B16A16_FLOAT) throw unsupported(image.format, target.format);

    if (image.format == PixelFormat::YUY2) {
        uploadYuy2(image, target, *block);
        return;
    }
    Gpu::GpuLock lock;
    auto& resources = Resource::ResourceService::Get();
    ResourceBuffer* source = &resources.convertPool.upload(image);
    auto& shader = resources.shaders.pixelShaders[entry];
    if (block)
        shader.draw(target, *source, blockBuffer(*block), nullptr);
    else
        shader.draw(target, *source, nullptr);
}

std::shared_ptr<ImageBuffer> ResourceConvert::convert(RenderBuffer& frame, int32_t format)
{
    if (format != PixelFormat::R16G16B16A16_SNORM && format != PixelFormat::YUY2)
        throw unsupported(frame.format, format);
    return frame.beginRead(format, false).finish();
}

RenderBuffer& ResourceConvert::convertToTarget(RenderBuffer& frame, int32_t format)
{
    if (frame.format != PixelFormat::R16G16B16A16_FLOAT ||
        (format != PixelFormat::R16G16B16A16_SNORM && format != PixelFormat::YUY2))
        throw unsupported(frame.format, format);
    auto& direct3D = Direct3DService::Get();
    const auto& table = YUVformat::rgbToYuv();
    const auto& e = table.entries.at(table.outputChoice(direct3D.outputYUVColorSpace, frame.height));
    const bool sixteen = format == PixelFormat::R16G16B16A16_SNORM;
    const YUVformat::ConvertBlock& block = sixteen ? e.sixteen : direct3D.outputYUVColorRange != 0 ? e.full : e.limited;

    Gpu::GpuLock lock;
    auto& resources = Resource::ResourceService::Get();
    direct3D.context->psSetConstantBuffer(0, blockBuffer(block));
    if (sixteen) {
        RenderBuffer& temporary =
            resources.convertPool.target(PixelFormat::R16G16B16A16_SNORM, frame.width, frame.height);
        FrameDraw::draw(resources.shaders.pixelShaders[Resource::ShaderList::rgbToYuv], temporary,
                        frame.createShaderResourceView(), nullptr);
        return temporary;
    }
    // Packed by the conversion itself: one RGBA8 texel per pair is a YUY2 row.
    RenderBuffer& packed = resources.convertPool.target(PixelFormat::R8G8B8A8_UNORM, (frame.width + 1) / 2,
                                                        frame.height, Resource::ConvertPool::packedRows);
    FrameDraw::draw(resources.shaders.rgbToYuy2, packed, frame.createShaderResourceView(), nullptr);
    return packed;
}

}  // namespace Media
