#pragma once
// The compiled shaders of the clipping, keying and colour filters.
#include "shaders/BuiltinShaders.h"

namespace Shaders::Embedded {

// "斜めクリッピング", "扇クリッピング", "マスク": alpha only, for the
// multiply-by-mask blends.
extern const Blob ClipHalfPlane, ClipBand, ClipNarrowFan, ClipWideFan, ClipMask;

// "クロマキー", "カラーキー", "ルミナンスキー", "エッジ抽出".
extern const Blob ChromaDifferenceMap, ChromaKey, ChromaKeyEroded, ColorKeyMatch, ColorKeyEroded, LuminanceKey,
    EdgeColor, EdgeLuminance, EdgeAlpha;

// "色調補正", "特定色域変換", "グラデーション", "単色化".
extern const Blob ColorCorrect, ColorChange, ColorChangeEroded, Gradation, Monochrome;

}  // namespace Shaders::Embedded
