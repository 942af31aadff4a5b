// rgb = e^(saturate(rgb) * base + 1), alpha kept.
Texture2D<float4> source : register(t0);

cbuffer constant0 : register(b0)
{
    float base;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 c = source.Load(int3(position.xy, 0));
    return float4(exp2((saturate(c.rgb) * base + 1.0) * 1.442695), c.a);
}
