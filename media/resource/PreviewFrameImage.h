#pragma once
// An 8-bit RGBA copy of the last frame for the preview window and the
// player: written by the video render thread, read by the interface thread
// under the mutex.
#include <cstdint>
#include <memory>
#include <mutex>

#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/resource/ResourceMixins.h"
#include "platform/gpu/Device.h"

namespace Media {

class RenderBuffer;

class PreviewFrameImage : public Resource::ShaderResource,
                          public Resource::ShaderStateResource,
                          public Direct3DInstance {
public:
    PreviewFrameImage();
    ~PreviewFrameImage();
    PreviewFrameImage(const PreviewFrameImage&) = delete;
    PreviewFrameImage& operator=(const PreviewFrameImage&) = delete;

    void update(RenderBuffer& frame);
    // The view drawn through the plain copy into 8-bit RGBA, premultiplied as it is.
    void readBack(const std::shared_ptr<Platform::Gpu::ShaderResourceView>& view, uint32_t width, uint32_t height);

    ImageBuffer image{28};
    std::mutex mutex;

private:
    // Kept from frame to frame while the size stays, so that no frame-sized
    // texture is made per frame.
    std::unique_ptr<RenderBuffer> target_;
};

}  // namespace Media
