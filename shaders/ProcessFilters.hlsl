// "ノイズ除去", "モザイク", "シャープ" and "インターレース解除".
// Integer loads outside the source read transparent black.
Texture2D<float4> source : register(t0);
Texture2D<float4> second : register(t1);
int2 sizeOf()
{
    uint w, h;
    source.GetDimensions(w, h);
    return int2(w, h);
}

float4 loadOrZero(int2 p, int2 size)
{
    if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) return float4(0.0, 0.0, 0.0, 0.0);
    return source.Load(int3(p, 0));
}

cbuffer reductionConstants : register(b0)
{
    int range;
    float level;
    float limit;
};

// Differences up to the limit pull fully, fading out by twice the limit;
// neighbours more transparent than the pixel pull less.
float4 noiseReduction(float4 position : SV_Position) : SV_Target
{
    int2 size = sizeOf();
    int2 p = int2(position.xy);
    float4 c = source.Load(int3(p, 0));
    if (c.a < 0.001) return c;
    float3 sum = float3(0.0, 0.0, 0.0);
    [loop] for (int dy = -range; dy <= range; ++dy) {
        [loop] for (int dx = -range; dx <= range; ++dx) {
            float4 n = loadOrZero(p + int2(dx, dy), size);
            float3 d = n.rgb - c.rgb;
            float3 m = abs(d);
            float3 w = max(0.0, m - max(0.0, 2.0 * (m - limit)));
            w = min(w, min(c.a, n.a));
            sum += sign(d) * w;
        }
    }
    return float4(c.rgb + level * sum, c.a);
}

cbuffer mosaicConstants : register(b0)
{
    float2 mosaicOffset;
    float mosaicLength;
};

// One texel of the block averages per block.
float4 mosaic(float4 position : SV_Position) : SV_Target
{
    int2 q = int2(floor((position.xy + mosaicOffset) / mosaicLength));
    return loadOrZero(q, sizeOf());
}

cbuffer sharpenConstants : register(b0)
{
    float sharpenLevel;
};

// Unsharp masking against the blurred copy in slot 1.
float4 sharpen(float4 position : SV_Position) : SV_Target
{
    int3 p = int3(position.xy, 0);
    float4 c = source.Load(p);
    float4 b = second.Load(p);
    return float4(clamp(c.rgb + sharpenLevel * (c.rgb - b.rgb), 0.0, c.a), c.a);
}

cbuffer deinterlaceConstants : register(b0)
{
    int deinterlaceType;
};

float4 deinterlace(float4 position : SV_Position) : SV_Target
{
    int2 size = sizeOf();
    int2 p = int2(position.xy);
    float4 c = source.Load(int3(p, 0));
    float4 above = source.Load(int3(p.x, max(p.y - 1, 0), 0));
    float4 below = source.Load(int3(p.x, min(p.y + 1, size.y - 1), 0));
    if (deinterlaceType == 2) return (2.0 * c + above + below) * 0.25;
    if ((p.y & 1) != deinterlaceType) return (above + below) * 0.5;
    return c;
}
