#include "filters/CpuBoxBlur.h"

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "filters/WorkTeam.h"

namespace Filters {

namespace {

#define TORIVA_AVX2_F16C __attribute__((target("avx2,f16c")))

// Columns of one vertical job: its sums stay in the first cache level.
constexpr uint32_t stripPixels = 128;
constexpr uint32_t stripFloats = 4 * stripPixels;

const uint16_t zeroHalves[stripFloats] = {};

struct Work {
    const uint16_t* source;
    size_t sourcePitch;  // in halves, as every pitch here
    uint32_t width;
    uint32_t height;
    CpuBoxBlur::Axis vertical;
    CpuBoxBlur::Axis horizontal;
    int mode;
    uint16_t* across;  // where the horizontal boxes write
    size_t acrossPitch;
    const uint16_t* down;  // what the vertical boxes read: rows of resultWidth
    size_t downPitch;
    uint16_t* result;
    size_t resultPitch;
    uint32_t resultWidth;
    uint32_t resultHeight;
    float* scratch;
    size_t scratchFloats;  // per member
};

// A box's output length from its input length.
uint32_t boxed(uint32_t n, int32_t r, int mode)
{
    return mode == 0 ? n + 2 * static_cast<uint32_t>(r) : n;
}

size_t acrossFloats(const Work& w)
{
    const size_t p1 = 2 * static_cast<size_t>(w.horizontal.first) + 1;
    const size_t p2 = 2 * static_cast<size_t>(w.horizontal.second) + 1;
    return 8 * (2 * p1 + w.width + 2 * p2 + boxed(w.width, w.horizontal.first, w.mode) + w.resultWidth);
}

size_t downFloats(const Work& w)
{
    return stripFloats * (3 + 2 * static_cast<size_t>(w.vertical.second) + 2);
}

// Lines of elements of 8 floats (one pixel of two rows), with pad elements
// on both sides: zeros, or the end elements repeated in mode 2.
TORIVA_AVX2_F16C void fillPads(float* line, uint32_t n, uint32_t pad, int mode)
{
    const __m256 first = mode == 2 ? _mm256_loadu_ps(line) : _mm256_setzero_ps();
    const __m256 last = mode == 2 ? _mm256_loadu_ps(line + 8 * (n - 1)) : _mm256_setzero_ps();
    for (uint32_t i = 1; i <= pad; ++i) {
        _mm256_storeu_ps(line - 8 * static_cast<ptrdiff_t>(i), first);
        _mm256_storeu_ps(line + 8 * static_cast<size_t>(n - 1 + i), last);
    }
}

// out[i] is the mean of the 2r + 1 elements about i - s. The difference of
// the entering and the leaving element is taken first, so that the sum's
// chain from one element to the next is a single addition.
TORIVA_AVX2_F16C void boxLine(const float* line, int32_t r, int mode, float* out, uint32_t count)
{
    const ptrdiff_t s = mode == 0 ? r : 0;
    const __m256 k = _mm256_set1_ps(1.0f / static_cast<float>(2 * r + 1));
    __m256 sum = _mm256_setzero_ps();
    for (ptrdiff_t j = -s - r; j <= -s + r; ++j) sum = _mm256_add_ps(sum, _mm256_loadu_ps(line + 8 * j));
    _mm256_storeu_ps(out, _mm256_mul_ps(sum, k));
    const float* entering = line + 8 * (1 - s + r);
    const float* leaving = line + 8 * (-s - r);
    for (uint32_t i = 1; i < count; ++i, entering += 8, leaving += 8) {
        sum = _mm256_add_ps(sum, _mm256_sub_ps(_mm256_loadu_ps(entering), _mm256_loadu_ps(leaving)));
        _mm256_storeu_ps(out + 8 * static_cast<size_t>(i), _mm256_mul_ps(sum, k));
    }
}

// Both horizontal boxes over rows 2 pair and 2 pair + 1, side by side.
TORIVA_AVX2_F16C void acrossPair(const Work& w, uint32_t pair, float* scratch)
{
    const uint32_t y0 = 2 * pair, y1 = std::min(y0 + 1, w.height - 1);
    const uint16_t* r0 = w.source + y0 * w.sourcePitch;
    const uint16_t* r1 = w.source + y1 * w.sourcePitch;
    const int32_t first = w.horizontal.first, second = w.horizontal.second;
    const uint32_t n = w.width, na = boxed(n, first, w.mode);
    const uint32_t p1 = 2 * static_cast<uint32_t>(first) + 1, p2 = 2 * static_cast<uint32_t>(second) + 1;
    float* x = scratch + 8 * static_cast<size_t>(p1);
    float* a = x + 8 * (static_cast<size_t>(n) + p1 + p2);
    float* b = a + 8 * (static_cast<size_t>(na) + p2);
    for (uint32_t e = 0; e < n; ++e) {
        const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + 4 * static_cast<size_t>(e)));
        const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + 4 * static_cast<size_t>(e)));
        _mm256_storeu_ps(x + 8 * static_cast<size_t>(e), _mm256_cvtph_ps(_mm_unpacklo_epi64(lo, hi)));
    }
    fillPads(x, n, p1, w.mode);
    if (second == 0) {
        boxLine(x, first, w.mode, b, w.resultWidth);
    } else {
        boxLine(x, first, w.mode, a, na);
        fillPads(a, na, p2, w.mode);
        boxLine(a, second, w.mode, b, w.resultWidth);
    }
    uint16_t* o0 = w.across + y0 * w.acrossPitch;
    uint16_t* o1 = w.across + y1 * w.acrossPitch;
    for (uint32_t e = 0; e < w.resultWidth; ++e) {
        const __m128i h = _mm256_cvtps_ph(_mm256_loadu_ps(b + 8 * static_cast<size_t>(e)), _MM_FROUND_TO_NEAREST_INT);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o0 + 4 * static_cast<size_t>(e)), h);
        if (y1 != y0)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o1 + 4 * static_cast<size_t>(e)), _mm_unpackhi_epi64(h, h));
    }
}

TORIVA_AVX2_F16C inline __m256 halves8(const uint16_t* p)
{
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

TORIVA_AVX2_F16C inline __m128 halves4(const uint16_t* p)
{
    return _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// sums += entering (halves); every float of the strip.
TORIVA_AVX2_F16C void addHalves(float* sums, const uint16_t* entering, uint32_t floats)
{
    uint32_t u = 0;
    for (; u + 8 <= floats; u += 8)
        _mm256_storeu_ps(sums + u, _mm256_add_ps(_mm256_loadu_ps(sums + u), halves8(entering + u)));
    if (u < floats) _mm_storeu_ps(sums + u, _mm_add_ps(_mm_loadu_ps(sums + u), halves4(entering + u)));
}

TORIVA_AVX2_F16C void addFloats(float* sums, const float* entering, uint32_t floats)
{
    uint32_t u = 0;
    for (; u + 8 <= floats; u += 8)
        _mm256_storeu_ps(sums + u, _mm256_add_ps(_mm256_loadu_ps(sums + u), _mm256_loadu_ps(entering + u)));
    if (u < floats) _mm_storeu_ps(sums + u, _mm_add_ps(_mm_loadu_ps(sums + u), _mm_loadu_ps(entering + u)));
}

// The first box's row: sums + entering, scaled into row; then sums - leaving.
TORIVA_AVX2_F16C void firstBoxRow(float* sums, const uint16_t* entering, const uint16_t* leaving, float* row, float k,
                                  uint32_t floats)
{
    const __m256 k8 = _mm256_set1_ps(k);
    uint32_t u = 0;
    for (; u + 8 <= floats; u += 8) {
        const __m256 v = _mm256_add_ps(_mm256_loadu_ps(sums + u), halves8(entering + u));
        _mm256_storeu_ps(row + u, _mm256_mul_ps(v, k8));
        _mm256_storeu_ps(sums + u, _mm256_sub_ps(v, halves8(leaving + u)));
    }
    if (u < floats) {
        const __m128 v = _mm_add_ps(_mm_loadu_ps(sums + u), halves4(entering + u));
        _mm_storeu_ps(row + u, _mm_mul_ps(v, _mm256_castps256_ps128(k8)));
        _mm_storeu_ps(sums + u, _mm_sub_ps(v, halves4(leaving + u)));
    }
}

// The second box's row, rounded into the result.
TORIVA_AVX2_F16C void secondBoxRow(float* sums, const float* entering, const float* leaving, uint16_t* out, float k,
                                   uint32_t floats)
{
    const __m256 k8 = _mm256_set1_ps(k);
    uint32_t u = 0;
    for (; u + 8 <= floats; u += 8) {
        const __m256 v = _mm256_add_ps(_mm256_loadu_ps(sums + u), _mm256_loadu_ps(entering + u));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + u),
                         _mm256_cvtps_ph(_mm256_mul_ps(v, k8), _MM_FROUND_TO_NEAREST_INT));
        _mm256_storeu_ps(sums + u, _mm256_sub_ps(v, _mm256_loadu_ps(leaving + u)));
    }
    if (u < floats) {
        const __m128 v = _mm_add_ps(_mm_loadu_ps(sums + u), _mm_loadu_ps(entering + u));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + u),
                         _mm_cvtps_ph(_mm_mul_ps(v, _mm256_castps256_ps128(k8)), _MM_FROUND_TO_NEAREST_INT));
        _mm_storeu_ps(sums + u, _mm_sub_ps(v, _mm_loadu_ps(leaving + u)));
    }
}

// Row j of a column of n rows as the mode extends it: clamped in mode 2,
// otherwise -1 outside.
int64_t extended(int64_t j, int64_t n, int mode)
{
    if (mode == 2) return std::clamp<int64_t>(j, 0, n - 1);
    return j < 0 || j >= n ? -1 : j;
}

// Both vertical boxes over one strip of columns, a row at a time: the first
// box's rows go into a ring that holds the second box's window.
void downStrip(const Work& w, uint32_t strip, float* scratch)
{
    const uint32_t x0 = strip * stripPixels, floats = 4 * (std::min(x0 + stripPixels, w.resultWidth) - x0);
    const uint16_t* rows = w.down + 4 * static_cast<size_t>(x0);
    const int32_t first = w.vertical.first, second = w.vertical.second;
    const int mode = w.mode;
    const int64_t n = w.height, na = boxed(w.height, first, mode);
    const int64_t sa = mode == 0 ? first : 0, sb = mode == 0 ? second : 0;
    const int64_t ringRows = 2 * static_cast<int64_t>(second) + 2;
    float* firstSums = scratch;
    float* secondSums = firstSums + stripFloats;
    float* zeros = secondSums + stripFloats;
    float* ring = zeros + stripFloats;
    std::memset(scratch, 0, 3 * stripFloats * sizeof(float));
    const auto source = [&](int64_t j) {
        const int64_t e = extended(j, n, mode);
        return e < 0 ? zeroHalves : rows + static_cast<size_t>(e) * w.downPitch;
    };
    const auto ringRow = [&](int64_t j) { return ring + static_cast<size_t>(j % ringRows) * stripFloats; };
    int64_t computed = 0;  // first-box rows made so far
    const float kFirst = 1.0f / static_cast<float>(2 * first + 1);
    const auto firstBox = [&](int64_t j) {
        for (; computed <= j; ++computed)
            firstBoxRow(firstSums, source(computed - sa + first), source(computed - sa - first), ringRow(computed),
                        kFirst, floats);
    };
    const auto firstRow = [&](int64_t j) -> const float* {
        const int64_t e = extended(j, na, mode);
        if (e < 0) return zeros;
        firstBox(e);
        return ringRow(e);
    };
    for (int64_t k = -first; k < first; ++k) addHalves(firstSums, source(-sa + k), floats);
    for (int64_t k = -second; k < second; ++k) addFloats(secondSums, firstRow(-sb + k), floats);
    const float kSecond = 1.0f / static_cast<float>(2 * second + 1);
    for (uint32_t i = 0; i < w.resultHeight; ++i) {
        const float* entering = firstRow(i - sb + second);
        const float* leaving = firstRow(i - sb - second);
        secondBoxRow(secondSums, entering, leaving, w.result + i * w.resultPitch + 4 * static_cast<size_t>(x0), kSecond,
                     floats);
    }
}

}  // namespace

uint32_t CpuBoxBlur::resultSide(uint32_t side, Axis axis, int mode, uint32_t limit)
{
    if (mode != 0) return std::min(side, limit);
    const uint64_t grown = side + 2 * static_cast<uint64_t>(axis.first) + 2 * static_cast<uint64_t>(axis.second);
    return static_cast<uint32_t>(std::min<uint64_t>(grown, limit));
}

bool CpuBoxBlur::supported()
{
    // Asked of cpuid itself: clang's __builtin_cpu_supports has no "f16c".
    static const bool yes = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __get_cpuid(1, &a, &b, &c, &d) && (c & bit_F16C) != 0;
    }();
    return yes;
}

void CpuBoxBlur::blur(const uint16_t* source, uint32_t width, uint32_t height, size_t pitch, Axis vertical,
                      Axis horizontal, int mode, uint16_t* result, uint32_t resultWidth, uint32_t resultHeight,
                      size_t resultPitch, WorkTeam& team)
{
    if (width == 0 || height == 0 || resultWidth == 0 || resultHeight == 0) return;
    const bool across = horizontal.first > 0, down = vertical.first > 0;
    Work w{.source = source,
           .sourcePitch = pitch / 2,
           .width = width,
           .height = height,
           .vertical = vertical,
           .horizontal = horizontal,
           .mode = mode,
           .across = nullptr,
           .acrossPitch = 0,
           .down = source,
           .downPitch = pitch / 2,
           .result = result,
           .resultPitch = resultPitch / 2,
           .resultWidth = resultWidth,
           .resultHeight = resultHeight,
           .scratch = nullptr,
           .scratchFloats = 0};
    if (!across && !down) {
        for (uint32_t y = 0; y < std::min(height, resultHeight); ++y)
            std::memcpy(result + y * w.resultPitch, source + y * w.sourcePitch,
                        4 * sizeof(uint16_t) * std::min(width, resultWidth));
        return;
    }
    if (across) {
        if (down) {
            rows_.resize(std::max(rows_.size(), 4 * static_cast<size_t>(resultWidth) * height));
            w.across = rows_.data();
            w.acrossPitch = 4 * static_cast<size_t>(resultWidth);
            w.down = w.across;
            w.downPitch = w.acrossPitch;
        } else {
            w.across = result;
            w.acrossPitch = w.resultPitch;
        }
    }
    w.scratchFloats = std::max(across ? acrossFloats(w) : 0, down ? downFloats(w) : 0);
    scratch_.resize(std::max(scratch_.size(), w.scratchFloats * team.members()));
    w.scratch = scratch_.data();
    if (across)
        team.run((height + 1) / 2,
                 [](void* c, uint32_t pair, unsigned member) {
                     const Work& work = *static_cast<const Work*>(c);
                     acrossPair(work, pair, work.scratch + member * work.scratchFloats);
                 },
                 &w);
    if (down)
        team.run((resultWidth + stripPixels - 1) / stripPixels,
                 [](void* c, uint32_t strip, unsigned member) {
                     const Work& work = *static_cast<const Work*>(c);
                     downStrip(work, strip, work.scratch + member * work.scratchFloats);
                 },
                 &w);
}

}  // namespace Filters
