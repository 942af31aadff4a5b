#pragma once
// The one mapping between frames and pixels that the ruler, the layer header
// and the object area share: zoom in 1/10000 pixel per frame, 64-bit
// products, quotients truncated toward zero.
#include <cstdint>

namespace Component {

// x of frame f relative to the left edge, with `first` the left frame.
inline int32_t frameToPixel(int64_t frame, int64_t first, int32_t zoom)
{
    return static_cast<int32_t>(((frame - first) * zoom + 5000) / 10000);
}

// The frame under x relative to the left edge.
inline int32_t pixelToFrame(int64_t x, int64_t first, int32_t zoom)
{
    return static_cast<int32_t>(first + x * 10000 / zoom);
}

}  // namespace Component
