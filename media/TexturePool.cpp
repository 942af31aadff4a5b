#include "media/TexturePool.h"

#include <vector>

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

namespace {

// Keeps a view only when the caller alone holds it and it shows the
// texture; returns how many references to the texture the kept one holds.
template <class View>
long keepOwnView(std::shared_ptr<View>& view, const std::shared_ptr<Gpu::Texture2D>& texture)
{
    if (!view) return 0;
    if (view.use_count() != 1 || view->texture != texture) {
        view.reset();
        return 0;
    }
    return 1;
}

}  // namespace

std::shared_ptr<Gpu::Texture2D> TexturePool::take(const Gpu::Texture2DDesc& desc, Views* views)
{
    if (desc.usage != Gpu::Usage::defaultUsage || desc.cpuRead) return nullptr;
    Entry entry;
    {
        std::lock_guard l(mutex_);
        const auto it = free_.find(keyOf(desc));
        if (it == free_.end() || it->second.empty()) return nullptr;
        entry = std::move(it->second.back());
        it->second.pop_back();
        bytes_ -= bytesOf(desc);
        --count_;
    }
    if (views) *views = std::move(entry.views);
    return std::move(entry.texture);
}

void TexturePool::give(std::shared_ptr<Gpu::Texture2D>& texture, Views* views)
{
    if (!texture) return;
    Views kept;
    if (views) kept = std::move(*views);
    // Views held elsewhere are let go first: they still hold the texture.
    const long own = keepOwnView(kept.shaderResource, texture) + keepOwnView(kept.renderTarget, texture) +
                     keepOwnView(kept.unorderedAccess, texture);
    if (texture.use_count() != 1 + own) return;
    const Gpu::Texture2DDesc& desc = texture->desc();
    if (desc.usage != Gpu::Usage::defaultUsage || desc.cpuRead) return;
    const uint64_t bytes = bytesOf(desc);
    if (bytes > budget_) return;
    // Freed after the lock, by the caller's thread as any dropped texture.
    std::vector<Entry> evicted;
    {
        std::lock_guard l(mutex_);
        while (bytes_ + bytes > budget_) {
            // The oldest entry is at the front of its size's list.
            auto oldest = free_.end();
            for (auto it = free_.begin(); it != free_.end(); ++it)
                if (!it->second.empty() &&
                    (oldest == free_.end() || it->second.front().given < oldest->second.front().given))
                    oldest = it;
            if (oldest == free_.end()) break;
            bytes_ -= bytesOf(oldest->second.front().texture->desc());
            --count_;
            evicted.push_back(std::move(oldest->second.front()));
            oldest->second.erase(oldest->second.begin());
        }
        bytes_ += bytes;
        ++count_;
        free_[keyOf(desc)].push_back({std::move(texture), std::move(kept), ++gives_});
    }
}

void TexturePool::clear()
{
    std::map<Key, std::vector<Entry>> dropped;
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
