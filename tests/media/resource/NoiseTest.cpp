#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "media/resource/NoiseGenerator.h"

namespace Noise = Resource::Noise;

TEST(Noise, GeneratorStepFollowsItsFormula)
{
    uint64_t state = Noise::seed;
    const uint64_t x = Noise::seed;
    const uint64_t y = x * 97555u - (x / 135829u) * 135829u;
    const uint64_t a = y ^ (y << 17) ^ 0x137bd137bd137bd1ull;
    const uint64_t b = a ^ (a >> 19) ^ 0x37bd137bd137bd13ull;
    const uint64_t c = b ^ (b << 41) ^ 0x7bd137bd137bd137ull;
    EXPECT_EQ(Noise::advance(state), c ^ (c >> 47) ^ 0xbd137bd137bd137bull);
    EXPECT_EQ(state, c ^ (c >> 47) ^ 0xbd137bd137bd137bull);
}

TEST(Noise, PermutationHoldsEveryQuotientOnceAndIsTheSameEveryRun)
{
    const std::vector<float> v = Noise::permutation();
    ASSERT_EQ(v.size(), 65536u);
    EXPECT_EQ(v, Noise::permutation());
    std::vector<float> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t i = 0; i < 65536; ++i) ASSERT_EQ(sorted[i], static_cast<float>(i) / 65535.0f) << i;
    EXPECT_NE(v, sorted);
    EXPECT_EQ(std::count(v.begin(), v.end(), 0.0f), 1);
    EXPECT_EQ(std::count(v.begin(), v.end(), 1.0f), 1);
}

TEST(Noise, SmoothNoiseSpansHalfAroundZeroAndWrapsAtTheEdges)
{
    const std::vector<float> s = Noise::smooth();
    ASSERT_EQ(s.size(), 65536u);
    EXPECT_EQ(s, Noise::smooth());
    EXPECT_EQ(*std::min_element(s.begin(), s.end()), -0.5f);
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 0.5f);

    // Recompute one corner texel, whose neighbours wrap to the far edges.
    std::vector<double> r(65536);
    uint64_t state = Noise::seed;
    for (auto& value : r) value = static_cast<float>(Noise::advance(state) % 0x100000001ull) * 2.3283064e-10f;
    const auto at = [&](int x, int y) { return r[((y + 256) % 256) * 256 + (x + 256) % 256]; };
    const auto sum = [&](int x, int y) {
        return 4 * at(x, y) + 2 * (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1)) + at(x - 1, y - 1) +
               at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1);
    };
    double lowest = sum(0, 0), highest = lowest;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            lowest = std::min(lowest, sum(x, y));
            highest = std::max(highest, sum(x, y));
        }
    EXPECT_NEAR(s[0], (sum(0, 0) - lowest) / (highest - lowest) - 0.5, 1e-5);
    EXPECT_NEAR(s[255 * 256 + 255], (sum(255, 255) - lowest) / (highest - lowest) - 0.5, 1e-5);
}
