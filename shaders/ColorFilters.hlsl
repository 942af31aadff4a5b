// "色調補正", "特定色域変換", "グラデーション" and "単色化". Texels are read by
// integer position; a texel with alpha below 0.001 is transparent.
Texture2D<float4> source : register(t0);
Texture2D<float4> second : register(t1);

static const float3 lumaWeights = float3(0.299, 0.587, 0.114);
static const float3 cbWeights = float3(-0.169, -0.331, 0.5);
static const float3 crWeights = float3(0.5, -0.419, -0.081);

float3 fromYuv(float y, float u, float v)
{
    return float3(y + 1.402 * v, y - 0.344 * u - 0.714 * v, y + 1.772 * u);
}

float3 toYuv(float3 rgb)
{
    return float3(dot(rgb, lumaWeights), dot(rgb, cbWeights), dot(rgb, crWeights));
}

float smoothRamp(float x)
{
    return x * x * (3.0 - 2.0 * x);
}

cbuffer colorConstants : register(b0)
{
    float brightness;
    float contrast;
    float hue;
    float luminance;
    float chroma;
    int processSaturate;
    int processYUV;
};

float4 colorCorrect(float4 position : SV_Position) : SV_Target
{
    float4 c = source.Load(int3(position.xy, 0));
    if (c.a < 0.001) return c;
    float3 rgb = c.rgb / c.a;
    float a = c.a;
    if (processYUV == 1) {
        float3 yuv = toYuv(rgb);
        float s, k;
        sincos(hue, s, k);
        float u = (yuv.y * k - yuv.z * s) * chroma;
        float v = (yuv.z * k + yuv.y * s) * chroma;
        rgb = fromYuv(yuv.x * luminance, u, v);
    }
    rgb = rgb * contrast + brightness;
    if (processSaturate == 1) {
        rgb = saturate(rgb);
        a = saturate(a);
    }
    return float4(rgb * a, a);
}

cbuffer changeConstants : register(b0)
{
    float afterY;
    float afterU;
    float afterV;
    float beforeY;
    float beforeU;
    float beforeV;
    int changeRange;
    float changeDivie;
    float changeCorrect;
};

// The mean of the map's w over the (2 range + 1)^2 square, outside counting 0.
float mapMean(int2 p)
{
    uint w, h;
    second.GetDimensions(w, h);
    int2 lo = max(p - changeRange, int2(0, 0));
    int2 hi = min(p + changeRange, int2(int(w), int(h)) - 1);
    float sum = 0.0;
    [loop] for (int y = lo.y; y <= hi.y; ++y)
        [loop] for (int x = lo.x; x <= hi.x; ++x) sum += second.Load(int3(x, y, 0)).w;
    return sum * changeDivie;
}

// k 0: the after colour's chroma with the luminance scaled; k 1: unchanged.
float4 changeApply(float4 c, float4 m, float k)
{
    float y = dot(c.rgb / c.a, lumaWeights);
    float cc = m.x * changeCorrect;
    float2 uv = m.yz;
    if (cc > 0.0 && cc < 1.0)
        uv = clamp((m.yz - float2(beforeU, beforeV)) / cc + float2(beforeU, beforeV), -0.5, 0.5);
    float yr = y * afterY / max(y, beforeY);
    float y2 = yr + k * (y - yr);
    float2 uv2 = float2(afterU, afterV) + k * (uv - float2(afterU, afterV));
    return float4(fromYuv(y2, uv2.x, uv2.y) * c.a, c.a);
}

float4 colorChange(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float4 c = source.Load(int3(p, 0));
    if (c.a < 0.001) return float4(0.0, 0.0, 0.0, 0.0);
    float4 m = second.Load(int3(p, 0));
    return changeApply(c, m, m.w);
}

float4 colorChangeEroded(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float4 c = source.Load(int3(p, 0));
    if (c.a < 0.001) return float4(0.0, 0.0, 0.0, 0.0);
    float4 m = second.Load(int3(p, 0));
    float k = max(0.0, 1.0 - float(changeRange) * (1.0 - m.w * mapMean(p)));
    return changeApply(c, m, k);
}

cbuffer gradationConstants : register(b0)
{
    float4 col0;
    float4 col1;
    float2 gradationOffset;
    float2 direction;
    float gradationRange;
    int type;
};

float4 gradation(float4 position : SV_Position) : SV_Target
{
    float2 p = position.xy + gradationOffset;
    // A width of 0 gives a hard edge, never 0 / 0 at the centre.
    float r = max(gradationRange, 1e-6);
    float d1 = dot(p, direction);
    float d2 = dot(p, float2(-direction.y, direction.x));
    float t = 0.0;
    t = type == 0 ? 1.0 - smoothRamp(saturate((d1 + r * 0.5) / r)) : t;
    t = type == 1 ? smoothRamp(saturate(length(p) / r)) : t;
    t = type == 2 ? 1.0 - smoothRamp(saturate((r - (abs(d1) + abs(d2))) / r)) : t;
    t = type == 3 ? 1.0 - smoothRamp(saturate((r - abs(d1)) / r)) : t;
    return col0 + t * (col1 - col0);
}

cbuffer monochromeConstants : register(b0)
{
    float4 level;
    float3 yuv;
};

float4 monochrome(float4 position : SV_Position) : SV_Target
{
    float4 c = source.Load(int3(position.xy, 0));
    float3 now = toYuv(c.rgb);
    float3 moved = now + level.xyz * (yuv * c.a - now);
    return float4(fromYuv(moved.x, moved.y, moved.z), c.a);
}
