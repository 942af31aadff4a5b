// Writes one colour at one pixel with the pixel blend rule.
RWTexture2D<float4> dst : register(u0);

cbuffer constant0 : register(b0)
{
    float4 color;
    int2 pos;
    int blend;
};

#include "PixelBlend.hlsli"

[numthreads(1, 1, 1)]
void main()
{
    dst[pos] = blendPixel(color, dst[pos]);
}
