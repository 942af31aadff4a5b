// What reading a frame of 24-bit pixels costs beyond reading its bytes:
// widening its rows to four bytes a pixel, from a cache-sized piece into a
// reused image, as the readers do. A reference that only reads the bytes
// skips this, so ratio - 1 cannot fall below it over the reference's time.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "media/ImageBuffer.h"
#include "media/PixelConvert.h"
#include "media/PixelFormat.h"

namespace Bench {

inline double widenMilliseconds(uint32_t width, uint32_t height)
{
    auto image = Media::ImageBuffer::create(Media::PixelFormat::B8G8R8X8_UNORM, width, height);
    std::vector<uint8_t> piece(256 * 1024, 0x5A);
    const uint32_t rowsPerPiece = static_cast<uint32_t>(piece.size() / (width * 3));
    constexpr int runs = 20;
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < runs; ++k)
        for (uint32_t y = 0; y < height; ++y)
            Media::PixelConvert::bgrToBgrx(piece.data() + static_cast<size_t>(y % rowsPerPiece) * width * 3,
                                           image->row(y), width);
    benchmark::DoNotOptimize(image->data.data());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / runs;
}

}  // namespace Bench
