#pragma once
// The built-in movements, in the order they are registered.
#include "effect/MovementBase.h"

namespace Effect {

// Holds the first value (移動無し); 再生範囲 keeps a second value, the end of
// the play range, that the movie source reads itself.
class NoMove : public MovementBase {
public:
    NoMove();
    double getValue(const EffectItemNumber& number, const Render::SectionTime& time,
                    const ValueContext& context) const override;

protected:
    NoMove(const wchar_t* name, int32_t valueCount, bool listed);
};

class MovieRange : public NoMove {
public:
    MovieRange();
};

class LinearMove : public MovementBase {
public:
    LinearMove();
    double getValue(const EffectItemNumber& number, const Render::SectionTime& time,
                    const ValueContext& context) const override;
};

// One run along the key points at constant speed over the whole object.
class LinearSpeed : public MovementBase {
public:
    LinearSpeed();
    double getValue(const EffectItemNumber& number, const Render::SectionTime& time,
                    const ValueContext& context) const override;
    int32_t getTimeSection(const EffectItemNumber& number, const Render::SectionTime& time) const override;
    std::vector<double> getKeyPositions(const KeyFrames& object, const EffectItemNumber& number) const override;
};

// A smooth curve through the key points.
class InterpolationMove : public MovementBase {
public:
    InterpolationMove();
    double getValue(const EffectItemNumber& number, const Render::SectionTime& time,
                    const ValueContext& context) const override;
};

// The smooth curve traversed at constant speed over the whole object.
class InterpolationSpeed : public MovementBase {
public:
    InterpolationSpeed();
    double getValue(const EffectItemNumber& number, const Render::SectionTime& time,
                    const ValueContext& context) const override;
    int32_t getTimeSection(const EffectItemNumber& number, const Render::SectionTime& time) const override;
    std::vector<double> getKeyPositions(const KeyFrames& object, const EffectItemNumber& number) const override;
};

// Smooth noise between the first two values, repeatable per object and layer.
class RandomMove : public MovementBase {
public:
    RandomMove();
    double getValue(const EffectItemNumber& number, const Render::SectionTime& time,
                    const ValueContext& context) const override;
    bool hasMotionPath() const override;
    // The noise in [0, 1) at integer step j for a seed.
    static double noise(int32_t seed, int64_t step);
};

// Holds the value of each section's first key point.
class TeleportationMove : public MovementBase {
public:
    TeleportationMove();
    double getValue(const EffectItemNumber& number, const Render::SectionTime& time,
                    const ValueContext& context) const override;
    bool isValueEditable(const EffectItemNumber& number, int32_t index) const override;
};

// A start value and a change per frame.
class SpeedMove : public MovementBase {
public:
    SpeedMove();
    double getValue(const EffectItemNumber& number, const Render::SectionTime& time,
                    const ValueContext& context) const override;
    bool isValueEditable(const EffectItemNumber& number, int32_t index) const override;
};

}  // namespace Effect
