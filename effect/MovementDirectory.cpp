#include "effect/MovementDirectory.h"

#include "core/Failure.h"

namespace Effect {

namespace {

MovementBase* noMoveSlot = nullptr;
MovementBase* linearSpeedSlot = nullptr;
MovementBase* movieRangeSlot = nullptr;
MovementDirectory::Finder finderSlot;

}  // namespace

void MovementDirectory::publish(MovementBase* noMove, MovementBase* linearSpeed, MovementBase* movieRange,
                                Finder finder)
{
    noMoveSlot = noMove;
    linearSpeedSlot = linearSpeed;
    movieRangeSlot = movieRange;
    finderSlot = std::move(finder);
}

void MovementDirectory::withdraw()
{
    publish(nullptr, nullptr, nullptr, {});
}

MovementBase& MovementDirectory::noMove()
{
    if (!noMoveSlot) throw System::makeMessageException("Effect::EffectService::findMovement", "not found movement.");
    return *noMoveSlot;
}

MovementBase* MovementDirectory::noMovePointer()
{
    return noMoveSlot;
}

MovementBase* MovementDirectory::linearSpeed()
{
    return linearSpeedSlot;
}

MovementBase* MovementDirectory::movieRange()
{
    return movieRangeSlot;
}

MovementBase& MovementDirectory::find(const std::wstring& name)
{
    MovementBase* movement = finderSlot ? finderSlot(name) : nullptr;
    if (!movement) throw System::makeMessageException("Effect::EffectService::findMovement", "not found movement.");
    return *movement;
}

}  // namespace Effect
