#include "media/SampleConvert.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>

namespace Media::SampleConvert {

namespace {

constexpr float int16Scale = 1.0f / 32768.0f;
constexpr float int32Scale = 1.0f / 2147483648.0f;

inline int16_t load16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// A little-endian 24-bit sample in the upper three bytes of a 32-bit integer.
inline float load24(const uint8_t* p)
{
    const uint32_t bits = (uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24);
    return static_cast<float>(static_cast<int32_t>(bits)) * int32Scale;
}

inline int16_t toInt16(float x)
{
    float v = x * 32768.0f;
    if (v != v) v = 0.0f;
    v = v < -32768.0f ? -32768.0f : (v > 32767.0f ? 32767.0f : v);
    return static_cast<int16_t>(std::nearbyint(v));
}

}  // namespace

namespace Scalar {

void floatStereoToPlanar(const void* src, float* left, float* right, size_t frames)
{
    const auto* p = static_cast<const uint8_t*>(src);
    for (size_t i = 0; i < frames; ++i, p += 8) {
        std::memcpy(&left[i], p, 4);
        std::memcpy(&right[i], p + 4, 4);
    }
}

void int16StereoToPlanar(const void* src, float* left, float* right, size_t frames)
{
    const auto* p = static_cast<const uint8_t*>(src);
    for (size_t i = 0; i < frames; ++i, p += 4) {
        left[i] = load16(p) * int16Scale;
        right[i] = load16(p + 2) * int16Scale;
    }
}

void int16MonoToPlanar(const void* src, float* left, float* right, size_t frames)
{
    const auto* p = static_cast<const uint8_t*>(src);
    for (size_t i = 0; i < frames; ++i, p += 2) left[i] = right[i] = load16(p) * int16Scale;
}

void int24StereoToPlanar(const void* src, float* left, float* right, size_t frames)
{
    const auto* p = static_cast<const uint8_t*>(src);
    for (size_t i = 0; i < frames; ++i, p += 6) {
        left[i] = load24(p);
        right[i] = load24(p + 3);
    }
}

void int24MonoToPlanar(const void* src, float* left, float* right, size_t frames)
{
    const auto* p = static_cast<const uint8_t*>(src);
    for (size_t i = 0; i < frames; ++i, p += 3) left[i] = right[i] = load24(p);
}

void planarToInt16Stereo(const float* left, const float* right, void* dst, size_t frames)
{
    auto* p = static_cast<uint8_t*>(dst);
    for (size_t i = 0; i < frames; ++i, p += 4) {
        const int16_t l = toInt16(left[i]), r = toInt16(right[i]);
        std::memcpy(p, &l, 2);
        std::memcpy(p + 2, &r, 2);
    }
}

void planarToFloatStereo(const float* left, const float* right, void* dst, size_t frames)
{
    auto* p = static_cast<uint8_t*>(dst);
    for (size_t i = 0; i < frames; ++i, p += 8) {
        std::memcpy(p, &left[i], 4);
        std::memcpy(p + 4, &right[i], 4);
    }
}

void planarToFloatMono(const float* left, const float* right, void* dst, size_t frames)
{
    auto* p = static_cast<uint8_t*>(dst);
    for (size_t i = 0; i < frames; ++i, p += 4) {
        const float v = left[i] + right[i];
        std::memcpy(p, &v, 4);
    }
}

}  // namespace Scalar

namespace {

#define TORIVA_AVX2 __attribute__((target("avx2")))

// Sixteen interleaved floats (8 frames) into 8 left and 8 right values.
TORIVA_AVX2 inline void deinterleave(__m256 a, __m256 b, __m256& left, __m256& right)
{
    // Per lane: (a0 a2 b0 b2) and (a1 a3 b1 b3); then put the 64-bit pieces in frame order.
    const __m256 even = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 odd = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    left = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(even), _MM_SHUFFLE(3, 1, 2, 0)));
    right = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(odd), _MM_SHUFFLE(3, 1, 2, 0)));
}

// Eight 24-bit samples (24 bytes, nothing read past them) as floats.
TORIVA_AVX2 inline __m256 load24x8(const uint8_t* p)
{
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
    __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    v = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 2, 3, 4, 5, 5));
    const __m256i shuffle = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11,  //
                                             -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    v = _mm256_shuffle_epi8(v, shuffle);
    return _mm256_mul_ps(_mm256_cvtepi32_ps(v), _mm256_set1_ps(int32Scale));
}

TORIVA_AVX2 void floatStereoToPlanarAvx2(const void* src, float* left, float* right, size_t frames)
{
    const auto* p = static_cast<const float*>(src);
    size_t i = 0;
    for (; i + 8 <= frames; i += 8, p += 16) {
        __m256 l, r;
        deinterleave(_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8), l, r);
        _mm256_storeu_ps(left + i, l);
        _mm256_storeu_ps(right + i, r);
    }
    Scalar::floatStereoToPlanar(p, left + i, right + i, frames - i);
}

TORIVA_AVX2 void int16StereoToPlanarAvx2(const void* src, float* left, float* right, size_t frames)
{
    const auto* p = static_cast<const uint8_t*>(src);
    // Each sample as the upper half of a 32-bit integer, scaled by 2^-31:
    // exactly the sample times 2^-15, one shift or mask fewer than sign
    // extending it first.
    const __m256 scale = _mm256_set1_ps(int32Scale);
    const __m256i upper = _mm256_set1_epi32(static_cast<int32_t>(0xFFFF0000u));
    size_t i = 0;
    for (; i + 8 <= frames; i += 8, p += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        _mm256_storeu_ps(left + i, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_slli_epi32(v, 16)), scale));
        _mm256_storeu_ps(right + i, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(v, upper)), scale));
    }
    Scalar::int16StereoToPlanar(p, left + i, right + i, frames - i);
}

TORIVA_AVX2 void int16MonoToPlanarAvx2(const void* src, float* left, float* right, size_t frames)
{
    const auto* p = static_cast<const uint8_t*>(src);
    const __m256 scale = _mm256_set1_ps(int16Scale);
    size_t i = 0;
    for (; i + 8 <= frames; i += 8, p += 16) {
        const __m256i v = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(v), scale);
        _mm256_storeu_ps(left + i, f);
        _mm256_storeu_ps(right + i, f);
    }
    Scalar::int16MonoToPlanar(p, left + i, right + i, frames - i);
}

TORIVA_AVX2 void int24StereoToPlanarAvx2(const void* src, float* left, float* right, size_t frames)
{
    const auto* p = static_cast<const uint8_t*>(src);
    size_t i = 0;
    for (; i + 8 <= frames; i += 8, p += 48) {
        __m256 l, r;
        deinterleave(load24x8(p), load24x8(p + 24), l, r);
        _mm256_storeu_ps(left + i, l);
        _mm256_storeu_ps(right + i, r);
    }
    Scalar::int24StereoToPlanar(p, left + i, right + i, frames - i);
}

TORIVA_AVX2 void int24MonoToPlanarAvx2(const void* src, float* left, float* right, size_t frames)
{
    const auto* p = static_cast<const uint8_t*>(src);
    size_t i = 0;
    for (; i + 8 <= frames; i += 8, p += 24) {
        const __m256 f = load24x8(p);
        _mm256_storeu_ps(left + i, f);
        _mm256_storeu_ps(right + i, f);
    }
    Scalar::int24MonoToPlanar(p, left + i, right + i, frames - i);
}

TORIVA_AVX2 inline __m256i toInt32x8(__m256 x)
{
    __m256 v = _mm256_mul_ps(x, _mm256_set1_ps(32768.0f));
    v = _mm256_and_ps(v, _mm256_cmp_ps(v, v, _CMP_ORD_Q));
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-32768.0f)), _mm256_set1_ps(32767.0f));
    return _mm256_cvtps_epi32(v);  // rounds to nearest, ties to even
}

TORIVA_AVX2 void planarToInt16StereoAvx2(const float* left, const float* right, void* dst, size_t frames)
{
    auto* p = static_cast<uint8_t*>(dst);
    size_t i = 0;
    for (; i + 8 <= frames; i += 8, p += 32) {
        const __m256i l = toInt32x8(_mm256_loadu_ps(left + i));
        const __m256i r = toInt32x8(_mm256_loadu_ps(right + i));
        // (l0 r0 l1 r1 | l4 r4 l5 r5) and (l2 r2 l3 r3 | l6 r6 l7 r7) pack to frames 0-3 | 4-7.
        const __m256i packed = _mm256_packs_epi32(_mm256_unpacklo_epi32(l, r), _mm256_unpackhi_epi32(l, r));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), packed);
    }
    Scalar::planarToInt16Stereo(left + i, right + i, p, frames - i);
}

TORIVA_AVX2 void planarToFloatStereoAvx2(const float* left, const float* right, void* dst, size_t frames)
{
    auto* p = static_cast<float*>(dst);
    size_t i = 0;
    for (; i + 8 <= frames; i += 8, p += 16) {
        const __m256 l = _mm256_loadu_ps(left + i), r = _mm256_loadu_ps(right + i);
        const __m256 lo = _mm256_unpacklo_ps(l, r), hi = _mm256_unpackhi_ps(l, r);
        _mm256_storeu_ps(p, _mm256_permute2f128_ps(lo, hi, 0x20));
        _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
    }
    Scalar::planarToFloatStereo(left + i, right + i, p, frames - i);
}

TORIVA_AVX2 void planarToFloatMonoAvx2(const float* left, const float* right, void* dst, size_t frames)
{
    auto* p = static_cast<float*>(dst);
    size_t i = 0;
    for (; i + 8 <= frames; i += 8)
        _mm256_storeu_ps(p + i, _mm256_add_ps(_mm256_loadu_ps(left + i), _mm256_loadu_ps(right + i)));
    Scalar::planarToFloatMono(left + i, right + i, p + i, frames - i);
}

}  // namespace

bool hasVectorPath()
{
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return avx2;
}

#define TORIVA_DISPATCH(name, params, args)                    \
    void name params                                           \
    {                                                          \
        hasVectorPath() ? name##Avx2 args : Scalar::name args; \
    }

TORIVA_DISPATCH(floatStereoToPlanar, (const void* src, float* left, float* right, size_t frames),
                (src, left, right, frames))
TORIVA_DISPATCH(int16StereoToPlanar, (const void* src, float* left, float* right, size_t frames),
                (src, left, right, frames))
TORIVA_DISPATCH(int16MonoToPlanar, (const void* src, float* left, float* right, size_t frames),
                (src, left, right, frames))
TORIVA_DISPATCH(int24StereoToPlanar, (const void* src, float* left, float* right, size_t frames),
                (src, left, right, frames))
TORIVA_DISPATCH(int24MonoToPlanar, (const void* src, float* left, float* right, size_t frames),
                (src, left, right, frames))
TORIVA_DISPATCH(planarToInt16Stereo, (const float* left, const float* right, void* dst, size_t frames),
                (left, right, dst, frames))
TORIVA_DISPATCH(planarToFloatStereo, (const float* left, const float* right, void* dst, size_t frames),
                (left, right, dst, frames))
TORIVA_DISPATCH(planarToFloatMono, (const float* left, const float* right, void* dst, size_t frames),
                (left, right, dst, frames))

}  // namespace Media::SampleConvert
