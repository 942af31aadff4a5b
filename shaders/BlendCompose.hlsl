// Composition of an object into the frame with its blend mode. Both images
// are premultiplied; the result is written with a blend state the caller
// chooses. Modes 20 to 23 give the finished pixel themselves; where the alpha
// they divide by is 0 the pixel is transparent black, never NaN.
Texture2D<float4> object : register(t0);
Texture2D<float4> frameBuffer : register(t1);

cbuffer constant0 : register(b0)
{
    int blend;
    float alpha;
    int2 offset;  // read by mainOffset only
};

static const float3 lumaWeights = float3(0.299, 0.587, 0.114);
static const float3 cbWeights = float3(-0.169, -0.331, 0.5);
static const float3 crWeights = float3(0.5, -0.419, -0.081);

float3 fromYCbCr(float y, float cb, float cr)
{
    return float3(y + 1.402 * cr, y - 0.344 * cb - 0.714 * cr, y + 1.772 * cb);
}

// c / c.a scaled to the alpha a, or 0 when c has no alpha.
float4 normalizedTo(float a, float4 c)
{
    return c.a != 0.0 ? c * (a / c.a) : float4(0.0, 0.0, 0.0, 0.0);
}

float4 compose(float4 s, float4 d)
{
    if (s.a < 0.001) {
        discard;
    }
    float3 rgb;
    switch (blend) {
    case 1:
        rgb = d.rgb * s.a + s.rgb;
        break;
    case 2:
        rgb = d.rgb * s.a - s.rgb;
        break;
    case 3:
        rgb = d.rgb * s.rgb;
        break;
    case 4:
        rgb = d.rgb * (s.a - s.rgb) + s.rgb;
        break;
    case 5: {
        float3 low = 2.0 * d.rgb * s.rgb;
        float3 high = 2.0 * (d.rgb * (s.a - s.rgb) + s.rgb) - s.a;
        rgb = float3(d.r < 0.5 ? low.r : high.r, d.g < 0.5 ? low.g : high.g, d.b < 0.5 ? low.b : high.b);
        break;
    }
    case 6:
        rgb = max(s.rgb, s.a * d.rgb);
        break;
    case 7:
        rgb = min(s.rgb, s.a * d.rgb);
        break;
    case 8: {
        float3 chroma = s.a * d.rgb;
        rgb = fromYCbCr(dot(s.rgb, lumaWeights), dot(chroma, cbWeights), dot(chroma, crWeights));
        break;
    }
    case 9: {
        float3 luma = s.a * d.rgb;
        rgb = fromYCbCr(dot(luma, lumaWeights), dot(s.rgb, cbWeights), dot(s.rgb, crWeights));
        break;
    }
    case 10:
        rgb = clamp(d.rgb * s.a + s.rgb - s.a, 0.0, s.a);
        break;
    case 11:
        rgb = clamp(d.rgb * s.a + 2.0 * s.rgb - s.a, 0.0, s.a);
        break;
    case 12:
        rgb = abs(d.rgb * s.a - s.rgb);
        break;
    case 20:
        return normalizedTo(min(s.a * alpha + d.a, 1.0), s * alpha + d);
    case 21:
        return normalizedTo(min(s.a * alpha + d.a, 1.0), s * alpha + d * (1.0 - s.a * alpha));
    case 22:
        return normalizedTo(max(d.a, s.a * alpha), s * alpha + d);
    case 23:
        return normalizedTo(max(d.a - s.a * alpha, 0.0), d);
    default:
        return s * alpha;
    }
    return float4(rgb, s.a) * alpha;
}

float4 main(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return compose(object.Load(int3(p, 0)), frameBuffer.Load(int3(p, 0)));
}

float4 mainOffset(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return compose(object.Load(int3(p + offset, 0)), frameBuffer.Load(int3(p, 0)));
}
