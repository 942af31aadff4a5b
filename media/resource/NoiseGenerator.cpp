#include "media/resource/NoiseGenerator.h"

#include <algorithm>
#include <utility>

namespace Resource::Noise {

uint64_t advance(uint64_t& state)
{
    const uint64_t x = state;
    const uint64_t y = x * 97555u - (x / 135829u) * 135829u;
    const uint64_t a = y ^ (y << 17) ^ 0x137bd137bd137bd1ull;
    const uint64_t b = a ^ (a >> 19) ^ 0x37bd137bd137bd13ull;
    const uint64_t c = b ^ (b << 41) ^ 0x7bd137bd137bd137ull;
    state = c ^ (c >> 47) ^ 0xbd137bd137bd137bull;
    return state;
}

std::vector<float> permutation()
{
    std::vector<float> v(texelCount);
    for (uint32_t i = 0; i < texelCount; ++i) v[i] = static_cast<float>(i) / 65535.0f;
    uint64_t state = seed;
    for (uint32_t i = 0; i < texelCount; ++i)
        for (int k = 0; k < 4; ++k) std::swap(v[i], v[advance(state) & 0xffff]);
    return v;
}

std::vector<float> smooth()
{
    std::vector<float> r(texelCount);
    uint64_t state = seed;
    for (uint32_t i = 0; i < texelCount; ++i)
        r[i] = static_cast<float>(advance(state) % 0x100000001ull) * 2.3283064e-10f;

    const auto at = [&](uint32_t x, uint32_t y) { return r[(y % size) * size + (x % size)]; };
    std::vector<float> s(texelCount);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const uint32_t xl = x + size - 1, xr = x + 1, yu = y + size - 1, yd = y + 1;
            s[y * size + x] = 4.0f * at(x, y) + 2.0f * (at(xl, y) + at(xr, y) + at(x, yu) + at(x, yd)) + at(xl, yu) +
                              at(xr, yu) + at(xl, yd) + at(xr, yd);
        }
    float lowest = s[0], highest = s[0];
    for (const float value : s) {
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    for (float& value : s) value = (value - lowest) / (highest - lowest) - 0.5f;
    return s;
}

}  // namespace Resource::Noise
