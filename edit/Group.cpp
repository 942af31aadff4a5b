#include "edit/Group.h"

#include <algorithm>

#include "edit/LayerObjectManager.h"
#include "edit/Object.h"

namespace Edit {

std::vector<std::shared_ptr<Object>> Group::getObjectList(const LayerObjectManager& layers) const
{
    std::vector<std::shared_ptr<Object>> list;
    for (Object* member : members) {
        if (member->layer == -1) continue;
        auto found = layers.getLayer(member->layer).findNearestObject(member->start, member->start);
        if (found.get() == member) list.push_back(std::move(found));
    }
    // The set's own order follows pointer hashing; layer and frame order is
    // the same on every run.
    std::sort(list.begin(), list.end(), [](const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b) {
        return a->layer != b->layer ? a->layer < b->layer : a->start < b->start;
    });
    return list;
}

}  // namespace Edit
