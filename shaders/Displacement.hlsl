// "ディスプレイスメントマップ": the map's colour under a pixel moves, scales or
// turns the area of the source the pixel shows. The map is read at the four
// corners of the pixel in the map's own axes; opaque 50 % grey and
// transparency mean no change.
Texture2D<float4> source : register(t0);
Texture2D<float4> map : register(t1);
SamplerState sourceSampler : register(s0);

cbuffer constant0 : register(b0)
{
    float2 offset;
    float2 len;
    float2 inverseMaskSize;
    float angleS;
    float angleC;
    int type;
};

// The average over a source area of footprint texels about its centre: one
// sample below 1.05 texels a side, else a grid of up to 16 x 16.
float4 footprintSample(float2 centre, float2 footprint)
{
    uint w, h;
    source.GetDimensions(w, h);
    float2 size = float2(w, h);
    float2 uv = centre / size;
    float2 f = abs(footprint);
    if (f.x < 1.05 && f.y < 1.05) return source.SampleLevel(sourceSampler, uv, 0.0);
    int2 n = int2(min(trunc(f * 0.5 + 1.5), 16.0));
    float2 stepUv = f / size / float2(n);
    float2 gradX = float2(stepUv.x, 0.0), gradY = float2(0.0, stepUv.y);
    float2 first = uv - f / size * 0.5 + stepUv * 0.5;
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    [loop] for (int j = 0; j < n.y; ++j)
        [loop] for (int i = 0; i < n.x; ++i) sum += source.SampleGrad(sourceSampler, first + stepUv * float2(i, j), gradX, gradY);
    return sum / float(n.x * n.y);
}

// The map's (R - A/2, G - A/2) at the four corners: the first one at the
// pixel, the others one pixel on along the map's x axis, y axis and both.
void mapValues(float2 q, out float2 v0, out float2 v1, out float2 v2, out float2 v3)
{
    float2 c = q + 0.5;
    float2 turned = float2(angleC * c.x + angleS * c.y, -angleS * c.x + angleC * c.y);
    float2 uv = (turned - 0.5) * inverseMaskSize + 0.5;
    float4 m0 = map.SampleLevel(sourceSampler, uv, 0.0);
    float4 m1 = map.SampleLevel(sourceSampler, uv + float2(inverseMaskSize.x, 0.0), 0.0);
    float4 m2 = map.SampleLevel(sourceSampler, uv + float2(0.0, inverseMaskSize.y), 0.0);
    float4 m3 = map.SampleLevel(sourceSampler, uv + inverseMaskSize, 0.0);
    v0 = m0.rg - m0.a * 0.5;
    v1 = m1.rg - m1.a * 0.5;
    v2 = m2.rg - m2.a * 0.5;
    v3 = m3.rg - m3.a * 0.5;
}

float4 shiftScale(float4 position : SV_Position) : SV_Target
{
    float2 q = position.xy + offset;
    float2 v0, v1, v2, v3;
    mapValues(q, v0, v1, v2, v3);
    float2 lo = min(min(v0, v1), min(v2, v3)) * len;
    float2 hi = max(max(v0, v1), max(v2, v3)) * len;
    if (type == 1) {
        lo *= q;
        hi *= q;
    }
    return footprintSample(position.xy + (lo + hi) * 0.5, hi - lo);
}

float2 turn(float2 p, float a)
{
    float s = sin(a), c = cos(a);
    return float2(p.x * c - p.y * s, p.x * s + p.y * c);
}

float4 rotation(float4 position : SV_Position) : SV_Target
{
    float2 q = position.xy + offset;
    float2 v0, v1, v2, v3;
    mapValues(q, v0, v1, v2, v3);
    float2 p0 = turn(q, v0.x * len.x);
    float2 p1 = turn(q + float2(1.0, 0.0), v1.x * len.x);
    float2 p2 = turn(q + float2(0.0, 1.0), v2.x * len.x);
    float2 p3 = turn(q + float2(1.0, 1.0), v3.x * len.x);
    float2 lo = min(min(p0, p1), min(p2, p3)) - 0.5 - q;
    float2 hi = max(max(p0, p1), max(p2, p3)) - 0.5 - q;
    return footprintSample(position.xy + (lo + hi) * 0.5, hi - lo);
}
