#pragma once
// One numbered layer slot of a scene: its objects sorted by start frame
// (while no flag is pending), its settings, and the frame ranges of its
// objects that act on the layers below.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "edit/Layer.h"

namespace Edit {

class Object;

struct LayerRange {
    int32_t start;
    int32_t end;
    int32_t layers;
};

class LayerEntry {
public:
    using ObjectList = std::vector<std::shared_ptr<Object>>;

    explicit LayerEntry(int32_t index);
    LayerEntry(const LayerEntry&) = delete;
    LayerEntry& operator=(const LayerEntry&) = delete;

    // The entry every index outside a scene's list reads as; it stays empty.
    static const LayerEntry& empty();

    int32_t index() const { return layer->index; }

    void removeObject(const Object* object);
    void removeObjectsIf(const std::function<bool(const std::shared_ptr<Object>&)>& predicate);
    // Bisection on the sorted list: the first object whose end is not below
    // the frame, and the first whose start is above it.
    ObjectList::const_iterator lowerBoundByEnd(int32_t frame) const;
    ObjectList::const_iterator upperBoundByStart(int32_t frame) const;
    // Among the objects meeting [a, b], the one with a start or end nearest
    // to the middle; with a = b the object that holds the frame.
    std::shared_ptr<Object> findNearestObject(int32_t a, int32_t b) const;
    // The object whose frames enclose the frame, else an empty pointer.
    const std::shared_ptr<Object>& getObjectAt(int32_t frame) const;
    // Fresh settings with the old record's index; the old record gets -1.
    void resetLayer();

    ObjectList objects;
    bool needsSort = false;
    bool needsPurge = false;
    bool needsRangeRebuild = false;
    std::shared_ptr<Layer> layer;
    std::vector<LayerRange> ranges;
};

}  // namespace Edit
