#pragma once
// What the object area's hit tests, drags and menus read of an object and
// its layer.
#include <cstdint>

#include "edit/LayerEntry.h"
#include "edit/Object.h"
#include "edit/Scene.h"

namespace Component {

// Key point k as a frame: indexes at or below 0 the start, above n the frame after the end.
inline int32_t boundaryFrame(const Edit::Object& o, int32_t k)
{
    if (k <= 0) return o.start;
    if (k > o.midPointCount()) return o.end + 1;
    return o.start + o.midPoints[k - 1];
}

inline bool isLayerLocked(const Edit::Scene& scene, int32_t layer)
{
    const Edit::LayerEntry& entry = scene.getLayer(layer);
    return entry.layer && entry.layer->lock;
}

}  // namespace Component
