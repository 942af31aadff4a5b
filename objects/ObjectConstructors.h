#pragma once
// The constructors of the effect classes built in this folder, by class
// name, for the application to install before the effect service starts.
#include <functional>
#include <string>

#include "effect/BuiltinEffects.h"

namespace Objects {

Effect::BuiltinConstructorTable constructors();

// Where the media sources show their media information (command 100): the
// image, movie and audio sources. Empty withdraws it.
void setToolTipHook(std::function<void(const std::wstring& text)> hook);

}  // namespace Objects
