// The shared transform against a direct one, the level spectrum and Fourier
// magnitudes on silence, short blocks and a sine on one bin, and the
// per-second waveform's segments and bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <vector>

#include "media/AudioBuffer.h"
#include "media/Spectrum.h"

namespace {

using Media::AudioBuffer;

AudioBuffer block(int samples, int channels, const std::function<float(int)>& f)
{
    AudioBuffer b;
    b.allocate(samples, channels);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i) b.getChannel(c)[i] = f(i);
    return b;
}

TEST(Spectrum, TransformMatchesTheDirectSumInNaturalOrder)
{
    std::vector<double> input(Media::fftSize);
    std::vector<float> re(Media::fftSize), im(Media::fftSize, 123.0f);  // the imaginary input is ignored
    for (int n = 0; n < Media::fftSize; ++n) {
        input[n] = std::sin(n * 0.37) + 0.3 * std::cos(n * 1.9) + (n % 7) * 0.01;
        re[n] = static_cast<float>(input[n]);
    }
    Media::computeFft(re.data(), im.data());
    for (int k : {0, 1, 2, 120, 511, 777, 1023, 1500, 2047}) {
        std::complex<double> sum = 0;
        for (int n = 0; n < Media::fftSize; ++n)
            sum += input[n] * std::exp(std::complex<double>(0, 2 * std::numbers::pi * k * n / Media::fftSize));
        EXPECT_NEAR(re[k], sum.real(), 2e-3) << k;
        EXPECT_NEAR(im[k], sum.imag(), 2e-3) << k;
    }
}

TEST(Spectrum, SilenceEmptyAndRequestedCounts)
{
    const AudioBuffer silent = block(4800, 2, [](int) { return 0.0f; });
    EXPECT_EQ(silent.getSpectrum(64), std::vector<float>(64, 0.0f));
    EXPECT_EQ(silent.getFourier(), std::vector<float>(1024, 0.0f));
    AudioBuffer none;
    none.allocate(0, 2);
    EXPECT_EQ(none.getSpectrum(100), std::vector<float>(100, 0.0f));
    EXPECT_EQ(none.getFourier(), std::vector<float>(1024, 0.0f));
    EXPECT_EQ(silent.getSpectrum(2000).size(), 1024u);
    EXPECT_TRUE(silent.getSpectrum(0).empty());
}

TEST(Spectrum, ASineOnBinHundredFillsItsBandAndShortBlocksRepeat)
{
    // Amplitude 1 exactly on bin 100: power 1024 squared there.
    const auto sine = [](int n) { return static_cast<float>(std::cos(2 * std::numbers::pi * 100 * n / 2048)); };
    std::vector<float> re(2048), im(2048);
    for (int n = 0; n < 2048; ++n) re[n] = sine(n);
    Media::computeFft(re.data(), im.data());
    EXPECT_NEAR(re[100] * re[100] + im[100] * im[100], 1024.0 * 1024.0, 1024.0);
    std::vector<float> power(1024), bands(512);
    for (int k = 0; k < 1024; ++k) power[k] = re[k] * re[k] + im[k] * im[k];
    Media::integrateSpectrumBands(power.data(), bands.data());
    EXPECT_GE(std::sqrt(bands[332]) * 48 - 64, 32767.0f);

    const AudioBuffer tone = block(2048, 1, sine);
    const auto levels = tone.getSpectrum(512);
    const auto top = std::max_element(levels.begin(), levels.end()) - levels.begin();
    EXPECT_NEAR(static_cast<double>(top), 332.0, 1.0);
    EXPECT_EQ(tone.getFourier()[100], 32767.0f);

    // 1000 samples: one window of the block twice and 48 samples of a third copy.
    const AudioBuffer shortBlock = block(1000, 2, [](int n) { return n % 10 == 0 ? 0.9f : -0.1f; });
    const AudioBuffer repeated = block(2048, 2, [](int n) { return n % 1000 % 10 == 0 ? 0.9f : -0.1f; });
    EXPECT_EQ(shortBlock.getFourier(), repeated.getFourier());
    EXPECT_EQ(shortBlock.getSpectrum(300), repeated.getSpectrum(300));
}

TEST(Waveform, SegmentsAndBytesPerSecond)
{
    Media::WaveformBuffer w(5);
    EXPECT_EQ(w.entryCount, 640);
    EXPECT_EQ(w.data.size(), 1280u);
    // 48000 samples: 128 segments of 375; extremes map to 0 and 255, silence to 128.
    const AudioBuffer second = block(48000, 2, [](int n) { return n < 375 ? 1.0f : n < 750 ? -1.0f : 0.0f; });
    w.setBlock(&second, 1);
    const uint8_t* b = w.bytes() + 256;
    EXPECT_EQ(b[0], 128);  // the minimum starts at 0
    EXPECT_EQ(b[1], 255);
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(b[3], 128);
    EXPECT_EQ(b[4], 128);
    EXPECT_EQ(b[5], 128);
    // 100 samples: where (100 * i) / 128 does not advance the segment is empty.
    const AudioBuffer few = block(100, 2, [](int) { return 0.5f; });
    w.setBlock(&few, 2);
    const uint8_t* c = w.bytes() + 512;
    EXPECT_EQ(c[0], 128);  // segment 1 ends at sample 0: empty
    EXPECT_EQ(c[1], 128);
    EXPECT_EQ(c[2], 128);  // segment 2 holds sample 0
    EXPECT_EQ(c[3], 192);
    // No block zeroes the second; second 5 of five is past the entries.
    w.setBlock(nullptr, 1);
    EXPECT_EQ(std::count(w.bytes() + 256, w.bytes() + 512, 0), 256);
    std::vector<uint8_t> before(w.bytes(), w.bytes() + 1280);
    w.setBlock(&second, 5);
    EXPECT_EQ(std::vector<uint8_t>(w.bytes(), w.bytes() + 1280), before);
}

}  // namespace
