// "境界ぼかし", "放射ブラー" and "方向ブラー". Loads outside the source read
// transparent black.
Texture2D<float4> source : register(t0);
Texture2D<float4> second : register(t1);

float4 loadOrZero(int2 p)
{
    uint w, h;
    source.GetDimensions(w, h);
    if (p.x < 0 || p.y < 0 || p.x >= int(w) || p.y >= int(h)) return float4(0.0, 0.0, 0.0, 0.0);
    return source.Load(int3(p, 0));
}

cbuffer borderConstants : register(b0)
{
    int2 range;
    float2 divive;
};

// Fades to transparent within the radius of the border, with rounded corners.
float4 borderFade(float4 position : SV_Position) : SV_Target
{
    uint w, h;
    source.GetDimensions(w, h);
    float2 size = float2(w, h);
    float2 d = min(position.xy, size - position.xy);
    // A radius of 0 leaves that axis unfaded (and divides nothing by zero).
    float2 t = float2(range.x > 0 ? saturate(d.x / float(range.x)) : 1.0, range.y > 0 ? saturate(d.y / float(range.y)) : 1.0);
    float2 s = t * t * (3.0 - 2.0 * t);
    float f = max(0.0, 1.0 - length(1.0 - s));
    return source.Load(int3(position.xy, 0)) * f;
}

float4 alphaSumVertical(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float sum = 0.0;
    [loop] for (int j = -range.y; j <= range.y; ++j) sum += loadOrZero(p + int2(0, j)).a;
    return float4(0.0, 0.0, 0.0, sum * divive.y);
}

float4 alphaSumHorizontal(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float sum = 0.0;
    [loop] for (int i = -range.x; i <= range.x; ++i) sum += loadOrZero(p + int2(i, 0)).a;
    return float4(0.0, 0.0, 0.0, sum * divive.x);
}

// The input times saturate(2 a b - 1): a its alpha, b the blurred alpha.
float4 alphaEdge(float4 position : SV_Position) : SV_Target
{
    float4 c = source.Load(int3(position.xy, 0));
    float b = second.Load(int3(position.xy, 0)).a;
    return c * saturate(2.0 * c.a * b - 1.0);
}

cbuffer radialConstants : register(b0)
{
    int sampleNum;
    float sampleStep;
    float2 center;
    float2 offset;
};

// The mean of the source along the first part of the way to the centre.
float4 radial(float4 position : SV_Position) : SV_Target
{
    float2 p = position.xy + offset;
    float2 d = center - p;
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    [loop] for (int k = 0; k < sampleNum; ++k) sum += loadOrZero(int2(p + float(k) * sampleStep * d));
    return sum / float(max(sampleNum, 1));
}

cbuffer directionConstants : register(b0)
{
    float2 directionOffset;
    float2 directionStep;
    float stepRatio;
    int directionSamples;
};

// Both ways along the step with a parabolic falloff.
float4 direction(float4 position : SV_Position) : SV_Target
{
    float2 p = position.xy + directionOffset;
    float n = float(directionSamples);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    float weights = 0.0;
    [loop] for (int k = 0; k < directionSamples; ++k) {
        float g = 1.0 - float(k * k) / (n * n);
        sum += g * loadOrZero(int2(p + float(k) * directionStep));
        weights += g;
        if (k > 0) {
            sum += g * loadOrZero(int2(p - float(k) * directionStep * stepRatio));
            weights += g;
        }
    }
    return weights > 0.0 ? sum / weights : float4(0.0, 0.0, 0.0, 0.0);
}
