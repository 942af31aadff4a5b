// "縁取り", "凸エッジ" and "枠線". Integer loads outside the source read
// transparent black; positions are floored to texels.
Texture2D<float4> source : register(t0);
Texture2D<float4> pattern : register(t1);
SamplerState clipSampler : register(s0);

float alphaAt(int2 p)
{
    uint w, h;
    source.GetDimensions(w, h);
    if (p.x < 0 || p.y < 0 || p.x >= int(w) || p.y >= int(h)) return 0.0;
    return source.Load(int3(p, 0)).a;
}

// The pattern tiles from the canvas's top-left corner.
float4 patternAt(float2 centre)
{
    uint w, h;
    pattern.GetDimensions(w, h);
    return pattern.Load(int3(int2(floor(fmod(centre, float2(w, h)))), 0));
}

cbuffer borderConstants : register(b0)
{
    float4 borderColor;
    float2 borderOffset;
    float2 borderStep;
    float2 ratio;
    int range;
    float inverseRange;
    float limit;
};

// The weighted alpha around the pixel, taken to full strength at the limit.
float coverage(float acc)
{
    float t = saturate(acc / limit);
    return t * t * (3.0 - 2.0 * t);
}

float directCoverage(float4 position)
{
    int2 q = int2(position.xy) + int2(borderOffset);
    float acc = 0.0;
    [loop] for (int dy = -range; dy <= range; ++dy) {
        [loop] for (int dx = -range; dx <= range; ++dx) {
            float w = 1.0 - min((sqrt(float(dx * dx + dy * dy)) - 1.0) * inverseRange, 1.0);
            acc += alphaAt(q + int2(dx, dy)) * w;
        }
    }
    return coverage(acc);
}

float sampledCoverage(float4 position)
{
    float2 u0 = position.xy * ratio + borderOffset;
    float acc = 0.0;
    [loop] for (int dy = -range; dy <= range; ++dy) {
        [loop] for (int dx = -range; dx <= range; ++dx) {
            float w = 1.0 - min((sqrt(float(dx * dx + dy * dy)) - 0.5) * inverseRange, 1.0);
            float2 uv = u0 + float2(float(dx + range), float(dy + range)) * borderStep;
            acc += source.SampleLevel(clipSampler, uv, 0).a * w;
        }
    }
    return coverage(acc);
}

float4 borderDirect(float4 position : SV_Position) : SV_Target
{
    return borderColor * directCoverage(position);
}

float4 borderSampled(float4 position : SV_Position) : SV_Target
{
    return borderColor * sampledCoverage(position);
}

float4 borderDirectPattern(float4 position : SV_Position) : SV_Target
{
    return patternAt(position.xy) * directCoverage(position);
}

float4 borderSampledPattern(float4 position : SV_Position) : SV_Target
{
    return patternAt(position.xy) * sampledCoverage(position);
}

cbuffer bevelConstants : register(b0)
{
    float2 bevelStep;
    float depth;
    int sampleNum;
};

// Lit along bevelStep: edges whose outside lies against it brighten.
float4 bevel(float4 position : SV_Position) : SV_Target
{
    float4 c = source.Load(int3(position.xy, 0));
    if (c.a < 0.001) return c;
    float d = 0.0;
    [loop] for (int i = 1; i <= sampleNum; ++i) {
        d += alphaAt(int2(floor(position.xy + float(i) * bevelStep)));
        d -= alphaAt(int2(floor(position.xy - float(i) * bevelStep)));
    }
    return float4(saturate(c.rgb / c.a + d * depth) * c.a, c.a);
}

cbuffer frameConstants : register(b0)
{
    float4 frameColor;
    float2 center;
    float2 frameOffset;
    float2 dist;
    float radius;
    float len;
};

float4 frame(float4 position, float4 fill)
{
    float2 v = dist - abs(position.xy - center);
    float e = min(v.x, v.y);
    if (v.x - radius < 0.0 && v.y - radius < 0.0) e = min(radius - length(v - radius), e);
    if (e < 0.0) return float4(0.0, 0.0, 0.0, 0.0);
    if (e < len) return min(e, 1.0) * fill;
    float t = min(e - len, 1.0);
    int2 p = int2(floor(position.xy + frameOffset));
    uint w, h;
    source.GetDimensions(w, h);
    float4 inside = (p.x < 0 || p.y < 0 || p.x >= int(w) || p.y >= int(h)) ? float4(0.0, 0.0, 0.0, 0.0)
                                                                           : source.Load(int3(p, 0));
    return inside * t + fill * (min(len, 1.0) * (1.0 - t));
}

float4 frameLine(float4 position : SV_Position) : SV_Target
{
    return frame(position, frameColor);
}

float4 frameLinePattern(float4 position : SV_Position) : SV_Target
{
    return frame(position, patternAt(position.xy));
}
