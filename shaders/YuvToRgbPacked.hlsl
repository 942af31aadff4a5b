// YUV to RGB straight from YUY2 rows uploaded as they are, as RGBA8 texels
// of one pair each (Y0, U, Y1, V): the pixel's luma of its pair and the
// pair's chroma, then the same sum as the unpacked conversion.
Texture2D<float4> source : register(t0);

cbuffer Constant : register(b0)
{
    row_major float4x4 transform;
    float4 offset;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float4 pair = source.Load(int3(p.x >> 1, p.y, 0));
    float4 x = float4(pair.g, (p.x & 1) != 0 ? pair.b : pair.r, pair.a, 1.0) + offset;
    return mul(transform, x);
}
