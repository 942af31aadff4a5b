#include "effect/EffectItemNumberGroup.h"

#include "effect/EffectHooks.h"
#include "effect/EffectItemNumber.h"
#include "effect/ItemText.h"

namespace Effect {

EffectItemNumberGroup::EffectItemNumberGroup(EffectBase& owner, std::wstring name,
                                             std::vector<EffectItemNumber*> members, bool grouped)
    : EffectItem(owner, typeNumberGroup, std::move(name)), members(std::move(members)), grouped(grouped)
{
    for (EffectItemNumber* number : this->members) number->group = this;
}

EffectItemNumberGroup::EffectItemNumberGroup(std::wstring name, std::vector<EffectItemNumber*> members)
    : EffectItem(typeNumberGroup, std::move(name)), members(std::move(members)), grouped(false)
{
    for (EffectItemNumber* number : this->members) number->group = this;
}

void EffectItemNumberGroup::copyFrom(const EffectItem& other)
{
    grouped = same<EffectItemNumberGroup>(other, "Effect::EffectItemNumberGroup::copyFrom").grouped;
}

bool EffectItemNumberGroup::isEqual(const EffectItem& other) const
{
    return grouped == same<EffectItemNumberGroup>(other, "Effect::EffectItemNumberGroup::isEqual").grouped;
}

std::unique_ptr<EffectItem> EffectItemNumberGroup::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemNumberGroup(*this));
}

std::string EffectItemNumberGroup::toString() const
{
    return grouped ? "1" : "0";
}

void EffectItemNumberGroup::fromString(std::string_view text)
{
    grouped = ItemText::toInt(text) != 0;
}

std::wstring EffectItemNumberGroup::getDisplayName() const
{
    std::wstring text = L"[";
    for (size_t i = 0; i < members.size(); ++i) {
        if (i) text += L',';
        text += Hooks::translateEffect(members[i]->name);
    }
    text += L']';
    return text;
}

bool EffectItemNumberGroup::isKeyEditable(const ValueContext& context) const
{
    const EffectItemNumber* longest = nullptr;
    for (const EffectItemNumber* number : members)
        if (!longest || number->values.size() > longest->values.size()) longest = number;
    return longest ? longest->isKeyEditable(context) : true;
}

}  // namespace Effect
