// "クロマキー", "カラーキー", "ルミナンスキー" and "エッジ抽出". Texels are read
// by integer position; a texel with alpha below 0.001 is transparent.
Texture2D<float4> source : register(t0);
Texture2D<float4> second : register(t1);

static const float3 lumaWeights = float3(0.299, 0.587, 0.114);
static const float3 cbWeights = float3(-0.169, -0.331, 0.5);
static const float3 crWeights = float3(0.5, -0.419, -0.081);

float3 fromYuv(float y, float u, float v)
{
    return float3(y + 1.402 * v, y - 0.344 * u - 0.714 * v, y + 1.772 * u);
}

// The mean of one channel over the (2 range + 1)^2 square, outside counting 0.
float squareMean(Texture2D<float4> image, int2 p, int range, float divie)
{
    uint w, h;
    image.GetDimensions(w, h);
    int2 lo = max(p - range, int2(0, 0));
    int2 hi = min(p + range, int2(int(w), int(h)) - 1);
    float sum = 0.0;
    [loop] for (int y = lo.y; y <= hi.y; ++y)
        [loop] for (int x = lo.x; x <= hi.x; ++x) sum += image.Load(int3(x, y, 0)).a;
    return sum * divie;
}

cbuffer chromaConstants : register(b0)
{
    float keyH;
    float keyS;
    float lenH;
    float lenS;
    float keyU;
    float keyV;
    int chromaRange;
    float chromaDivie;
    float correct;
    float transparent;
};

// x: how far the saturation lies from the key's (or the hue excess),
// y, z: the pixel's chroma, w: how much of the pixel stays.
float4 differenceMap(float4 position : SV_Position) : SV_Target
{
    float4 c = source.Load(int3(position.xy, 0));
    if (c.a < 0.001) return float4(0.0, 0.0, 0.0, 0.0);
    float3 rgb = c.rgb / c.a;
    float u = dot(rgb, cbWeights), v = dot(rgb, crWeights);
    float h = atan2(v, u) / 3.1415927;
    float s = sqrt(u * u + v * v);
    float dH = abs(h - keyH);
    if (dH >= 1.0) dH = 2.0 - dH;
    float eh = max(0.0, dH - lenH);
    float es = max(0.0, abs(s - keyS) - lenS);
    return float4(max(abs(keyS - s) / keyS, 8.0 * eh), u, v, min(1.0, 8.0 * (eh + es)));
}

float4 chromaApply(float4 c, float4 m, float k)
{
    k *= min(1.0, max(m.x, transparent));
    float cc = correct * m.x;
    if (cc < 0.001 || cc >= 1.0) return c * k;
    // Spill: the chroma pushed away from the key, the luminance kept.
    float3 rgb = c.rgb / max(c.a, 0.001);
    float y = dot(rgb, lumaWeights);
    float u = clamp((m.y - keyU) / cc + keyU, -0.5, 0.5);
    float v = clamp((m.z - keyV) / cc + keyV, -0.5, 0.5);
    return float4(fromYuv(y, u, v) * c.a, c.a) * k;
}

float4 chromaKey(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float4 m = second.Load(int3(p, 0));
    if (m.w < 0.001) return float4(0.0, 0.0, 0.0, 0.0);
    return chromaApply(source.Load(int3(p, 0)), m, m.w);
}

float4 chromaKeyEroded(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float4 m = second.Load(int3(p, 0));
    if (m.w < 0.001) return float4(0.0, 0.0, 0.0, 0.0);
    float a = squareMean(second, p, chromaRange, chromaDivie);
    float k = max(0.0, 1.0 - float(chromaRange) * (1.0 - m.w * a));
    return chromaApply(source.Load(int3(p, 0)), m, k);
}

cbuffer colorKeyConstants : register(b0)
{
    float3 key;
    int keyRange;
    float3 len;
    float keyDivie;
};

// 0 where all three of Y, U, V lie within their distances of the key.
float4 colorKeyMatch(float4 position : SV_Position) : SV_Target
{
    float4 c = source.Load(int3(position.xy, 0));
    if (c.a < 0.001) return float4(0.0, 0.0, 0.0, 0.0);
    float3 rgb = c.rgb / c.a;
    float3 d = abs(float3(dot(rgb, lumaWeights), dot(rgb, cbWeights), dot(rgb, crWeights)) - key);
    bool matched = d.x < len.x && d.y < len.y && d.z < len.z;
    return float4(0.0, 0.0, 0.0, matched ? 0.0 : 1.0);
}

// The kept area next to keyed pixels shrinks over about the range.
float4 colorKeyEroded(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float a = source.Load(int3(p, 0)).a;
    if (a < 0.001) return float4(0.0, 0.0, 0.0, 0.0);
    float mean = squareMean(source, p, keyRange, keyDivie);
    return float4(0.0, 0.0, 0.0, max(0.0, 1.0 - float(keyRange) * (1.0 - a * mean)));
}

cbuffer luminanceConstants : register(b0)
{
    int type;
    float offset;
    float range;
};

float4 luminanceKey(float4 position : SV_Position) : SV_Target
{
    float4 c = source.Load(int3(position.xy, 0));
    if (c.a < 0.001) return c;
    float d = dot(c.rgb / c.a, lumaWeights) - offset;
    // A range of 0 is a hard step rather than 0 / 0.
    float q = d / max(range, 1e-6);
    float f = 0.0;
    f = type == 0 ? q + 1.0 : f;
    f = type == 1 ? -q + 1.0 : f;
    f = type == 2 ? 1.0 - abs(q) : f;
    f = type == 3 ? (1.0 - abs(q) >= 0.0 ? 1.0 : 0.0) : f;
    f = type == 4 ? abs(q) : f;
    f = type == 5 ? (abs(q) >= 1.0 ? 1.0 : 0.0) : f;
    return c * saturate(f);
}

cbuffer edgeConstants : register(b0)
{
    float4 edgeColor;
    float limit;
    float ratio;
};

// The gradient of three quantities over the 3 x 3 neighbourhood, clamped to
// the image: equal weights, the centre row and column included.
float3 gradient3(int2 p, int kind)
{
    uint w, h;
    source.GetDimensions(w, h);
    int2 last = int2(int(w), int(h)) - 1;
    float3 gx = 0.0, gy = 0.0;
    [unroll] for (int j = -1; j <= 1; ++j)
        [unroll] for (int i = -1; i <= 1; ++i) {
            float4 c = source.Load(int3(clamp(p + int2(i, j), int2(0, 0), last), 0));
            float3 q = kind == 0 ? float3(dot(c.rgb, lumaWeights), dot(c.rgb, cbWeights), dot(c.rgb, crWeights))
                                 : float3(kind == 1 ? dot(c.rgb, lumaWeights) : c.a, 0.0, 0.0);
            gx += q * float(i);
            gy += q * float(j);
        }
    return sqrt(gx * gx + gy * gy);
}

float4 edgeOutput(int2 p, float magnitude)
{
    float a = source.Load(int3(p, 0)).a;
    return edgeColor * (saturate((magnitude - limit) * ratio) * a);
}

float4 colorEdge(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    float3 g = gradient3(p, 0);
    return edgeOutput(p, g.x + g.y + g.z);
}

float4 luminanceEdge(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return edgeOutput(p, gradient3(p, 1).x);
}

float4 alphaEdge(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return edgeOutput(p, gradient3(p, 2).x);
}
