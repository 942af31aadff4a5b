// The pixel shaders of objects drawn in camera space: plain, with the
// per-pixel depth test and one layer of order-independent transparency, and
// with normals for lighting; for textured and for coloured vertices. The
// side buffers are rasterizer-ordered: each pixel's read-modify-write
// happens in draw order.
cbuffer object3DPixelConstants : register(b0)
{
#include "Object3DConstants.hlsli"
};

#include "BlendRule.hlsli"

Texture2D<float4> texture0 : register(t0);
Texture2D<float4> frameBuffer : register(t1);
SamplerState sampler0 : register(s0);

RasterizerOrderedTexture2D<float> depthBuffer : register(u1);
RasterizerOrderedTexture2D<float4> transparentBuffer : register(u2);
RasterizerOrderedTexture2D<float> transparentDepthBuffer : register(u3);
RasterizerOrderedTexture2D<float4> normalBuffer : register(u4);
RasterizerOrderedTexture2D<float4> normalTransparentBuffer : register(u5);

#include "Object3DVaryings.hlsli"

// ---------------------------------------------------------------------------
// Pixel shaders

// The texture over the pixel's footprint: one sample when the pixel covers
// about one texel, else an average of up to 16 x 16 samples.
float4 sampleTexture(float2 uv)
{
    float2 size;
    texture0.GetDimensions(size.x, size.y);
    float2 dx = ddx_coarse(uv);
    float2 dy = ddy_coarse(uv);
    float2 footprint = size * (abs(dx) + abs(dy));
    if (footprint.x < 1.05 && footprint.y < 1.05) {
        return texture0.Sample(sampler0, uv);
    }
    int2 n = int2(clamp(footprint * 0.5 + 1.5, 1.0, 16.0));
    float2 sx = dx / n.x;
    float2 sy = dy / n.y;
    float2 start = uv - 0.5 * (dx + dy) + 0.5 * (sx + sy);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    for (int j = 0; j < n.y; ++j) {
        for (int i = 0; i < n.x; ++i) {
            sum += texture0.SampleGrad(sampler0, start + sx * i + sy * j, sx, sy);
        }
    }
    return sum / (n.x * n.y);
}

// What a pixel composes over: the frame, or with the transparency layer
// behind the stored surface, the frame over that layer.
float4 destination(int2 p, bool withLayer)
{
    float4 f = frameBuffer.Load(int3(p, 0));
    if (withLayer && transparentDepthBuffer[p] < depthBuffer[p]) {
        f += transparentBuffer[p] * (1.0 - f.a);
    }
    return f;
}

float4 texturedColour(float4 s, float a, int2 p, bool withLayer)
{
    if (blend == 0) {
        return s * a;
    }
    return composeFaded(s, destination(p, withLayer), a);
}

float4 colouredColour(float4 s, int2 p, bool withLayer)
{
    if (blend == 0) {
        return s;
    }
    return composeFaded(s, destination(p, withLayer), 1.0);
}

// The depth test's weight: 1 on an empty pixel, below 1 on the soft edge
// where the surface meets the stored one; a pixel behind is discarded.
float depthWeight(int2 p, float z)
{
    float d = depthBuffer[p];
    if (d <= 0.0) {
        return 1.0;
    }
    float f = (z - d) * 51.2 + 0.5 * d * z;
    if (f <= 0.0) {
        discard;
    }
    return f / (d * z);
}

// The side buffers after the colour c passed the test at full weight. True
// when c reaches the render target (opaque); a transparent contribution goes
// into the layer only.
bool storeSurface(int2 p, float z, float4 c, bool withNormal, float4 normal)
{
    float t = transparentDepthBuffer[p];
    if (c.a < 0.99) {
        if (c.a < 0.001) {
            return false;
        }
        float4 T = transparentBuffer[p];
        if (z >= t) {
            if (withNormal && c.a >= (1.0 - c.a) * T.a) {
                normalTransparentBuffer[p] = normal;
            }
            transparentDepthBuffer[p] = z;
            T = T * (1.0 - c.a) + c;
        } else {
            if (withNormal && T.a < (1.0 - T.a) * c.a) {
                normalTransparentBuffer[p] = normal;
            }
            T = c * (1.0 - T.a) + T;
        }
        transparentBuffer[p] = T;
        return false;
    }
    // A layer nothing has touched yet (depth 0: every contribution leaves a
    // depth above 0) stays as it is: hiding it would change nothing one can
    // see, and the software rasteriser pays for every store.
    if (t < z && t > 0.0) {
        transparentDepthBuffer[p] = z;
        transparentBuffer[p] = float4(0.0, 0.0, 0.0, 0.0);
        if (withNormal) {
            normalTransparentBuffer[p] = float4(0.0, 0.0, 0.0, -1.0);
        }
    }
    depthBuffer[p] = z;
    if (withNormal) {
        normalBuffer[p] = normal;
    }
    return true;
}

float4 depthTested(float4 position, float4 c, bool withNormal, float4 normal)
{
    int2 p = int2(position.xy);
    float z = position.z;
    float w = depthWeight(p, z);
    if (w < 1.0) {
        return c * w;
    }
    if (!storeSurface(p, z, c, withNormal, normal)) {
        discard;
    }
    return c;
}

float4 faceNormal(float4 normal, bool front)
{
    return front ? normal : float4(-normal.xyz, normal.w);
}

float4 psTextured(TexturedVertex v) : SV_Target
{
    return texturedColour(sampleTexture(v.uv), v.alpha, int2(v.position.xy), false);
}

float4 psTexturedDepth(TexturedVertex v) : SV_Target
{
    float4 s = sampleTexture(v.uv);
    float4 c = texturedColour(s, v.alpha, int2(v.position.xy), true);
    return depthTested(v.position, c, false, float4(0.0, 0.0, 0.0, -1.0));
}

float4 psTexturedNormal(TexturedNormalVertex v, bool front : SV_IsFrontFace) : SV_Target
{
    float4 s = sampleTexture(v.uv);
    float4 c = texturedColour(s, v.alpha, int2(v.position.xy), true);
    return depthTested(v.position, c, true, faceNormal(v.normal, front));
}

float4 psColoured(ColouredVertex v) : SV_Target
{
    return colouredColour(v.colour, int2(v.position.xy), false);
}

float4 psColouredDepth(ColouredVertex v) : SV_Target
{
    float4 c = colouredColour(v.colour, int2(v.position.xy), true);
    return depthTested(v.position, c, false, float4(0.0, 0.0, 0.0, -1.0));
}

float4 psColouredNormal(ColouredNormalVertex v, bool front : SV_IsFrontFace) : SV_Target
{
    float4 c = colouredColour(v.colour, int2(v.position.xy), true);
    return depthTested(v.position, c, true, faceNormal(v.normal, front));
}
