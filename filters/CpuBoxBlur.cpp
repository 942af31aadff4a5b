#include "filters/CpuBoxBlur.h"

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

#include "filters/WorkTeam.h"

namespace Filters {

namespace {

#define TORIVA_AVX2_F16C __attribute__((target("avx2,f16c")))

// Columns of one strip: its rows of sums stay in the first cache levels.
constexpr uint32_t stripPixels = 128;
// Narrower when the rings of rows are long, to keep them in the second.
constexpr uint32_t narrowStripPixels = 32;
constexpr size_t longRing = 256;
// Horizontal ranges (both boxes) beyond which a strip's columns would cost
// more than the strip itself: the horizontal boxes then run over whole rows
// first, into an image of halves.
constexpr int32_t wideRanges = 24;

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
    uint32_t stripPixels;
    float* scratch;
    size_t scratchFloats;  // per member
    // Per band of result rows, the strips that have made it; null when
    // nobody waits for bands.
    std::atomic<uint32_t>* bands;
    uint32_t bandRows;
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

// Rings of rows come in powers of two: a row's place is then a mask, where a
// division would cost more than a narrow strip's row of sums.
size_t ringRows(uint64_t atLeast)
{
    return static_cast<size_t>(std::bit_ceil(atLeast));
}

// What one strip needs: the horizontal lines of a pair of rows (source,
// first box, second box, 8 floats an element), the rings of rows of both
// vertical boxes and their sums.
struct StripLayout {
    size_t lines, tRing, aRing, total;
    explicit StripLayout(const Work& w)
    {
        const size_t ha = static_cast<size_t>(w.horizontal.first), hb = static_cast<size_t>(w.horizontal.second);
        const size_t floats = 4 * static_cast<size_t>(w.stripPixels);
        lines = 8 * (3 * static_cast<size_t>(w.stripPixels) + 2 * ha + 4 * hb);
        tRing = floats * ringRows(2 * static_cast<uint64_t>(w.vertical.first) + 3);
        aRing = floats * ringRows(2 * static_cast<uint64_t>(w.vertical.second) + 2);
        total = lines + tRing + aRing + 4 * floats;
    }
};

// out[i] is the mean of the 2r + 1 elements of 8 floats about i - s. The
// difference of the entering and the leaving element is taken first, so
// that the sum's chain from one element to the next is a single addition.
TORIVA_AVX2_F16C void boxLine(const float* line, int32_t r, int mode, float* out, int64_t count)
{
    const ptrdiff_t s = mode == 0 ? r : 0;
    const __m256 k = _mm256_set1_ps(1.0f / static_cast<float>(2 * r + 1));
    // The first window in four sums side by side: a wide one is a long chain.
    __m256 part[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    ptrdiff_t j = -s - r;
    for (; j + 3 <= -s + r; j += 4)
        for (int p = 0; p < 4; ++p) part[p] = _mm256_add_ps(part[p], _mm256_loadu_ps(line + 8 * (j + p)));
    for (; j <= -s + r; ++j) part[0] = _mm256_add_ps(part[0], _mm256_loadu_ps(line + 8 * j));
    __m256 sum = _mm256_add_ps(_mm256_add_ps(part[0], part[1]), _mm256_add_ps(part[2], part[3]));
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

TORIVA_AVX2_F16C void toFloats(const uint16_t* halves, float* row, size_t floats)
{
    size_t u = 0;
    for (; u + 8 <= floats; u += 8)
        _mm256_storeu_ps(row + u, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(halves + u))));
    if (u < floats) _mm_storeu_ps(row + u, _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(halves + u))));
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
    if (ha == 0 && hb == 0) {
        // Rows boxed already (or not to be): only converted.
        const size_t floats = 4 * static_cast<size_t>(x1 - x0);
        for (uint32_t y = y0 + 4; y < std::min<uint32_t>(y0 + 6, w.height); ++y)
            prefetch(w.source + y * w.sourcePitch + 4 * x0, static_cast<int64_t>(floats));
        toFloats(w.source + y0 * w.sourcePitch + 4 * x0, row0, floats);
        if (y1 != y0) toFloats(w.source + y1 * w.sourcePitch + 4 * x0, row1, floats);
        return;
    }
    const int64_t sa = mode == 0 ? ha : 0, sb = mode == 0 ? hb : 0;
    const int64_t n = w.width, na = boxed(w.width, ha, mode);
    const int64_t a0 = x0 - sb - hb, a1 = x1 - sb + hb;  // the first box's columns
    // Of those, the ones inside the first box's image: past its ends the
    // second box reads transparent or its end columns (zeros in mode 0 too,
    // where the first box over more source would sum zeros).
    const int64_t f0 = std::clamp<int64_t>(0, a0, a1), f1 = std::clamp<int64_t>(na, a0, a1);
    const int64_t c0 = f0 - sa - ha, c1 = f1 - sa + ha;  // the source's columns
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
    boxLine(source + 8 * (f0 - c0), ha, mode, first + 8 * (f0 - a0), f1 - f0);
    fill(first, f0 - a0, mode == 2 ? first + 8 * (f0 - a0) : nullptr);
    fill(first + 8 * (f1 - a0), a1 - f1, mode == 2 ? first + 8 * (f1 - a0 - 1) : nullptr);
    boxLine(first + 8 * (x0 - a0), hb, mode, second, x1 - x0);
    splitPair(second, x1 - x0, row0, row1);
}

// sums += times x row.
TORIVA_AVX2_F16C void addRow(float* sums, const float* row, float times, uint32_t floats)
{
    const __m256 t = _mm256_set1_ps(times);
    uint32_t u = 0;
    for (; u + 8 <= floats; u += 8)
        _mm256_storeu_ps(sums + u,
                         _mm256_add_ps(_mm256_loadu_ps(sums + u), _mm256_mul_ps(_mm256_loadu_ps(row + u), t)));
    if (u < floats)
        _mm_storeu_ps(sums + u,
                      _mm_add_ps(_mm_loadu_ps(sums + u), _mm_mul_ps(_mm_loadu_ps(row + u), _mm256_castps256_ps128(t))));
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

// Streamed into the result past the caches (it is read next by the upload,
// long after this strip): a store then costs no read of the line first.
TORIVA_AVX2_F16C void toHalves(const float* row, uint16_t* out, uint32_t floats, bool stream)
{
    uint32_t u = 0;
    if (stream && (reinterpret_cast<uintptr_t>(out) & 15) == 0)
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
    const size_t stripFloats = 4 * static_cast<size_t>(w.stripPixels);
    const int64_t x0 = static_cast<int64_t>(index) * w.stripPixels;
    const int64_t x1 = std::min<int64_t>(x0 + w.stripPixels, w.resultWidth);
    const uint32_t floats = static_cast<uint32_t>(4 * (x1 - x0));
    const int mode = w.mode;
    const int32_t va = w.vertical.first, vb = w.vertical.second;
    const int64_t n = w.height, na = boxed(w.height, va, mode);
    const int64_t sa = mode == 0 ? va : 0, sb = mode == 0 ? vb : 0;
    const int64_t tMask = static_cast<int64_t>(ringRows(2 * static_cast<uint64_t>(va) + 3)) - 1;
    const int64_t aMask = static_cast<int64_t>(ringRows(2 * static_cast<uint64_t>(vb) + 2)) - 1;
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
                       tRing + (across & tMask) * stripFloats,
                       y1 != across ? tRing + (y1 & tMask) * stripFloats : spare);
        }
        return tRing + (e & tMask) * stripFloats;
    };
    int64_t down = 0;  // first-box rows made so far
    const float kFirst = 1.0f / static_cast<float>(2 * va + 1);
    const auto firstRow = [&](int64_t j) -> const float* {
        const int64_t e = extended(j, na, mode);
        if (e < 0) return zeros;
        for (; down <= e; ++down) {
            const float* entering = sourceRow(down - sa + va);
            boxRow(firstSums, entering, sourceRow(down - sa - va), aRing + (down & aMask) * stripFloats, kFirst,
                   floats);
        }
        return aRing + (e & aMask) * stripFloats;
    };
    // A window's first rows: those outside are zeros or one edge row repeated,
    // added once each, so that a long window costs no more than its inside.
    const auto window = [&](float* sums, int64_t from, int64_t to, const auto& rowAt) {
        const float* run = nullptr;
        float times = 0;
        for (int64_t j = from; j < to; ++j) {
            const float* row = rowAt(j);
            if (row == zeros) continue;
            if (row != run) {
                if (run) addRow(sums, run, times, floats);
                run = row;
                times = 0;
            }
            ++times;
        }
        if (run) addRow(sums, run, times, floats);
    };
    window(firstSums, -sa - va, -sa + va, sourceRow);
    window(secondSums, -sb - vb, -sb + vb, firstRow);
    const float kSecond = 1.0f / static_cast<float>(2 * vb + 1);
    float* out = lines;  // free once the rows below are made
    for (uint32_t i = 0; i < w.resultHeight; ++i) {
        const float* entering = firstRow(i - sb + vb);
        boxRow(secondSums, entering, firstRow(i - sb - vb), out, kSecond, floats);
        toHalves(out, w.result + i * w.resultPitch + 4 * x0, floats, true);
        if (w.bands && ((i + 1) % w.bandRows == 0 || i + 1 == w.resultHeight)) {
            _mm_sfence();  // the streamed stores reach memory before the band is said made
            std::atomic<uint32_t>& band = w.bands[i / w.bandRows];
            band.fetch_add(1, std::memory_order_release);
            band.notify_all();
        }
    }
    _mm_sfence();  // the streamed stores reach memory before the team says done
}

// The horizontal boxes of a pair of whole rows, into rows of halves.
void wholeRows(const Work& w, uint32_t pair, float* scratch)
{
    const uint32_t y0 = 2 * pair, y1 = std::min(y0 + 1, w.height - 1);
    const size_t floats = 4 * static_cast<size_t>(w.resultWidth);
    float* row0 = scratch + StripLayout(w).lines;
    float* row1 = row0 + floats;
    acrossPair(w, y0, y1, 0, w.resultWidth, scratch, row0, row1);
    toHalves(row0, w.result + y0 * w.resultPitch, static_cast<uint32_t>(floats), false);
    if (y1 != y0) toHalves(row1, w.result + y1 * w.resultPitch, static_cast<uint32_t>(floats), false);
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
                      size_t resultPitch, WorkTeam& team, const ResultBands& bands)
{
    if (width == 0 || height == 0 || resultWidth == 0 || resultHeight == 0) return;
    const bool longRings =
        ringRows(2 * static_cast<uint64_t>(std::max(vertical.first, vertical.second)) + 3) > longRing;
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
           .stripPixels = longRings ? narrowStripPixels : stripPixels,
           .scratch = nullptr,
           .scratchFloats = 0,
           .bands = nullptr,
           .bandRows = 0};
    if (horizontal.first + horizontal.second > wideRanges) {
        // The horizontal boxes over whole rows; the strips then box them vertically.
        Work rows = w;
        rows.stripPixels = resultWidth;
        rows.vertical = {};
        rows.result = rows_.data();
        rows.scratchFloats = StripLayout(rows).lines + 8 * static_cast<size_t>(resultWidth);
        rows_.resize(std::max(rows_.size(), 4 * static_cast<size_t>(resultWidth) * height));
        scratch_.resize(std::max(scratch_.size(), rows.scratchFloats * team.members()));
        rows.result = rows_.data();
        rows.resultPitch = 4 * static_cast<size_t>(resultWidth);
        rows.scratch = scratch_.data();
        team.run((height + 1) / 2,
                 [](void* c, uint32_t pair, unsigned member) {
                     const Work& work = *static_cast<const Work*>(c);
                     wholeRows(work, pair, work.scratch + member * work.scratchFloats);
                 },
                 &rows);
        w.source = rows_.data();
        w.sourcePitch = rows.resultPitch;
        w.width = resultWidth;
        w.horizontal = {};
    }
    const auto job = [](void* c, uint32_t index, unsigned member) {
        const Work& work = *static_cast<const Work*>(c);
        strip(work, index, work.scratch + member * work.scratchFloats);
    };
    // With four members or more the caller takes the bands as they are made
    // (to upload them meanwhile) and the others make them, a strip each.
    const unsigned makers = team.members() - 1;
    if (bands.made && makers >= 3 && !longRings) {
        w.stripPixels = (resultWidth + makers - 1) / makers;
        w.stripPixels += w.stripPixels & 1;  // streamed stores start on 16 bytes
    }
    const uint32_t strips = (resultWidth + w.stripPixels - 1) / w.stripPixels;
    w.scratchFloats = StripLayout(w).total;
    scratch_.resize(std::max(scratch_.size(), w.scratchFloats * team.members()));
    w.scratch = scratch_.data();
    if (!bands.made || makers < 3 || longRings || strips > makers) {
        team.run(strips, job, &w);
        if (bands.made) bands.made(bands.context, 0, resultHeight);
        return;
    }
    const uint32_t bandCount = (resultHeight + bands.rows - 1) / bands.rows;
    if (bandCount > bandCapacity_) {
        bands_ = std::make_unique<std::atomic<uint32_t>[]>(bandCount);
        bandCapacity_ = bandCount;
    }
    for (uint32_t b = 0; b < bandCount; ++b) bands_[b].store(0, std::memory_order_relaxed);
    w.bands = bands_.get();
    w.bandRows = bands.rows;
    team.start(strips, job, &w);
    for (uint32_t b = 0; b < bandCount; ++b) {
        std::atomic<uint32_t>& band = bands_[b];
        for (uint32_t now = band.load(std::memory_order_acquire); now < strips;
             now = band.load(std::memory_order_acquire))
            band.wait(now, std::memory_order_acquire);
        const uint32_t top = b * bands.rows;
        bands.made(bands.context, top, std::min(bands.rows, resultHeight - top));
    }
    team.join();
}

}  // namespace Filters
