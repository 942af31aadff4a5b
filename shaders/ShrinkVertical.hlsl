// Vertical shrink by an integer factor: each output pixel is the mean of
// `step` source rows, reads beyond the edges clamped to the edge row.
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
    int first = p.y * step + offset;
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    [loop] for (int i = 0; i < step; ++i) {
        int y = clamp(first + i, 0, int(height) - 1);
        sum += source.Load(int3(p.x, y, 0));
    }
    return sum / float(step);
}
