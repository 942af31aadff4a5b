#include "media/ResourceBuffer.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/FixedBlockPool.h"
#include "media/ImageBuffer.h"
#include "platform/gpu/GpuLock.h"

namespace Media {

using namespace Platform::Gpu;

ResourceBuffer::ResourceBuffer(uint32_t w, uint32_t h) : ResourceBuffer(w, h, Direct3DService::Get().pixelFormat) {}

ResourceBuffer::ResourceBuffer(uint32_t w, uint32_t h, int32_t f) : format(f)
{
    if (w == 0 && h == 0) return;
    width = std::min(w, maxSide);
    height = std::min(h, maxSide);
    createTexture2D();
}

ResourceBuffer::~ResourceBuffer()
{
    GpuLock lock;
    release();
}

void* ResourceBuffer::operator new(std::size_t size)
{
    return System::poolNew<ResourceBuffer>(size);
}

void ResourceBuffer::operator delete(void* p, std::size_t size) noexcept
{
    System::poolDelete<ResourceBuffer>(p, size);
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::create(uint32_t w, uint32_t h, int32_t f)
{
    return std::unique_ptr<ResourceBuffer>(new ResourceBuffer(w, h, f));
}

void ResourceBuffer::createTexture2D(const SubresourceData* initial, bool cleared)
{
    release();
    sharedTexture_ = false;
    Texture2DDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.bindFlags = Bind::shaderResource;
    if (format == Direct3D.pixelFormat || format == Direct3D.maskFormat || format == Format::R32_FLOAT ||
        format == Format::R32G32_FLOAT)
        desc.bindFlags |= Bind::renderTarget | Bind::unorderedAccess;
    // A warm texture of a freed image: given the rows, or cleared as a new
    // canvas is (formats that cannot be cleared as targets are made anew).
    if (initial || (desc.bindFlags & Bind::renderTarget)) {
        TexturePool::Views views;
        if (auto warm = Direct3D.texturePool.take(desc, &views)) {
            GpuLock lock;
            texture = std::move(warm);
            shaderResourceView = std::move(views.shaderResource);
            renderTargetView = std::move(views.renderTarget);
            unorderedAccessView = std::move(views.unorderedAccess);
            if (initial) {
                Direct3D.context->updateSubresource(texture, nullptr, initial->data, initial->rowPitch);
            } else if (cleared) {
                static const float transparent[4] = {0, 0, 0, 0};
                clear(transparent);
            }
            return;
        }
    }
    const HRESULT hr = Direct3D.device->createTexture2D(desc, initial, texture);
    if (failed(hr))
        throw System::makeHResultException("Direct3D.device->CreateTexture2D", "Media::ResourceBuffer::createTexture2D",
                                           hr);
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::sharing(const ResourceBuffer& cached)
{
    auto image = create(0, 0, cached.format);
    image->width = cached.width;
    image->height = cached.height;
    image->texture = cached.texture;
    image->shaderResourceView = cached.shaderResourceView;
    image->sharedTexture_ = static_cast<bool>(cached.texture);
    image->known_ = cached.known_;
    return image;
}

void ResourceBuffer::ownTexture()
{
    if (!sharedTexture_) return;
    GpuLock lock;
    const std::shared_ptr<Texture2D> cached = std::move(texture);
    shaderResourceView.reset();
    createTexture2D(nullptr, false);  // the copy overwrites it whole
    Direct3D.context->copyResource(texture, cached);
}

const std::shared_ptr<Texture2D>& ResourceBuffer::getSurface()
{
    ownTexture();
    if (!texture)
        throw System::makeHResultException("buffer.As", "Media::ResourceBuffer::getSurface",
                                           static_cast<HRESULT>(0x80004003));  // E_POINTER
    return texture;
}

void ResourceBuffer::uploadImage(const ImageBuffer& image)
{
    ownTexture();
    const int32_t gpuFormat = image.format == 107 ? Format::G8R8_G8B8_UNORM : image.format;
    if (texture && width == image.width && height == image.height && format == gpuFormat) {
        // Same texture, new rows: the views stay valid.
        Direct3D.context->updateSubresource(texture, nullptr, image.data.as<const uint8_t>(), image.pitch);
        return;
    }
    width = image.width;
    height = image.height;
    format = gpuFormat;
    release();
    const SubresourceData initial{image.data.as<const uint8_t>(), image.pitch, image.pitch * image.height};
    createTexture2D(&initial);
}

void ResourceBuffer::createShaderResourceView()
{
    const HRESULT hr = Direct3D.device->createShaderResourceView(texture, shaderResourceView);
    if (failed(hr))
        throw System::makeHResultException("Direct3D.device->CreateShaderResourceView",
                                           "Media::ResourceBuffer::createShaderResourceView", hr);
}

void ResourceBuffer::createRenderTargetView()
{
    ownTexture();
    const HRESULT hr = Direct3D.device->createRenderTargetView(texture, renderTargetView);
    if (failed(hr))
        throw System::makeHResultException("Direct3D.device->CreateRenderTargetView",
                                           "Media::ResourceBuffer::createRenderTargetView", hr);
}

void ResourceBuffer::createUnorderedAccessView()
{
    ownTexture();
    const HRESULT hr = Direct3D.device->createUnorderedAccessView(texture, unorderedAccessView);
    if (failed(hr))
        throw System::makeHResultException("Direct3D.device->CreateUnorderedAccessView",
                                           "Media::ResourceBuffer::createUnorderedAccessView", hr);
}

void ResourceBuffer::release()
{
    // Only into the pool of the service that made it, with every view its
    // binding allows, so that the next image of its size makes none.
    const bool pooled = texture && Direct3DService::find() == &Direct3D &&
                        texture.use_count() == 1 + (shaderResourceView ? 1 : 0) + (renderTargetView ? 1 : 0) +
                                                   (unorderedAccessView ? 1 : 0);
    if (pooled) {
        const uint32_t bind = texture->desc().bindFlags;
        if (!shaderResourceView && (bind & Bind::shaderResource))
            Direct3D.device->createShaderResourceView(texture, shaderResourceView);
        if (!renderTargetView && (bind & Bind::renderTarget))
            Direct3D.device->createRenderTargetView(texture, renderTargetView);
        if (!unorderedAccessView && (bind & Bind::unorderedAccess))
            Direct3D.device->createUnorderedAccessView(texture, unorderedAccessView);
    }
    TexturePool::Views views{std::move(shaderResourceView), std::move(renderTargetView),
                             std::move(unorderedAccessView)};
    shaderResourceView.reset();
    renderTargetView.reset();
    unorderedAccessView.reset();
    if (pooled) Direct3D.texturePool.give(texture, &views);
    texture.reset();
    sharedTexture_ = false;
}

void ResourceBuffer::clear(const float color[4])
{
    GpuLock lock;
    ownTexture();
    if (!renderTargetView) createRenderTargetView();
    Direct3D.context->clearRenderTargetView(renderTargetView, color);
    if (!texture) return;
    known_ = {texture->serial_, texture->writes(), true, color[3] == 1.0f, {}};
    std::copy(color, color + 4, known_.colour);
}

bool ResourceBuffer::knownHolds() const
{
    return texture && known_.serial != 0 && texture->serial_ == known_.serial && texture->writes() == known_.writes;
}

bool ResourceBuffer::uniformColour(float (&color)[4]) const
{
    if (!knownHolds() || !known_.uniform) return false;
    std::copy(known_.colour, known_.colour + 4, color);
    return true;
}

bool ResourceBuffer::opaque() const
{
    return knownHolds() && known_.opaque;
}

void ResourceBuffer::markOpaque()
{
    if (!texture) return;
    if (!knownHolds()) known_ = {texture->serial_, texture->writes(), false, false, {}};
    known_.opaque = true;
}

void ResourceBuffer::copyRegion(const ResourceBuffer& source, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    if (static_cast<uint64_t>(x) + w < width || static_cast<uint64_t>(y) + h < height) return;
    ownTexture();
    const Box box{x, y, 0, x + w, y + h, 1};
    Direct3D.context->copySubresourceRegion(texture, 0, 0, source.texture, &box);
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::clone() const
{
    GpuLock lock;
    auto copy = create(0, 0, Direct3D.pixelFormat);
    copy->width = width;
    copy->height = height;
    if (width && height) copy->createTexture2D(nullptr, false);  // the copy overwrites it whole
    Direct3D.context->copyResource(copy->texture, texture);
    return copy;
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::copyToCanvas(uint32_t canvasWidth, uint32_t canvasHeight,
                                                             int32_t offsetX, int32_t offsetY) const
{
    GpuLock lock;
    auto canvas = create(canvasWidth, canvasHeight, Direct3D.pixelFormat);
    const float transparent[4] = {0, 0, 0, 0};
    canvas->clear(transparent);
    const int64_t ox = offsetX, oy = offsetY;
    const int64_t left = std::max<int64_t>(0, -ox), top = std::max<int64_t>(0, -oy);
    // The canvas as made: a side above 16384 was clamped, and a box reaching
    // past it would make the whole copy be dropped.
    const int64_t right = std::min<int64_t>(width, left + canvas->width - std::max<int64_t>(0, ox));
    const int64_t bottom = std::min<int64_t>(height, top + canvas->height - std::max<int64_t>(0, oy));
    const int64_t dx = std::max<int64_t>(0, ox), dy = std::max<int64_t>(0, oy);
    if (dx < canvas->width && dy < canvas->height && left < right && top < bottom) {
        const Box box{static_cast<uint32_t>(left),  static_cast<uint32_t>(top),    0,
                      static_cast<uint32_t>(right), static_cast<uint32_t>(bottom), 1};
        Direct3D.context->copySubresourceRegion(canvas->texture, static_cast<uint32_t>(dx), static_cast<uint32_t>(dy),
                                                texture, &box);
    }
    return canvas;
}

void ResourceBuffer::copyFromRGBA(int32_t f, const void* rows, uint32_t w, uint32_t h)
{
    constexpr const char* place = "Media::ResourceBuffer::copyFromRGBA";
    if (width != 0 || height != 0) throw System::makeMessageException(place, "already allocated resource buffer.");
    if (f != Format::R8G8B8A8_UNORM && f != Format::B8G8R8A8_UNORM)
        throw System::makeMessageException(place, "invalid pixel format.");
    format = f;
    width = w;
    height = h;
    const SubresourceData initial{rows, w * 4, w * h * 4};
    createTexture2D(&initial);
}

}  // namespace Media
