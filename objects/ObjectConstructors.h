#pragma once
// The constructors of the effect classes built in this folder, by class
// name, for the application to install before the effect service starts.
#include "effect/BuiltinEffects.h"

namespace Objects {

Effect::BuiltinConstructorTable constructors();

}  // namespace Objects
