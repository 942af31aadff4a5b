#pragma once
// An RGB colour, or no colour at all for the items that may be unset (the
// colour parameters of scripts and the optional colours of filters).
#include <array>
#include <cstdint>

#include "effect/EffectItem.h"

namespace Effect {

class EffectItemColor : public EffectItem {
public:
    EffectItemColor(EffectBase& owner, std::wstring name, uint8_t red, uint8_t green, uint8_t blue, bool unset = false,
                    uint8_t type = typeColor);

    void copyFrom(const EffectItem& other) override;
    bool isEqual(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    // Six lower-case hex digits, or empty while unset.
    std::string toString() const override;
    void fromString(std::string_view text) override;
    // A script number 0xRRGGBB.
    void fromNumberString(std::string_view text) override;
    // Keys "no_..." (unset flag) and "color_yc..." (a legacy YCbCr colour).
    void fromKmoString(std::string_view value, const std::wstring& key, const std::wstring& effectName,
                       bool integerForm) override;

    // r, g, b as fractions of 255, alpha 1.
    std::array<float, 4> getColorF() const;

    uint8_t red;
    uint8_t green;
    uint8_t blue;
    bool unset;

protected:
    EffectItemColor(const EffectItemColor& other) = default;
};

}  // namespace Effect
