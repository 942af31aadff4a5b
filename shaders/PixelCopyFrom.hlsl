// Copies one pixel of a source image into the destination image with the
// pixel blend rule.
RWTexture2D<float4> dst : register(u0);
Texture2D<float4> src : register(t0);

cbuffer constant0 : register(b0)
{
    int2 dstPos;
    int2 srcPos;
    int blend;
};

#include "PixelBlend.hlsli"

[numthreads(1, 1, 1)]
void main()
{
    dst[dstPos] = blendPixel(src.Load(int3(srcPos, 0)), dst[dstPos]);
}
