// The shadow casters: a shadow map keeps the nearest caster's depth and its
// square, read-modify-written in draw order.

Texture2D<float4> texture0 : register(t0);
SamplerState sampler0 : register(s0);
RasterizerOrderedTexture2D<float2> shadowMap : register(u0);

struct TexturedVertex
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float alpha : COLOR0;
};

struct ShadowColouredVertex
{
    float4 position : SV_Position;
    float alpha : COLOR0;
};

void castShadow(float4 position, float a)
{
    int2 p = int2(position.xy);
    float z = position.z;
    if (!(shadowMap[p].x > z) || a < 0.5) {
        discard;
    }
    shadowMap[p] = float2(z, z * z);
}

void psShadowTextured(TexturedVertex v)
{
    float a = texture0.Sample(sampler0, v.uv).a * v.alpha;
    castShadow(v.position, a);
}

void psShadowColoured(ShadowColouredVertex v)
{
    castShadow(v.position, v.alpha);
}

