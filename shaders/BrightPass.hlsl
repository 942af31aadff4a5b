// Bright-pass of the glow filters: what exceeds the luminance threshold,
// amplified and limited.
Texture2D<float4> source : register(t0);

cbuffer constant0 : register(b0)
{
    float threshold;
    float ratio;
    float limit;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 c = source.Load(int3(position.xy, 0));
    float y = dot(c.rgb, float3(0.299, 0.587, 0.114));
    float w = max(y - threshold, 0.0) * ratio;
    return float4(min(c.rgb * w, limit), min(w, 1.0));
}
