#include "media/resource/PreviewFrameImage.h"

#include <cstring>

#include "media/PixelFormat.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"

namespace Media {

PreviewFrameImage::PreviewFrameImage() = default;

PreviewFrameImage::~PreviewFrameImage()
{
    Platform::Gpu::GpuLock lock;
    staging_.reset();
    target_.reset();
}

void PreviewFrameImage::update(RenderBuffer& frame)
{
    readBack(frame.createShaderResourceView(), frame.width, frame.height);
}

void PreviewFrameImage::readBack(const std::shared_ptr<Platform::Gpu::ShaderResourceView>& view, uint32_t width,
                                 uint32_t height)
{
    Platform::Gpu::GpuLock lock;
    if (!target_ || target_->width != width || target_->height != height) {
        staging_.reset();
        target_ = std::make_unique<RenderBuffer>(PixelFormat::R8G8B8A8_UNORM);
        target_->createTexture2D(width, height);
        staging_ = std::make_unique<CpuAccessBuffer>(width, height, PixelFormat::R8G8B8A8_UNORM);
    }
    // Without a resource service at construction the lookup raises its error.
    auto& shaders = shaderList ? *shaderList : Resource::ResourceService::Get().shaders;
    FrameDraw::draw(shaders.pixelShaders[Resource::ShaderList::copy], *target_, view, nullptr);
    Direct3D.context->copyResource(staging_->texture, target_->texture);
    CpuAccessBuffer::Mapping mapping(*staging_);
    std::lock_guard guard(mutex);
    image.allocate(width, height, mapping.mapped.rowPitch);
    std::memcpy(image.data.data(), mapping.mapped.data, static_cast<size_t>(mapping.mapped.rowPitch) * height);
}

}  // namespace Media
