// Premultiplied to straight alpha. A transparent pixel has no colour to
// recover: it stays 0 rather than becoming NaN, which would spread through
// every later pass.
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 c = source.Load(int3(position.xy, 0));
    float3 rgb = c.a != 0.0 ? c.rgb / c.a : float3(0.0, 0.0, 0.0);
    return float4(rgb, c.a);
}
