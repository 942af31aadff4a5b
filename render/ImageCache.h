#pragma once
// Decoded pictures for the render workers: still images and movie frames in
// main memory (image cache), and GPU textures of still images (VRAM cache).
// Sources, masks, transitions and scripts ask for a picture while a frame is
// rendered and ask ahead through the pre-load calls, so that decoding runs on
// the caches' workers while the render threads compose. Frames of scenes used
// as objects are rendered for the cache and parked under the scene's name.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/Config.h"
#include "media/CacheKey.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/PreLoadCache.h"

namespace System {
class IniFile;
}
namespace Plugin {
class InputService;
}

namespace Cache {

class ImageCache {
public:
    using Store = System::PreLoadCache<ImageCacheKey, Media::ImageBuffer>;
    using SceneImageDone = std::function<void(std::shared_ptr<Media::ImageBuffer> frame)>;
    // Renders a frame of a scene for the cache; done runs exactly once, on any
    // thread, with the frame or with none.
    using SceneImageRequest = std::function<void(int32_t sceneId, int32_t frame, SceneImageDone done)>;

    static constexpr int32_t taskBound = 16;

    // Files are opened through the input service; without one nothing loads.
    ImageCache(Plugin::InputService* input, System::IniFile& settingsFile);
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    std::shared_ptr<Media::ImageBuffer> getImage(const std::wstring& path);
    void preLoadImage(const std::wstring& path);
    // A movie track's frame at a time (tracks above 50 throw "invalid track
    // index"), or a rendered frame of a scene name ("*" and the id). A scene
    // frame is only waited for when a pre-load asked for it; otherwise none.
    std::shared_ptr<Media::ImageBuffer> getVideoFrame(const std::wstring& name, uint32_t track, double time);
    void preLoadVideoFrame(const std::wstring& name, uint32_t track, double time);

    void setCacheSize(int32_t megabytes);
    // Runs the queued loads, then empties the cache, its pending loads and
    // the failures it remembers.
    void clear();
    // Drops the rendered scene frames (names beginning with "*").
    void removeSceneEntries();

    Plugin::InputService* input;
    System::Config::Section settings{"Cache"};
    int32_t imageCacheSize = 768;
    System::Config::Int imageCacheSizeParam{settings, "ImageCacheSize", &imageCacheSize, 768};

private:
    std::unique_ptr<System::Config::SectionBinding> binding_;

public:
    Store cache;
    // From the scene renders; until they install it scene frames are never
    // rendered, and a pre-load releases the key it reserved.
    SceneImageRequest requestSceneImage;

private:
    struct FrameKey {
        bool scene = false;
        bool valid = false;
    };
    // Fills the key's name and index; invalid when the scene or file is missing.
    FrameKey makeFrameKey(ImageCacheKey& key, const std::wstring& name, uint32_t track, double time);
    void load(const ImageCacheKey& key);
    Store::Loader loader_;

    // A file that failed to give its picture is not read again every frame,
    // until it changes (its size or time) or the cache is emptied.
    struct FileStamp {
        int64_t size = -1;
        int64_t time = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const std::wstring& name);
    std::mutex failedMutex_;
    std::unordered_map<ImageCacheKey, FileStamp> failed_;
};

class VramCache {
public:
    using Store = System::PreLoadCache<ImageCacheKey, Media::ResourceBuffer>;
    static constexpr int32_t taskBound = 16;

    VramCache(ImageCache& images, System::IniFile& settingsFile);
    ~VramCache();
    VramCache(const VramCache&) = delete;
    VramCache& operator=(const VramCache&) = delete;

    // An image of the still that the caller owns: on the cached texture
    // until the caller writes into it (ResourceBuffer::sharing), or, after a
    // frame that needed more than the budget, an upload from the image
    // cache. None when the image does not load.
    std::unique_ptr<Media::ResourceBuffer> getImageResource(const std::wstring& path);
    // The cached texture getImageResource would share (none when the image
    // does not load), counted as it counts it; false when it would upload
    // instead.
    bool getCachedImageResource(const std::wstring& path, std::shared_ptr<Media::ResourceBuffer>& texture);
    // The cached texture itself, only to be read.
    std::shared_ptr<Media::ResourceBuffer> getSharedImageResource(const std::wstring& path);
    // The size of the texture getImageResource would share, when it is
    // cached already and every pixel of it is opaque; never loads.
    bool peekOpaqueImage(const std::wstring& path, uint32_t& width, uint32_t& height);
    // Decodes ahead; the texture itself is made when first asked for.
    void preLoadImageResource(const std::wstring& path);

    void setCacheSize(int32_t megabytes);
    void clear() { cache.clear(); }
    // At the start of every frame the video render worker renders.
    void rollFrameUsage();

    uint64_t frameBytes() const { return frameBytes_.load(std::memory_order_relaxed); }
    uint64_t previousFrameBytes() const { return previousFrameBytes_.load(std::memory_order_relaxed); }

    ImageCache* images;
    System::Config::Section settings{"Cache"};
    int32_t vramCacheSize = 384;
    System::Config::Int vramCacheSizeParam{settings, "VramCacheSize", &vramCacheSize, 384};

private:
    std::unique_ptr<System::Config::SectionBinding> binding_;

public:
    Store cache;

private:
    void load(const ImageCacheKey& key);
    // Whether this frame's images come from the cache: it is enabled and the
    // last frame's images fitted in its budget.
    bool servesFromCache() const;
    static uint64_t bytesOf(uint32_t width, uint32_t height) { return uint64_t{width} * height * 8; }

    Store::Loader loader_;
    // Changed by the render threads and the frame roll without a lock: they
    // only decide whether the next frame bypasses the cache.
    std::atomic<uint64_t> frameBytes_{0};
    std::atomic<uint64_t> previousFrameBytes_{0};
    std::atomic<uint64_t> budgetBytes_{0};
    std::atomic<int32_t> enabledSize_{0};
};

}  // namespace Cache
