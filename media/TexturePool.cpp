#include "media/TexturePool.h"

namespace Media {

namespace Gpu = Platform::Gpu;

TexturePool::Key TexturePool::keyOf(const Gpu::Texture2DDesc& desc)
{
    return {desc.width, desc.height, desc.format, desc.bindFlags};
}

uint64_t TexturePool::bytesOf(const Gpu::Texture2DDesc& desc)
{
    return uint64_t{desc.width} * desc.height * Gpu::bytesPerPixel(desc.format);
}

std::shared_ptr<Gpu::Texture2D> TexturePool::take(const Gpu::Texture2DDesc& desc)
{
    if (desc.usage != Gpu::Usage::defaultUsage || desc.cpuRead) return nullptr;
    std::lock_guard l(mutex_);
    const auto it = free_.find(keyOf(desc));
    if (it == free_.end() || it->second.empty()) return nullptr;
    std::shared_ptr<Gpu::Texture2D> texture = std::move(it->second.back());
    it->second.pop_back();
    bytes_ -= bytesOf(desc);
    --count_;
    return texture;
}

void TexturePool::give(std::shared_ptr<Gpu::Texture2D>& texture)
{
    if (!texture || texture.use_count() != 1) return;
    const Gpu::Texture2DDesc& desc = texture->desc();
    if (desc.usage != Gpu::Usage::defaultUsage || desc.cpuRead) return;
    const uint64_t bytes = bytesOf(desc);
    std::lock_guard l(mutex_);
    if (bytes_ + bytes > budget_) return;
    bytes_ += bytes;
    ++count_;
    free_[keyOf(desc)].push_back(std::move(texture));
}

void TexturePool::clear()
{
    std::map<Key, std::vector<std::shared_ptr<Gpu::Texture2D>>> dropped;
    {
        std::lock_guard l(mutex_);
        dropped.swap(free_);
        bytes_ = 0;
        count_ = 0;
    }
}

uint64_t TexturePool::pooledBytes() const
{
    std::lock_guard l(mutex_);
    return bytes_;
}

size_t TexturePool::pooledCount() const
{
    std::lock_guard l(mutex_);
    return count_;
}

}  // namespace Media
