#pragma once
// The handles of effect positions that a preview frame carries; the preview
// draws them and lets the user drag them. The render side only fills and
// clears the list; the items' own behaviour belongs to the preview.
#include <memory>
#include <vector>

namespace Anchor {

class AnchorItem {
public:
    virtual ~AnchorItem() = default;
};

class AnchorList {
public:
    AnchorList() = default;
    AnchorList(const AnchorList&) = delete;
    AnchorList& operator=(const AnchorList&) = delete;

    void add(std::unique_ptr<AnchorItem> item) { items.push_back(std::move(item)); }
    // Destroys every item and keeps the storage for the next frame.
    void clear() { items.clear(); }
    bool empty() const { return items.empty(); }
    size_t size() const { return items.size(); }
    void swap(AnchorList& other) noexcept { items.swap(other.items); }

    std::vector<std::unique_ptr<AnchorItem>> items;
};

}  // namespace Anchor
