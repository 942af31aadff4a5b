#pragma once
// The 64-bit mixer behind the noise filter's seeds and the shake's random
// strengths. All arithmetic wraps modulo 2^64 and every right shift is
// logical, so stored projects render the same pattern on every machine.
#include <cstdint>

namespace Filters {

class NoiseMixer {
public:
    static constexpr uint64_t K1 = 0x137bd137bd137bd1ull;
    static constexpr uint64_t K2 = 0x37bd137bd137bd13ull;
    static constexpr uint64_t K3 = 0x7bd137bd137bd137ull;
    static constexpr uint64_t K4 = 0xbd137bd137bd137bull;

    // The four xor-shift rounds.
    static constexpr uint64_t scramble(uint64_t y)
    {
        y = (y << 17) ^ y ^ K1;
        y = (y >> 19) ^ y ^ K2;
        y = (y << 41) ^ y ^ K3;
        return (y >> 47) ^ y ^ K4;
    }

    // The start value for a seed and a period (or 0); callers pass 32-bit
    // values widened as signed, so negative ones are sign-extended.
    static constexpr uint64_t seed(int64_t seedValue, int64_t period = 0)
    {
        const uint64_t s = static_cast<uint64_t>(seedValue), k = static_cast<uint64_t>(period);
        uint64_t t = s * 135829u + k * 97553u;
        t = (t ^ (t << 17) ^ K1) + s;
        t = (t ^ (t >> 19) ^ K2) + k;
        t = (t ^ (t << 41) ^ K3) + s;
        return (t ^ (t >> 47) ^ K4) + k;
    }

    static constexpr uint64_t next(uint64_t h) { return scramble(h * 97555u - (h / 135829u) * 135829u); }

    // (h mod (2^32 + 1)) * 2^-32 in single precision: 0 ... 1 inclusive.
    static constexpr float unit(uint64_t h) { return static_cast<float>(h % 4294967297ull) * (1.0f / 4294967296.0f); }

    constexpr explicit NoiseMixer(int64_t seedValue, int64_t period = 0) : state(seed(seedValue, period)) {}

    // Steps on and gives the next number in 0 ... 1.
    constexpr float operator()()
    {
        state = next(state);
        return unit(state);
    }
    constexpr uint64_t value() const { return state; }

private:
    uint64_t state;
};

}  // namespace Filters
