#pragma once
// One object on a layer: a frame range (both ends inclusive) cut into
// sections by mid points, and an ordered effect stack. Key point 0 is the
// start, key points 1..n are start + mid point, key point n + 1 is the end;
// a frame on a key point belongs to the section that begins there.
// Changed on the UI thread inside an edit scope; render threads read it
// inside a read scope.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/IniFile.h"
#include "edit/EffectManager.h"
#include "edit/ItemValueMap.h"

namespace Edit {

class Group;
class Scene;

class Object : public EffectManager {
public:
    Object(int32_t layer, int32_t start, int32_t end);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    // The process-wide serial the next created object gets is one more than
    // the last; no two instances share one.
    static uint64_t nextSerial();

    int32_t midPointCount() const { return static_cast<int32_t>(midPoints.size()); }
    // Frame of key point k, 0 <= k <= n + 1.
    int32_t keyFrame(int32_t k) const;
    // Key point k + 1 minus key point k.
    int32_t sectionSpan(int32_t k) const;
    int32_t getSectionIndex(int32_t frame) const;
    bool canAddSectionAt(int32_t frame) const;
    bool canAddSection(int32_t frame) const;
    // Splits the first section from the frame's on that spans two frames or
    // more; number items get a value for the new key point, taken from the
    // map when one is given.
    void addMidPoint(int32_t frame, const ItemValueMap* values = nullptr);
    // Key point j, 1 <= j <= n; other indexes change nothing.
    void removeMidPoint(int32_t j);

    void joinGroup(const std::shared_ptr<Group>& group);
    void leaveGroup();

    // Effect order within the filters.
    void moveEffectUp(const Effect::EffectBase* effect);
    void moveEffectDown(const Effect::EffectBase* effect);
    void moveEffectBehind(const Effect::EffectBase* moved, const Effect::EffectBase* after);
    // Takes the effect out of the stack; false when it is not in it. The first
    // effect goes only when it is a filter followed by a filter.
    bool removeEffect(const Effect::EffectBase* effect);
    // Finds the definition, puts a new effect of it into the stack with the
    // definition's default values, sized to the object's sections, and moves
    // it behind the given effect.
    void setEffectByName(const wchar_t* name, const Effect::EffectBase* after = nullptr);
    // The target gets new effects of the same definitions with the same
    // values and flags.
    void copyEffectsTo(Object& target) const;
    // Values of this object's number items, evaluated for the target at a frame.
    ItemValueMap captureItemValues(const Scene& scene, const Object& target, int32_t frame, bool interpolate) const;
    // The values at key k of the reference object's key layout; with other,
    // keyed by other's items at the same places.
    ItemValueMap captureKeyValues(const Object& reference, int32_t k, const Object* other) const;

    // The effects of a legacy object section S from its sections S.0, S.1, ...
    void loadEffectKmoFile(const System::IniFile& file, const System::IniFile::SectionRef& section);
    // Makes this object, which starts just after previous ends on the same
    // layer, previous's last section: previous then ends where this one does,
    // keeps its own old end's values at the new key point and takes this
    // object's end values at its end. False (nothing changed) otherwise.
    bool join(Object& previous);

    std::shared_ptr<Group> group;
    uint64_t serial;
    int32_t start;
    int32_t end;
    std::vector<int32_t> midPoints;
    int32_t layer;
    bool clipping = false;
    bool camera = true;
    bool selected = false;
};

}  // namespace Edit
