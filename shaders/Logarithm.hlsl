// The inverse of the exponential pass: rgb = (ln(rgb) - 1) * baseInverse.
// A channel at 0 (a blur window that held no pixel of the picture) is the
// transparent pixel's 0, not the logarithm's minus infinity.
Texture2D<float4> source : register(t0);

cbuffer constant0 : register(b0)
{
    float baseInverse;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 c = source.Load(int3(position.xy, 0));
    float3 l = (log2(max(c.rgb, 1e-30)) * 0.693147 - 1.0) * baseInverse;
    return float4(c.rgb > 0.0 ? l : float3(0.0, 0.0, 0.0), c.a);
}
