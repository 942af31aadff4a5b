// The inverse of the exponential pass: rgb = (ln(rgb) - 1) * baseInverse.
Texture2D<float4> source : register(t0);

cbuffer constant0 : register(b0)
{
    float baseInverse;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 c = source.Load(int3(position.xy, 0));
    return float4((log2(c.rgb) * 0.693147 - 1.0) * baseInverse, c.a);
}
