#pragma once
// On/off items: the check, its toggle-button form and the check parameter of
// scripts. All write "1" or "0".
#include "effect/EffectItem.h"

namespace Effect {

class EffectItemCheck : public EffectItem {
public:
    EffectItemCheck(EffectBase& owner, std::wstring name, bool value, uint8_t type = typeCheck);

    void copyFrom(const EffectItem& other) override;
    bool isEqual(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;

    bool value;
    bool shown = true;

protected:
    EffectItemCheck(const EffectItemCheck& other) = default;
};

class EffectItemCheckButton : public EffectItemCheck, public ButtonRowPlacement {
public:
    EffectItemCheckButton(EffectBase& owner, std::wstring name, bool value);
};

class EffectItemCheckInteger : public EffectItemCheck {
public:
    EffectItemCheckInteger(EffectBase& owner, std::wstring name, bool value);
};

}  // namespace Effect
