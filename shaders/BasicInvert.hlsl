// The three stages of "反転": the flip, the luminance and hue inversion in
// Y Cb Cr, and the transparency inversion.
Texture2D<float4> source : register(t0);

cbuffer flipConstants : register(b0)
{
    int2 flipOffset;
    int2 flipStep;
};

float4 flip(float4 position : SV_Position) : SV_Target
{
    return source.Load(int3(flipOffset + flipStep * int2(position.xy), 0));
}

cbuffer colorConstants : register(b0)
{
    float offset;
    float step;
    float invert;
};

float4 color(float4 position : SV_Position) : SV_Target
{
    float4 c = source.Load(int3(position.xy, 0));
    // Transparent pixels stay as they are: no colour to divide out.
    if (c.a < 0.001) return c;
    float3 rgb = c.rgb / c.a;
    float y = 0.299 * rgb.r + 0.587 * rgb.g + 0.114 * rgb.b;
    float cb = -0.169 * rgb.r - 0.331 * rgb.g + 0.5 * rgb.b;
    float cr = 0.5 * rgb.r - 0.419 * rgb.g - 0.081 * rgb.b;
    y = offset + step * y;
    cb *= invert;
    cr *= invert;
    float3 back = float3(y + 1.402 * cr, y - 0.344 * cb - 0.714 * cr, y + 1.772 * cb);
    return float4(back * c.a, c.a);
}

float4 transparency(float4 position : SV_Position) : SV_Target
{
    float4 c = source.Load(int3(position.xy, 0));
    if (c.a < 0.001) return float4(1.0, 1.0, 1.0, 1.0);
    float a = 1.0 - c.a;
    return float4(c.rgb / c.a * a, a);
}
