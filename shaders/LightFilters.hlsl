// "拡散光", "ライト", "グロー" and "色ずれ". Integer loads outside the
// source read transparent black; positions are floored to texels.
Texture2D<float4> source : register(t0);
Texture2D<float4> second : register(t1);
SamplerState clipSampler : register(s0);

float4 loadOrZero(int2 p)
{
    uint w, h;
    source.GetDimensions(w, h);
    if (p.x < 0 || p.y < 0 || p.x >= int(w) || p.y >= int(h)) return float4(0.0, 0.0, 0.0, 0.0);
    return source.Load(int3(p, 0));
}

float4 loadSecondOrZero(int2 p)
{
    uint w, h;
    second.GetDimensions(w, h);
    if (p.x < 0 || p.y < 0 || p.x >= int(w) || p.y >= int(h)) return float4(0.0, 0.0, 0.0, 0.0);
    return second.Load(int3(p, 0));
}

cbuffer diffusionConstants : register(b0)
{
    int2 diffusionOffset;
    float diffusionLevel;
};

// The blurred image (slot 0) lightened by the input's colour (slot 1).
float4 diffusion(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float4 b = source.Load(int3(p, 0));
    float3 c = loadSecondOrZero(p + diffusionOffset).rgb * b.a;
    return float4(max(b.rgb, c), b.a) * diffusionLevel;
}

cbuffer lightConstants : register(b0)
{
    float4 lightColor;
    int lightRange;
    float divive;
};

// Horizontal, growing: output x lies over source x - range.
float4 lightGrowHorizontal(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    [loop] for (int i = -2 * lightRange; i <= 0; ++i) sum += loadOrZero(p + int2(i, 0));
    return sum * divive;
}

// Vertical, growing, alpha only.
float4 lightGrowVertical(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float sum = 0.0;
    [loop] for (int i = -2 * lightRange; i <= 0; ++i) sum += loadOrZero(p + int2(0, i)).a;
    return lightColor * (divive * sum);
}

float4 lightKeepHorizontal(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    [loop] for (int i = -lightRange; i <= lightRange; ++i) sum += loadOrZero(p + int2(i, 0));
    return sum * divive;
}

float4 lightKeepVertical(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float sum = 0.0;
    [loop] for (int i = -lightRange; i <= lightRange; ++i) sum += loadOrZero(p + int2(0, i)).a;
    return lightColor * (divive * sum);
}

// The same over the transparency: outside the image counts as transparent.
float4 lightKeepVerticalInverse(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float sum = 0.0;
    [loop] for (int i = -lightRange; i <= lightRange; ++i) sum += 1.0 - loadOrZero(p + int2(0, i)).a;
    return lightColor * (divive * sum);
}

cbuffer streakConstants : register(b0)
{
    float2 streakOffset;
    float2 streakStep;
    float stepRatio;
    int sampleNum;
};

// A line through each light pixel: the forward arm the whole length, the
// backward arm stepRatio of it, both fading toward their ends.
float4 streak(float4 position : SV_Position) : SV_Target
{
    float2 p = position.xy + streakOffset;
    float n = float(sampleNum);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    float weights = 0.0;
    [loop] for (int k = 0; k < sampleNum; ++k) {
        float t = saturate((n - float(k)) / n);
        float w = t * t * (3.0 - 2.0 * t);
        sum += w * loadOrZero(int2(floor(p + float(k) * streakStep)));
        weights += w;
        if (k > 0) {
            sum += w * loadOrZero(int2(floor(p - float(k) * streakStep * stepRatio)));
            weights += w;
        }
    }
    return sum / weights;
}

cbuffer shiftConstants : register(b0)
{
    float2 inverseSize;
    float2 shiftOffset;
    float2 offsetR;
    float2 offsetG;
    float2 offsetB;
    float shiftAlpha;
    int shiftMode;
};

float4 colorShift(float4 position : SV_Position) : SV_Target
{
    float2 p = position.xy + shiftOffset;
    float2 uv = p * inverseSize;
    float4 r = source.Sample(clipSampler, uv + offsetR);
    float4 g = source.Sample(clipSampler, uv + offsetG);
    float4 b = source.Sample(clipSampler, uv + offsetB);
    float a = (r.a + g.a + b.a) / 3.0;
    float3 rgb = float3(r.r, g.g, b.b);
    if (shiftMode == 0) rgb *= a;
    float4 shifted = float4(rgb, a);
    float4 o = loadOrZero(int2(floor(p)));
    return o + (shifted - o) * shiftAlpha;
}
