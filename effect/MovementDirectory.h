#pragma once
// The movements number items reach without a reference to the registry: the
// default movements and the lookup by name. The effect service publishes them
// when it is built and withdraws them when it goes.
#include <functional>
#include <string>

namespace Effect {

class MovementBase;

class MovementDirectory {
public:
    using Finder = std::function<MovementBase*(const std::wstring& name)>;

    static void publish(MovementBase* noMove, MovementBase* linearSpeed, MovementBase* movieRange, Finder finder);
    static void withdraw();

    // "移動無し", every new number's movement; throws while none is published.
    static MovementBase& noMove();
    // The same, or null while none is published.
    static MovementBase* noMovePointer();
    static MovementBase* linearSpeed();
    static MovementBase* movieRange();
    // Throws "not found movement." for a name that is not registered.
    static MovementBase& find(const std::wstring& name);
};

}  // namespace Effect
