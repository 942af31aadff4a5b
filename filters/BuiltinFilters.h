#pragma once
// The built-in filters this library builds, as the effect service's
// constructor table wants them, and the hooks through which lower layers
// call them.
#include "effect/BuiltinEffects.h"

namespace Filters {

// Each real filter class by its qualified name.
Effect::BuiltinConstructorTable builtinConstructors();

// Gives the transition list the blur of the registered "ぼかし" and the
// line and fan clips of "斜めクリッピング" and "扇クリッピング"; the picture
// loader is kept. Call once the effect service runs; withdrawHooks takes it back.
void installHooks();
void withdrawHooks();

}  // namespace Filters
