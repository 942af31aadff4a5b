#pragma once
// The YUV colour setting of a movie source (0 automatic, otherwise 1 + the
// index of a named setting) and a second number.
#include <cstdint>

#include "effect/EffectItem.h"

namespace Effect {

class EffectItemYUV : public EffectItem {
public:
    EffectItemYUV(EffectBase& owner, std::wstring name, int32_t setting = 0, int32_t number = 0);

    void copyFrom(const EffectItem& other) override;
    bool isEqual(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    // Setting name, then "," and the number when it is not 0.
    std::string toString() const override;
    // Never fails: a part that does not read leaves what was set.
    void fromString(std::string_view text) override;

    int32_t setting;
    int32_t number;

protected:
    EffectItemYUV(const EffectItemYUV& other) = default;
};

}  // namespace Effect
