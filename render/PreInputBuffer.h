#pragma once
// What a pre-load operation started for an object's input and the input
// takes later (a scene change's before-frame, a waveform's scene audio).
namespace Render {

class PreInputBuffer {
public:
    virtual ~PreInputBuffer() = default;
};

}  // namespace Render
