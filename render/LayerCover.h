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

// The highest layer up to last whose object covers the frame so that every
// layer below it may go undrawn (every object there stays in its own
// drawing), or 0 when there is none. The context is the walk's before its
// first layer; it is left as it was.
int32_t findCoveringLayer(Edit::Scene& scene, int32_t last, const ObjectContext& context);

}  // namespace Render
