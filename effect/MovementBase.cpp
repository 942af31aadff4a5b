#include "effect/MovementBase.h"

#include <algorithm>

#include "core/Failure.h"

namespace Effect {

MovementBase::MovementBase(const wchar_t* name, int32_t valueCount, int32_t acceleration, int32_t deceleration,
                           int32_t midPoints, bool anchorsAnyFrame, bool listed, bool timeControl,
                           std::vector<double> defaultParams)
    : name(name),
      valueCount(valueCount),
      defaultParams(std::move(defaultParams)),
      acceleration(acceleration),
      deceleration(deceleration),
      midPoints(midPoints),
      anchorsAnyFrame(anchorsAnyFrame),
      listed(listed),
      timeControl(timeControl)
{
}

MovementBase::~MovementBase() = default;

double MovementBase::getValue(const EffectItemNumber&, const Render::SectionTime&, const ValueContext&) const
{
    throw System::makeMessageException("Effect::MovementBase::getValue", "not implement.");
}

int32_t MovementBase::getTimeSection(const EffectItemNumber&, const Render::SectionTime&) const
{
    return -1;
}

std::vector<double> MovementBase::getKeyPositions(const KeyFrames& object, const EffectItemNumber&) const
{
    std::vector<double> positions;
    positions.reserve(object.midPoints.size());
    const double span = std::max(object.end - object.start, 1);
    for (const int32_t m : object.midPoints) positions.push_back(m / span);
    return positions;
}

bool MovementBase::isValueEditable(const EffectItemNumber&, int32_t) const
{
    return true;
}

bool MovementBase::hasMotionPath() const
{
    return true;
}

}  // namespace Effect
