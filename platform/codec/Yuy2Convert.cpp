#include "platform/codec/Yuy2Convert.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace Platform::Codec {

namespace {

// libswscale's range change on its 15-bit intermediates (8-bit samples
// shifted up by 7), reduced to 16-bit integer steps: luma
// (v * 14071 + 33561947) >> 14, chroma (v * 1799 + 4081085) >> 11.
inline int lumaIntermediate(int y)
{
    return 109 * y + 2048 + ((119 * y + 58) >> 7);
}

inline int chromaIntermediate(int c)
{
    return 112 * c + ((7 * c + 31883) >> 4);
}

// The chroma of one output row: one chroma row (a == b) or the mean of two.
struct RowPlan {
    int a = 0, b = 0;
    bool pair = false;
    bool rounded = false;  // libswscale's plain C rows: the last two
};

RowPlan planFor(int y, int height)
{
    const int chromaRows = height / 2;
    RowPlan p;
    p.rounded = y >= height - 2;
    if (y == height - 1) {
        p.a = chromaRows - 2, p.b = chromaRows - 1, p.pair = true;
    } else if (y == 0 || y % 2 == 1) {
        p.a = p.b = (y - (y % 2)) / 2;
    } else {
        p.a = y / 2 - 1, p.b = y / 2, p.pair = true;
    }
    return p;
}

inline uint8_t outLuma(int y, bool rounded)
{
    const int v = lumaIntermediate(y);
    return static_cast<uint8_t>(rounded ? (v + 64) >> 7 : v >> 7);
}

inline uint8_t outChroma(int a, int b, const RowPlan& p)
{
    if (!p.pair) {
        const int v = chromaIntermediate(a);
        return static_cast<uint8_t>(p.rounded ? (v + 64) >> 7 : v >> 7);
    }
    const int v = chromaIntermediate(a) + chromaIntermediate(b);
    return static_cast<uint8_t>(p.rounded ? (v + 128) >> 8 : v >> 8);
}

void rowFrom(const uint8_t* y, const uint8_t* u0, const uint8_t* u1, const uint8_t* v0, const uint8_t* v1, int from,
             int width, const RowPlan& p, uint8_t* out)
{
    for (int x = from; x < width; x += 2) {
        const int c = x / 2;
        out[2 * x] = outLuma(y[x], p.rounded);
        out[2 * x + 1] = outChroma(u0[c], u1[c], p);
        out[2 * x + 2] = outLuma(y[x + 1], p.rounded);
        out[2 * x + 3] = outChroma(v0[c], v1[c], p);
    }
}

#if defined(__x86_64__)
inline __m128i lumaVector(__m128i y, __m128i bias)
{
    const __m128i base = _mm_add_epi16(_mm_mullo_epi16(y, _mm_set1_epi16(109)), _mm_set1_epi16(2048));
    const __m128i fraction = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(y, _mm_set1_epi16(119)), _mm_set1_epi16(58)), 7);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(base, fraction), bias), 7);
}

inline __m128i chromaVector(__m128i c)
{
    const __m128i fraction =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(7)), _mm_set1_epi16(31883)), 4);
    return _mm_add_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(112)), fraction);
}

// Eight chroma samples of one plane for the row, as bytes in the low half.
inline __m128i chromaBytes(const uint8_t* a, const uint8_t* b, const RowPlan& p)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i ca = chromaVector(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)), zero));
    __m128i v;
    if (p.pair) {
        const __m128i cb = chromaVector(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)), zero));
        v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(ca, cb), _mm_set1_epi16(p.rounded ? 128 : 0)), 8);
    } else {
        v = _mm_srli_epi16(_mm_add_epi16(ca, _mm_set1_epi16(p.rounded ? 64 : 0)), 7);
    }
    return _mm_packus_epi16(v, zero);
}

// Sixteen pixels a step; returns the first pixel left to the scalar tail.
int rowVector(const uint8_t* y, const uint8_t* u0, const uint8_t* u1, const uint8_t* v0, const uint8_t* v1, int width,
              const RowPlan& p, uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(p.rounded ? 64 : 0);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        const __m128i lo = lumaVector(_mm_unpacklo_epi8(luma, zero), bias);
        const __m128i hi = lumaVector(_mm_unpackhi_epi8(luma, zero), bias);
        const __m128i ys = _mm_packus_epi16(lo, hi);
        const int c = x / 2;
        const __m128i uv = _mm_unpacklo_epi8(chromaBytes(u0 + c, u1 + c, p), chromaBytes(v0 + c, v1 + c, p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_unpacklo_epi8(ys, uv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 16), _mm_unpackhi_epi8(ys, uv));
    }
    return x;
}
#endif

}  // namespace

bool fullRange420ToYuy2Exact(int width, int height)
{
#if defined(__x86_64__)
    return width >= 2 && height >= 8 && width % 2 == 0 && height % 2 == 0;
#else
    (void)width;
    (void)height;
    return false;
#endif
}

void fullRange420ToYuy2(const uint8_t* const planes[3], const int pitches[3], int width, int height, uint8_t* out,
                        ptrdiff_t outPitch)
{
    for (int row = 0; row < height; ++row) {
        const RowPlan p = planFor(row, height);
        const uint8_t* y = planes[0] + static_cast<ptrdiff_t>(pitches[0]) * row;
        const uint8_t* u0 = planes[1] + static_cast<ptrdiff_t>(pitches[1]) * p.a;
        const uint8_t* u1 = planes[1] + static_cast<ptrdiff_t>(pitches[1]) * p.b;
        const uint8_t* v0 = planes[2] + static_cast<ptrdiff_t>(pitches[2]) * p.a;
        const uint8_t* v1 = planes[2] + static_cast<ptrdiff_t>(pitches[2]) * p.b;
        uint8_t* o = out + outPitch * row;
        int from = 0;
#if defined(__x86_64__)
        from = rowVector(y, u0, u1, v0, v1, width, p, o);
#endif
        rowFrom(y, u0, u1, v0, v1, from, width, p, o);
    }
}

}  // namespace Platform::Codec
