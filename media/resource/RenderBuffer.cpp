#include "media/resource/RenderBuffer.h"

#include <cstring>
#include <stdexcept>

#include "core/Failure.h"
#include "media/PixelConvert.h"
#include "media/PixelFormat.h"
#include "media/resource/ResourceConvert.h"
#include "media/resource/ResourceService.h"

namespace Media {

namespace Gpu = Platform::Gpu;

namespace {

void check(Gpu::HRESULT hr, const char* call, const char* place)
{
    if (Gpu::failed(hr)) throw System::makeHResultException(call, place, hr);
}

// A side buffer cleared to its initial content. Every side-buffer format can
// be a render target, so one clear serves those Direct3D clears as a UAV too.
std::unique_ptr<ResourceBuffer> makeCleared(uint32_t width, uint32_t height, int32_t format,
                                                     const float (&color)[4])
{
    auto buffer = ResourceBuffer::create(width, height, format);
    buffer->clear(color);
    return buffer;
}

}  // namespace

RenderBuffer::RenderBuffer(int32_t format, uint32_t sampleCount, uint32_t sampleQuality)
    : format(format), sampleCount(sampleCount), sampleQuality(sampleQuality)
{
}

RenderBuffer::~RenderBuffer()
{
    release();
    shadows.clear();
    lights.clear();
    normalTransparentBuffer.reset();
    normalBuffer.reset();
    transparentDepthBuffer.reset();
    transparentBuffer.reset();
    depthBuffer.reset();
}

void RenderBuffer::createTexture2D(uint32_t newWidth, uint32_t newHeight)
{
    if (texture && newWidth == width && newHeight == height) return;
    width = newWidth;
    height = newHeight;
    release();
    Gpu::Texture2DDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.usage = Gpu::Usage::defaultUsage;
    desc.bindFlags = Gpu::Bind::renderTarget | Gpu::Bind::shaderResource;
    if (format == Direct3D.pixelFormat) desc.bindFlags |= Gpu::Bind::unorderedAccess;
    check(Direct3D.device->createTexture2D(desc, nullptr, texture), "Direct3D.device->CreateTexture2D",
          "Media::RenderBuffer::createTexture2D");
}

void RenderBuffer::createRenderTargetView()
{
    renderTargetView.reset();
    check(Direct3D.device->createRenderTargetView(texture, renderTargetView),
          "Direct3D.device->CreateRenderTargetView", "Media::RenderBuffer::createRenderTargetView");
}

const std::shared_ptr<Gpu::ShaderResourceView>& RenderBuffer::createShaderResourceView()
{
    if (!shaderResourceView)
        check(Direct3D.device->createShaderResourceView(texture, shaderResourceView),
              "Direct3D.device->CreateShaderResourceView", "Media::RenderBuffer::createShaderResourceView");
    return shaderResourceView;
}

const std::shared_ptr<Gpu::UnorderedAccessView>& RenderBuffer::createUnorderedAccessView()
{
    if (!unorderedAccessView)
        check(Direct3D.device->createUnorderedAccessView(texture, unorderedAccessView),
              "Direct3D.device->CreateUnorderedAccessView", "Media::RenderBuffer::createUnorderedAccessView");
    return unorderedAccessView;
}

void RenderBuffer::release()
{
    unorderedAccessView.reset();
    shaderResourceView.reset();
    renderTargetView.reset();
    texture.reset();
}

ResourceBuffer& RenderBuffer::getDepthBuffer()
{
    static const float zero[4] = {0, 0, 0, 0};
    if (!depthBuffer) depthBuffer = makeCleared(width, height, PixelFormat::R32_FLOAT, zero);
    return *depthBuffer;
}

ResourceBuffer& RenderBuffer::getTransparentBuffer()
{
    static const float zero[4] = {0, 0, 0, 0};
    if (!transparentBuffer) transparentBuffer = makeCleared(width, height, format, zero);
    return *transparentBuffer;
}

ResourceBuffer& RenderBuffer::getTransparentDepthBuffer()
{
    static const float zero[4] = {0, 0, 0, 0};
    if (!transparentDepthBuffer) transparentDepthBuffer = makeCleared(width, height, PixelFormat::R32_FLOAT, zero);
    return *transparentDepthBuffer;
}

ResourceBuffer& RenderBuffer::getNormalBuffer()
{
    static const float none[4] = {0, 0, 0, -1};
    if (!normalBuffer) normalBuffer = makeCleared(width, height, PixelFormat::R16G16B16A16_FLOAT, none);
    return *normalBuffer;
}

ResourceBuffer& RenderBuffer::getNormalTransparentBuffer()
{
    static const float none[4] = {0, 0, 0, -1};
    if (!normalTransparentBuffer)
        normalTransparentBuffer = makeCleared(width, height, PixelFormat::R16G16B16A16_FLOAT, none);
    return *normalTransparentBuffer;
}

ResourceBuffer& RenderBuffer::getShadowBuffer(size_t light)
{
    static const float lit[4] = {1, 1, 1, 1};
    auto& slot = shadows.at(light);
    if (!slot) {
        const auto side = static_cast<uint32_t>(Direct3D.shadowBufferSize);
        slot = makeCleared(side, side, PixelFormat::R32G32_FLOAT, lit);
    }
    return *slot;
}

std::unique_ptr<ResourceBuffer> RenderBuffer::toResourceBuffer(bool copy)
{
    auto image = ResourceBuffer::create(width, height, Direct3D.pixelFormat);
    if (copy) {
        Direct3D.context->copyResource(image->texture, texture);
    } else {
        auto& shaders = Resource::ResourceService::Get().shaders;
        shaders.pixelShaders[14].draw(*image, *this);
    }
    return image;
}

std::shared_ptr<Gpu::Texture2D> RenderBuffer::readBackTexture()
{
    Gpu::Texture2DDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.usage = Gpu::Usage::staging;
    desc.cpuRead = true;
    std::shared_ptr<Gpu::Texture2D> staging;
    check(Direct3D.device->createTexture2D(desc, nullptr, staging),
          "Direct3DService::Get().device->CreateTexture2D", "Media::CpuAccessBuffer::CpuAccessBuffer");
    Direct3D.context->copyResource(staging, texture);
    return staging;
}

namespace {

// Unmaps when the read-back ends, also by an exception.
class MappedScope {
public:
    MappedScope(Gpu::DeviceContext& context, std::shared_ptr<Gpu::Texture2D> texture, const char* place)
        : context_(context), texture_(std::move(texture))
    {
        check(context_.map(texture_, mapped), "Direct3D.context->Map", place);
    }
    ~MappedScope() { context_.unmap(texture_); }
    MappedScope(const MappedScope&) = delete;
    MappedScope& operator=(const MappedScope&) = delete;

    Gpu::MappedSubresource mapped;

private:
    Gpu::DeviceContext& context_;
    std::shared_ptr<Gpu::Texture2D> texture_;
};

}  // namespace

std::shared_ptr<ImageBuffer> RenderBuffer::copyToImageBuffer()
{
    MappedScope scope(*Direct3D.context, readBackTexture(), "Media::RenderBuffer::copyToImageBuffer");
    auto image = std::make_shared<ImageBuffer>(format);
    image->allocate(width, height, scope.mapped.rowPitch);
    std::memcpy(image->data.data(), scope.mapped.data, static_cast<size_t>(scope.mapped.rowPitch) * height);
    return image;
}

std::shared_ptr<ImageBuffer> RenderBuffer::toImageBuffer(int32_t requested, bool straightAlpha)
{
    if (requested == PixelFormat::YUY2 || requested == PixelFormat::R16G16B16A16_SNORM)
        return ResourceConvert().convert(*this, requested);
    int entry = 2;
    if (requested == PixelFormat::R8G8B8A8_UNORM || requested == PixelFormat::B8G8R8A8_UNORM)
        entry = straightAlpha ? 13 : 15;
    else if (requested == PixelFormat::B8G8R8X8_UNORM)
        entry = 14;
    RenderBuffer temporary(requested);
    temporary.createTexture2D(width, height);
    auto& shaders = Resource::ResourceService::Get().shaders;
    shaders.pixelShaders[entry].draw(temporary, createShaderResourceView());
    return temporary.copyToImageBuffer();
}

void RenderBuffer::copyToRGBA(void* destination)
{
    if (format != PixelFormat::R8G8B8A8_UNORM && format != PixelFormat::B8G8R8A8_UNORM)
        throw System::makeMessageException("Media::RenderBuffer::copyToRGBA", "invalid pixel format.");
    MappedScope scope(*Direct3D.context, readBackTexture(), "Media::RenderBuffer::copyToRGBA");
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    auto* out = static_cast<uint8_t*>(destination);
    const auto* in = static_cast<const uint8_t*>(scope.mapped.data);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(out + y * rowBytes, in + static_cast<size_t>(y) * scope.mapped.rowPitch, rowBytes);
}

std::shared_ptr<ImageBuffer> RenderBuffer::copyToYUY2()
{
    MappedScope scope(*Direct3D.context, readBackTexture(), "Media::RenderBuffer::copyToYUY2");
    auto image = ImageBuffer::create(PixelFormat::YUY2, width, height);
    image->convertFromYUV444(scope.mapped.data, width, height, scope.mapped.rowPitch);
    return image;
}

}  // namespace Media
