// The scene change's slice, offset and random-line passes and the part
// filter's masked pass (two outputs for the dual-source blends).
static const float3 lumaWeights = float3(0.299, 0.587, 0.114);

Texture2D<float4> texture0 : register(t0);

cbuffer sliceConstants : register(b0)
{
    uint offsetX;
    uint offsetY;
    uint divide;
};

// Bands of rows move left and right by turns, then bands of columns up and down.
float4 slice(float4 position : SV_Position) : SV_Target
{
    uint width, height;
    texture0.GetDimensions(width, height);
    int2 p = int2(position.xy);
    uint row = (uint(p.y) * divide) / height;
    int x = (row & 1) ? p.x + int(offsetX) : p.x - int(offsetX);
    if (x < 0 || x >= int(width)) discard;
    uint column = (uint(x) * divide) / width;
    int y = (column & 1) ? p.y + int(offsetY) : p.y - int(offsetY);
    if (y < 0 || y >= int(height)) discard;
    return texture0.Load(int3(x, y, 0));
}

cbuffer offsetConstants : register(b0)
{
    int2 offset;
};

float4 shifted(float4 position : SV_Position) : SV_Target
{
    uint width, height;
    texture0.GetDimensions(width, height);
    int2 p = int2(position.xy) + offset;
    if (p.x < 0 || p.y < 0 || p.x >= int(width) || p.y >= int(height)) discard;
    return texture0.Load(int3(p, 0));
}

Texture2D<float> random : register(t1);

cbuffer randomConstants : register(b0)
{
    float ratio;
    uint divideX;
    uint divideY;
};

// Each line shows once its random value falls below the progress.
float4 randomLine(float4 position : SV_Position) : SV_Target
{
    uint width, height;
    texture0.GetDimensions(width, height);
    uint2 p = uint2(position.xy);
    uint n = (p.x * divideX) / width + (p.y * divideY) / height;
    float r = random.Load(int3(n % 256, (n / 256) % 256, 0));
    if (r < ratio) discard;
    return texture0.Load(int3(p, 0));
}

Texture2D<float4> mask : register(t1);
SamplerState sampler0 : register(s0);

cbuffer partConstants : register(b0)
{
    int2 partOffset;
    float2 offsetMask;
    float2 inverseMaskSize;
    float angleS;
    float angleC;
};

struct TwoOutputs
{
    float4 color0 : SV_Target0;
    float4 color1 : SV_Target1;
};

// The filtered copy where the filters placed it, and the mask's brightness
// where the turned and scaled mask lies as the blend's second source.
TwoOutputs partMask(float4 position : SV_Position)
{
    uint width, height;
    texture0.GetDimensions(width, height);
    int2 p = int2(position.xy) + partOffset;
    TwoOutputs o;
    o.color0 = (p.x < 0 || p.y < 0 || p.x >= int(width) || p.y >= int(height)) ? float4(0, 0, 0, 0)
                                                                                 : texture0.Load(int3(p, 0));
    float2 q = position.xy + offsetMask;
    float2 uv = float2(angleC * q.x + angleS * q.y, -angleS * q.x + angleC * q.y) * inverseMaskSize + 0.5;
    o.color1 = float4(0, 0, 0, dot(mask.SampleLevel(sampler0, uv, 0.0).rgb, lumaWeights));
    return o;
}
