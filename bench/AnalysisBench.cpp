// Sound analysis and model loading against references doing the same work
// in the same run: the level spectrum of one second of 48 kHz stereo
// against the same number of 2048-point transforms alone, a waveform second
// against a plain minimum and maximum loop, and a 100,000-triangle OBJ
// against parsing the same numbers with std::from_chars over the file in
// memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/StringConvert.h"
#include "media/AudioBuffer.h"
#include "media/ModelLoader.h"
#include "media/Spectrum.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

Media::AudioBuffer second()
{
    Media::AudioBuffer b;
    b.allocate(48000, 2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 48000; ++i)
            b.getChannel(c)[i] = static_cast<float>(0.5 * std::sin(i * 0.05 * (c + 1)) + 0.1 * std::sin(i * 1.3));
    return b;
}

void BM_SpectrumAgainstTransforms(benchmark::State& state)
{
    const Media::AudioBuffer block = second();
    std::vector<float> re(2048), im(2048);
    const int windows = (48000 + 2047) / 2048 * 2;
    double spectrum = 0, transforms = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(block.getSpectrum(1024));
        const auto t1 = Clock::now();
        for (int w = 0; w < windows; ++w) {
            std::copy_n(block.getChannel(w & 1) + (w / 2 * 2048) % 45952, 2048, re.begin());
            Media::computeFft(re.data(), im.data());
            benchmark::DoNotOptimize(re.data());
        }
        transforms += ms(t1, Clock::now());
        spectrum += ms(t0, t1);
    }
    state.counters["ratio"] = spectrum / transforms;
    state.counters["target"] = 1.3;
}
BENCHMARK(BM_SpectrumAgainstTransforms)->Unit(benchmark::kMillisecond);

void BM_WaveformSecondAgainstMinMax(benchmark::State& state)
{
    const Media::AudioBuffer block = second();
    Media::WaveformBuffer waveform(1);
    uint8_t bytes[256];
    double ours = 0, plain = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        waveform.setBlock(&block, 0);
        benchmark::DoNotOptimize(waveform.bytes());
        const auto t1 = Clock::now();
        const float* l = block.getChannel(0);
        const float* r = block.getChannel(1);
        for (int i = 0; i < 128; ++i) {
            float lo = 0, hi = 0;
            for (int s = i * 375; s < (i + 1) * 375; ++s) {
                lo = std::min({lo, l[s], r[s]});
                hi = std::max({hi, l[s], r[s]});
            }
            bytes[i * 2] = static_cast<uint8_t>((lo + 1) * 127);
            bytes[i * 2 + 1] = static_cast<uint8_t>((hi + 1) * 127);
        }
        benchmark::DoNotOptimize(bytes);
        plain += ms(t1, Clock::now());
        ours += ms(t0, t1);
    }
    state.counters["ratio"] = ours / plain;
    state.counters["target"] = 1.2;
}
BENCHMARK(BM_WaveformSecondAgainstMinMax)->Unit(benchmark::kMicrosecond);

void BM_ObjLoadAgainstFromChars(benchmark::State& state)
{
    // A grid of 50,000 quads split into 100,000 triangles.
    std::string text = "vn 0 0 1\n";
    const int side = 224;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            text += "v " + std::to_string(x * 0.5) + " " + std::to_string(y * 0.25) + " 0.125\n";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side && (y * side + x) < 50000; ++x) {
            const int a = y * (side + 1) + x + 1, b = a + 1, c = a + side + 2, d = a + side + 1;
            text += "f " + std::to_string(a) + "//1 " + std::to_string(b) + "//1 " + std::to_string(c) + "//1 " +
                    std::to_string(d) + "//1\n";
        }
    const auto path =
        std::filesystem::temp_directory_path() / ("toriva-obj-bench-" + std::to_string(::getpid()) + ".obj");
    std::ofstream(path) << text;
    const std::wstring wide = System::String::utf8ToWide(path.string());
    double ours = 0, plain = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(Media::loadModelFile(wide, false));
        const auto t1 = Clock::now();
        // The reference: every number of the text through from_chars into vectors.
        std::vector<float> floats;
        std::vector<int> ints;
        floats.reserve(200000);
        ints.reserve(400000);
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            const bool face = *p == 'f';
            while (p < end && (*p < '0' || *p > '9') && *p != '-') ++p;
            while (p < end && *p != '\n') {
                if (face) {
                    int v = 0;
                    p = std::from_chars(p, end, v).ptr;
                    ints.push_back(v);
                } else {
                    float v = 0;
                    p = std::from_chars(p, end, v).ptr;
                    floats.push_back(v);
                }
                while (p < end && *p != '\n' && (*p < '0' || *p > '9') && *p != '-') ++p;
            }
            ++p;
        }
        benchmark::DoNotOptimize(floats.data());
        benchmark::DoNotOptimize(ints.data());
        plain += ms(t1, Clock::now());
        ours += ms(t0, t1);
    }
    std::filesystem::remove(path);
    state.counters["ratio"] = ours / plain;
    state.counters["target"] = 2.0;
}
BENCHMARK(BM_ObjLoadAgainstFromChars)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
