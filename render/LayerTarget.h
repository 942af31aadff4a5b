#pragma once
// Where a layer-object item aims at the context's time: per key point the
// object of that key's layer at the current frame, and between key points
// a position moving as the layer number moves.
namespace Render {
class ObjectContext;
}

namespace Effect {

class EffectItemLayerObject;

// Writes X, Y, Z of the target position. A key naming no layer (0, a
// negative one or one above the last used layer), or a layer without a
// shown, enabled video source object there, contributes (0, 0, 0).
void getTargetPosition(EffectItemLayerObject& item, float (&out)[3], const Render::ObjectContext& ctx);

}  // namespace Effect
