#include "media/Spectrum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "media/AudioBuffer.h"
#include "media/WinTypes.h"

namespace Media {

namespace {

constexpr int bins = fftSize / 2;  // 1024 powers
constexpr int bandCount = 512;

uint32_t reverseBits(uint32_t v, int bits)
{
    uint32_t r = 0;
    for (int i = 0; i < bits; ++i) {
        r = (r << 1) | (v & 1);
        v >>= 1;
    }
    return r;
}

// The 11-bit reversals of the permutation, and the twiddle of group g, the
// same at every stage: the angle rev10(g) * pi / 1024 in single precision.
struct Tables {
    std::array<uint16_t, fftSize> reversed{};
    std::array<float, 1024> cosine{};
    std::array<float, 1024> sine{};
    Tables()
    {
        for (uint32_t i = 0; i < fftSize; ++i) reversed[i] = static_cast<uint16_t>(reverseBits(i, 11));
        const float step = static_cast<float>(std::numbers::pi / 1024);
        for (uint32_t g = 0; g < 1024; ++g) {
            const float angle = static_cast<float>(reverseBits(g, 10)) * step;
            cosine[g] = std::cos(angle);
            sine[g] = std::sin(angle);
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

float clampLevel(float v)
{
    return std::clamp(v, 0.0f, 32767.0f);
}

// One window of a channel, repeated cyclically when the block is shorter.
void window(const float* channel, int samples, int start, float* x)
{
    if (start + fftSize <= samples) {
        std::memcpy(x, channel + start, sizeof(float) * fftSize);
        return;
    }
    for (int k = 0; k < fftSize; ++k) x[k] = channel[(start + k) % samples];
}

}  // namespace

void computeFft(float* x, float* y)
{
    const Tables& t = tables();
    std::fill(y, y + fftSize, 0.0f);
    for (int i = 1; i < fftSize - 1; ++i) {
        const int r = t.reversed[static_cast<size_t>(i)];
        if (i < r) std::swap(x[i], x[r]);
    }
    for (int b = 1; b <= 1024; b *= 2) {
        const int groups = fftSize / (2 * b);
        for (int g = 0; g < groups; ++g) {
            // For b = 1024 the one group has angle 0, as rev10(0) gives.
            const float c = t.cosine[static_cast<size_t>(g)], s = t.sine[static_cast<size_t>(g)];
            float* xa = x + g * 2 * b;
            float* ya = y + g * 2 * b;
            float* xb = xa + b;
            float* yb = ya + b;
            for (int k = 0; k < b; ++k) {
                const float ar = xa[k], ai = ya[k], cr = xb[k], ci = yb[k];
                xa[k] = ar + cr;
                ya[k] = ai + ci;
                const float dr = ar - cr, di = ai - ci;
                xb[k] = dr * c - di * s;
                yb[k] = dr * s + di * c;
            }
        }
    }
}

// Where each band ends, c(i) = 256 ((i + 1) / 512)^9 + 2 * 384^((i + 1) / 512),
// in the float steps that define them (the growth factor applied by repeated
// multiplication, the ninth power per band); they never change, so they are
// worked out once.
const std::array<float, bandCount>& bandEnds()
{
    static const std::array<float, bandCount> ends = [] {
        std::array<float, bandCount> c{};
        const float growth = std::pow(384.0f, 1.0f / 512.0f);
        float exponential = 2.0f;
        for (int i = 0; i < bandCount; ++i) {
            exponential *= growth;
            const float power9 = std::pow(static_cast<float>(i + 1) / 512.0f, 9.0f);
            // The last band ends at bin 1024 however the steps round.
            c[static_cast<size_t>(i)] = std::min(256.0f * power9 + exponential, static_cast<float>(bins));
        }
        return c;
    }();
    return ends;
}

void integrateSpectrumBands(const float* p, float* bands)
{
    const auto& ends = bandEnds();
    float f = 2.0f;
    for (int i = 0; i < bandCount; ++i) {
        const float c = ends[static_cast<size_t>(i)];
        float sum = 0;
        if (c - f < 1.0f) {
            const int h = static_cast<int>(std::floor(f));
            const float l = static_cast<float>(h + 1) - f;
            const int next = std::min(h + 1, bins - 1);
            sum = ((1.0f - l) * p[next] + l * p[std::min(h, bins - 1)]) * (c - f);
        } else {
            float from = f;
            const int h = static_cast<int>(std::floor(from));
            if (from != static_cast<float>(h)) {
                sum += (static_cast<float>(h + 1) - from) * p[h];
                from = static_cast<float>(h + 1);
            }
            const int end = static_cast<int>(std::floor(c));
            for (int j = static_cast<int>(from); j < end; ++j) sum += p[j];
            if (c > static_cast<float>(end) && end < bins) sum += (c - static_cast<float>(end)) * p[end];
        }
        bands[i] = sum;
        f = c;
    }
}

std::vector<float> AudioBuffer::getSpectrum(int requested) const
{
    const int count = std::clamp(requested, 0, bins);
    std::vector<float> out(static_cast<size_t>(count), 0.0f);
    if (count == 0) return out;
    std::array<float, bandCount> peak{};
    std::array<float, fftSize> x, y;
    std::array<float, bins> power, filled;
    std::array<float, bandCount> bands;
    for (int w = 0; w < samples; w += fftSize) {
        for (int ch = 0; ch < 2; ++ch) {
            window(getChannel(ch), samples, w, x.data());
            computeFft(x.data(), y.data());
            for (int k = 0; k < bins; ++k) power[static_cast<size_t>(k)] = x[k] * x[k] + y[k] * y[k];
            // Single-bin dips are filled from the unchanged neighbours.
            filled = power;
            for (int k = 1; k <= 510; ++k) {
                const float lower = std::min(power[static_cast<size_t>(k - 1)], power[static_cast<size_t>(k + 1)]);
                if (power[static_cast<size_t>(k)] < lower) filled[static_cast<size_t>(k)] = lower;
            }
            integrateSpectrumBands(filled.data(), bands.data());
            for (int i = 0; i < bandCount; ++i)
                peak[static_cast<size_t>(i)] = std::max(peak[static_cast<size_t>(i)],
                                                        clampLevel(std::sqrt(bands[static_cast<size_t>(i)]) * 48 - 64));
        }
    }
    std::array<float, bandCount + 1> smooth{};
    for (int i = 0; i < bandCount; ++i) {
        float sum = 0, weight = 0;
        for (int k = std::max(i - 1, 0); k <= std::min(i + 1, bandCount - 1); ++k) {
            const float w = k == i ? 512.0f : 256.0f;
            sum += w * peak[static_cast<size_t>(k)];
            weight += w;
        }
        smooth[static_cast<size_t>(i)] = sum / weight;
    }
    std::vector<float> resampled(static_cast<size_t>(count), 0.0f);
    if (count <= bandCount) {
        for (int j = 0; j < bandCount; ++j) {
            const int t = (256 + j * count) / 512;
            if (t < count)
                resampled[static_cast<size_t>(t)] =
                    std::max(resampled[static_cast<size_t>(t)], smooth[static_cast<size_t>(j)]);
        }
    } else {
        for (int j = 0; j < count; ++j) {
            const float at = static_cast<float>(j) * 512.0f / static_cast<float>(count);
            const int i = static_cast<int>(std::floor(at));
            const float u = static_cast<float>(i + 1) - at;
            resampled[static_cast<size_t>(j)] =
                u * smooth[static_cast<size_t>(i)] + (1 - u) * smooth[static_cast<size_t>(i + 1)];
        }
    }
    if (count < 16) return resampled;
    const int r = count < 128 ? 1 : (2 * count) / 256;
    for (int j = 0; j < count; ++j) {
        float sum = 0, weight = 0;
        for (int d = -r; d <= r; ++d) {
            const int k = j + d;
            if (k < 0 || k >= count) continue;
            const float w = count < 128 ? (d == 0 ? 512.0f : 2.0f * static_cast<float>(count))
                                        : static_cast<float>((r - std::abs(d) + 1) * 256);
            sum += w * resampled[static_cast<size_t>(k)];
            weight += w;
        }
        out[static_cast<size_t>(j)] = sum / weight;
    }
    return out;
}

std::vector<float> AudioBuffer::getFourier() const
{
    std::vector<float> out(bins, 0.0f);
    if (samples <= 0) return out;
    RawAudioBuffer mono;
    mono.format = WAVE_FORMAT_IEEE_FLOAT;
    mono.bitsPerSample = 32;
    mono.channels = 1;
    mono.blockAlign = 4;
    convertTo(mono);
    const float* sum = mono.data.as<const float>();
    std::array<float, fftSize> x, y;
    for (int w = 0; w < samples; w += fftSize) {
        window(sum, samples, w, x.data());
        computeFft(x.data(), y.data());
        for (int j = 0; j < bins; ++j)
            out[static_cast<size_t>(j)] = clampLevel(std::sqrt(x[j] * x[j] + y[j] * y[j]) * 48);
    }
    return out;
}

WaveformBuffer::WaveformBuffer(int blocks)
{
    if (blocks <= 0) return;
    const uint32_t bytes = static_cast<uint32_t>(blocks) * entriesPerBlock * 2;
    data.allocMemory((bytes + 31) / 32 * 32);
    data.setSize(bytes);
    std::memset(data.data(), 0, bytes);
    entryCount = blocks * entriesPerBlock;
}

void WaveformBuffer::setBlock(const AudioBuffer* block, int n)
{
    if (n < 0 || (int64_t{n} + 1) * entriesPerBlock > entryCount) return;
    uint8_t* out = data.as<uint8_t>() + static_cast<size_t>(n) * entriesPerBlock * 2;
    if (!block) {
        std::memset(out, 0, entriesPerBlock * 2);
        return;
    }
    const auto toByte = [](float v) {
        return static_cast<uint8_t>(std::clamp(std::trunc((v + 1.0f) * 128.0f), 0.0f, 255.0f));
    };
    const float* left = block->getChannel(0);
    const float* right = block->getChannel(1);
    const auto samples = static_cast<uint32_t>(std::max(block->samples, 0));
    uint32_t from = 0;
    for (uint32_t i = 1; i <= entriesPerBlock; ++i) {
        const uint32_t to = samples * i / entriesPerBlock;  // the 32-bit product, as defined
        float low = 0, high = 0;
        for (uint32_t s = from; s < to; ++s) {
            low = std::min({low, left[s], right[s]});
            high = std::max({high, left[s], right[s]});
        }
        out[(i - 1) * 2] = toByte(low);
        out[(i - 1) * 2 + 1] = toByte(high);
        from = std::max(from, to);
    }
}

}  // namespace Media
