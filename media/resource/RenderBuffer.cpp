#include "media/resource/RenderBuffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/Failure.h"
#include "media/ConstantBuffer.h"
#include "media/PixelFormat.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/ResourceConvert.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"

namespace Media {

namespace Gpu = Platform::Gpu;

namespace {

void check(Gpu::HRESULT hr, const char* call, const char* place)
{
    if (Gpu::failed(hr)) throw System::makeHResultException(call, place, hr);
}

// A side buffer cleared to its initial content. Every side-buffer format can
// be a render target, so one clear serves those Direct3D clears as a UAV too.
std::unique_ptr<ResourceBuffer> makeCleared(uint32_t width, uint32_t height, int32_t format, const float (&color)[4])
{
    auto buffer = ResourceBuffer::create(width, height, format);
    buffer->clear(color);
    return buffer;
}

}  // namespace

RenderBuffer::RenderBuffer(int32_t format)
    : format(format), sampleCount(Direct3D.sampleDesc.count), sampleQuality(Direct3D.sampleDesc.quality)
{
}

RenderBuffer::~RenderBuffer()
{
    Gpu::GpuLock lock;
    release();
    shadows.clear();
    spareShadows.clear();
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
    Gpu::GpuLock lock;
    width = newWidth;
    height = newHeight;
    release();
    depthBuffer.reset();
    transparentBuffer.reset();
    transparentDepthBuffer.reset();
    normalBuffer.reset();
    normalTransparentBuffer.reset();
    drawn3D = {};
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
    check(Direct3D.device->createRenderTargetView(texture, renderTargetView), "Direct3D.device->CreateRenderTargetView",
          "Media::RenderBuffer::createRenderTargetView");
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
        while (!spareShadows.empty() && !slot) {
            std::unique_ptr<ResourceBuffer> spare = std::move(spareShadows.back());
            spareShadows.pop_back();
            if (spare->width != side || spare->height != side) continue;
            Gpu::GpuLock lock;
            spare->clear(lit);
            slot = std::move(spare);
        }
        if (!slot) slot = makeCleared(side, side, PixelFormat::R32G32_FLOAT, lit);
    }
    return *slot;
}

void RenderBuffer::addDrawn3D(const Gpu::Rect& area)
{
    const Gpu::Rect a{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, static_cast<int32_t>(width)),
                      std::min(area.bottom, static_cast<int32_t>(height))};
    if (a.left >= a.right || a.top >= a.bottom) return;
    if (drawn3D.left >= drawn3D.right) {
        drawn3D = a;
        return;
    }
    drawn3D = {std::min(drawn3D.left, a.left), std::min(drawn3D.top, a.top), std::max(drawn3D.right, a.right),
               std::max(drawn3D.bottom, a.bottom)};
}

void RenderBuffer::clearSideBuffers()
{
    static const float zero[4] = {0, 0, 0, 0};
    static const float none[4] = {0, 0, 0, -1};
    Gpu::GpuLock lock;
    if (drawn3D.left < drawn3D.right) {
        for (ResourceBuffer* b : {depthBuffer.get(), transparentBuffer.get(), transparentDepthBuffer.get()})
            if (b) b->clear(zero);
        for (ResourceBuffer* b : {normalBuffer.get(), normalTransparentBuffer.get()})
            if (b) b->clear(none);
    }
    drawn3D = {};
    lights.clear();
    for (auto& s : shadows)
        if (s) spareShadows.push_back(std::move(s));
    shadows.clear();
}

std::unique_ptr<ResourceBuffer> RenderBuffer::toResourceBuffer(bool copy)
{
    Gpu::GpuLock lock;
    auto image = ResourceBuffer::create(width, height, Direct3D.pixelFormat);
    if (copy)
        Direct3D.context->copyResource(image->texture, texture);
    else
        FrameDraw::draw(Resource::ResourceService::Get().shaders.pixelShaders[Resource::ShaderList::opaque], *image,
                        *this);
    return image;
}

ResourceBuffer& RenderBuffer::copyAreaToPool(const Gpu::Rect& area)
{
    Gpu::GpuLock lock;
    ResourceBuffer& copy = Resource::ResourceService::Get().convertPool.frameCopy(format, width, height);
    const int64_t left = std::max<int64_t>(area.left, 0), top = std::max<int64_t>(area.top, 0);
    const int64_t right = std::min<int64_t>(area.right, width), bottom = std::min<int64_t>(area.bottom, height);
    if (left < right && top < bottom) {
        const Gpu::Box box{static_cast<uint32_t>(left),  static_cast<uint32_t>(top),    0,
                           static_cast<uint32_t>(right), static_cast<uint32_t>(bottom), 1};
        Direct3D.context->copySubresourceRegion(copy.texture, box.left, box.top, texture, &box);
    }
    return copy;
}

void FrameRead::finish(void* rows, uint32_t rowPitch)
{
    if (!onCpu) {
        const Gpu::HRESULT hr = read.finish(rows, rowPitch);
        if (Gpu::failed(hr))
            throw System::makeHResultException("Direct3D.context->Map", "Media::FrameRead::finish", hr);
        return;
    }
    finishOnCpu(rows, rowPitch, false, 4);
}

void FrameRead::finishAsDib(void* rows, uint32_t stride, uint32_t bytesPerPixel)
{
    if (!onCpu || (bytesPerPixel != 3 && bytesPerPixel != 4))
        throw System::makeHResultException("Direct3D.context->Map", "Media::FrameRead::finishAsDib", Gpu::E_INVALIDARG);
    finishOnCpu(rows, stride, true, bytesPerPixel);
}

void FrameRead::finishOnCpu(void* rows, uint32_t rowPitch, bool bottomUp, uint32_t bytesPerPixel)
{
    if (!rows || rowPitch < width * bytesPerPixel)
        throw System::makeHResultException("Direct3D.context->Map", "Media::FrameRead::finish", Gpu::E_INVALIDARG);
    // Bands small enough to stay in cache between their read and their conversion.
    constexpr uint32_t bandBytes = 512 * 1024;
    const uint32_t bandRows = std::max<uint32_t>(1, bandBytes / (width * 8));
    thread_local std::vector<uint16_t> halves;  // grows once per reading thread
    thread_local std::vector<uint8_t> row;      // a row of four bytes a pixel, for three-byte rows
    const size_t rowHalves = static_cast<size_t>(width) * 4;
    if (halves.size() < rowHalves * bandRows) halves.resize(rowHalves * bandRows);
    if (bytesPerPixel == 3 && row.size() < static_cast<size_t>(width) * 4) row.resize(static_cast<size_t>(width) * 4);
    struct Band {
        FrameRead& read;
        uint8_t* rows;
        uint32_t rowPitch;
        bool bottomUp;
        uint32_t bytesPerPixel;
        static void convert(void* context, uint32_t top, uint32_t count)
        {
            auto& b = *static_cast<Band*>(context);
            const uint32_t w = b.read.width;
            const size_t rowHalves = static_cast<size_t>(w) * 4;
            for (uint32_t y = 0; y < count; ++y) {
                const uint32_t at = b.bottomUp ? b.read.height - 1 - (top + y) : top + y;
                uint8_t* out = b.rows + static_cast<size_t>(at) * b.rowPitch;
                if (b.bytesPerPixel == 4) {
                    PixelConvert::halfToBytes(&halves[rowHalves * y], out, w, b.read.kind, b.read.bgra);
                } else {
                    PixelConvert::halfToBytes(&halves[rowHalves * y], row.data(), w, b.read.kind, b.read.bgra);
                    PixelConvert::bgrxToBgr(row.data(), out, w);
                }
                // A DIB's padding is zeros, so that files get the same bytes every time.
                if (b.bottomUp) std::memset(out + w * b.bytesPerPixel, 0, b.rowPitch - w * b.bytesPerPixel);
            }
        }
    } band{*this, static_cast<uint8_t*>(rows), rowPitch, bottomUp, bytesPerPixel};
    const Gpu::HRESULT hr =
        read.finishInBands(halves.data(), static_cast<uint32_t>(rowHalves * 2), bandRows, &Band::convert, &band);
    if (Gpu::failed(hr)) throw System::makeHResultException("Direct3D.context->Map", "Media::FrameRead::finish", hr);
}

std::shared_ptr<ImageBuffer> FrameRead::finish()
{
    std::shared_ptr<ImageBuffer> image;
    if (format == PixelFormat::YUY2) {
        image = ImageBuffer::create(format, width, height);
    } else {
        image = std::make_shared<ImageBuffer>(format);
        image->allocate(width, height, width * Gpu::bytesPerPixel(format));
    }
    finish(image->data.data(), image->pitch);
    return image;
}

FrameRead RenderBuffer::beginCopy()
{
    Gpu::GpuLock lock;
    FrameRead r;
    r.width = width;
    r.height = height;
    r.format = format;
    check(Direct3D.context->beginRead(texture, r.read), "Direct3D.context->Map", "Media::RenderBuffer::beginCopy");
    return r;
}

FrameRead RenderBuffer::beginRead(int32_t requested, bool straightAlpha)
{
    return beginRead(requested, straightAlpha, false);
}

FrameRead RenderBuffer::beginReadInPlace(int32_t requested, bool straightAlpha)
{
    return beginRead(requested, straightAlpha, true);
}

FrameRead RenderBuffer::beginRead(int32_t requested, bool straightAlpha, bool inPlace)
{
    Gpu::GpuLock lock;
    FrameRead r;
    r.width = width;
    r.height = height;
    r.format = requested;
    auto& resources = Resource::ResourceService::Get();
    RenderBuffer* converted;
    const bool bytes = requested == PixelFormat::R8G8B8A8_UNORM || requested == PixelFormat::B8G8R8A8_UNORM;
    if (format == PixelFormat::R16G16B16A16_FLOAT && (bytes || requested == PixelFormat::B8G8R8X8_UNORM)) {
        r.onCpu = true;
        r.bgra = requested != PixelFormat::R8G8B8A8_UNORM;
        r.kind = !bytes          ? PixelConvert::HalfToBytes::opaque
                 : straightAlpha ? PixelConvert::HalfToBytes::straight
                                 : PixelConvert::HalfToBytes::legalPremultiplied;
        if (inPlace) {
            converted = this;
        } else {
            converted = &resources.convertPool.target(format, width, height);
            Direct3D.context->copyResource(converted->texture, texture);
        }
    } else if (requested == PixelFormat::YUY2 || requested == PixelFormat::R16G16B16A16_SNORM) {
        converted = &ResourceConvert().convertToTarget(*this, requested);
    } else {
        int entry = Resource::ShaderList::copy;
        if (requested == PixelFormat::R8G8B8A8_UNORM || requested == PixelFormat::B8G8R8A8_UNORM)
            entry = straightAlpha ? Resource::ShaderList::unpremultiply : Resource::ShaderList::legalPremultiplied;
        else if (requested == PixelFormat::B8G8R8X8_UNORM)
            entry = Resource::ShaderList::opaque;
        converted = &resources.convertPool.target(requested, width, height);
        FrameDraw::draw(resources.shaders.pixelShaders[entry], *converted, createShaderResourceView(), nullptr);
    }
    check(Direct3D.context->beginRead(converted->texture, r.read), "Direct3D.context->Map",
          "Media::RenderBuffer::beginRead");
    return r;
}

std::shared_ptr<ImageBuffer> RenderBuffer::copyToImageBuffer()
{
    return beginCopy().finish();
}

std::shared_ptr<ImageBuffer> RenderBuffer::toImageBuffer(int32_t requested, bool straightAlpha)
{
    return beginRead(requested, straightAlpha).finish();
}

void RenderBuffer::readRows(void* rows, uint32_t rowPitch)
{
    CpuAccessBuffer::readBack(texture, rows, rowPitch);
}

void RenderBuffer::copyToRGBA(void* destination)
{
    if (format != PixelFormat::R8G8B8A8_UNORM && format != PixelFormat::B8G8R8A8_UNORM)
        throw System::makeMessageException("Media::RenderBuffer::copyToRGBA", "invalid pixel format.");
    CpuAccessBuffer::readBack(texture, destination, width * 4);
}

std::shared_ptr<ImageBuffer> RenderBuffer::copyToYUY2()
{
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
    readRows(rows.data(), width * 4);
    auto image = ImageBuffer::create(PixelFormat::YUY2, width, height);
    image->convertFromYUV444(rows.data(), width, height, width * 4);
    return image;
}

}  // namespace Media
