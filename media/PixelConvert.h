#pragma once
// Row converters between the CPU pixel layouts. Each works on one row of
// `width` pixels, reads only that row's pixel bytes and writes only the
// destination's pixel bytes. The plain functions use 256-bit shuffles when the
// processor has them; the Scalar ones are the pixel loops they must equal.
#include <cstdint>

namespace Media::PixelConvert {

// 3-byte blue, green, red to 4-byte blue, green, red, 0.
void bgrToBgrx(const uint8_t* src, uint8_t* dst, uint32_t width);
// 4-byte blue, green, red, x to 3-byte blue, green, red.
void bgrxToBgr(const uint8_t* src, uint8_t* dst, uint32_t width);
// Three 16-bit words to four, the fourth 0 (48-bit YC48 DIB to format 13).
void word3ToWord4(const uint8_t* src, uint8_t* dst, uint32_t width);
// Four 16-bit words to their first three (format 13 to a 48-bit DIB).
void word4ToWord3(const uint8_t* src, uint8_t* dst, uint32_t width);
// 4-byte Y, Cb, Cr, x to YUY2 pairs Y0 Cb0 Y1 Cr0. An odd last pixel repeats its own luma.
void yuv444ToYuy2(const uint8_t* src, uint8_t* dst, uint32_t width);

// YUY2 pairs (Y0 U Y1 V) to 16-bit float RGBA: each pixel's (U, Y, V, 1),
// its bytes read as 0-1, plus offset, times the 4 x 4 transform (row r at
// 4r), each row summed from its first column on, rounded to nearest even:
// what the packed conversion shader computes, on the CPU.
void yuy2ToHalf(const uint8_t* src, uint16_t* dst, uint32_t width, const float* transform, const float* offset);

// What a pass into an 8-bit format does with 16-bit float RGBA before the
// store clamps each channel into 0-1 and rounds it to the nearest of 255 steps.
enum class HalfToBytes {
    legalPremultiplied,  // every channel into [0, alpha]
    straight,            // colour divided by alpha, 0 where alpha is 0
    opaque,              // alpha 1
};
// 16-bit float RGBA to 8-bit (blue first when bgra), bit for bit what the
// conversion shaders give when drawn into a render target of that format.
void halfToBytes(const uint16_t* src, uint8_t* dst, uint32_t width, HalfToBytes kind, bool bgra);

bool hasVectorPath();

namespace Scalar {
void bgrToBgrx(const uint8_t* src, uint8_t* dst, uint32_t width);
void bgrxToBgr(const uint8_t* src, uint8_t* dst, uint32_t width);
void word3ToWord4(const uint8_t* src, uint8_t* dst, uint32_t width);
void word4ToWord3(const uint8_t* src, uint8_t* dst, uint32_t width);
void yuv444ToYuy2(const uint8_t* src, uint8_t* dst, uint32_t width);
void yuy2ToHalf(const uint8_t* src, uint16_t* dst, uint32_t width, const float* transform, const float* offset);
void halfToBytes(const uint16_t* src, uint8_t* dst, uint32_t width, HalfToBytes kind, bool bgra);
}  // namespace Scalar

}  // namespace Media::PixelConvert
