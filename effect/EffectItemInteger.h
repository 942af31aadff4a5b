#pragma once
// Whole-number items: a plain integer (also the stored-only integer of type
// 200), a scene id and a number of layers.
#include <cstdint>

#include "effect/EffectItem.h"

namespace Effect {

class EffectItemInteger : public EffectItem {
public:
    EffectItemInteger(EffectBase& owner, std::wstring name, int32_t defaultValue, int32_t minimum, int32_t maximum,
                      uint8_t type = typeInteger);

    void copyFrom(const EffectItem& other) override;
    bool isEqual(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    // Stored without clamping.
    void fromString(std::string_view text) override;

    int32_t value;
    int32_t defaultValue;
    int32_t minimum;
    int32_t maximum;
    const wchar_t* label = nullptr;
    bool shown = true;

protected:
    EffectItemInteger(const EffectItemInteger& other) = default;
};

class EffectItemScene : public EffectItemInteger {
public:
    EffectItemScene(EffectBase& owner, std::wstring name, int32_t defaultValue, int32_t minimum, int32_t maximum);
};

class EffectItemLayerRange : public EffectItemInteger {
public:
    EffectItemLayerRange(EffectBase& owner, std::wstring name, int32_t defaultValue, int32_t minimum, int32_t maximum);
};

}  // namespace Effect
