#include "media/resource/PreviewFrameImage.h"

#include <cstring>

#include "core/Failure.h"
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
        target_ = std::make_unique<RenderBuffer>(PixelFormat::R8G8B8A8_UNORM);
        target_->createTexture2D(width, height);
    }
    // Without a resource service at construction the lookup raises its error.
    auto& shaders = shaderList ? *shaderList : Resource::ResourceService::Get().shaders;
    FrameDraw::draw(shaders.pixelShaders[Resource::ShaderList::copy], *target_, view, nullptr);
    Platform::Gpu::PendingRead read;
    Direct3D.context->beginRead(target_->texture, read);
    std::lock_guard guard(mutex);
    image.allocate(width, height, width * 4);
    const auto hr = read.finish(image.data.data(), width * 4);
    if (Platform::Gpu::failed(hr))
        throw System::makeHResultException("Direct3D.context->Map", "Media::PreviewFrameImage::readBack", hr);
}

}  // namespace Media
