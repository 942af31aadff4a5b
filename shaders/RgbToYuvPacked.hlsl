// RGB to YUY2 rows in one pass: each RGBA8 texel of the target is one pair
// of frame pixels (Y0, U0, Y1, V0), each pixel converted as the unpacked
// conversion does. The pair of an odd width's last pixel repeats its luma.
Texture2D<float4> source : register(t0);

cbuffer Constant : register(b0)
{
    row_major float4x4 transform;
    float4 offset;
};

float4 yuv(int2 p)
{
    float4 x = saturate(source.Load(int3(p, 0)));
    return mul(transform, x) + offset;
}

float4 main(float4 position : SV_Position) : SV_Target
{
    uint width, height;
    source.GetDimensions(width, height);
    int2 p = int2(int(position.x) * 2, int(position.y));
    float4 first = yuv(p);
    float4 second = p.x + 1 < int(width) ? yuv(int2(p.x + 1, p.y)) : first;
    return float4(first.r, first.g, second.r, first.b);
}
