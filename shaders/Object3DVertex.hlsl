// The vertex shaders of the 3D set. A vector v times a matrix m takes each
// output component as the dot product of v with one group of four
// consecutive floats of m.
cbuffer object3DVertexConstants : register(b0)
{
#include "Object3DConstants.hlsli"
};

cbuffer lightProjectionConstants : register(b1)
{
    float4 lightProjection[4];
};

#define TRANSFORM(v, m) float4(dot(v, m[0]), dot(v, m[1]), dot(v, m[2]), dot(v, m[3]))

#include "Object3DVaryings.hlsli"

// The unit normal in world space with the shine beside it; a zero normal stays zero.
float4 worldNormal(float3 normal)
{
    float len = length(normal);
    float3 n = len > 0.0 ? normal / len : float3(0.0, 0.0, 0.0);
    float3 w = float3(dot(n, normalWorld[0].xyz), dot(n, normalWorld[1].xyz), dot(n, normalWorld[2].xyz));
    return float4(w, shine);
}

float4 premultiplied(float4 c)
{
    return float4(c.rgb * c.a, c.a) * alpha;
}

// ---------------------------------------------------------------------------
// Vertex shaders

TexturedVertex vsTextured(float3 position : POSITION, float2 uv : TEXUV, float a : COLOR)
{
    TexturedVertex o;
    o.position = TRANSFORM(float4(position, 1.0), projection);
    o.uv = uv;
    o.alpha = a * alpha;
    return o;
}

TexturedNormalVertex vsTexturedNormal(float3 position : POSITION, float3 normal : NORMAL, float2 uv : TEXUV,
                                      float a : COLOR)
{
    TexturedNormalVertex o;
    o.position = TRANSFORM(float4(position, 1.0), projection);
    o.uv = uv;
    o.alpha = a * alpha;
    o.normal = worldNormal(normal);
    return o;
}

ColouredVertex vsColoured(float3 position : POSITION, float4 colour : COLOR)
{
    ColouredVertex o;
    o.position = TRANSFORM(float4(position, 1.0), projection);
    o.colour = premultiplied(colour);
    return o;
}

ColouredNormalVertex vsColouredNormal(float3 position : POSITION, float3 normal : NORMAL, float4 colour : COLOR)
{
    ColouredNormalVertex o;
    o.position = TRANSFORM(float4(position, 1.0), projection);
    o.colour = premultiplied(colour);
    o.normal = worldNormal(normal);
    return o;
}

struct LightingVertex
{
    float4 position : SV_Position;
    float3 view : NORMAL0;
};

// The lighting pass's quad: already in clip space, its normal the view direction.
LightingVertex vsLighting(float3 position : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD, float a : COLOR)
{
    LightingVertex o;
    o.position = float4(position, 1.0);
    o.view = normal;
    return o;
}

TexturedVertex vsShadowTextured(float3 position : POSITION, float2 uv : TEXUV, float a : COLOR)
{
    TexturedVertex o;
    o.position = TRANSFORM(float4(position, 1.0), lightProjection);
    o.uv = uv;
    o.alpha = a * alpha;
    return o;
}

struct ShadowColouredVertex
{
    float4 position : SV_Position;
    float alpha : COLOR0;
};

ShadowColouredVertex vsShadowColoured(float3 position : POSITION, float4 colour : COLOR)
{
    ShadowColouredVertex o;
    o.position = TRANSFORM(float4(position, 1.0), lightProjection);
    o.alpha = colour.a * alpha;
    return o;
}

