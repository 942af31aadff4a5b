// The Motion-JPEG pictures' own conversion to YUY2 against libswscale's.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/codec/Yuy2Convert.h"
#include "tests/support/codec/CodecFixtures.h"

namespace {

using Platform::Codec::fullRange420ToYuy2;
using Platform::Codec::fullRange420ToYuy2Exact;

TEST(Yuy2Convert, GivesLibswscalesBytes)
{
    // Sizes with a vector tail, the smallest, tall and narrow; planes with
    // padded rows. Random samples cover every chroma pair of neighbouring
    // rows many times over at 1080p; the extremes test the ends.
    const struct {
        int width, height;
    } sizes[] = {{1920, 1080}, {642, 362}, {30, 14}, {2, 8}, {1922, 8}, {2, 1080}};
    for (const auto& size : sizes) {
        ASSERT_TRUE(fullRange420ToYuy2Exact(size.width, size.height));
        const int pitches[3] = {size.width + 40, size.width / 2 + 24, size.width / 2 + 8};
        std::vector<uint8_t> planes[3];
        uint32_t seed = 99;
        for (int kind = 0; kind < 2; ++kind) {
            for (int p = 0; p < 3; ++p) {
                planes[p].resize(static_cast<size_t>(pitches[p]) * (p == 0 ? size.height : size.height / 2));
                for (auto& v : planes[p]) {
                    seed = seed * 1664525u + 1013904223u;
                    v = static_cast<uint8_t>(kind == 0 ? seed >> 24 : (seed >> 31) * 255);
                }
            }
            const uint8_t* const rows[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
            std::string ours(static_cast<size_t>(size.width) * 2 * size.height, '\0');
            fullRange420ToYuy2(rows, pitches, size.width, size.height, reinterpret_cast<uint8_t*>(ours.data()),
                               size.width * 2);
            const std::string theirs = CodecFixtures::swscaleYuy2(rows, pitches, size.width, size.height);
            size_t first = 0;
            while (first < ours.size() && ours[first] == theirs[first]) ++first;
            EXPECT_EQ(first, ours.size())
                << size.width << "x" << size.height << (kind ? " extremes" : " random") << ": first difference in row "
                << first / (size.width * 2) << " at byte " << first % (size.width * 2);
        }
    }
}

TEST(Yuy2Convert, LeavesToLibswscaleWhatItTreatsOtherwise)
{
    for (const auto& [w, h] : {std::pair{1921, 1080}, {1920, 1081}, {1920, 6}, {0, 1080}})
        EXPECT_FALSE(fullRange420ToYuy2Exact(w, h)) << w << "x" << h;
}

}  // namespace
