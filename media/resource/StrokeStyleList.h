#pragma once
// The four shared stroke styles: 0 dotted (3 on, 3 off), 1 dashed, 2 round
// caps and joins (outlines with rounded corners), 3 bevelled.
#include <array>

#include "media/resource/ComResource.h"
#include "platform/draw/Brush.h"

namespace Resource {

class StrokeStyleList {
public:
    StrokeStyleList();
    static constexpr int count = 4;
    // Made on first use; throws the creation's failure.
    const std::shared_ptr<Platform::Draw::StrokeStyle>& get(int index) { return styles[index].createResource(); }

    std::array<Media::ComResource<Platform::Draw::StrokeStyle>, count> styles;
};

}  // namespace Resource
