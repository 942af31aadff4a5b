// RGB to YUV for output: the clamped frame pixel through the colour setting's
// matrix, then the setting's offsets (alpha passes through row 3).
Texture2D<float4> source : register(t0);

cbuffer Constant : register(b0)
{
    row_major float4x4 transform;
    float4 offset;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 x = saturate(source.Load(int3(position.xy, 0)));
    return mul(transform, x) + offset;
}
