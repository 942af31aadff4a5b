#pragma once
// Where in an object a value is evaluated. The render side fills these records
// from its object context; the number arithmetic and the movements read only
// them, so they stay plain values that need neither the project model nor the
// renderer.
#include <cstdint>
#include <span>

namespace Render {

class ObjectContext;

// The section a frame lies in and how far it is through it.
struct SectionTime {
    int32_t index = 0;      // section of the frame, 0 = first
    int32_t count = 1;      // mid points + 1
    double offset = 0.0;    // time minus the section's first frame
    int32_t length = 1;     // frames of the section, at least 1
    double progress = 0.0;  // (time - start) / max(end - start, 1)
};

}  // namespace Render

namespace Effect {

// The key frames of an object: start and end frames (both inclusive) and the
// mid points as ascending offsets from the start.
struct KeyFrames {
    int32_t start = 0;
    int32_t end = 0;
    std::span<const int32_t> midPoints;

    int32_t midPointCount() const { return static_cast<int32_t>(midPoints.size()); }
    // Frame of key point k (0 start, 1..m mid points, m + 1 end), clamped.
    int32_t keyFrame(int32_t k) const;
    // Frames from section k's first key to the next key (the last runs to the end).
    int32_t sectionFrames(int32_t k) const;
    // The section time of a frame; a frame on a mid point starts that section.
    Render::SectionTime sectionTime(int32_t frame, double time) const;
    // The whole object as one section (numbers that ignore mid points).
    Render::SectionTime wholeTime(double time) const;
};

// What a value depends on besides the number itself: the object's key frames,
// the render position and the context that script movements are handed.
struct ValueContext {
    KeyFrames object;
    int32_t layer = 0;
    int32_t individualIndex = 0;
    int32_t frame = 0;
    double time = 0.0;
    Render::SectionTime sectionTime;
    const Render::ObjectContext* render = nullptr;  // null outside a render
};

}  // namespace Effect
