#pragma once
// The compiled shaders of the processing, light and decoration filters.
#include "shaders/BuiltinShaders.h"

namespace Shaders::Embedded {

// "ノイズ除去", "モザイク" (the block lookup), "シャープ", "インターレース解除", "ノイズ".
extern const Blob NoiseReduction, Mosaic, Sharpen, Deinterlace, NoisePattern;

// "拡散光"; "ライト" L0 to L4 (grown horizontal, grown vertical alpha, kept
// horizontal, kept vertical alpha, kept vertical transparency); the streak of
// "グロー"; "色ずれ".
extern const Blob Diffusion, LightGrowHorizontal, LightGrowVertical, LightKeepHorizontal, LightKeepVertical,
    LightKeepVerticalInverse, GlowStreak, ColorShift;

// "縁取り" (direct, sampled, each with a pattern), "凸エッジ", "枠線" (colour, pattern).
extern const Blob BorderDirect, BorderSampled, BorderDirectPattern, BorderSampledPattern, Bevel, FrameLine,
    FrameLinePattern;

}  // namespace Shaders::Embedded
