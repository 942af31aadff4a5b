#include "filters/NoiseMixer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Filters::NoiseMixer;

// Values worked out independently with unbounded integers masked to 64 bits:
// they catch arithmetic shifts, missing sign extension and a lost wrap.
TEST(NoiseMixer, KnownSequences)
{
    struct Case {
        int64_t seed, period;
        uint64_t start, first, second;
        float u1, u2, u3;
    };
    const Case cases[] = {
        {0, 0, 0xe6664c4f32c445c6ull, 0xe8683e430d4620d0ull, 0xcaf3851f5c44d153ull, 0.14401069f, 0.56764674f,
         0.61328274f},
        {7, 0, 0xb023765236efcbcaull, 0xcb5a39c4b7ebc06aull, 0x77f607cc031208e1ull, 0.92409557f, 0.54339606f,
         0.99767321f},
        {-1, 0, 0xb0b5d64b17ef81afull, 0xb2b7af75d63b38d5ull, 0x543bc48927d296d8ull, 0.13872585f, 0.82652009f,
         0.39044383f},
        {-123456789, 3, 0x69990321b6e928e7ull, 0x0e8924fa92c741ceull, 0x52715e0ae409e07eull, 0.51657277f, 0.56873333f,
         0.69975507f},
        {2147483647, -5, 0xe98a76ba0bcae6e1ull, 0xff26f1c9d84b414aull, 0x6a7684af18170787ull, 0.84821033f, 0.67823046f,
         0.09911643f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(NoiseMixer::seed(c.seed, c.period), c.start);
        EXPECT_EQ(NoiseMixer::next(c.start), c.first);
        EXPECT_EQ(NoiseMixer::next(c.first), c.second);
        NoiseMixer mixer(c.seed, c.period);
        EXPECT_FLOAT_EQ(mixer(), c.u1);
        EXPECT_FLOAT_EQ(mixer(), c.u2);
        EXPECT_FLOAT_EQ(mixer(), c.u3);
    }
}

TEST(NoiseMixer, UnitSpansZeroToOneInclusive)
{
    EXPECT_EQ(NoiseMixer::unit(0), 0.0f);
    EXPECT_EQ(NoiseMixer::unit(4294967296ull), 1.0f);
    EXPECT_EQ(NoiseMixer::unit(4294967297ull), 0.0f);
    EXPECT_EQ(NoiseMixer::unit(2147483648ull), 0.5f);
    static_assert(NoiseMixer::seed(0) == 0xe6664c4f32c445c6ull, "usable in constant expressions");
}

}  // namespace
