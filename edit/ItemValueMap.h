#pragma once
// Number-item values captured at a frame, keyed by the item they are meant
// for; a split or an added section hands them to the items' insertValue.
#include <unordered_map>

#include "effect/EffectItemNumber.h"

namespace Edit {

using ItemValueMap = std::unordered_map<Effect::EffectItemNumber*, Effect::EffectItemNumber::CapturedValue>;

}  // namespace Edit
