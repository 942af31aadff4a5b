#pragma once
// The compiled shaders of the built-in filters, carried by the program.
#include "shaders/BuiltinShaders.h"

namespace Shaders::Embedded {

// The blur's box passes, per mode (grown, kept, edge) and axis: full-frame
// draws, running sums over whole lines and over short stretches.
extern const Blob BokashiGrownHorizontal, BokashiGrownVertical, BokashiKeptHorizontal, BokashiKeptVertical,
    BokashiEdgeHorizontal, BokashiEdgeVertical;
extern const Blob BokashiRunningGrownHorizontal, BokashiRunningGrownVertical, BokashiRunningKeptHorizontal,
    BokashiRunningKeptVertical, BokashiRunningEdgeHorizontal, BokashiRunningEdgeVertical;
extern const Blob BokashiSegmentGrownHorizontal, BokashiSegmentGrownVertical, BokashiSegmentKeptHorizontal,
    BokashiSegmentKeptVertical, BokashiSegmentEdgeHorizontal, BokashiSegmentEdgeVertical;

// "反転": flip, colour inversion, transparency inversion.
extern const Blob InvertFlip, InvertColor, InvertTransparency;
// "境界ぼかし", "放射ブラー", "方向ブラー".
extern const Blob BorderFade, BorderAlphaEdge, BorderAlphaSumHorizontal, BorderAlphaSumVertical, RadialBlur,
    DirectionBlur;

// "レンズブラー": direct with zero or clamped outside, and over a reduced picture.
extern const Blob BokehDirectZero, BokehDirectClamp, BokehReduced;

}  // namespace Shaders::Embedded
