#pragma once
// Full-range 4:2:0 pictures (Motion-JPEG's) to video-range YUY2 without
// libswscale: with the range change libswscale takes its general scaler,
// a few milliseconds a 1080p frame. The bytes are the ones libswscale gives
// on x86-64 for the driver's settings (bilinear, the same size): its vector
// rows truncate, its last two rows round, and each output row's chroma is one
// chroma row or the mean of two, as that scaler picks them.
#include <cstddef>
#include <cstdint>

namespace Platform::Codec {

// Whether fullRange420ToYuy2 gives libswscale's bytes for the size: even
// sides, at least 2 x 8 (libswscale treats smaller pictures otherwise), on
// x86-64.
bool fullRange420ToYuy2Exact(int width, int height);

// planes and pitches: Y, U, V; out: height rows of width * 2 bytes, top
// row first.
void fullRange420ToYuy2(const uint8_t* const planes[3], const int pitches[3], int width, int height, uint8_t* out,
                        ptrdiff_t outPitch);

}  // namespace Platform::Codec
