#include "filters/CpuBoxBlur.h"

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "filters/WorkTeam.h"

namespace Filters {

namespace {

#define TORIVA_AVX2_F16C __attribute__((target("avx2,f16c")))

// Columns of one vertical job: its sums stay in the first cache level.
constexpr uint32_t stripPixels = 128;
constexpr uint32_t stripFloats = 4 * stripPixels;

struct Work {
    const uint16_t* source;
    size_t sourcePitch;  // in halves, as every pitch here
    uint32_t width;
    uint32_t height;
    CpuBoxBlur::Axis vertical;
    CpuBoxBlur::Axis horizontal;
    int mode;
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

// Index j of a line of n as the mode extends it: clamped in mode 2,
// otherwise -1 outside.
int64_t extended(int64_t j, int64_t n, int mode)
{
    if (mode == 2) return std::clamp<int64_t>(j, 0, n - 1);
    return j < 0 || j >= n ? -1 : j;
}

// What one strip needs: the horizontal lines of a pair of rows (source,
// first box, second box, 8 floats an element), the rings of rows of both
// vertical boxes and their sums.
struct StripLayout {
    size_t lines, tRing, aRing, total;
    explicit StripLayout(const Work& w)
    {
        const size_t ha = static_cast<size_t>(w.horizontal.first), hb = static_cast<size_t>(w.horizontal.second);
        lines = 8 * (3 * stripPixels + 2 * ha + 4 * hb);
        tRing = stripFloats * (2 * static_cast<size_t>(w.vertical.first) + 3);
        aRing = stripFloats * (2 * static_cast<size_t>(w.vertical.second) + 2);
        total = lines + tRing + aRing + 4 * stripFloats;
    }
};

// out[i] is the mean of the 2r + 1 elements of 8 floats about i - s. The
// difference of the entering and the leaving element is taken first, so
// that the sum's chain from one element to the next is a single addition.
TORIVA_AVX2_F16C void boxLine(const float* line, int32_t r, int mode, float* out, int64_t count)
{
    const ptrdiff_t s = mode == 0 ? r : 0;
    const __m256 k = _mm256_set1_ps(1.0f / static_cast<float>(2 * r + 1));
    __m256 sum = _mm256_setzero_ps();
    for (ptrdiff_t j = -s - r; j <= -s + r; ++j) sum = _mm256_add_ps(sum, _mm256_loadu_ps(line + 8 * j));
    _mm256_storeu_ps(out, _mm256_mul_ps(sum, k));
    const float* entering = line + 8 * (1 - s + r);
    const float* leaving = line + 8 * (-s - r);
    for (int64_t i = 1; i < count; ++i, entering += 8, leaving += 8) {
        sum = _mm256_add_ps(sum, _mm256_sub_ps(_mm256_loadu_ps(entering), _mm256_loadu_ps(leaving)));
        _mm256_storeu_ps(out + 8 * i, _mm256_mul_ps(sum, k));
    }
}

// Elements [from, to) of a line: the two rows' pixels side by side.
TORIVA_AVX2_F16C void loadPair(const uint16_t* r0, const uint16_t* r1, int64_t from, int64_t to, float* out)
{
    for (int64_t e = from; e < to; ++e, out += 8) {
        const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + 4 * e));
        const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + 4 * e));
        _mm256_storeu_ps(out, _mm256_cvtph_ps(_mm_unpacklo_epi64(lo, hi)));
    }
}

TORIVA_AVX2_F16C void fill(float* out, int64_t count, const float* element)
{
    const __m256 v = element ? _mm256_loadu_ps(element) : _mm256_setzero_ps();
    for (int64_t e = 0; e < count; ++e) _mm256_storeu_ps(out + 8 * e, v);
}

TORIVA_AVX2_F16C void splitPair(const float* line, int64_t count, float* row0, float* row1)
{
    for (int64_t e = 0; e < count; ++e) {
        const __m256 v = _mm256_loadu_ps(line + 8 * e);
        _mm_storeu_ps(row0 + 4 * e, _mm256_castps256_ps128(v));
        _mm_storeu_ps(row1 + 4 * e, _mm256_extractf128_ps(v, 1));
    }
}

// Rows come one page apart or more, which the processor's own prefetching
// does not follow.
void prefetch(const uint16_t* from, int64_t halves)
{
    const char* p = reinterpret_cast<const char*>(from);
    for (int64_t b = 0; b < 2 * halves; b += 64) _mm_prefetch(p + b, _MM_HINT_T0);
}

// Both horizontal boxes of rows y0 and y1 over the result's columns
// [x0, x1), into float rows. Each box's input is extended as the mode
// extends the image that box reads.
void acrossPair(const Work& w, uint32_t y0, uint32_t y1, int64_t x0, int64_t x1, float* lines, float* row0, float* row1)
{
    const int mode = w.mode;
    const int32_t ha = w.horizontal.first, hb = w.horizontal.second;
    const int64_t sa = mode == 0 ? ha : 0, sb = mode == 0 ? hb : 0;
    const int64_t n = w.width, na = boxed(w.width, ha, mode);
    const int64_t a0 = x0 - sb - hb, a1 = x1 - sb + hb;  // the first box's columns
    const int64_t c0 = a0 - sa - ha, c1 = a1 - sa + ha;  // the source's columns
    float* source = lines;
    float* first = source + 8 * (c1 - c0);
    float* second = first + 8 * (a1 - a0);
    const uint16_t* r0 = w.source + y0 * w.sourcePitch;
    const uint16_t* r1 = w.source + y1 * w.sourcePitch;
    const int64_t in0 = std::clamp<int64_t>(c0, 0, n), in1 = std::clamp<int64_t>(c1, 0, n);
    // The pair after the next.
    for (uint32_t y = y0 + 4; y < std::min<uint32_t>(y0 + 6, w.height); ++y)
        prefetch(w.source + y * w.sourcePitch + 4 * in0, 4 * (in1 - in0));
    float* inside = source + 8 * (in0 - c0);
    loadPair(r0, r1, in0, in1, inside);
    fill(source, in0 - c0, mode == 2 ? inside : nullptr);
    fill(inside + 8 * (in1 - in0), c1 - in1, mode == 2 ? inside + 8 * (in1 - in0 - 1) : nullptr);
    boxLine(source + 8 * (a0 - c0), ha, mode, first, a1 - a0);
    if (mode != 0) {
        // Past its ends the second box reads transparent or the end columns
        // of the first box's image, not the first box over more source.
        const int64_t f0 = std::clamp<int64_t>(0, a0, a1), f1 = std::clamp<int64_t>(na, a0, a1);
        fill(first, f0 - a0, mode == 2 ? first + 8 * (f0 - a0) : nullptr);
        fill(first + 8 * (f1 - a0), a1 - f1, mode == 2 ? first + 8 * (f1 - a0 - 1) : nullptr);
    }
    boxLine(first + 8 * (x0 - a0), hb, mode, second, x1 - x0);
    splitPair(second, x1 - x0, row0, row1);
}

TORIVA_AVX2_F16C void addRow(float* sums, const float* entering, uint32_t floats)
{
    uint32_t u = 0;
    for (; u + 8 <= floats; u += 8)
        _mm256_storeu_ps(sums + u, _mm256_add_ps(_mm256_loadu_ps(sums + u), _mm256_loadu_ps(entering + u)));
    if (u < floats) _mm_storeu_ps(sums + u, _mm_add_ps(_mm_loadu_ps(sums + u), _mm_loadu_ps(entering + u)));
}

// One box's row: sums + entering, scaled into out; then sums - leaving.
TORIVA_AVX2_F16C void boxRow(float* sums, const float* entering, const float* leaving, float* out, float k,
                             uint32_t floats)
{
    const __m256 k8 = _mm256_set1_ps(k);
    uint32_t u = 0;
    for (; u + 8 <= floats; u += 8) {
        const __m256 v = _mm256_add_ps(_mm256_loadu_ps(sums + u), _mm256_loadu_ps(entering + u));
        _mm256_storeu_ps(out + u, _mm256_mul_ps(v, k8));
        _mm256_storeu_ps(sums + u, _mm256_sub_ps(v, _mm256_loadu_ps(leaving + u)));
    }
    if (u < floats) {
        const __m128 v = _mm_add_ps(_mm_loadu_ps(sums + u), _mm_loadu_ps(entering + u));
        _mm_storeu_ps(out + u, _mm_mul_ps(v, _mm256_castps256_ps128(k8)));
        _mm_storeu_ps(sums + u, _mm_sub_ps(v, _mm_loadu_ps(leaving + u)));
    }
}

// Into the result past the caches (it is read next by the upload, long
// after this strip): a store then costs no read of the line first.
TORIVA_AVX2_F16C void toHalves(const float* row, uint16_t* out, uint32_t floats)
{
    uint32_t u = 0;
    if ((reinterpret_cast<uintptr_t>(out) & 15) == 0)
        for (; u + 8 <= floats; u += 8)
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + u),
                             _mm256_cvtps_ph(_mm256_loadu_ps(row + u), _MM_FROUND_TO_NEAREST_INT));
    for (; u + 8 <= floats; u += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + u),
                         _mm256_cvtps_ph(_mm256_loadu_ps(row + u), _MM_FROUND_TO_NEAREST_INT));
    if (u < floats)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + u),
                         _mm_cvtps_ph(_mm_loadu_ps(row + u), _MM_FROUND_TO_NEAREST_INT));
}

// One strip of columns of the result, top to bottom: the horizontal boxes
// of each pair of source rows as the first vertical box reaches it, kept in
// a ring for its window; the first vertical box's rows in a ring for the
// second's window.
void strip(const Work& w, uint32_t index, float* scratch)
{
    const StripLayout layout(w);
    const int64_t x0 = index * stripPixels, x1 = std::min<int64_t>(x0 + stripPixels, w.resultWidth);
    const uint32_t floats = static_cast<uint32_t>(4 * (x1 - x0));
    const int mode = w.mode;
    const int32_t va = w.vertical.first, vb = w.vertical.second;
    const int64_t n = w.height, na = boxed(w.height, va, mode);
    const int64_t sa = mode == 0 ? va : 0, sb = mode == 0 ? vb : 0;
    const int64_t tRows = 2 * static_cast<int64_t>(va) + 3, aRows = 2 * static_cast<int64_t>(vb) + 2;
    float* lines = scratch;
    float* tRing = lines + layout.lines;
    float* aRing = tRing + layout.tRing;
    float* firstSums = aRing + layout.aRing;
    float* secondSums = firstSums + stripFloats;
    float* zeros = secondSums + stripFloats;
    float* spare = zeros + stripFloats;  // the second row of a last, single row
    std::memset(firstSums, 0, 3 * stripFloats * sizeof(float));
    int64_t across = 0;  // horizontal rows made so far
    const auto sourceRow = [&](int64_t j) -> const float* {
        const int64_t e = extended(j, n, mode);
        if (e < 0) return zeros;
        for (; across <= e; across += 2) {
            const int64_t y1 = std::min(across + 1, n - 1);
            acrossPair(w, static_cast<uint32_t>(across), static_cast<uint32_t>(y1), x0, x1, lines,
                       tRing + (across % tRows) * stripFloats,
                       y1 != across ? tRing + (y1 % tRows) * stripFloats : spare);
        }
        return tRing + (e % tRows) * stripFloats;
    };
    int64_t down = 0;  // first-box rows made so far
    const float kFirst = 1.0f / static_cast<float>(2 * va + 1);
    const auto firstRow = [&](int64_t j) -> const float* {
        const int64_t e = extended(j, na, mode);
        if (e < 0) return zeros;
        for (; down <= e; ++down) {
            const float* entering = sourceRow(down - sa + va);
            boxRow(firstSums, entering, sourceRow(down - sa - va), aRing + (down % aRows) * stripFloats, kFirst,
                   floats);
        }
        return aRing + (e % aRows) * stripFloats;
    };
    for (int64_t k = -va; k < va; ++k) addRow(firstSums, sourceRow(-sa + k), floats);
    for (int64_t k = -vb; k < vb; ++k) addRow(secondSums, firstRow(-sb + k), floats);
    const float kSecond = 1.0f / static_cast<float>(2 * vb + 1);
    float* out = lines;  // free once the rows below are made
    for (uint32_t i = 0; i < w.resultHeight; ++i) {
        const float* entering = firstRow(i - sb + vb);
        boxRow(secondSums, entering, firstRow(i - sb - vb), out, kSecond, floats);
        toHalves(out, w.result + i * w.resultPitch + 4 * x0, floats);
    }
    _mm_sfence();  // the streamed stores reach memory before the team says done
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
    Work w{.source = source,
           .sourcePitch = pitch / 2,
           .width = width,
           .height = height,
           .vertical = vertical,
           .horizontal = horizontal,
           .mode = mode,
           .result = result,
           .resultPitch = resultPitch / 2,
           .resultWidth = resultWidth,
           .resultHeight = resultHeight,
           .scratch = nullptr,
           .scratchFloats = 0};
    w.scratchFloats = StripLayout(w).total;
    scratch_.resize(std::max(scratch_.size(), w.scratchFloats * team.members()));
    w.scratch = scratch_.data();
    team.run((resultWidth + stripPixels - 1) / stripPixels,
             [](void* c, uint32_t index, unsigned member) {
                 const Work& work = *static_cast<const Work*>(c);
                 strip(work, index, work.scratch + member * work.scratchFloats);
             },
             &w);
}

}  // namespace Filters
