#include "effect/EffectItemCheck.h"

#include "effect/ItemText.h"

namespace Effect {

EffectItemCheck::EffectItemCheck(EffectBase& owner, std::wstring name, bool value, uint8_t type)
    : EffectItem(owner, type, std::move(name)), value(value)
{
}

void EffectItemCheck::copyFrom(const EffectItem& other)
{
    value = same<EffectItemCheck>(other, "Effect::EffectItemCheck::copyFrom").value;
}

bool EffectItemCheck::isEqual(const EffectItem& other) const
{
    return value == same<EffectItemCheck>(other, "Effect::EffectItemCheck::isEqual").value;
}

std::unique_ptr<EffectItem> EffectItemCheck::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemCheck(*this));
}

std::string EffectItemCheck::toString() const
{
    return value ? "1" : "0";
}

void EffectItemCheck::fromString(std::string_view text)
{
    value = ItemText::toInt(text) != 0;
}

EffectItemCheckButton::EffectItemCheckButton(EffectBase& owner, std::wstring name, bool value)
    : EffectItemCheck(owner, std::move(name), value, typeCheckButton)
{
}

EffectItemCheckInteger::EffectItemCheckInteger(EffectBase& owner, std::wstring name, bool value)
    : EffectItemCheck(owner, std::move(name), value, typeCheckInteger)
{
}

}  // namespace Effect
