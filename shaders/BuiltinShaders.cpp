#include "shaders/BuiltinShaders.h"

#include <stdexcept>

namespace Shaders {

namespace Embedded {
extern const Blob YuvToRgb, RgbToYuv, Copy, FillColor, FillWhite, CopyOffset, CopyOffsetClamp, CopyTwoTargets,
    ColorByAlpha, MultiplyAlpha, MultiplyAlphaOffset, SampleCopy, Premultiply, Unpremultiply, Opaque,
    LegalPremultiplied, Saturate, ShrinkHorizontal, ShrinkVertical, Resample, BrightPass, Exponential, Logarithm,
    TransitionMask, BlendCompose, BlendComposeOffset, QuadPosition, QuadPositionTexcoord, PixelWrite, PixelCopy,
    PixelCopyFrom, YuvToRgbPacked, RgbToYuvPacked, ObjectVertex, ObjectPixel, Object3DVertexTextured,
    Object3DVertexTexturedNormal, Object3DVertexColoured, Object3DVertexColouredNormal, Object3DVertexLighting,
    Object3DVertexShadowTextured, Object3DVertexShadowColoured, Object3DPixelTextured, Object3DPixelTexturedDepth,
    Object3DPixelTexturedNormal, Object3DPixelColoured, Object3DPixelColouredDepth, Object3DPixelColouredNormal,
    Object3DPixelShadowTextured, Object3DPixelShadowColoured, Object3DPixelLighting, Object3DPixelResolve;
extern const Blob Object3DPixelLightingN0, Object3DPixelLightingN1, Object3DPixelLightingN2, Object3DPixelLightingN3,
    Object3DPixelLightingN4, Object3DPixelLightingN5, Object3DPixelLightingN6, Object3DPixelLightingN7,
    Object3DPixelLightingN8;
}  // namespace Embedded

extern const Blob* const objectPixelVariants[objectSamplingCount][objectBlendCount];
extern const Blob* const blendComposeVariants[2][objectBlendCount];

namespace {

using namespace Embedded;

const Blob* const fullFrame[fullFramePixelCount] = {
    &YuvToRgb,
    &RgbToYuv,
    &Copy,
    &FillColor,
    &FillWhite,
    &CopyOffset,
    &CopyOffsetClamp,
    &CopyTwoTargets,
    &ColorByAlpha,
    &MultiplyAlpha,
    &MultiplyAlphaOffset,
    &SampleCopy,
    &Premultiply,
    &Unpremultiply,
    &Opaque,
    &LegalPremultiplied,
    &Saturate,
    &ShrinkHorizontal,
    &ShrinkVertical,
    &Resample,
    &BrightPass,
    &Exponential,
    &Logarithm,
    &TransitionMask,
    &BlendCompose,
    &BlendComposeOffset,
};

const Blob* const pixels3D[pixel3DCount] = {
    &Object3DPixelTextured,       &Object3DPixelTexturedDepth,  &Object3DPixelTexturedNormal,
    &Object3DPixelLighting,       &Object3DPixelResolve,        &Object3DPixelColoured,
    &Object3DPixelColouredDepth,  &Object3DPixelColouredNormal, &Object3DPixelShadowTextured,
    &Object3DPixelShadowColoured,
};

const Blob* const vertices3D[vertex3DCount] = {
    &Object3DVertexTextured, &Object3DVertexTextured,       &Object3DVertexTexturedNormal,
    &Object3DVertexColoured, &Object3DVertexColoured,       &Object3DVertexColouredNormal,
    &Object3DVertexLighting, &Object3DVertexShadowTextured, &Object3DVertexShadowColoured,
};

const Blob* const lightingVariants[lightingVariantCount] = {
    &Object3DPixelLightingN0, &Object3DPixelLightingN1, &Object3DPixelLightingN2,
    &Object3DPixelLightingN3, &Object3DPixelLightingN4, &Object3DPixelLightingN5,
    &Object3DPixelLightingN6, &Object3DPixelLightingN7, &Object3DPixelLightingN8,
};

const Blob* const computeShaders[computeCount] = {&PixelWrite, &PixelCopy, &PixelCopyFrom};

}  // namespace

const Blob& fullFramePixel(int index)
{
    if (index < 0 || index >= fullFramePixelCount) throw std::out_of_range("invalid vector subscript");
    return *fullFrame[index];
}

const Blob& lightingVariant(int lightCount)
{
    if (lightCount < 0 || lightCount >= lightingVariantCount) throw std::out_of_range("invalid vector subscript");
    return *lightingVariants[lightCount];
}

const Blob& pixel3D(int index)
{
    if (index < 0 || index >= pixel3DCount) throw std::out_of_range("invalid vector subscript");
    return *pixels3D[index];
}

const Blob& vertex3D(int index)
{
    if (index < 0 || index >= vertex3DCount) throw std::out_of_range("invalid vector subscript");
    return *vertices3D[index];
}

const Blob& yuy2ToRgb()
{
    return YuvToRgbPacked;
}

const Blob& rgbToYuy2()
{
    return RgbToYuvPacked;
}

const Blob& quadPosition()
{
    return QuadPosition;
}

const Blob& quadPositionTexcoord()
{
    return QuadPositionTexcoord;
}

const Blob& compute(int index)
{
    if (index < 0 || index >= computeCount) throw std::out_of_range("invalid vector subscript");
    return *computeShaders[index];
}

const Blob& objectVertex()
{
    return ObjectVertex;
}

const Blob& objectPixel()
{
    return ObjectPixel;
}

const Blob& objectPixelVariant(ObjectSampling sampling, int blend)
{
    const int s = static_cast<int>(objectProgramSampling(sampling)), b = objectBlendIndex(blend);
    if (s < 0 || s >= objectSamplingCount || b < 0) throw std::out_of_range("invalid vector subscript");
    return *objectPixelVariants[s][b];
}

const Blob& blendComposeVariant(bool offset, int blend)
{
    const int b = objectBlendIndex(blend);
    if (b < 0) throw std::out_of_range("invalid vector subscript");
    return *blendComposeVariants[offset ? 1 : 0][b];
}

}  // namespace Shaders
