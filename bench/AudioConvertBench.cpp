// Converting one second of 48 kHz stereo between the interleaved sample
// formats and planar float blocks, each against a plain sample loop doing the
// same work in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "media/AudioBuffer.h"

namespace {

using Media::AudioBlockBuffer;
using Media::AudioBuffer;
using Media::RawAudioBuffer;
using Media::SourceAudioBuffer;

constexpr int frames = 48000;

void setSource(SourceAudioBuffer& s, int format, int bits)
{
    s.format = format;
    s.bitsPerSample = bits;
    s.channels = 2;
    s.samplingRate = 48000;
    const uint32_t n = frames * 2 * bits / 8;
    s.data.allocMemory(n);
    auto* p = s.data.as<uint8_t>();
    if (format == 3) {
        for (int i = 0; i < frames * 2; ++i) s.data.as<float>()[i] = std::sin(i * 0.001f);
    } else {
        for (uint32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(i * 13 + 5);
    }
}

void setBytes(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// --- interleaved to planar ---

void BM_Int16StereoToBlock_Scalar(benchmark::State& state)
{
    SourceAudioBuffer s;
    setSource(s, 1, 16);
    AudioBuffer block;
    block.allocate(frames, 2);
    for (auto _ : state) {
        const auto* p = s.data.as<const int16_t>();
        float* l = block.getChannel(0);
        float* r = block.getChannel(1);
        for (int i = 0; i < frames; ++i) {
            l[i] = p[2 * i] * (1.0f / 32768);
            r[i] = p[2 * i + 1] * (1.0f / 32768);
        }
        benchmark::ClobberMemory();
    }
    setBytes(state, s.data.size());
}

void BM_Int16StereoToBlock(benchmark::State& state)
{
    SourceAudioBuffer s;
    setSource(s, 1, 16);
    for (auto _ : state) {
        AudioBlockBuffer block(s);
        benchmark::DoNotOptimize(block.getChannel(1));
    }
    setBytes(state, s.data.size());
}

void BM_Int24StereoToBlock_Scalar(benchmark::State& state)
{
    SourceAudioBuffer s;
    setSource(s, 1, 24);
    AudioBuffer block;
    block.allocate(frames, 2);
    for (auto _ : state) {
        const auto* p = s.data.as<const uint8_t>();
        float* l = block.getChannel(0);
        float* r = block.getChannel(1);
        for (int i = 0; i < frames; ++i, p += 6) {
            l[i] = static_cast<float>(static_cast<int32_t>((p[0] << 8) | (p[1] << 16) | (uint32_t(p[2]) << 24))) *
                   (1.0f / 2147483648.0f);
            r[i] = static_cast<float>(static_cast<int32_t>((p[3] << 8) | (p[4] << 16) | (uint32_t(p[5]) << 24))) *
                   (1.0f / 2147483648.0f);
        }
        benchmark::ClobberMemory();
    }
    setBytes(state, s.data.size());
}

void BM_Int24StereoToBlock(benchmark::State& state)
{
    SourceAudioBuffer s;
    setSource(s, 1, 24);
    for (auto _ : state) {
        AudioBlockBuffer block(s);
        benchmark::DoNotOptimize(block.getChannel(1));
    }
    setBytes(state, s.data.size());
}

void BM_FloatStereoToBlock_Scalar(benchmark::State& state)
{
    SourceAudioBuffer s;
    setSource(s, 3, 32);
    AudioBuffer block;
    block.allocate(frames, 2);
    for (auto _ : state) {
        const auto* p = s.data.as<const float>();
        float* l = block.getChannel(0);
        float* r = block.getChannel(1);
        for (int i = 0; i < frames; ++i) {
            l[i] = p[2 * i];
            r[i] = p[2 * i + 1];
        }
        benchmark::ClobberMemory();
    }
    setBytes(state, s.data.size());
}

void BM_FloatStereoToBlock(benchmark::State& state)
{
    SourceAudioBuffer s;
    setSource(s, 3, 32);
    for (auto _ : state) {
        AudioBlockBuffer block(s);
        benchmark::DoNotOptimize(block.getChannel(1));
    }
    setBytes(state, s.data.size());
}

// --- planar to interleaved (the target is reused, as the export path reuses it) ---

struct Block {
    AudioBuffer audio;
    RawAudioBuffer raw;
    Block(int format, int bits, int channels)
    {
        audio.allocate(frames, 2);
        for (int i = 0; i < frames; ++i) {
            audio.getChannel(0)[i] = std::sin(i * 0.001f) * 1.2f;
            audio.getChannel(1)[i] = std::cos(i * 0.003f) * 0.7f;
        }
        raw.format = format;
        raw.bitsPerSample = bits;
        raw.channels = channels;
        raw.blockAlign = channels * bits / 8;
        audio.convertTo(raw);
    }
};

void BM_BlockToInt16Stereo_Scalar(benchmark::State& state)
{
    Block b(1, 16, 2);
    for (auto _ : state) {
        const float* l = b.audio.getChannel(0);
        const float* r = b.audio.getChannel(1);
        auto* out = b.raw.data.as<int16_t>();
        for (int i = 0; i < frames; ++i) {
            for (int c = 0; c < 2; ++c) {
                float v = (c ? r[i] : l[i]) * 32768.0f;
                if (v != v) v = 0;
                v = v < -32768.0f ? -32768.0f : (v > 32767.0f ? 32767.0f : v);
                out[2 * i + c] = static_cast<int16_t>(std::nearbyint(v));
            }
        }
        benchmark::ClobberMemory();
    }
    setBytes(state, b.raw.data.size());
}

void BM_BlockToInt16Stereo(benchmark::State& state)
{
    Block b(1, 16, 2);
    for (auto _ : state) {
        b.audio.convertTo(b.raw);
        benchmark::ClobberMemory();
    }
    setBytes(state, b.raw.data.size());
}

void BM_BlockToFloatStereo_Scalar(benchmark::State& state)
{
    Block b(3, 32, 2);
    for (auto _ : state) {
        const float* l = b.audio.getChannel(0);
        const float* r = b.audio.getChannel(1);
        auto* out = b.raw.data.as<float>();
        for (int i = 0; i < frames; ++i) {
            out[2 * i] = l[i];
            out[2 * i + 1] = r[i];
        }
        benchmark::ClobberMemory();
    }
    setBytes(state, b.raw.data.size());
}

void BM_BlockToFloatStereo(benchmark::State& state)
{
    Block b(3, 32, 2);
    for (auto _ : state) {
        b.audio.convertTo(b.raw);
        benchmark::ClobberMemory();
    }
    setBytes(state, b.raw.data.size());
}

void BM_BlockToFloatMono_Scalar(benchmark::State& state)
{
    Block b(3, 32, 1);
    for (auto _ : state) {
        const float* l = b.audio.getChannel(0);
        const float* r = b.audio.getChannel(1);
        auto* out = b.raw.data.as<float>();
        for (int i = 0; i < frames; ++i) out[i] = l[i] + r[i];
        benchmark::ClobberMemory();
    }
    setBytes(state, b.raw.data.size());
}

void BM_BlockToFloatMono(benchmark::State& state)
{
    Block b(3, 32, 1);
    for (auto _ : state) {
        b.audio.convertTo(b.raw);
        benchmark::ClobberMemory();
    }
    setBytes(state, b.raw.data.size());
}

void BM_BlockClear(benchmark::State& state)
{
    Block b(3, 32, 1);
    for (auto _ : state) {
        b.audio.clear();
        benchmark::ClobberMemory();
    }
    setBytes(state, frames * 8);
}

}  // namespace

BENCHMARK(BM_Int16StereoToBlock_Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Int16StereoToBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Int24StereoToBlock_Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Int24StereoToBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatStereoToBlock_Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatStereoToBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockToInt16Stereo_Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockToInt16Stereo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockToFloatStereo_Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockToFloatStereo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockToFloatMono_Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockToFloatMono)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockClear)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
