#pragma once
// Textures of freed GPU images, kept warm by size, format and binding for
// the next image that asks for the same, with the views their image had
// made of them: a render makes and frees object images every frame, and a
// fresh texture costs far more than the drawing into it. Bounded in bytes; a texture that would pass the bound is
// simply freed. Any thread; its own mutex.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/gpu/Device.h"

namespace Media {

class TexturePool {
public:
    static constexpr uint64_t defaultBudget = 256ull << 20;

    explicit TexturePool(uint64_t budget = defaultBudget) : budget_(budget) {}

    // The views an image made of its texture.
    struct Views {
        std::shared_ptr<Platform::Gpu::ShaderResourceView> shaderResource;
        std::shared_ptr<Platform::Gpu::RenderTargetView> renderTarget;
        std::shared_ptr<Platform::Gpu::UnorderedAccessView> unorderedAccess;
    };

    // A pooled texture of exactly that description, or null; its kept
    // views go to views when given.
    std::shared_ptr<Platform::Gpu::Texture2D> take(const Platform::Gpu::Texture2DDesc& desc, Views* views = nullptr);
    // Keeps a texture nobody else holds, with those of the views that only
    // the caller holds; a texture held elsewhere (through another view too)
    // is left alone. Beyond the budget the textures given longest ago are
    // freed to make room, so the pool follows the sizes in use now; one
    // larger than the whole budget stays the caller's.
    void give(std::shared_ptr<Platform::Gpu::Texture2D>& texture, Views* views = nullptr);
    void clear();

    uint64_t pooledBytes() const;
    size_t pooledCount() const;

private:
    using Key = std::tuple<uint32_t, uint32_t, int32_t, uint32_t>;
    static Key keyOf(const Platform::Gpu::Texture2DDesc& desc);
    static uint64_t bytesOf(const Platform::Gpu::Texture2DDesc& desc);

    mutable std::mutex mutex_;
    struct Entry {
        std::shared_ptr<Platform::Gpu::Texture2D> texture;
        Views views;
        uint64_t given = 0;  // order of giving
    };
    std::map<Key, std::vector<Entry>> free_;
    uint64_t budget_;
    uint64_t bytes_ = 0;
    size_t count_ = 0;
    uint64_t gives_ = 0;
};

}  // namespace Media
