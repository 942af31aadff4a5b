// YUV to RGB: the source's three channels, in the order the upload delivers
// them, plus the colour setting's offsets, through the setting's matrix.
Texture2D<float4> source : register(t0);

cbuffer Constant : register(b0)
{
    row_major float4x4 transform;
    float4 offset;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 x = float4(source.Load(int3(position.xy, 0)).rgb, 1.0) + offset;
    return mul(transform, x);
}
