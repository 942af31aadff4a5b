#pragma once
// The named GPU images that the effects and scripts of one render request
// hand to each other, most recently used first and bounded in pixels. It
// lives exactly as long as its request, so nothing leaks into the next
// frame. Only the request's tasks touch it, one at a time: no lock.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/FixedBlockPool.h"

namespace Media {
class ResourceBuffer;
}

namespace Render {

class ResourceCache {
public:
    struct Entry {
        int64_t size;  // width x height
        std::shared_ptr<Media::ResourceBuffer> image;
        std::string name;
    };

    explicit ResourceCache(int64_t budget);
    ~ResourceCache();
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    // Empty when absent; a found entry becomes the most recent.
    std::shared_ptr<Media::ResourceBuffer> find(const std::string& name);
    // Replaces an entry of the name, puts the new one first, then evicts.
    void store(const std::string& name, std::shared_ptr<Media::ResourceBuffer> image, int64_t size);
    void insert(const std::string& name, std::shared_ptr<Media::ResourceBuffer> image)
    {
        store(name, image, imageSize(image.get()));
    }
    // The entry of that name when its image has that size (made the most
    // recent), else a new cleared image stored under the name. The result
    // may already be evicted from the cache when it alone passes the budget;
    // the caller still holds it.
    std::shared_ptr<Media::ResourceBuffer> getOrCreate(const std::string& name, uint32_t width, uint32_t height);
    // Drops the least recently used entries until the budget holds.
    void shrink();
    // Empties the cache for the next request, with a new budget; its tables
    // stay allocated.
    void reset(int64_t budget);

    int64_t maxSize() const { return maxSize_; }
    int64_t usedSize() const { return usedSize_; }
    size_t count() const { return entries_.size(); }

    static int64_t imageSize(const Media::ResourceBuffer* image);

private:
    struct NameHash {
        size_t operator()(const std::string& name) const;  // FNV-1a, 64 bits
    };
    using EntryList = std::list<Entry, System::PoolAllocator<Entry>>;
    void erase(EntryList::iterator it);

    EntryList entries_;
    std::unordered_map<std::string, EntryList::iterator, NameHash, std::equal_to<std::string>,
                       System::PoolAllocator<std::pair<const std::string, EntryList::iterator>>>
        index_;
    int64_t maxSize_;
    int64_t usedSize_ = 0;
};

}  // namespace Render
