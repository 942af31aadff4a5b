#include "media/resource/ConvertPool.h"

#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/RenderBuffer.h"
#include "platform/gpu/GpuLock.h"

namespace Resource {

ConvertPool::ConvertPool() = default;

ConvertPool::~ConvertPool()
{
    Platform::Gpu::GpuLock lock;
    constants_.clear();
    frameCopies_.clear();
    packedUpload_.reset();
    uploads_.clear();
    targets_.clear();
}

Media::RenderBuffer& ConvertPool::target(int32_t format, uint32_t width, uint32_t height, Use use)
{
    auto& slots = targets_[{format, use}];
    for (auto& slot : slots)
        if (!slot->texture || !slot->texture->reading()) {
            slot->createTexture2D(width, height);
            return *slot;
        }
    slots.push_back(std::make_unique<Media::RenderBuffer>(format));
    slots.back()->createTexture2D(width, height);
    return *slots.back();
}

Media::ResourceBuffer& ConvertPool::uploadPacked(const Media::ImageBuffer& image)
{
    const uint32_t pairs = (image.width + 1) / 2;
    auto& slot = packedUpload_;
    if (!slot || slot->width != pairs || slot->height != image.height)
        slot = Media::ResourceBuffer::create(pairs, image.height, Media::PixelFormat::R8G8B8A8_UNORM);
    slot->Direct3D.context->updateSubresource(slot->texture, nullptr, image.data.data(), image.pitch);
    return *slot;
}

const std::shared_ptr<Platform::Gpu::Buffer>& ConvertPool::constants(const void* data, uint32_t size)
{
    auto& slot = constants_[size];
    if (!slot)
        Media::ConstantBufferCommon::create(slot, data, size);
    else
        Media::Direct3DService::Get().context->updateSubresource(slot, data);
    return slot;
}

Media::ResourceBuffer& ConvertPool::frameCopy(int32_t format, uint32_t width, uint32_t height)
{
    auto& slot = frameCopies_[format];
    if (!slot || slot->width != width || slot->height != height)
        slot = Media::ResourceBuffer::create(width, height, format);
    return *slot;
}

Media::ResourceBuffer& ConvertPool::upload(const Media::ImageBuffer& image)
{
    const int32_t gpuFormat =
        image.format == Media::PixelFormat::YUY2 ? Media::PixelFormat::G8R8_G8B8_UNORM : image.format;
    auto& slot = uploads_[image.format];
    if (slot && slot->texture && slot->width == image.width && slot->height == image.height &&
        slot->format == gpuFormat) {
        slot->Direct3D.context->updateSubresource(slot->texture, nullptr, image.data.data(), image.pitch);
        return *slot;
    }
    slot = Media::ResourceBuffer::create(0, 0, image.format);
    slot->uploadImage(image);
    return *slot;
}

}  // namespace Resource
