#include "edit/LayerEntry.h"

#include <algorithm>
#include <cstdlib>

#include "edit/Object.h"

namespace Edit {

LayerEntry::LayerEntry(int32_t index) : layer(std::make_shared<Layer>(index)) {}

const LayerEntry& LayerEntry::empty()
{
    static const LayerEntry entry(-1);
    return entry;
}

void LayerEntry::removeObject(const Object* object)
{
    std::erase_if(objects, [object](const std::shared_ptr<Object>& o) { return o.get() == object; });
}

void LayerEntry::removeObjectsIf(const std::function<bool(const std::shared_ptr<Object>&)>& predicate)
{
    std::erase_if(objects, predicate);
}

LayerEntry::ObjectList::const_iterator LayerEntry::lowerBoundByEnd(int32_t frame) const
{
    return std::partition_point(objects.begin(), objects.end(),
                                [frame](const std::shared_ptr<Object>& o) { return o->end < frame; });
}

LayerEntry::ObjectList::const_iterator LayerEntry::upperBoundByStart(int32_t frame) const
{
    return std::partition_point(objects.begin(), objects.end(),
                                [frame](const std::shared_ptr<Object>& o) { return o->start <= frame; });
}

std::shared_ptr<Object> LayerEntry::findNearestObject(int32_t a, int32_t b) const
{
    const int64_t middle = (int64_t{a} + b) / 2;
    std::shared_ptr<Object> best;
    int64_t bestDistance = 0;
    for (auto it = lowerBoundByEnd(a); it != objects.end() && (*it)->start <= b; ++it) {
        const int64_t d = std::min(std::llabs((*it)->start - middle), std::llabs((*it)->end - middle));
        if (!best || d < bestDistance) {
            best = *it;
            bestDistance = d;
        }
    }
    return best;
}

const std::shared_ptr<Object>& LayerEntry::getObjectAt(int32_t frame) const
{
    static const std::shared_ptr<Object> none;
    const auto it = lowerBoundByEnd(frame);
    if (it != objects.end() && (*it)->start <= frame) return *it;
    return none;
}

void LayerEntry::resetLayer()
{
    auto fresh = std::make_shared<Layer>(layer->index);
    layer->index = -1;
    layer = std::move(fresh);
}

}  // namespace Edit
