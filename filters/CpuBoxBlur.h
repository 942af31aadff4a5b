#pragma once
// The blur's four box passes as running sums on the CPU, over rows of RGBA
// half floats: for a device that rasterises on the CPU itself, where each
// texel a shader loads or stores costs tens of cycles and these loops cost a
// few a pixel. The result is made in strips of columns, top to bottom, all
// four boxes at once while their rows are in cache: the horizontal ones over
// pairs of rows side by side in one register, the vertical ones a row of the
// strip at a time. Sums are 32-bit floats; only the result is rounded to
// half floats.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Filters {

class WorkTeam;

// Whom to tell of each band of the result's rows once it is made, on
// the calling thread: on a team of four or more the caller then makes
// none itself, so that it can hand each band on while the rest are made.
struct ResultBands {
    void (*made)(void* context, uint32_t top, uint32_t count) = nullptr;
    void* context = nullptr;
    uint32_t rows = 64;
};

class CpuBoxBlur {
public:
    // The two box ranges of one axis, first and second (0: no box).
    struct Axis {
        int32_t first = 0;
        int32_t second = 0;
    };
    // Modes as the blur's: 0 grows the image by both ranges on each side,
    // 1 keeps the size reading transparent outside, 2 keeps the size
    // continuing the edge pixels.
    static uint32_t resultSide(uint32_t side, Axis axis, int mode, uint32_t limit);
    // Whether the processor has the instructions the loops use (AVX2, F16C).
    static bool supported();

    // Rows are 4 halves a pixel, pitches in bytes. The result has the sides
    // resultSide gives (a side cut at its limit keeps the first pixels).
    void blur(const uint16_t* source, uint32_t width, uint32_t height, size_t pitch, Axis vertical, Axis horizontal,
              int mode, uint16_t* result, uint32_t resultWidth, uint32_t resultHeight, size_t resultPitch,
              WorkTeam& team, const ResultBands& bands = ResultBands());

private:
    std::vector<uint16_t> rows_;  // horizontal boxes of whole rows, for wide ranges
    std::vector<float> scratch_;  // per team member
    std::unique_ptr<std::atomic<uint32_t>[]> bands_;
    uint32_t bandCapacity_ = 0;
};

}  // namespace Filters
