// Copies one pixel of an image to another place of the same image with the
// pixel blend rule.
RWTexture2D<float4> dst : register(u0);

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
    dst[dstPos] = blendPixel(dst[srcPos], dst[dstPos]);
}
