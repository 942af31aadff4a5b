// The camera's guide lines: a strip whose texture coordinate runs along (u)
// and across (v) the line, depth-tested against the 3D picture with the same
// soft test as objects, and joining the transparency layer when translucent.
cbuffer Constant : register(b0)
{
    float4 color;
};

RasterizerOrderedTexture2D<float> depthBuffer : register(u1);
RasterizerOrderedTexture2D<float4> transparentBuffer : register(u2);
RasterizerOrderedTexture2D<float> transparentDepthBuffer : register(u3);

#include "Object3DVaryings.hlsli"

float outside(float x)
{
    return max(0.0, -x) + max(0.0, x - 1.0);
}

float4 main(TexturedVertex v) : SV_Target
{
    int2 p = int2(v.position.xy);
    float z = v.position.z;
    float d = depthBuffer[p];
    float occlusion = 1.0;
    if (d > 0.0) {
        float f = (z - d) * 51.2 + d * z * 0.5;
        if (f <= 0.0) {
            discard;
        }
        occlusion = f / (d * z);
    }
    float2 dx = ddx(v.uv);
    float2 dy = ddy(v.uv);
    float2 taps[4] = {v.uv - dx, v.uv + dx, v.uv - dy, v.uv + dy};
    float su = 0.0;
    float sv = 0.0;
    for (int i = 0; i < 4; ++i) {
        su += outside(taps[i].x);
        sv += outside(taps[i].y);
    }
    float coverage = max(0.0, 1.0 - abs(sv - su));
    float4 c = color * coverage * (1.0 - min(1.0, z * 0.000001));
    if (occlusion < 1.0) {
        return c * occlusion;
    }
    if (c.a < 0.001) {
        discard;
    }
    float t = transparentDepthBuffer[p];
    if (c.a < 0.99) {
        float4 T = transparentBuffer[p];
        if (z >= t) {
            transparentDepthBuffer[p] = z;
            T = T * (1.0 - c.a) + c;
        } else {
            T = c * (1.0 - T.a) + T;
        }
        transparentBuffer[p] = T;
        discard;
    }
    if (t < z && t > 0.0) {
        transparentDepthBuffer[p] = z;
        transparentBuffer[p] = float4(0.0, 0.0, 0.0, 0.0);
    }
    depthBuffer[p] = z;
    return c;
}
