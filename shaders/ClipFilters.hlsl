// "斜めクリッピング", "扇クリッピング" and "マスク": each gives only an alpha,
// which the multiply-by-mask blend applies to the image it draws onto.
static const float3 lumaWeights = float3(0.299, 0.587, 0.114);

float smoothRamp(float x)
{
    return x * x * (3.0 - 2.0 * x);
}

cbuffer lineConstants : register(b0)
{
    float2 lineOffset;
    float2 lineDirection;
    float lineLength;
    float lineRange;
};

// The side the direction points to remains; the edge fades over the length.
float4 halfPlane(float4 position : SV_Position) : SV_Target
{
    float d = dot(position.xy + lineOffset, lineDirection);
    return float4(0.0, 0.0, 0.0, smoothRamp(saturate((d + lineLength * 0.5) / lineLength)));
}

// A positive range keeps the band, a negative one clears it.
float4 band(float4 position : SV_Position) : SV_Target
{
    float d = dot(position.xy + lineOffset, lineDirection);
    float t = saturate((lineRange - sign(lineRange) * abs(d)) / lineLength);
    return float4(0.0, 0.0, 0.0, smoothRamp(t));
}

cbuffer fanConstants : register(b0)
{
    float2 fanOffset;
    float2 directionS;
    float2 directionE;
    float2 directionL;
    float fanRange;
    float fanLimit;
};

// Below 180 degrees the cleared fan is where both edge distances are
// negative; the third distance rounds the apex.
float4 narrowFan(float4 position : SV_Position) : SV_Target
{
    float2 p = position.xy + fanOffset;
    float dS = dot(p, directionS), dE = dot(p, directionE), dL = dot(p, directionL);
    float inside = smoothRamp(saturate((fanRange - max(dE, dS)) / (2.0 * fanRange))) *
                   smoothRamp(saturate((fanLimit - dL) / fanLimit));
    return float4(0.0, 0.0, 0.0, 1.0 - inside);
}

float4 wideFan(float4 position : SV_Position) : SV_Target
{
    float2 p = position.xy + fanOffset;
    float dS = dot(p, directionS), dE = dot(p, directionE), dL = dot(p, directionL);
    float kept = smoothRamp(saturate((min(dE, dS) + fanRange) / (2.0 * fanRange))) *
                 smoothRamp(saturate((dL + fanLimit) / fanLimit));
    return float4(0.0, 0.0, 0.0, kept);
}

Texture2D<float4> maskPicture : register(t0);
SamplerState maskSampler : register(s0);

cbuffer maskConstants : register(b0)
{
    float2 maskOffset;
    float2 inverseMaskSize;
    float angleS;
    float angleC;
};

// The mask's brightness where the turned and scaled picture lies; outside
// it the border sampler reads 0.
float4 mask(float4 position : SV_Position) : SV_Target
{
    float2 p = position.xy + maskOffset;
    float2 uv = float2(angleC * p.x + angleS * p.y, -angleS * p.x + angleC * p.y) * inverseMaskSize + 0.5;
    float4 c = maskPicture.SampleLevel(maskSampler, uv, 0.0);
    return float4(0.0, 0.0, 0.0, dot(c.rgb, lumaWeights));
}
