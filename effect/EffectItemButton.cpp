#include "effect/EffectItemButton.h"

namespace Effect {

EffectItemButton::EffectItemButton(EffectBase& owner, std::wstring name, Callback callback, int32_t param1,
                                   int32_t param2)
    : EffectItem(owner, typeButton, std::move(name)), callback(std::move(callback)), param1(param1), param2(param2)
{
}

void EffectItemButton::copyFrom(const EffectItem&) {}

bool EffectItemButton::isEqual(const EffectItem&) const
{
    return true;
}

std::unique_ptr<EffectItem> EffectItemButton::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemButton(*this));
}

std::string EffectItemButton::toString() const
{
    return {};
}

void EffectItemButton::fromString(std::string_view) {}

}  // namespace Effect
