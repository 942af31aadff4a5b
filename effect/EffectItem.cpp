#include "effect/EffectItem.h"

#include "effect/EffectBase.h"

namespace Effect {

EffectItem::EffectItem(EffectBase& owner, uint8_t type, std::wstring name) : type(type), name(std::move(name))
{
    owner.items.push_back(this);
}

EffectItem::EffectItem(uint8_t type, std::wstring name) : type(type), name(std::move(name)) {}

EffectItem::~EffectItem() = default;

void EffectItem::fromNumberString(std::string_view text)
{
    fromString(text);
}

void EffectItem::fromKmoString(std::string_view value, const std::wstring&, const std::wstring&, bool)
{
    fromString(value);
}

const std::wstring* EffectItem::getFilePath() const
{
    return nullptr;
}

void EffectItem::setFilePath(const std::wstring&)
{
    throw System::makeMessageException("Effect::EffectItem::setFilePath", "not implement.");
}

}  // namespace Effect
