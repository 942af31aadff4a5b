// Bands made on helper threads and handed over in order on the caller.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "media/resource/BandPipeline.h"

namespace {

using Media::BandPipeline;

// Runs count bands and says how many came out of order or not as made.
int faultsOfARun(BandPipeline& pipeline, uint32_t count, size_t bytes, uint32_t seed)
{
    auto make = [&](uint32_t band, uint8_t* out) {
        // Uneven work, so that helpers finish out of turn.
        if ((band * 7 + seed) % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(band * 31 + i + seed);
    };
    uint32_t expected = 0;
    int faults = 0;
    auto use = [&](uint32_t band, uint8_t* in) {
        faults += band != expected++;
        for (size_t i = 0; i < bytes; ++i) faults += in[i] != static_cast<uint8_t>(band * 31 + i + seed);
        // The caller's upload takes a while too: helpers run ahead into the ring.
        if (band % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    pipeline.run(count, bytes, BandPipeline::Step::of(make), BandPipeline::Step::of(use));
    return faults + static_cast<int>(expected != count);
}

TEST(BandPipeline, HandsEveryBandOverInOrderAsItWasMade)
{
    for (unsigned helpers : {0u, 1u, 2u}) {
        BandPipeline pipeline(helpers);
        EXPECT_EQ(faultsOfARun(pipeline, 120, 4096, 1), 0) << helpers << " helpers";
        // A second picture of another size on the same ring; and none at all.
        EXPECT_EQ(faultsOfARun(pipeline, 7, 10000, 2), 0) << helpers << " helpers, second picture";
        EXPECT_EQ(faultsOfARun(pipeline, 0, 64, 3), 0) << helpers << " helpers, no band";
    }
}

TEST(BandPipeline, TwoCallersAtOnceEachGetTheirOwnBands)
{
    BandPipeline pipeline(2);
    int faults[2] = {0, 0};
    std::thread other([&] { faults[1] = faultsOfARun(pipeline, 200, 2048, 5); });
    faults[0] = faultsOfARun(pipeline, 200, 2048, 6);
    other.join();
    EXPECT_EQ(faults[0], 0);
    EXPECT_EQ(faults[1], 0);
}

}  // namespace
