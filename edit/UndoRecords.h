#pragma once
// The states undo records keep of their targets. Each state captures itself
// from the target, applies itself to it inside an edit scope (setting the
// scope's flags), and compares a before and an after state at the commit.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "edit/EffectManager.h"

namespace Effect {
class EffectBase;
class EffectItem;
}  // namespace Effect

namespace Edit {

class Object;
class Group;
class Layer;
class UpdateSection;

// Layer, frames and, when they changed without changing in number, the mid points.
struct ObjectUndoUpdate {
    int32_t layer = -1;
    int32_t start = 0;
    int32_t end = 0;
    std::unique_ptr<std::vector<int32_t>> midPoints;

    void capture(const Object& object);
    void apply(const std::shared_ptr<Object>& object, UpdateSection& section) const;
    static bool commit(ObjectUndoUpdate& before, ObjectUndoUpdate& after);
};

// The layer of an object, -1 while it is not in the scene.
struct ObjectUndoCreateDelete {
    int32_t layer = -1;

    void capture(const Object& object);
    void apply(const std::shared_ptr<Object>& object, UpdateSection& section) const;
    static bool commit(const ObjectUndoCreateDelete& before, const ObjectUndoCreateDelete& after)
    {
        return before.layer != after.layer;
    }
};

struct ObjectUndoSection {
    std::vector<int32_t> midPoints;

    void capture(const Object& object);
    void apply(const std::shared_ptr<Object>& object, UpdateSection& section) const;
    static bool commit(const ObjectUndoSection& before, const ObjectUndoSection& after)
    {
        return before.midPoints != after.midPoints;
    }
};

struct ObjectUndoGroup {
    std::shared_ptr<Group> group;

    void capture(const Object& object);
    void apply(const std::shared_ptr<Object>& object, UpdateSection& section) const;
    static bool commit(const ObjectUndoGroup& before, const ObjectUndoGroup& after)
    {
        return before.group != after.group;
    }
};

struct ObjectUndoEffect {
    EffectList effects;

    void capture(const Object& object);
    void apply(const std::shared_ptr<Object>& object, UpdateSection& section) const;
    static bool commit(const ObjectUndoEffect& before, const ObjectUndoEffect& after)
    {
        return before.effects != after.effects;
    }
};

struct ObjectUndoFlag {
    bool clipping = false;
    bool camera = true;

    void capture(const Object& object);
    void apply(const std::shared_ptr<Object>& object, UpdateSection& section) const;
    static bool commit(const ObjectUndoFlag& before, const ObjectUndoFlag& after)
    {
        return before.clipping != after.clipping || before.camera != after.camera;
    }
};

// The layer count of the object's control effect.
struct ObjectUndoLayerRange {
    int32_t value = 0;

    void capture(const Object& object);
    void apply(const std::shared_ptr<Object>& object, UpdateSection& section) const;
    static bool commit(const ObjectUndoLayerRange& before, const ObjectUndoLayerRange& after)
    {
        return before.value != after.value;
    }
};

struct LayerUndoUpdate {
    bool hide = false;
    bool lock = false;
    std::wstring name;

    void capture(const Layer& layer);
    void apply(const std::shared_ptr<Layer>& layer, UpdateSection& section) const;
    static bool commit(const LayerUndoUpdate& before, const LayerUndoUpdate& after)
    {
        return before.hide != after.hide || before.lock != after.lock || before.name != after.name;
    }
};

struct LayerUndoMove {
    int32_t index = -1;

    void capture(const Layer& layer);
    void apply(const std::shared_ptr<Layer>& layer, UpdateSection& section) const;
    static bool commit(const LayerUndoMove& before, const LayerUndoMove& after) { return before.index != after.index; }
};

// The index of a layer record, -1 while it is not in the scene.
struct LayerUndoCreateDelete {
    int32_t index = -1;

    void capture(const Layer& layer);
    void apply(const std::shared_ptr<Layer>& layer, UpdateSection& section) const;
    static bool commit(const LayerUndoCreateDelete& before, const LayerUndoCreateDelete& after)
    {
        return before.index != after.index;
    }
};

// The layer-count item of an object's first effect, or null.
Effect::EffectItem* findLayerRangeItem(const Object& object);

}  // namespace Edit

namespace Effect {

// Copies of every item of an effect and its two flags. At the commit the
// copies of unchanged items are dropped and changed texts are cut to the
// stretch that differs, so restoring touches only what the change touched.
struct EffectUndoUpdate {
    EffectUndoUpdate();
    ~EffectUndoUpdate();
    EffectUndoUpdate(EffectUndoUpdate&&) noexcept;
    EffectUndoUpdate& operator=(EffectUndoUpdate&&) noexcept;

    std::vector<std::unique_ptr<EffectItem>> items;
    bool disable = false;
    bool lock = false;

    void capture(const EffectBase& effect);
    void apply(const std::shared_ptr<EffectBase>& effect, Edit::UpdateSection& section) const
    {
        restore(*effect, section);
    }
    void restore(EffectBase& effect, Edit::UpdateSection& section) const;
    static bool commit(EffectUndoUpdate& before, EffectUndoUpdate& after);
    // Whether the copies kept stand only at the position of that one item.
    bool hasOnlyEffectItem(const std::vector<EffectItem*>& effectItems, const EffectItem* item) const;
};

}  // namespace Effect
