#pragma once
// Two or three numbers (X, Y, Z) that anchors and the time-controlled
// movements may treat as one point. The item itself saves only its flag.
#include <vector>

#include "effect/EffectItem.h"
#include "effect/SectionTime.h"

namespace Effect {

class EffectItemNumber;

class EffectItemNumberGroup : public EffectItem {
public:
    // Points each member's group reference back at this group.
    EffectItemNumberGroup(EffectBase& owner, std::wstring name, std::vector<EffectItemNumber*> members,
                          bool grouped = false);
    // A group in no effect's item list.
    EffectItemNumberGroup(std::wstring name, std::vector<EffectItemNumber*> members);

    void copyFrom(const EffectItem& other) override;
    bool isEqual(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;

    // "[" + the translated member names joined by "," + "]".
    std::wstring getDisplayName() const;
    // The member with the longest value list decides.
    bool isKeyEditable(const ValueContext& context) const;

    std::vector<EffectItemNumber*> members;
    bool grouped;

protected:
    EffectItemNumberGroup(const EffectItemNumberGroup& other) = default;
};

}  // namespace Effect
