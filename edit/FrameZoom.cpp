#include "edit/FrameZoom.h"

#include <algorithm>

namespace Edit {

int32_t FrameZoom::validate(int32_t value)
{
    return std::binary_search(levels.begin(), levels.end(), value) ? value : defaultValue;
}

int32_t FrameZoom::indexOf(int32_t value)
{
    const auto it = std::lower_bound(levels.begin(), levels.end(), value);
    return it != levels.end() && *it == value ? static_cast<int32_t>(it - levels.begin()) : -1;
}

FrameZoom FrameZoom::step(const FrameZoom& from, int32_t delta)
{
    const int64_t last = static_cast<int64_t>(levels.size()) - 1;
    const int64_t j = std::clamp<int64_t>(int64_t{indexOf(from.get())} + delta, 0, last);
    FrameZoom z;
    z.set(levels[static_cast<size_t>(j)]);
    return z;
}

}  // namespace Edit
