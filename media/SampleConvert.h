#pragma once
// Converters between interleaved samples and planar float channels. Sources
// may be unaligned; each reads and writes exactly `frames` sample frames. The
// plain functions use 256-bit vectors when the processor has them; the Scalar
// ones are the sample loops they must equal bit for bit.
#include <cstddef>
#include <cstdint>

namespace Media::SampleConvert {

void floatStereoToPlanar(const void* src, float* left, float* right, size_t frames);
// The source may be `right` itself: each frame is read before its samples are written.
void int16StereoToPlanar(const void* src, float* left, float* right, size_t frames);
void int16MonoToPlanar(const void* src, float* left, float* right, size_t frames);
void int24StereoToPlanar(const void* src, float* left, float* right, size_t frames);
void int24MonoToPlanar(const void* src, float* left, float* right, size_t frames);

// × 32768, rounded to nearest (ties to even), saturated; not-a-number gives 0.
void planarToInt16Stereo(const float* left, const float* right, void* dst, size_t frames);
void planarToFloatStereo(const float* left, const float* right, void* dst, size_t frames);
void planarToFloatMono(const float* left, const float* right, void* dst, size_t frames);

bool hasVectorPath();

namespace Scalar {
void floatStereoToPlanar(const void* src, float* left, float* right, size_t frames);
void int16StereoToPlanar(const void* src, float* left, float* right, size_t frames);
void int16MonoToPlanar(const void* src, float* left, float* right, size_t frames);
void int24StereoToPlanar(const void* src, float* left, float* right, size_t frames);
void int24MonoToPlanar(const void* src, float* left, float* right, size_t frames);
void planarToInt16Stereo(const float* left, const float* right, void* dst, size_t frames);
void planarToFloatStereo(const float* left, const float* right, void* dst, size_t frames);
void planarToFloatMono(const float* left, const float* right, void* dst, size_t frames);
}  // namespace Scalar

}  // namespace Media::SampleConvert
