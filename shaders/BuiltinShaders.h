#pragma once
// The compiled built-in shaders carried by the program, in the order of the
// shared shader list.
#include <cstddef>
#include <cstdint>

namespace Shaders {

struct Blob {
    const unsigned char* data;
    size_t size;
};

constexpr int fullFramePixelCount = 26;
constexpr int computeCount = 3;

// Full-frame pixel shaders by their index in the list.
const Blob& fullFramePixel(int index);
// The conversions of YUY2 rows held as RGBA8 texels of one pair each, in
// and out, with the constants of entries 0 and 1.
const Blob& yuy2ToRgb();
const Blob& rgbToYuy2();
// The full-frame quad's vertex shaders.
const Blob& quadPosition();
const Blob& quadPositionTexcoord();
// The output stage's flat object program: a unit quad (POSITION, TEXCOORD)
// transformed by the constants, and its pixel program.
const Blob& objectVertex();
const Blob& objectPixel();
// The single-pixel compute shaders by index.
const Blob& compute(int index);

}  // namespace Shaders
