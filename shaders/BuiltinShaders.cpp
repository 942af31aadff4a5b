#include "shaders/BuiltinShaders.h"

#include <stdexcept>

namespace Shaders {

namespace Embedded {
extern const Blob YuvToRgb, RgbToYuv, Copy, FillColor, FillWhite, CopyOffset, CopyOffsetClamp, CopyTwoTargets,
    ColorByAlpha, MultiplyAlpha, MultiplyAlphaOffset, SampleCopy, Premultiply, Unpremultiply, Opaque,
    LegalPremultiplied, Saturate, ShrinkHorizontal, ShrinkVertical, Resample, BrightPass, Exponential, Logarithm,
    TransitionMask, BlendCompose, BlendComposeOffset, QuadPosition, QuadPositionTexcoord, PixelWrite, PixelCopy,
    PixelCopyFrom, YuvToRgbPacked, RgbToYuvPacked, ObjectVertex, ObjectPixel;
}  // namespace Embedded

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

const Blob* const computeShaders[computeCount] = {&PixelWrite, &PixelCopy, &PixelCopyFrom};

}  // namespace

const Blob& fullFramePixel(int index)
{
    if (index < 0 || index >= fullFramePixelCount) throw std::out_of_range("invalid vector subscript");
    return *fullFrame[index];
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

}  // namespace Shaders
