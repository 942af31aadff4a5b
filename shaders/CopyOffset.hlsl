// Copy from a shifted position; reads outside the source give transparent black.
Texture2D<float4> source : register(t0);

cbuffer constant0 : register(b0)
{
    int2 offset;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    return source.Load(int3(int2(position.xy) + offset, 0));
}
