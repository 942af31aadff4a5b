// The light bloom's separable box blur: the mean of 2 range + 1 texels along
// a row or a column, texels outside the image counting as zero.
cbuffer constant0 : register(b0)
{
    int range;
    float divive;
};

Texture2D<float4> source : register(t0);

float4 sum(int2 p, int2 step)
{
    float4 s = float4(0.0, 0.0, 0.0, 0.0);
    for (int i = -range; i <= range; ++i) {
        s += source.Load(int3(p + step * i, 0));
    }
    return s * divive;
}

float4 horizontal(float4 position : SV_Position) : SV_Target
{
    return sum(int2(position.xy), int2(1, 0));
}

float4 vertical(float4 position : SV_Position) : SV_Target
{
    return sum(int2(position.xy), int2(0, 1));
}
