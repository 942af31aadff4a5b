#pragma once
// How a number item travels through its values across an object's sections.
// One shared object per movement, registered by name; numbers point at it and
// write its name in their text form. Movements hold no per-call state.
#include <cstdint>
#include <vector>

#include "effect/SectionTime.h"

namespace Effect {

class EffectItemNumber;

class MovementBase {
public:
    MovementBase(const wchar_t* name, int32_t valueCount, int32_t acceleration, int32_t deceleration, int32_t midPoints,
                 bool anchorsAnyFrame, bool listed, bool timeControl, std::vector<double> defaultParams = {});
    MovementBase(const MovementBase&) = delete;
    MovementBase& operator=(const MovementBase&) = delete;
    virtual ~MovementBase();

    virtual double getValue(const EffectItemNumber& number, const Render::SectionTime& time,
                            const ValueContext& context) const;
    // The section a time-controlled number is in, else -1.
    virtual int32_t getTimeSection(const EffectItemNumber& number, const Render::SectionTime& time) const;
    // Inner key points as fractions of the whole movement.
    virtual std::vector<double> getKeyPositions(const KeyFrames& object, const EffectItemNumber& number) const;
    virtual bool isValueEditable(const EffectItemNumber& number, int32_t index) const;
    virtual bool hasMotionPath() const;

    bool hasValueCount() const { return valueCount >= 0; }

    const wchar_t* name;
    int32_t valueCount;  // -1: one value per key point
    std::vector<double> defaultCurve;
    std::vector<double> defaultParams;
    int32_t acceleration;  // -1 not offered, 0 offered off, 1 offered on
    int32_t deceleration;
    int32_t midPoints;  // < 2 offers ignoring mid points (on when 1); 2 forces it
    bool anchorsAnyFrame;
    bool listed;
    bool timeControl;
};

}  // namespace Effect
