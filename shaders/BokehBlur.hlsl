// "レンズブラー": the picture convolved with an aperture mask whose alpha is
// the weight. Mask row 0 weights the bottom row of the window.
Texture2D<float4> source : register(t0);
Texture2D<float4> mask : register(t1);
SamplerState linearSampler : register(s0);

cbuffer constant0 : register(b0)
{
    float2 offset;
    float2 step;
    float2 ratio;
    int sampleNum;
};

float4 texel(int2 p, int2 size, bool clampToEdge)
{
    if (clampToEdge) return source.Load(int3(clamp(p, int2(0, 0), size - 1), 0));
    if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) return float4(0.0, 0.0, 0.0, 0.0);
    return source.Load(int3(p, 0));
}

float4 direct(float4 position, bool clampToEdge)
{
    uint w, h;
    source.GetDimensions(w, h);
    int2 size = int2(w, h);
    float2 s = position.xy + offset;
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    float weights = 0.0;
    [loop] for (int j = 0; j < sampleNum; ++j) {
        [loop] for (int i = 0; i < sampleNum; ++i) {
            float m = mask.Load(int3(i, j, 0)).a;
            if (m <= 0.0) continue;
            sum += m * texel(int2(s.x + float(i), s.y - 1.0 - float(j)), size, clampToEdge);
            weights += m;
        }
    }
    // An empty mask weights nothing: transparent, not 0 / 0.
    return weights > 0.0 ? sum / weights : float4(0.0, 0.0, 0.0, 0.0);
}

float4 directZero(float4 position : SV_Position) : SV_Target { return direct(position, false); }
float4 directClamp(float4 position : SV_Position) : SV_Target { return direct(position, true); }

// The reduced picture sampled bilinearly at normalised coordinates.
float4 reduced(float4 position : SV_Position) : SV_Target
{
    float2 start = position.xy * ratio + offset;
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    float weights = 0.0;
    [loop] for (int j = 0; j < sampleNum; ++j) {
        float y = start.y - float(j + 1) * step.y;
        [loop] for (int i = 0; i < sampleNum; ++i) {
            float m = mask.Load(int3(i, j, 0)).a;
            if (m <= 0.0) continue;
            sum += m * source.SampleLevel(linearSampler, float2(start.x + float(i) * step.x, y), 0);
            weights += m;
        }
    }
    return weights > 0.0 ? sum / weights : float4(0.0, 0.0, 0.0, 0.0);
}
