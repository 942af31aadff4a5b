#pragma once
// A push button in the settings panel; it holds no value and saves nothing.
#include <cstdint>
#include <functional>

#include "effect/EffectItem.h"

namespace Effect {

class EffectItemButton : public EffectItem, public ButtonRowPlacement {
public:
    using Callback = std::function<void()>;

    EffectItemButton(EffectBase& owner, std::wstring name, Callback callback, int32_t param1 = 0, int32_t param2 = 0);

    void copyFrom(const EffectItem& other) override;
    bool isEqual(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;

    Callback callback;
    int32_t param1;
    int32_t param2;

protected:
    EffectItemButton(const EffectItemButton& other) = default;
};

}  // namespace Effect
