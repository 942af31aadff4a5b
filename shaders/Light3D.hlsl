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

// Chebyshev's bound from the two moments of the light's map over a 5 x 5
// binomial neighbourhood. The map is a parameter, so that each light's call
// reads its own texture and no choice among the eight is left to a pixel.
float shadowFactor(Texture2D<float4> map, int i, float3 pixel)
{
    float4 q = float4(dot(float4(pixel, 1.0), shadowProjection[i * 4 + 0]),
                      dot(float4(pixel, 1.0), shadowProjection[i * 4 + 1]),
                      dot(float4(pixel, 1.0), shadowProjection[i * 4 + 2]),
                      dot(float4(pixel, 1.0), shadowProjection[i * 4 + 3]));
    q /= q.w;
    float2 uv = float2(q.x * 0.5 + 0.5, q.y * 0.5 + 0.5);
    float2 size;
    map.GetDimensions(size.x, size.y);
    float2 texel = 1.0 / max(size, float2(1.0, 1.0));
    static const float weights[5] = {1.0, 4.0, 6.0, 4.0, 1.0};
    float2 m = float2(0.0, 0.0);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            m += map.SampleLevel(shadowSampler, uv + float2(x - 2, y - 2) * texel, 0).xy * (weights[x] * weights[y]);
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

// What light i adds at the pixel: nothing past the count or for a light of
// another type.
float4 light(int i, int count, float3 N, float3 V, float a2, Texture2D<float4> map, float3 pixel)
{
    int type = asint(source[i * 3].x);
    if (i >= count || (type != 1 && type != 2)) {
        return float4(0.0, 0.0, 0.0, 0.0);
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
        contribution *= shadowFactor(map, i, pixel);
    }
    return contribution;
}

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
#ifdef LIGHT_COUNT
    // The count as a constant leaves the lights past it out of the program:
    // read from the constants, their arithmetic would still run, as llvmpipe
    // runs a branch that no pixel takes.
    static const int count = LIGHT_COUNT;
#else
    int count = min(lightNum, 8);
#endif
    float3 pixel = float3(floor(v.position.xy) + 0.5, z);
    // Written out once per light, so that each reads its own shadow map.
    L += light(0, count, N, V, a2, shadow0, pixel);
    L += light(1, count, N, V, a2, shadow1, pixel);
    L += light(2, count, N, V, a2, shadow2, pixel);
    L += light(3, count, N, V, a2, shadow3, pixel);
    L += light(4, count, N, V, a2, shadow4, pixel);
    L += light(5, count, N, V, a2, shadow5, pixel);
    L += light(6, count, N, V, a2, shadow6, pixel);
    L += light(7, count, N, V, a2, shadow7, pixel);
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
