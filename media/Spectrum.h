#pragma once
// The analyses of planar audio: one 2048-point transform shared by a smoothed
// level spectrum in logarithmic bands, the raw Fourier magnitudes, and the
// compact per-second minimum and maximum waveform the timeline draws.
#include <cstdint>

#include "core/AlignedBuffer.h"

namespace Media {

class AudioBuffer;

inline constexpr int fftSize = 2048;

// In place, 2048 values each; the imaginary input is ignored (zeroed first).
// X[k] = sum of x[n] e^(+2 pi i k n / 2048) in natural order, not normalised.
void computeFft(float* real, float* imaginary);
// 512 band values from 1024 power values: bins 2 to 1024 in bands narrow at
// the low end and widening towards the top.
void integrateSpectrumBands(const float* power, float* bands);

// 128 (minimum, maximum) byte pairs per second of sound: second n owns bytes
// n * 256 to n * 256 + 255.
class WaveformBuffer {
public:
    static constexpr int entriesPerBlock = 128;

    // Room for that many one-second blocks, all zero.
    explicit WaveformBuffer(int blocks = 0);
    // Fills second n from the block (zeros without one); a block past the
    // entries changes nothing.
    void setBlock(const AudioBuffer* block, int n);
    const uint8_t* bytes() const { return data.as<const uint8_t>(); }

    System::AlignedBuffer data;
    int entryCount = 0;
};

}  // namespace Media
