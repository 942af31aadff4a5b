#include "edit/ObjectListExtent.h"

#include <algorithm>

#include "edit/Object.h"

namespace Edit {

ObjectListExtent getObjectListExtent(const std::vector<std::shared_ptr<Object>>& objects)
{
    ObjectListExtent extent;
    bool first = true;
    for (const auto& o : objects) {
        if (!o) continue;
        if (first) {
            extent.firstLayer = extent.lastLayer = o->layer;
            extent.start = o->start;
            extent.end = o->end;
            first = false;
        }
        extent.firstLayer = std::min(extent.firstLayer, o->layer);
        extent.lastLayer = std::max(extent.lastLayer, o->layer);
        extent.start = std::min(extent.start, o->start);
        extent.end = std::max(extent.end, o->end);
        auto it = std::lower_bound(extent.layers.begin(), extent.layers.end(), o->layer,
                                   [](const ObjectListExtent::LayerSpan& s, int32_t l) { return s.layer < l; });
        if (it == extent.layers.end() || it->layer != o->layer) {
            extent.layers.insert(it, {o->layer, o->start, o->end});
        } else {
            it->start = std::min(it->start, o->start);
            it->end = std::max(it->end, o->end);
        }
    }
    return extent;
}

}  // namespace Edit
