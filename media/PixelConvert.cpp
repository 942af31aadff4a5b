#include "media/PixelConvert.h"

#include <cpuid.h>
#include <immintrin.h>

#include <cstring>

#include "platform/gpu/Half.h"

namespace Media::PixelConvert {

using Platform::Gpu::halfToFloat;

namespace {

// The rasteriser stores 16-bit float targets rounded towards zero; so does this.
uint16_t truncatedHalf(float value)
{
    uint32_t f;
    std::memcpy(&f, &value, 4);
    const uint32_t sign = (f >> 16) & 0x8000;
    const uint32_t mantissa = f & 0x7fffff;
    if (((f >> 23) & 0xff) == 0xff) return static_cast<uint16_t>(sign | 0x7c00 | (mantissa ? 0x200 : 0));
    const int32_t e = static_cast<int32_t>((f >> 23) & 0xff) - 127 + 15;
    if (e >= 31) return static_cast<uint16_t>(sign | 0x7bff);  // the largest finite, as truncation gives
    if (e <= 0) {
        if (e < -10) return static_cast<uint16_t>(sign);
        return static_cast<uint16_t>(sign | ((mantissa | 0x800000) >> (14 - e)));
    }
    return static_cast<uint16_t>(sign | (static_cast<uint32_t>(e) << 10) | (mantissa >> 13));
}

// The store into an 8-bit channel; NaN stores 0.
uint8_t unitByte(float v)
{
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(__builtin_nearbyintf(v * 255.0f));
}

}  // namespace

namespace Scalar {

void bgrToBgrx(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 0;
    }
}

void bgrxToBgr(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, src += 4, dst += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
    }
}

void word3ToWord4(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, src += 6, dst += 8) {
        std::memcpy(dst, src, 6);
        dst[6] = dst[7] = 0;
    }
}

void word4ToWord3(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, src += 8, dst += 6) std::memcpy(dst, src, 6);
}

void yuv444ToYuy2(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    uint32_t x = 0;
    for (; x + 1 < width; x += 2, src += 8, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[4];
        dst[3] = src[2];
    }
    if (x < width) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = src[2];
    }
}

void yuy2ToHalf(const uint8_t* src, uint16_t* dst, uint32_t width, const float* t, const float* offset)
{
    constexpr float unit = 1.0f / 255.0f;
    for (uint32_t x = 0; x < width; ++x, dst += 4) {
        const uint8_t* pair = src + (x >> 1) * 4;
        const float in[4] = {pair[1] * unit + offset[0], pair[(x & 1) * 2] * unit + offset[1],
                             pair[3] * unit + offset[2], 1.0f + offset[3]};
        for (int r = 0; r < 4; ++r) {
            const float* row = t + r * 4;
            dst[r] = truncatedHalf(((in[3] * row[3] + in[2] * row[2]) + in[1] * row[1]) + in[0] * row[0]);
        }
    }
}

void halfToBytes(const uint16_t* src, uint8_t* dst, uint32_t width, HalfToBytes kind, bool bgra)
{
    const int red = bgra ? 2 : 0, blue = bgra ? 0 : 2;
    for (uint32_t x = 0; x < width; ++x, src += 4, dst += 4) {
        float c[4] = {halfToFloat(src[0]), halfToFloat(src[1]), halfToFloat(src[2]), halfToFloat(src[3])};
        if (kind == HalfToBytes::legalPremultiplied) {
            for (float& v : c) v = v > 0.0f ? v : 0.0f;
            for (int i = 0; i < 3; ++i) c[i] = c[i] < c[3] ? c[i] : c[3];
        } else if (kind == HalfToBytes::straight) {
            for (int i = 0; i < 3; ++i) c[i] = c[3] != 0.0f ? c[i] / c[3] : 0.0f;
        } else {
            c[3] = 1.0f;
        }
        dst[red] = unitByte(c[0]);
        dst[1] = unitByte(c[1]);
        dst[blue] = unitByte(c[2]);
        dst[3] = unitByte(c[3]);
    }
}

}  // namespace Scalar

namespace {

#define TORIVA_AVX2 __attribute__((target("avx2")))

// Loads 24 bytes without reading past them and spreads them as 12 bytes per
// 128-bit lane, so that per-lane shuffles can widen each half.
TORIVA_AVX2 inline __m256i load24Split(const uint8_t* p)
{
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 2, 3, 4, 5, 5));
}

// Writes the first 12 bytes of each lane as 24 contiguous bytes, nothing more.
TORIVA_AVX2 inline void store24Joined(uint8_t* p, __m256i v)
{
    const __m256i joined = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 6, 6));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(joined));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(joined, 1));
}

TORIVA_AVX2 void bgrToBgrxAvx2(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    const __m256i shuffle = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                             0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8, src += 24, dst += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_shuffle_epi8(load24Split(src), shuffle));
    Scalar::bgrToBgrx(src, dst, width - x);
}

#define TORIVA_AVX512VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Sixteen pixels a step: one byte permutation spreads 48 bytes to 64 and
// zeroes every fourth. The load reads only the 48 bytes.
TORIVA_AVX512VBMI void bgrToBgrxVbmi(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    alignas(64) static const uint8_t spread[64] = {0,  1,  2,  0, 3,  4,  5,  0, 6,  7,  8,  0, 9,  10, 11, 0,
                                                   12, 13, 14, 0, 15, 16, 17, 0, 18, 19, 20, 0, 21, 22, 23, 0,
                                                   24, 25, 26, 0, 27, 28, 29, 0, 30, 31, 32, 0, 33, 34, 35, 0,
                                                   36, 37, 38, 0, 39, 40, 41, 0, 42, 43, 44, 0, 45, 46, 47, 0};
    const __m512i index = _mm512_load_si512(spread);
    constexpr __mmask64 colours = 0x7777777777777777ull;
    constexpr __mmask64 source = 0x0000FFFFFFFFFFFFull;
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16, src += 48, dst += 64)
        _mm512_storeu_si512(dst, _mm512_maskz_permutexvar_epi8(colours, index, _mm512_maskz_loadu_epi8(source, src)));
    bgrToBgrxAvx2(src, dst, width - x);
}

bool hasVbmiPath()
{
    static const bool vbmi =
        (__builtin_cpu_init(), __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw"));
    return vbmi;
}

TORIVA_AVX2 void bgrxToBgrAvx2(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    const __m256i shuffle = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                             0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8, src += 32, dst += 24)
        store24Joined(dst, _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), shuffle));
    Scalar::bgrxToBgr(src, dst, width - x);
}

TORIVA_AVX2 void word3ToWord4Avx2(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    const __m256i shuffle = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, -1, -1, 6, 7, 8, 9, 10, 11, -1, -1,  //
                                             0, 1, 2, 3, 4, 5, -1, -1, 6, 7, 8, 9, 10, 11, -1, -1);
    uint32_t x = 0;
    for (; x + 4 <= width; x += 4, src += 24, dst += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_shuffle_epi8(load24Split(src), shuffle));
    Scalar::word3ToWord4(src, dst, width - x);
}

TORIVA_AVX2 void word4ToWord3Avx2(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    const __m256i shuffle = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1,  //
                                             0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    uint32_t x = 0;
    for (; x + 4 <= width; x += 4, src += 32, dst += 24)
        store24Joined(dst, _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), shuffle));
    Scalar::word4ToWord3(src, dst, width - x);
}

TORIVA_AVX2 void yuv444ToYuy2Avx2(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    // Per lane: pixels 0-3 become the pairs (Y0 Cb0 Y1 Cr0) (Y2 Cb2 Y3 Cr2).
    const __m256i shuffle = _mm256_setr_epi8(0, 1, 4, 2, 8, 9, 12, 10, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                             0, 1, 4, 2, 8, 9, 12, 10, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 4, 5, 0, 1, 4, 5);
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8, src += 32, dst += 16) {
        const __m256i v = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), shuffle);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(v, join)));
    }
    Scalar::yuv444ToYuy2(src, dst, width - x);
}

#define TORIVA_AVX2_F16C __attribute__((target("avx2,f16c")))

TORIVA_AVX2_F16C inline __m256 byteChannel(__m128i bytes)
{
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
}

// Eight pixels a step, with the scalar loop's operations in its order (no
// fused multiply-add), so that both give the same bits.
TORIVA_AVX2_F16C void yuy2ToHalfAvx2(const uint8_t* src, uint16_t* dst, uint32_t width, const float* t,
                                     const float* offset)
{
    const __m128i lumaBytes = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i blueBytes = _mm_setr_epi8(1, 1, 5, 5, 9, 9, 13, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i redBytes = _mm_setr_epi8(3, 3, 7, 7, 11, 11, 15, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256 unit = _mm256_set1_ps(1.0f / 255.0f);
    const __m256 o0 = _mm256_set1_ps(offset[0]), o1 = _mm256_set1_ps(offset[1]), o2 = _mm256_set1_ps(offset[2]);
    const float in3 = 1.0f + offset[3];
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8, src += 16, dst += 32) {
        const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m256 u = _mm256_add_ps(_mm256_mul_ps(byteChannel(_mm_shuffle_epi8(pairs, blueBytes)), unit), o0);
        const __m256 y = _mm256_add_ps(_mm256_mul_ps(byteChannel(_mm_shuffle_epi8(pairs, lumaBytes)), unit), o1);
        const __m256 v = _mm256_add_ps(_mm256_mul_ps(byteChannel(_mm_shuffle_epi8(pairs, redBytes)), unit), o2);
        __m128i out[4];
        for (int r = 0; r < 4; ++r) {
            const float* row = t + r * 4;
            __m256 sum = _mm256_add_ps(_mm256_set1_ps(in3 * row[3]), _mm256_mul_ps(v, _mm256_set1_ps(row[2])));
            sum = _mm256_add_ps(sum, _mm256_mul_ps(y, _mm256_set1_ps(row[1])));
            sum = _mm256_add_ps(sum, _mm256_mul_ps(u, _mm256_set1_ps(row[0])));
            out[r] = _mm256_cvtps_ph(sum, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        }
        const __m128i rgLow = _mm_unpacklo_epi16(out[0], out[1]), rgHigh = _mm_unpackhi_epi16(out[0], out[1]);
        const __m128i baLow = _mm_unpacklo_epi16(out[2], out[3]), baHigh = _mm_unpackhi_epi16(out[2], out[3]);
        auto* d = reinterpret_cast<__m128i*>(dst);
        _mm_storeu_si128(d, _mm_unpacklo_epi32(rgLow, baLow));
        _mm_storeu_si128(d + 1, _mm_unpackhi_epi32(rgLow, baLow));
        _mm_storeu_si128(d + 2, _mm_unpacklo_epi32(rgHigh, baHigh));
        _mm_storeu_si128(d + 3, _mm_unpackhi_epi32(rgHigh, baHigh));
    }
    Scalar::yuy2ToHalf(src, dst, width - x, t, offset);
}

// Two pixels of 16-bit float RGBA as the scalar loop treats them, as 32-bit
// integers 0-255 in the order they are stored.
template <HalfToBytes kind, bool bgra>
TORIVA_AVX2_F16C inline __m256i halfPairToBytes(const uint16_t* src)
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    __m256 v = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
    if constexpr (kind == HalfToBytes::legalPremultiplied) {
        v = _mm256_max_ps(v, zero);  // NaN gives 0, as the scalar comparison does
        v = _mm256_min_ps(v, _mm256_permute_ps(v, 0xff));
    } else if constexpr (kind == HalfToBytes::straight) {
        const __m256 alpha = _mm256_permute_ps(v, 0xff);
        const __m256 colour = _mm256_and_ps(_mm256_div_ps(v, alpha), _mm256_cmp_ps(alpha, zero, _CMP_NEQ_UQ));
        v = _mm256_blend_ps(colour, v, 0x88);
    } else {
        v = _mm256_blend_ps(v, one, 0x88);
    }
    if constexpr (bgra) v = _mm256_permute_ps(v, _MM_SHUFFLE(3, 0, 1, 2));
    v = _mm256_min_ps(_mm256_max_ps(v, zero), one);
    return _mm256_cvtps_epi32(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)));  // rounds to nearest even
}

template <HalfToBytes kind, bool bgra>
TORIVA_AVX2_F16C void halfToBytesAvx2(const uint16_t* src, uint8_t* dst, uint32_t width)
{
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8, src += 32, dst += 32) {
        const __m256i p0 = halfPairToBytes<kind, bgra>(src), p1 = halfPairToBytes<kind, bgra>(src + 8);
        const __m256i p2 = halfPairToBytes<kind, bgra>(src + 16), p3 = halfPairToBytes<kind, bgra>(src + 24);
        // Lanes hold pixels 0 2 4 6 and 1 3 5 7 after the packs.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(p0, p1), _mm256_packs_epi32(p2, p3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_permutevar8x32_epi32(bytes, order));
    }
    Scalar::halfToBytes(src, dst, width - x, kind, bgra);
}

bool hasHalfPath()
{
    // Asked of cpuid itself: clang's __builtin_cpu_supports has no "f16c".
    static const bool f16c = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __get_cpuid(1, &a, &b, &c, &d) && (c & bit_F16C) != 0;
    }();
    return f16c;
}

}  // namespace

bool hasVectorPath()
{
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return avx2;
}

void bgrToBgrx(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    if (hasVbmiPath())
        bgrToBgrxVbmi(src, dst, width);
    else
        hasVectorPath() ? bgrToBgrxAvx2(src, dst, width) : Scalar::bgrToBgrx(src, dst, width);
}

void bgrxToBgr(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    hasVectorPath() ? bgrxToBgrAvx2(src, dst, width) : Scalar::bgrxToBgr(src, dst, width);
}

void word3ToWord4(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    hasVectorPath() ? word3ToWord4Avx2(src, dst, width) : Scalar::word3ToWord4(src, dst, width);
}

void word4ToWord3(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    hasVectorPath() ? word4ToWord3Avx2(src, dst, width) : Scalar::word4ToWord3(src, dst, width);
}

void yuy2ToHalf(const uint8_t* src, uint16_t* dst, uint32_t width, const float* transform, const float* offset)
{
    hasHalfPath() ? yuy2ToHalfAvx2(src, dst, width, transform, offset)
                  : Scalar::yuy2ToHalf(src, dst, width, transform, offset);
}

void halfToBytes(const uint16_t* src, uint8_t* dst, uint32_t width, HalfToBytes kind, bool bgra)
{
    if (!hasHalfPath()) return Scalar::halfToBytes(src, dst, width, kind, bgra);
    switch (kind) {
        case HalfToBytes::legalPremultiplied:
            return bgra ? halfToBytesAvx2<HalfToBytes::legalPremultiplied, true>(src, dst, width)
                        : halfToBytesAvx2<HalfToBytes::legalPremultiplied, false>(src, dst, width);
        case HalfToBytes::straight:
            return bgra ? halfToBytesAvx2<HalfToBytes::straight, true>(src, dst, width)
                        : halfToBytesAvx2<HalfToBytes::straight, false>(src, dst, width);
        case HalfToBytes::opaque:
            return bgra ? halfToBytesAvx2<HalfToBytes::opaque, true>(src, dst, width)
                        : halfToBytesAvx2<HalfToBytes::opaque, false>(src, dst, width);
    }
}

void yuv444ToYuy2(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    hasVectorPath() ? yuv444ToYuy2Avx2(src, dst, width) : Scalar::yuv444ToYuy2(src, dst, width);
}

}  // namespace Media::PixelConvert
