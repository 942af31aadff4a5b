#pragma once
// Which layers of a walk nobody sees: those under an opaque object that
// covers the whole frame, when nothing of theirs reaches past the frame
// under it. Judged on the request thread from items and caches alone, before
// any task of the frame runs; anything not known for sure draws.
#include <cstdint>

namespace Edit {
class Scene;
}

namespace Render {

class ObjectContext;

// The layers a walk leaves undrawn: first up to the one before end.
struct CoveredLayers {
    int32_t first = 0;
    int32_t end = 0;
};

// Up to the highest layer (at most last) whose object covers the frame, the
// layers under it whose objects all stay in their own drawing, from above
// the last that does not (a script draws as ever); none when a control or a
// clip comes first. The context is the walk's before its first layer.
CoveredLayers findCoveredLayers(Edit::Scene& scene, int32_t last, const ObjectContext& context);

}  // namespace Render
