#pragma once
// The compiled shaders of the built-in sources.
#include "shaders/BuiltinShaders.h"

namespace Shaders::Embedded {

// "音声波形表示": the waveform, the spectrum and the mirrored spectrum.
extern const Blob WaveImageWaveform, WaveImageSpectrum, WaveImageSpectrumMirror;

}  // namespace Shaders::Embedded
