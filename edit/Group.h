#pragma once
// Objects edited together. The group holds no ownership of its members; each
// member holds the group, so it lives while one member (or an undo record)
// refers to it.
#include <memory>
#include <unordered_set>
#include <vector>

namespace Edit {

class Object;
class LayerEntry;
class LayerObjectManager;

class Group {
public:
    static std::shared_ptr<Group> create() { return std::make_shared<Group>(); }

    // The members found on their own layers at their start frames; members
    // that left their scene are skipped. The order is the set's.
    std::vector<std::shared_ptr<Object>> getObjectList(const LayerObjectManager& layers) const;

    std::unordered_set<Object*> members;
};

}  // namespace Edit
