#pragma once
// How the number editors reach the time-control window: the window fills
// these when it is made and empties them when it goes; until then a curve
// movement's icon does nothing.
#include <functional>
#include <memory>

namespace Edit {
class Object;
}
namespace Effect {
class EffectItemNumber;
}

namespace Component {

struct TimeControlHooks {
    // Shows the window on a number item of the object.
    std::function<void(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemNumber& item)> open;
    // Whether choosing a curve movement shows the window as well.
    std::function<bool()> openOnMovementChoice;
};

TimeControlHooks& timeControlHooks();

}  // namespace Component
