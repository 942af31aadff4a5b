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

// blend < 0 or unknown: replace; 0: over; 1 to 3: add, subtract, multiply
// (as the blend modes of the same numbers), then over.
float4 blendPixel(float4 s, float4 d)
{
    float4 c;
    switch (blend) {
    case 0:
        c = s;
        break;
    case 1:
        c = float4(d.rgb * s.a + s.rgb, s.a);
        break;
    case 2:
        c = float4(d.rgb * s.a - s.rgb, s.a);
        break;
    case 3:
        c = float4(d.rgb * s.rgb, s.a);
        break;
    default:
        return s;
    }
    return d * (1.0 - c.a) + c;
}

[numthreads(1, 1, 1)]
void main()
{
    dst[dstPos] = blendPixel(src.Load(int3(srcPos, 0)), dst[dstPos]);
}
