#pragma once
// The kind of a render request, which is also the key of its task on the
// worker's request thread.
#include <cstdint>

namespace Render {

enum class RenderTaskType : int32_t {
    // A new preview request first removes the queued ones: only the newest waits.
    Preview = 1,
    // Removed when playback stops; dropped when it starts behind the player.
    Playback = 2,
    // File output, frame copies, scene images and audio: never removed or dropped.
    Other = 3,
};

}  // namespace Render
