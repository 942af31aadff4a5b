// Composition of an object into the frame with its blend mode. Both images
// are premultiplied; the result is written with a blend state the caller
// chooses. Built as it is (the mode from the constants) and once per mode
// with COMPOSE_BLEND, the mode as a constant; those read the frame's pixel
// as a subpass input: the target itself where the device can, else the copy
// in slot 1.
Texture2D<float4> object : register(t0);
#ifdef COMPOSE_BLEND
[[vk::input_attachment_index(0)]] SubpassInput<float4> frameBuffer : register(t1);
#define FRAME_AT(p) frameBuffer.SubpassLoad()
#else
Texture2D<float4> frameBuffer : register(t1);
#define FRAME_AT(p) frameBuffer.Load(int3(p, 0))
#endif

cbuffer constant0 : register(b0)
{
#ifdef COMPOSE_BLEND
    int blendConstant;
#else
    int blend;
#endif
    float alpha;
    int2 offset;  // read by mainOffset only
};

#ifdef COMPOSE_BLEND
static const int blend = COMPOSE_BLEND;
#endif

#include "BlendRule.hlsli"

float4 main(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return compose(object.Load(int3(p, 0)), FRAME_AT(p));
}

float4 mainOffset(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return compose(object.Load(int3(p + offset, 0)), FRAME_AT(p));
}
