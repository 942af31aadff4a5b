#pragma once
// The frames and layers a set of objects covers: what a drag of the set
// must keep inside the scene and what snapping and the waveform read.
#include <cstdint>
#include <memory>
#include <vector>

namespace Edit {

class Object;

struct ObjectListExtent {
    struct LayerSpan {
        int32_t layer = 0;
        int32_t start = 0;
        int32_t end = 0;
    };
    int32_t firstLayer = 0;
    int32_t lastLayer = 0;
    int32_t start = 0;
    int32_t end = 0;
    // One per layer the objects are on, by layer.
    std::vector<LayerSpan> layers;
};

// Zeros for an empty list.
ObjectListExtent getObjectListExtent(const std::vector<std::shared_ptr<Object>>& objects);

}  // namespace Edit
