// The vector converters must give exactly what the pixel and sample loops give,
// for every width (full vector steps plus any rest), and touch nothing beyond
// the row or the block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "media/PixelConvert.h"
#include "media/SampleConvert.h"

namespace {

constexpr uint8_t guard = 0xA5;

std::vector<uint8_t> randomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

using RowFn = void (*)(const uint8_t*, uint8_t*, uint32_t);

// Output bytes for width w of each converter.
void checkRow(RowFn fast, RowFn slow, size_t inPerPixel, size_t outPerPixel, bool pairs = false)
{
    for (uint32_t w = 0; w <= 41; ++w) {
        const size_t outBytes = pairs ? (w + 1) / 2 * 4 : w * outPerPixel;
        const auto src = randomBytes(w * inPerPixel, w + 1);
        std::vector<uint8_t> a(outBytes + 64, guard), b(outBytes + 64, guard);
        fast(src.data(), a.data(), w);
        slow(src.data(), b.data(), w);
        ASSERT_EQ(a, b) << "width " << w;
        for (size_t i = outBytes; i < a.size(); ++i) ASSERT_EQ(a[i], guard) << "width " << w;
    }
}

Media::PixelConvert::HalfToBytes halfKind{};
bool halfBgra = true;

template <bool scalar>
void halfRow(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    const auto* halves = reinterpret_cast<const uint16_t*>(src);
    scalar ? Media::PixelConvert::Scalar::halfToBytes(halves, dst, width, halfKind, halfBgra)
           : Media::PixelConvert::halfToBytes(halves, dst, width, halfKind, halfBgra);
}

const float* yuy2Transform = nullptr;
const float* yuy2Offset = nullptr;

template <bool scalar>
void yuy2Row(const uint8_t* src, uint8_t* dst, uint32_t width)
{
    auto* halves = reinterpret_cast<uint16_t*>(dst);
    scalar ? Media::PixelConvert::Scalar::yuy2ToHalf(src, halves, width, yuy2Transform, yuy2Offset)
           : Media::PixelConvert::yuy2ToHalf(src, halves, width, yuy2Transform, yuy2Offset);
}

}  // namespace

TEST(ConvertPath, PixelConvertersMatchThePixelLoops)
{
    namespace P = Media::PixelConvert;
    checkRow(P::bgrToBgrx, P::Scalar::bgrToBgrx, 3, 4);
    checkRow(P::bgrxToBgr, P::Scalar::bgrxToBgr, 4, 3);
    checkRow(P::word3ToWord4, P::Scalar::word3ToWord4, 6, 8);
    checkRow(P::word4ToWord3, P::Scalar::word4ToWord3, 8, 6);
    checkRow(P::yuv444ToYuy2, P::Scalar::yuv444ToYuy2, 4, 2, true);
    // YUY2 to halves with an alpha row of a constant (as the colour tables
    // give, and with an offset), of zero, and one that reads the luma.
    const float matrix[16] = {0, 1.164f, 1.596f, 0, -0.392f, 1.164f, -0.813f, 0, 2.017f, 1.164f, 0, 0, 0, 0, 0, 1};
    const float offsets[][4] = {{-0.5f, -0.0627f, -0.5f, 0}, {-0.5f, -0.0627f, -0.5f, -0.25f}};
    float zeroAlpha[16], lumaAlpha[16];
    std::memcpy(zeroAlpha, matrix, sizeof matrix);
    std::memcpy(lumaAlpha, matrix, sizeof matrix);
    zeroAlpha[15] = 0;
    lumaAlpha[13] = 0.3f;
    for (const float* transform : {matrix, static_cast<const float*>(zeroAlpha), static_cast<const float*>(lumaAlpha)})
        for (const auto& offset : offsets) {
            yuy2Transform = transform, yuy2Offset = offset;
            checkRow(yuy2Row<false>, yuy2Row<true>, 4, 8);
        }
    // Random half-float bits: NaN, infinities, negatives and denormals among them.
    using K = P::HalfToBytes;
    for (const K kind : {K::legalPremultiplied, K::straight, K::opaque}) {
        halfKind = kind;
        checkRow(halfRow<false>, halfRow<true>, 8, 4);
        halfBgra = false;
        checkRow(halfRow<false>, halfRow<true>, 8, 4);
        halfBgra = true;
    }
}

TEST(ConvertPath, SampleConvertersMatchTheSampleLoops)
{
    namespace S = Media::SampleConvert;
    using In = void (*)(const void*, float*, float*, size_t);
    const struct {
        In fast, slow;
        size_t bytesPerFrame;
    } inputs[] = {
        {S::floatStereoToPlanar, S::Scalar::floatStereoToPlanar, 8},
        {S::int16StereoToPlanar, S::Scalar::int16StereoToPlanar, 4},
        {S::int16MonoToPlanar, S::Scalar::int16MonoToPlanar, 2},
        {S::int24StereoToPlanar, S::Scalar::int24StereoToPlanar, 6},
        {S::int24MonoToPlanar, S::Scalar::int24MonoToPlanar, 3},
    };
    for (const auto& f : inputs) {
        for (size_t n = 0; n <= 37; ++n) {
            // One byte of offset: readers' blocks need not be aligned to the sample.
            auto src = randomBytes(n * f.bytesPerFrame + 1, static_cast<unsigned>(n));
            std::vector<float> l1(n + 16, 7.0f), r1(n + 16, 7.0f), l2(n + 16, 7.0f), r2(n + 16, 7.0f);
            f.fast(src.data() + 1, l1.data(), r1.data(), n);
            f.slow(src.data() + 1, l2.data(), r2.data(), n);
            ASSERT_EQ(std::memcmp(l1.data(), l2.data(), l1.size() * 4), 0) << n;
            ASSERT_EQ(std::memcmp(r1.data(), r2.data(), r1.size() * 4), 0) << n;
            for (size_t i = n; i < n + 16; ++i) ASSERT_EQ(l1[i], 7.0f);
            // 16-bit stereo frames are widened in place in the right channel.
            if (f.fast != S::int16StereoToPlanar) continue;
            for (In convert : {f.fast, f.slow}) {
                std::vector<float> l3(n + 16, 7.0f), r3(n + 16, 7.0f);
                std::memcpy(r3.data(), src.data() + 1, n * 4);
                convert(r3.data(), l3.data(), r3.data(), n);
                ASSERT_EQ(std::memcmp(l3.data(), l2.data(), l3.size() * 4), 0) << n;
                ASSERT_EQ(std::memcmp(r3.data(), r2.data(), r3.size() * 4), 0) << n;
            }
        }
    }

    using Out = void (*)(const float*, const float*, void*, size_t);
    const struct {
        Out fast, slow;
        size_t bytesPerFrame;
    } outputs[] = {
        {S::planarToInt16Stereo, S::Scalar::planarToInt16Stereo, 4},
        {S::planarToFloatStereo, S::Scalar::planarToFloatStereo, 8},
        {S::planarToFloatMono, S::Scalar::planarToFloatMono, 4},
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> level(-1.5f, 1.5f);
    for (const auto& f : outputs) {
        for (size_t n = 0; n <= 37; ++n) {
            std::vector<float> l(n), r(n);
            for (size_t i = 0; i < n; ++i) {
                l[i] = level(rng);
                r[i] = level(rng);
            }
            const float special[] = {0.5f / 32768,
                                     1.5f / 32768,
                                     -2.5f / 32768,
                                     1e9f,
                                     -1e9f,
                                     std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity()};
            for (size_t i = 0; i < n && i < 7; ++i) l[(i * 5) % n] = special[i];
            std::vector<uint8_t> a(n * f.bytesPerFrame + 64, guard), b(n * f.bytesPerFrame + 64, guard);
            f.fast(l.data(), r.data(), a.data(), n);
            f.slow(l.data(), r.data(), b.data(), n);
            if (f.fast != S::planarToInt16Stereo) {
                // NaN payloads are compared as bytes; both paths move them unchanged.
                ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size()), 0) << n;
            } else {
                ASSERT_EQ(a, b) << n;
            }
            for (size_t i = n * f.bytesPerFrame; i < a.size(); ++i) ASSERT_EQ(a[i], guard);
        }
    }
}
