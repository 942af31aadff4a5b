#include "render/ResourceCache.h"

#include "media/ResourceBuffer.h"
#include "platform/gpu/GpuLock.h"

namespace Render {

size_t ResourceCache::NameHash::operator()(const std::string& name) const
{
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

ResourceCache::ResourceCache(int64_t budget) : maxSize_(budget)
{
    index_.max_load_factor(1.0f);
    index_.rehash(8);
    shrink();
}

ResourceCache::~ResourceCache()
{
    if (entries_.empty()) return;
    // The images may be the last holders of their textures.
    Platform::Gpu::GpuLock lock;
    index_.clear();
    entries_.clear();
}

int64_t ResourceCache::imageSize(const Media::ResourceBuffer* image)
{
    return image ? int64_t{image->width} * image->height : 0;
}

void ResourceCache::erase(EntryList::iterator it)
{
    usedSize_ -= it->size;
    index_.erase(it->name);
    entries_.erase(it);
}

std::shared_ptr<Media::ResourceBuffer> ResourceCache::find(const std::string& name)
{
    const auto found = index_.find(name);
    if (found == index_.end()) return {};
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->image;
}

void ResourceCache::store(const std::string& name, std::shared_ptr<Media::ResourceBuffer> image, int64_t size)
{
    if (const auto found = index_.find(name); found != index_.end()) erase(found->second);
    entries_.push_front({size, std::move(image), name});
    index_.emplace(name, entries_.begin());
    usedSize_ += size;
    shrink();
}

std::shared_ptr<Media::ResourceBuffer> ResourceCache::getOrCreate(const std::string& name, uint32_t width,
                                                                  uint32_t height)
{
    if (auto image = find(name); image && image->width == width && image->height == height) return image;
    Platform::Gpu::GpuLock lock;
    std::shared_ptr<Media::ResourceBuffer> image = std::make_shared<Media::ResourceBuffer>(width, height);
    if (image->texture) {
        static const float clear[4] = {0, 0, 0, 0};
        image->clear(clear);
    }
    store(name, image, imageSize(image.get()));
    return image;
}

void ResourceCache::reset(int64_t budget)
{
    maxSize_ = budget;
    usedSize_ = 0;
    if (entries_.empty()) return;
    Platform::Gpu::GpuLock lock;
    index_.clear();
    entries_.clear();
}

void ResourceCache::shrink()
{
    while (usedSize_ > maxSize_ && !entries_.empty()) erase(std::prev(entries_.end()));
}

}  // namespace Render
