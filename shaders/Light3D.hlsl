// The screen-space lighting pass with up to eight directional lights and
// variance shadow maps, and the resolve of the transparency layer into the
// frame. Neither needs its side buffers in draw order: they read them only.

// ---------------------------------------------------------------------------
// Lighting: the frame is multiplied by what this pass writes.

// Per light, three groups of four: (type, the direction), the colour, and
// (range, depth, two spare), which this pass does not read. The type is an
// int: 1 directional, 2 directional with a shadow map, others none.
cbuffer lightingConstants : register(b0)
{
    float4 shadowProjection[32];  // four groups per light
    float4 source[24];
    int lightNum;
    float3 ambient;
};

RWTexture2D<float> depthBuffer : register(u1);
RWTexture2D<float4> transparentBuffer : register(u2);
RWTexture2D<float> transparentDepthBuffer : register(u3);
RWTexture2D<float4> normalBuffer : register(u4);

Texture2D<float4> shadow0 : register(t0);
Texture2D<float4> shadow1 : register(t1);
Texture2D<float4> shadow2 : register(t2);
Texture2D<float4> shadow3 : register(t3);
Texture2D<float4> shadow4 : register(t4);
Texture2D<float4> shadow5 : register(t5);
Texture2D<float4> shadow6 : register(t6);
Texture2D<float4> shadow7 : register(t7);
SamplerState shadowSampler : register(s0);

float2 shadowTap(int i, float2 uv)
{
    if (i == 0) return shadow0.SampleLevel(shadowSampler, uv, 0).xy;
    if (i == 1) return shadow1.SampleLevel(shadowSampler, uv, 0).xy;
    if (i == 2) return shadow2.SampleLevel(shadowSampler, uv, 0).xy;
    if (i == 3) return shadow3.SampleLevel(shadowSampler, uv, 0).xy;
    if (i == 4) return shadow4.SampleLevel(shadowSampler, uv, 0).xy;
    if (i == 5) return shadow5.SampleLevel(shadowSampler, uv, 0).xy;
    if (i == 6) return shadow6.SampleLevel(shadowSampler, uv, 0).xy;
    return shadow7.SampleLevel(shadowSampler, uv, 0).xy;
}

float2 shadowSize(int i)
{
    float2 size;
    if (i == 0) shadow0.GetDimensions(size.x, size.y);
    else if (i == 1) shadow1.GetDimensions(size.x, size.y);
    else if (i == 2) shadow2.GetDimensions(size.x, size.y);
    else if (i == 3) shadow3.GetDimensions(size.x, size.y);
    else if (i == 4) shadow4.GetDimensions(size.x, size.y);
    else if (i == 5) shadow5.GetDimensions(size.x, size.y);
    else if (i == 6) shadow6.GetDimensions(size.x, size.y);
    else shadow7.GetDimensions(size.x, size.y);
    return max(size, float2(1.0, 1.0));
}

// Chebyshev's bound from the two moments over a 5 x 5 binomial neighbourhood.
float shadowFactor(int i, float3 pixel)
{
    float4 q = float4(dot(float4(pixel, 1.0), shadowProjection[i * 4 + 0]),
                      dot(float4(pixel, 1.0), shadowProjection[i * 4 + 1]),
                      dot(float4(pixel, 1.0), shadowProjection[i * 4 + 2]),
                      dot(float4(pixel, 1.0), shadowProjection[i * 4 + 3]));
    q /= q.w;
    float2 uv = float2(q.x * 0.5 + 0.5, q.y * 0.5 + 0.5);
    float2 texel = 1.0 / shadowSize(i);
    static const float weights[5] = {1.0, 4.0, 6.0, 4.0, 1.0};
    float2 m = float2(0.0, 0.0);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            m += shadowTap(i, uv + float2(x - 2, y - 2) * texel) * (weights[x] * weights[y]);
        }
    }
    m /= 256.0;
    if (q.z < m.x) {
        return 1.0;
    }
    float v = saturate(m.y - m.x * m.x + 0.0001);
    float e = q.z - m.x;
    return v / (v + e * e);
}

// A zero vector stays zero rather than becoming NaN, which would spread
// through the frame's multiplication.
float3 safeNormalize(float3 v)
{
    float len = length(v);
    return len > 0.0 ? v / len : float3(0.0, 0.0, 0.0);
}

struct LightingVertex
{
    float4 position : SV_Position;
    float3 view : NORMAL0;
};

float4 psLighting(LightingVertex v) : SV_Target
{
    int2 p = int2(v.position.xy);
    float4 stored = normalBuffer[p];
    if (stored.w < 0.0) {
        discard;
    }
    float3 N = safeNormalize(stored.xyz);
    float a = (1.0 - stored.w) * (1.0 - stored.w);
    float a2 = a * a;
    float3 V = safeNormalize(v.view);
    float z = depthBuffer[p];
    float4 L = float4(ambient, 0.0);
    int count = min(lightNum, 8);
    // Unrolled, so that each light reads its own shadow map and no other.
    [unroll] for (int i = 0; i < 8; ++i) {
        if (i >= count) {
            break;
        }
        int type = asint(source[i * 3].x);
        if (type != 1 && type != 2) {
            continue;
        }
        float3 Ld = source[i * 3].yzw;
        float4 K = source[i * 3 + 1];
        float3 H = safeNormalize(V + Ld);
        float F = 0.04 + 0.96 * pow(1.0 - saturate(dot(H, Ld)), 5.0);
        float NL = saturate(dot(N, Ld));
        float NH = saturate(dot(N, H));
        float NV = saturate(dot(N, V));
        float den = NH * NH * (a2 - 1.0) + 1.0;
        float D = a2 / (den * den);
        float Vis = 0.5 / (NL * sqrt(NV * NV * (1.0 - a2) + a2) + NV * sqrt(NL * NL * (1.0 - a2) + a2) + 0.00001);
        float4 contribution = (D * Vis * F + (1.0 - F)) * K * NL;
        if (type == 2) {
            contribution *= shadowFactor(i, float3(floor(v.position.xy) + 0.5, z));
        }
        L += contribution;
    }
    return L;
}

// ---------------------------------------------------------------------------
// The transparency layer where it lies in front of the opaque surface.

float4 psResolve(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    if (!(depthBuffer[p] < transparentDepthBuffer[p])) {
        discard;
    }
    return transparentBuffer[p];
}
