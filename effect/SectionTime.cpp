#include "effect/SectionTime.h"

#include <algorithm>

namespace Effect {

int32_t KeyFrames::keyFrame(int32_t k) const
{
    if (k <= 0) return start;
    if (k > midPointCount()) return end;
    return start + midPoints[k - 1];
}

int32_t KeyFrames::sectionFrames(int32_t k) const
{
    return keyFrame(k + 1) - keyFrame(k);
}

Render::SectionTime KeyFrames::sectionTime(int32_t frame, double time) const
{
    Render::SectionTime t;
    const auto it = std::upper_bound(midPoints.begin(), midPoints.end(), frame - start);
    t.index = static_cast<int32_t>(it - midPoints.begin());
    t.count = midPointCount() + 1;
    const int32_t first = t.index == 0 ? start : start + midPoints[t.index - 1];
    t.offset = time - first;
    t.length = std::max(sectionFrames(t.index), 1);
    t.progress = (time - start) / std::max(end - start, 1);
    return t;
}

Render::SectionTime KeyFrames::wholeTime(double time) const
{
    Render::SectionTime t;
    t.index = 0;
    t.count = 1;
    t.offset = time - start;
    t.length = std::max(end - start, 1);
    t.progress = t.offset / t.length;
    return t;
}

}  // namespace Effect
