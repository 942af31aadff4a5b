#include "effect/EffectItemLayerObject.h"

namespace Effect {

namespace {
constexpr double positionRange = 100000;
constexpr double positionStep = 0.01;
}  // namespace

EffectItemLayerObject::EffectItemLayerObject(EffectBase& owner, std::wstring name, double defaultValue, double minimum,
                                             double maximum, double step)
    : EffectItemNumber(owner, std::move(name), defaultValue, minimum, maximum, step),
      x(L"X", 0, -positionRange, positionRange, positionStep),
      y(L"Y", 0, -positionRange, positionRange, positionStep),
      z(L"Z", 0, -positionRange, positionRange, positionStep),
      positionGroup(L"Group", {&x, &y, &z})
{
}

EffectItemLayerObject::EffectItemLayerObject(const EffectItemLayerObject& other)
    : EffectItemNumber(other),
      x(L"X", 0, -positionRange, positionRange, positionStep),
      y(L"Y", 0, -positionRange, positionRange, positionStep),
      z(L"Z", 0, -positionRange, positionRange, positionStep),
      positionGroup(L"Group", {&x, &y, &z})
{
}

EffectItemLayerObject::~EffectItemLayerObject() = default;

std::unique_ptr<EffectItem> EffectItemLayerObject::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemLayerObject(*this));
}

}  // namespace Effect
