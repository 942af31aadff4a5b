// The output stage's flat object pixels: the image sampled over the pixel's
// footprint, faded by the view alpha and composed by blend mode over the
// frame copy in slot 1 (modes other than 0).
Texture2D<float4> object : register(t0);
Texture2D<float4> frameBuffer : register(t1);
SamplerState objectSampler : register(s0);

cbuffer objectPixelConstants : register(b0)
{
    float4 row0;
    float4 row1;
    float4 row2;
    float4 row3;
    float2 size;
    float alpha;
    int blend;
};

#include "BlendRule.hlsli"

// A pixel that covers more than about one texel averages a grid of samples
// over its footprint, so that a shrunk image does not alias.
float4 sampleObject(float2 uv)
{
    float2 dx = ddx(uv);
    float2 dy = ddy(uv);
    float2 footprint = size * (abs(dx) + abs(dy));
    if (footprint.x < 1.05 && footprint.y < 1.05) {
        return object.Sample(objectSampler, uv);
    }
    int2 n = clamp(int2(footprint * 0.5 + 1.5), 1, 16);
    float2 sx = dx / n.x;
    float2 sy = dy / n.y;
    float2 start = uv - 0.5 * (dx + dy) + 0.5 * (sx + sy);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    for (int j = 0; j < n.y; ++j) {
        for (int i = 0; i < n.x; ++i) {
            sum += object.SampleGrad(objectSampler, start + sx * i + sy * j, sx, sy);
        }
    }
    return sum / (n.x * n.y);
}

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD) : SV_Target
{
    float4 s = sampleObject(uv);
    if (blend == 0) {
        return s * alpha;
    }
    return compose(s, frameBuffer.Load(int3(int2(position.xy), 0)));
}
