#include "effect/EffectItemInteger.h"

#include "effect/ItemText.h"

namespace Effect {

EffectItemInteger::EffectItemInteger(EffectBase& owner, std::wstring name, int32_t defaultValue, int32_t minimum,
                                     int32_t maximum, uint8_t type)
    : EffectItem(owner, type, std::move(name)),
      value(defaultValue),
      defaultValue(defaultValue),
      minimum(minimum),
      maximum(maximum)
{
}

void EffectItemInteger::copyFrom(const EffectItem& other)
{
    const auto& o = same<EffectItemInteger>(other, "Effect::EffectItemInteger::copyFrom");
    value = o.value;
    defaultValue = o.defaultValue;
    minimum = o.minimum;
    maximum = o.maximum;
}

bool EffectItemInteger::isEqual(const EffectItem& other) const
{
    return value == same<EffectItemInteger>(other, "Effect::EffectItemInteger::isEqual").value;
}

std::unique_ptr<EffectItem> EffectItemInteger::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemInteger(*this));
}

std::string EffectItemInteger::toString() const
{
    return ItemText::fromInt(value);
}

void EffectItemInteger::fromString(std::string_view text)
{
    value = ItemText::toInt(text);
}

EffectItemScene::EffectItemScene(EffectBase& owner, std::wstring name, int32_t defaultValue, int32_t minimum,
                                 int32_t maximum)
    : EffectItemInteger(owner, std::move(name), defaultValue, minimum, maximum, typeScene)
{
}

EffectItemLayerRange::EffectItemLayerRange(EffectBase& owner, std::wstring name, int32_t defaultValue, int32_t minimum,
                                           int32_t maximum)
    : EffectItemInteger(owner, std::move(name), defaultValue, minimum, maximum, typeLayerRange)
{
}

}  // namespace Effect
