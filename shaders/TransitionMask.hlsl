// Picture mask of the transitions: the picture's darkness between two limits,
// eased with smoothstep, as the alpha of black.
Texture2D<float4> source : register(t0);
SamplerState sourceSampler : register(s0);

cbuffer constant0 : register(b0)
{
    float limitMin;
    float limitMax;
    float2 scale;
};

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD) : SV_Target
{
    float4 c = source.Sample(sourceSampler, (uv - 0.5) * scale + 0.5);
    float y = dot(c.rgb, float3(0.299, 0.587, 0.114));
    float t = saturate((1.0 - y - limitMin) / (limitMax - limitMin));
    return float4(0.0, 0.0, 0.0, t * t * (3.0 - 2.0 * t));
}
