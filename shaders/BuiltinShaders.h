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
// The pixel program's variants with the choices made on the CPU: a sampling
// class (ObjectSampling) and a blend mode (0 to 12, 20 to 23) as constants.
// Each gives the pixels of objectPixel where the draw's class holds.
enum class ObjectSampling {
    perPixel = 0,  // as objectPixel: the footprint judged per pixel
    fetch = 1,     // unscaled, axis-aligned, at whole pixels
    filtered = 2,  // the footprint under the threshold everywhere
    average2 = 3,  // over it everywhere, at most 2, 4, 8 or 16 samples an axis
    average4 = 4,
    average8 = 5,
    average16 = 6,
    // Upright, halved, at whole pixels: the 2 x 2 average is one filtered
    // sample at the texels' shared corner, so the variants are filtered's.
    halved = 7,
};
constexpr int objectSamplingCount = 7;
constexpr int objectBlendCount = 17;
// The blend mode's place among the variants; -1 for other values.
constexpr int objectBlendIndex(int blend)
{
    return blend >= 0 && blend <= 12 ? blend : blend >= 20 && blend <= 23 ? blend - 7 : -1;
}
const Blob& objectPixelVariant(ObjectSampling sampling, int blend);
constexpr ObjectSampling objectProgramSampling(ObjectSampling sampling)
{
    return sampling == ObjectSampling::halved ? ObjectSampling::filtered : sampling;
}
// Entry 24 (offset false) or 25 of the full-frame list with the blend mode
// (as objectBlendIndex takes it) as a constant.
const Blob& blendComposeVariant(bool offset, int blend);
// The 3D set by its index in the list: 10 pixel shaders (0 textured, 1 with
// depth and transparency, 2 with normals too, 3 lighting, 4 transparency
// resolve, 5 to 7 the coloured 0 to 2, 8 and 9 the textured and coloured
// shadow casters) and 9 vertex shaders (0 and 1 textured, 2 textured with
// normals, 3 and 4 coloured, 5 coloured with normals, 6 the lighting quad,
// 7 and 8 the textured and coloured shadow casters).
constexpr int pixel3DCount = 10;
constexpr int vertex3DCount = 9;
const Blob& pixel3D(int index);
// The lighting pass (pixel3D 3) with its light count, 0 to 8, as a constant.
constexpr int lightingVariantCount = 9;
const Blob& lightingVariant(int lightCount);
const Blob& vertex3D(int index);
// The single-pixel compute shaders by index.
const Blob& compute(int index);

}  // namespace Shaders
