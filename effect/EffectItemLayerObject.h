#pragma once
// A number whose values are layer numbers (from 1), one per key point: the
// camera control aims at the object on that layer. Its three hidden numbers
// X, Y, Z (grouped as "Group") hold the target positions per key while the
// render side works them out; they are neither shown nor saved.
#include <memory>
#include <mutex>

#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"

namespace Effect {

class EffectItemLayerObject : public EffectItemNumber {
public:
    EffectItemLayerObject(EffectBase& owner, std::wstring name, double defaultValue, double minimum, double maximum,
                          double step);
    ~EffectItemLayerObject() override;

    std::unique_ptr<EffectItem> clone() const override;

    EffectItemNumber x, y, z;
    EffectItemNumberGroup positionGroup;
    // Held while the working numbers are in use: render workers of several
    // requests may aim one camera at once.
    std::mutex working;

protected:
    EffectItemLayerObject(const EffectItemLayerObject& other);
};

}  // namespace Effect
