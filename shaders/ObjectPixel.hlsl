// The output stage's flat object pixels: the image sampled over the pixel's
// footprint, faded by the view alpha and composed by blend mode over the
// frame copy in slot 1 (modes other than 0).
//
// Built once as it is (every choice made per pixel and from the constants)
// and in variants whose choices the draw makes on the CPU, since the software
// rasteriser pays for every side of a branch and for every pass of a loop
// any pixel of a group takes:
//   OBJECT_BLEND     the blend mode as a constant; modes 1 to 4 then leave
//                    the arithmetic to the blend state the draw sets
//                    (objectBlendState) and read no copy of the frame;
//   OBJECT_SAMPLING  1 one texel fetch (drawn unscaled at whole pixels),
//                    2 one filtered sample (the footprint is under the
//                    threshold everywhere), 3 the footprint average (over it
//                    everywhere) with at most OBJECT_LOOP samples an axis;
//                    0 or absent: chosen per pixel.
// The variants of the modes that read the frame read the pixel under the
// fragment as a subpass input: the target itself where the device can, else
// the frame copy in slot 1.
Texture2D<float4> object : register(t0);
#if defined(OBJECT_BLEND) && OBJECT_BLEND >= 5
[[vk::input_attachment_index(0)]] SubpassInput<float4> frameBuffer : register(t1);
#define FRAME_AT(position) frameBuffer.SubpassLoad()
#else
Texture2D<float4> frameBuffer : register(t1);
#define FRAME_AT(position) frameBuffer.Load(int3(int2(position.xy), 0))
#endif
SamplerState objectSampler : register(s0);

cbuffer objectPixelConstants : register(b0)
{
    float4 row0;
    float4 row1;
    float4 row2;
    float4 row3;
    float2 size;
    float alpha;
#ifdef OBJECT_BLEND
    int blendConstant;
#else
    int blend;
#endif
};

#ifdef OBJECT_BLEND
static const int blend = OBJECT_BLEND;
#endif
#ifndef OBJECT_SAMPLING
#define OBJECT_SAMPLING 0
#endif
#ifndef OBJECT_LOOP
#define OBJECT_LOOP 16
#endif

#include "BlendRule.hlsli"

// A pixel that covers more than about one texel averages a grid of samples
// over its footprint, so that a shrunk image does not alias.
float4 averageFootprint(float2 uv, float2 dx, float2 dy, float2 footprint)
{
    int2 n = clamp(int2(footprint * 0.5 + 1.5), 1, 16);
    float2 sx = dx / n.x;
    float2 sy = dy / n.y;
    float2 start = uv - 0.5 * (dx + dy) + 0.5 * (sx + sy);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    for (int j = 0; j < OBJECT_LOOP; ++j) {
        if (j >= n.y) {
            break;
        }
        for (int i = 0; i < OBJECT_LOOP; ++i) {
            if (i >= n.x) {
                break;
            }
            sum += object.SampleGrad(objectSampler, start + sx * i + sy * j, sx, sy);
        }
    }
    return sum / (n.x * n.y);
}

float4 sampleObject(float2 uv)
{
#if OBJECT_SAMPLING == 1
    return object.Load(int3(int2(uv * size), 0));
#elif OBJECT_SAMPLING == 2
    return object.Sample(objectSampler, uv);
#else
    float2 dx = ddx(uv);
    float2 dy = ddy(uv);
    float2 footprint = size * (abs(dx) + abs(dy));
#if OBJECT_SAMPLING == 0
    if (footprint.x < 1.05 && footprint.y < 1.05) {
        return object.Sample(objectSampler, uv);
    }
#endif
    return averageFootprint(uv, dx, dy, footprint);
#endif
}

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD) : SV_Target
{
    float4 s = sampleObject(uv);
#if defined(OBJECT_BLEND) && OBJECT_BLEND >= 1 && OBJECT_BLEND <= 4
    if (s.a < 0.001) {
        discard;
    }
    float4 faded = s * alpha;
#if OBJECT_BLEND == 3
    // The frame's factor: what the object leaves of it plus the object.
    return float4(faded.rgb + (1.0 - faded.a), faded.a);
#else
    return faded;
#endif
#endif
    if (blend == 0) {
        return s * alpha;
    }
    return compose(s, FRAME_AT(position));
}
