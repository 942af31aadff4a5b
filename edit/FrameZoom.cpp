#include "edit/FrameZoom.h"

#include <algorithm>

namespace Edit {

int32_t FrameZoom::validate(int32_t value)
{
    return std::binary_search(levels.begin(), levels.end(), value) ? value : defaultValue;
}

}  // namespace Edit
