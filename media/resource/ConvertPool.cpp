#include "media/resource/ConvertPool.h"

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
    frameCopies_.clear();
    uploads_.clear();
    targets_.clear();
}

Media::RenderBuffer& ConvertPool::target(int32_t format, uint32_t width, uint32_t height)
{
    auto& slot = targets_[format];
    if (!slot) slot = std::make_unique<Media::RenderBuffer>(format);
    slot->createTexture2D(width, height);
    return *slot;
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
