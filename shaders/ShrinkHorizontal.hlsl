// Horizontal shrink by an integer factor: each output pixel is the mean of
// `step` source columns, reads beyond the edges clamped to the edge column.
Texture2D<float4> source : register(t0);

cbuffer constant0 : register(b0)
{
    int step;
    int offset;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    uint width, height;
    source.GetDimensions(width, height);
    int2 p = int2(position.xy);
    int first = p.x * step + offset;
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    [loop] for (int i = 0; i < step; ++i) {
        int x = clamp(first + i, 0, int(width) - 1);
        sum += source.Load(int3(x, p.y, 0));
    }
    return sum / float(step);
}
