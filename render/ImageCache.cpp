#include "render/ImageCache.h"

#include <cmath>
#include <filesystem>

#include "core/FileName.h"

#include "edit/Scene.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/resource/ResourceConvert.h"
#include "platform/gpu/GpuLock.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "render/CacheService.h"

namespace Cache {

namespace {

// Whether every pixel of a decoded image is opaque, so that its texture can
// say so and be drawn without reading what lies under it.
bool everyPixelOpaque(const Media::ImageBuffer& image)
{
    namespace Format = Media::PixelFormat;
    if (image.format == Format::B8G8R8X8_UNORM) return true;
    if (image.format != Format::R8G8B8A8_UNORM && image.format != Format::B8G8R8A8_UNORM) return false;
    if (image.pitch < image.width * 4 || image.data.size() < static_cast<size_t>(image.pitch) * image.height)
        return false;
    const auto* rows = image.data.as<const uint8_t>();
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* p = rows + static_cast<size_t>(y) * image.pitch;
        uint8_t all = 255;
        for (uint32_t x = 0; x < image.width; ++x) all &= p[4 * x + 3];
        if (all != 255) return false;
    }
    return true;
}

// The key a call looks up, reused per thread so that a hit allocates nothing.
ImageCacheKey& lookupKey(const std::wstring& name, int32_t index)
{
    thread_local ImageCacheKey key;
    key.name.assign(name);
    key.index = index;
    return key;
}

bool isSceneName(const std::wstring& name)
{
    return !name.empty() && name.front() == L'*';
}

}  // namespace

// ---------------------------------------------------------------------------
// Image cache

ImageCache::ImageCache(Plugin::InputService* input, System::IniFile& settingsFile)
    : input(input),
      binding_(std::make_unique<System::Config::SectionBinding>(settings, settingsFile)),
      cache(imageCacheSize, taskBound),
      loader_([this](const ImageCacheKey& key) { load(key); })
{
}

ImageCache::~ImageCache()
{
    cache.stop();
}

ImageCache::FileStamp ImageCache::stampOf(const std::wstring& name)
{
    // A movie read frame after frame asks for one name again and again: its
    // native path is kept, not made anew for every frame.
    thread_local std::wstring lastName;
    thread_local std::filesystem::path native;
    if (name != lastName || native.empty()) {
        // A track's name carries its number before the path.
        const std::wstring path = name.size() > 2 && name[0] == L':' ? name.substr(2) : name;
        native = System::FileName::toNative(System::FileName::expanded(path));
        lastName = name;
    }
    FileStamp stamp;
    std::error_code error;
    const auto size = std::filesystem::file_size(native, error);
    if (error) return stamp;
    const auto time = std::filesystem::last_write_time(native, error);
    if (error) return stamp;
    stamp.size = static_cast<int64_t>(size);
    stamp.time = static_cast<int64_t>(time.time_since_epoch().count());
    return stamp;
}

void ImageCache::load(const ImageCacheKey& key)
{
    if (!input) return;
    const FileStamp stamp = stampOf(key.name);
    {
        std::lock_guard lock(failedMutex_);
        if (auto it = failed_.find(key); it != failed_.end()) {
            if (it->second == stamp) return;
            failed_.erase(it);
        }
    }
    std::shared_ptr<Media::ImageBuffer> image;
    try {
        if (std::shared_ptr<Plugin::InputFile> file = input->getInputFile(key.name, Plugin::InputService::Video))
            image = file->readVideo(key.index);
    } catch (...) {
        image = nullptr;
    }
    if (image) {
        cache.store(key, image, image->data.size());
        return;
    }
    std::lock_guard lock(failedMutex_);
    // Bounded: a movie whose every frame fails must not grow it without end.
    if (failed_.size() >= 4096) failed_.clear();
    failed_.emplace(key, stamp);
}

void ImageCache::clear()
{
    cache.clear();
    std::lock_guard lock(failedMutex_);
    failed_.clear();
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getImage(const std::wstring& path)
{
    return cache.get(lookupKey(path, 0), loader_);
}

void ImageCache::preLoadImage(const std::wstring& path)
{
    cache.preLoad(lookupKey(path, 0), loader_);
}

ImageCache::FrameKey ImageCache::makeFrameKey(ImageCacheKey& key, const std::wstring& name, uint32_t track, double time)
{
    Cache::makeMultiTrackFileName(key.name, name, track);
    FrameKey result;
    if (isSceneName(key.name)) {
        result.scene = true;
        std::shared_ptr<Edit::Scene> scene = findSceneByFileName(key.name);
        if (!scene || scene->videoScale == 0) return result;
        const double frame = static_cast<double>(scene->videoRate) * time / static_cast<double>(scene->videoScale);
        if (!(std::fabs(frame) < 2147483647.0)) return result;
        key.index = static_cast<int32_t>(std::lround(frame));
        result.valid = true;
        return result;
    }
    if (!input) return result;
    std::shared_ptr<Plugin::InputFile> file = input->getInputFile(key.name, Plugin::InputService::Video);
    if (!file) return result;
    key.index = file->timeToFrame(time);
    result.valid = true;
    return result;
}

std::shared_ptr<Media::ImageBuffer> ImageCache::getVideoFrame(const std::wstring& name, uint32_t track, double time)
{
    thread_local ImageCacheKey key;
    const FrameKey made = makeFrameKey(key, name, track, time);
    if (!made.valid) return nullptr;
    // A scene frame is rendered only on a pre-load's request: a read that
    // reserved it would wait for a render nobody asked for.
    if (made.scene) return cache.wait(key);
    return cache.get(key, loader_);
}

void ImageCache::preLoadVideoFrame(const std::wstring& name, uint32_t track, double time)
{
    // Its name's buffer is reused.
    thread_local ImageCacheKey fileKey;
    const FrameKey made = makeFrameKey(fileKey, name, track, time);
    if (!made.valid) return;
    if (!made.scene) {
        cache.preLoad(fileKey, loader_);
        return;
    }
    // A scene's render may come back here on this thread: its own copy.
    const ImageCacheKey key = fileKey;
    // Reserved here and stored by the render's callback, which wakes the
    // readers waiting for it.
    if (!cache.reserve(key)) return;
    if (!requestSceneImage) {
        cache.release(key);
        return;
    }
    try {
        requestSceneImage(getSceneIdFromFileName(key.name), key.index,
                          [this, key](std::shared_ptr<Media::ImageBuffer> frame) {
                              if (frame)
                                  cache.store(key, frame, frame->data.size());
                              else
                                  cache.release(key);
                          });
    } catch (...) {
        cache.release(key);
        throw;
    }
}

void ImageCache::setCacheSize(int32_t megabytes)
{
    imageCacheSize = megabytes;
    cache.setCacheSize(megabytes);
}

void ImageCache::removeSceneEntries()
{
    cache.removeIf([](const ImageCacheKey& key) { return isSceneName(key.name); });
}

// ---------------------------------------------------------------------------
// VRAM cache

VramCache::VramCache(ImageCache& images, System::IniFile& settingsFile)
    : images(&images),
      binding_(std::make_unique<System::Config::SectionBinding>(settings, settingsFile)),
      cache(vramCacheSize, taskBound),
      loader_([this](const ImageCacheKey& key) { load(key); })
{
    setCacheSize(vramCacheSize);
}

VramCache::~VramCache()
{
    cache.stop();
}

void VramCache::load(const ImageCacheKey& key)
{
    // May wait for the image cache's worker; the GPU is taken only for the upload.
    std::shared_ptr<Media::ImageBuffer> image = images->getImage(key.name);
    if (!image) return;
    std::shared_ptr<Media::ResourceBuffer> texture;
    {
        Platform::Gpu::GpuLock lock;
        texture = Media::ResourceConvert::createFromImage(image, Media::ConvertOptions{});
        if (texture && everyPixelOpaque(*image)) texture->markOpaque();
    }
    if (texture) cache.store(key, texture, bytesOf(texture->width, texture->height));
}

bool VramCache::servesFromCache() const
{
    return enabledSize_.load(std::memory_order_relaxed) > 0 &&
           previousFrameBytes_.load(std::memory_order_relaxed) < budgetBytes_.load(std::memory_order_relaxed);
}

bool VramCache::getCachedImageResource(const std::wstring& path, std::shared_ptr<Media::ResourceBuffer>& texture)
{
    if (!servesFromCache()) {
        texture.reset();
        return false;
    }
    texture = cache.get(lookupKey(path, 0), loader_);
    if (texture) frameBytes_.fetch_add(bytesOf(texture->width, texture->height), std::memory_order_relaxed);
    return true;
}

std::unique_ptr<Media::ResourceBuffer> VramCache::getImageResource(const std::wstring& path)
{
    std::shared_ptr<Media::ResourceBuffer> texture;
    if (getCachedImageResource(path, texture)) return texture ? Media::ResourceBuffer::sharing(*texture) : nullptr;
    std::shared_ptr<Media::ImageBuffer> image = images->getImage(path);
    if (!image) return nullptr;
    frameBytes_.fetch_add(bytesOf(image->width, image->height), std::memory_order_relaxed);
    return Media::ResourceConvert::createFromImage(image, Media::ConvertOptions{});
}

std::shared_ptr<Media::ResourceBuffer> VramCache::getSharedImageResource(const std::wstring& path)
{
    if (enabledSize_.load(std::memory_order_relaxed) > 0) {
        std::shared_ptr<Media::ResourceBuffer> texture = cache.get(lookupKey(path, 0), loader_);
        if (!texture) return nullptr;
        frameBytes_.fetch_add(bytesOf(texture->width, texture->height), std::memory_order_relaxed);
        return texture;
    }
    std::shared_ptr<Media::ImageBuffer> image = images->getImage(path);
    if (!image) return nullptr;
    frameBytes_.fetch_add(bytesOf(image->width, image->height), std::memory_order_relaxed);
    return Media::ResourceConvert::createFromImage(image, Media::ConvertOptions{});
}

bool VramCache::peekOpaqueImage(const std::wstring& path, uint32_t& width, uint32_t& height)
{
    // An upload instead of the cached texture might come from a newer decode.
    if (!servesFromCache()) return false;
    const std::shared_ptr<Media::ResourceBuffer> texture = cache.find(lookupKey(path, 0));
    // A cached texture is never written after it was stored (its sharers
    // copy before they write), so its mark holds without the GPU lock.
    if (!texture || !texture->opaque()) return false;
    width = texture->width;
    height = texture->height;
    return true;
}

void VramCache::preLoadImageResource(const std::wstring& path)
{
    if (enabledSize_.load(std::memory_order_relaxed) <= 0) {
        images->preLoadImage(path);
        return;
    }
    if (!cache.contains(lookupKey(path, 0))) images->preLoadImage(path);
}

void VramCache::setCacheSize(int32_t megabytes)
{
    vramCacheSize = megabytes;
    budgetBytes_.store(static_cast<uint64_t>(static_cast<int64_t>(megabytes)) << 20, std::memory_order_relaxed);
    enabledSize_.store(megabytes, std::memory_order_relaxed);
    cache.setCacheSize(megabytes);
}

void VramCache::rollFrameUsage()
{
    previousFrameBytes_.store(frameBytes_.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
}

}  // namespace Cache
