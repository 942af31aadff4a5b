// The composition of an object pixel s over a frame pixel d by blend mode,
// both premultiplied, shared by the direct blend and the object programs.
// The including shader declares `int blend` and `float alpha`. Modes 20 to
// 23 give the finished pixel themselves; where the alpha they divide by is 0
// the pixel is transparent black, never NaN.
//
// The modes are chosen by selects rather than branches: the software
// rasteriser runs every side of a branch anyway, and selects over shared
// terms are the cheapest way through all of them.
static const float3 lumaWeights = float3(0.299, 0.587, 0.114);
static const float3 cbWeights = float3(-0.169, -0.331, 0.5);
static const float3 crWeights = float3(0.5, -0.419, -0.081);

float3 fromYCbCr(float y, float cb, float cr)
{
    return float3(y + 1.402 * cr, y - 0.344 * cb - 0.714 * cr, y + 1.772 * cb);
}

// k is the alpha the result is faded by.
float4 composeFaded(float4 s, float4 d, float k)
{
    if (s.a < 0.001) {
        discard;
    }
    float3 ds = d.rgb * s.a;           // the frame under the object's coverage
    float3 product = d.rgb * s.rgb;
    float3 screen = ds - product + s.rgb;

    // 0 and unlisted values: the object as it is.
    float3 rgb = s.rgb;
    rgb = blend == 1 ? ds + s.rgb : rgb;
    rgb = blend == 2 ? ds - s.rgb : rgb;
    rgb = blend == 3 ? product : rgb;
    rgb = blend == 4 ? screen : rgb;
    rgb = blend == 5 ? (d.rgb < 0.5 ? 2.0 * product : 2.0 * screen - s.a) : rgb;
    rgb = blend == 6 ? max(s.rgb, ds) : rgb;
    rgb = blend == 7 ? min(s.rgb, ds) : rgb;
    // 8: the object's luminance with the frame's chroma; 9: the reverse.
    float3 luma = blend == 8 ? s.rgb : ds;
    float3 chroma = blend == 8 ? ds : s.rgb;
    float3 mixed = fromYCbCr(dot(luma, lumaWeights), dot(chroma, cbWeights), dot(chroma, crWeights));
    rgb = (blend == 8 || blend == 9) ? mixed : rgb;
    rgb = blend == 10 ? clamp(ds + s.rgb - s.a, 0.0, s.a) : rgb;
    rgb = blend == 11 ? clamp(ds + 2.0 * s.rgb - s.a, 0.0, s.a) : rgb;
    rgb = blend == 12 ? abs(ds - s.rgb) : rgb;
    float4 result = float4(rgb, s.a) * k;

    // 20 to 23: c scaled from its own alpha to a.
    float sa = s.a * k;
    float4 c = blend == 23 ? d : s * k + d * (blend == 21 ? 1.0 - sa : 1.0);
    float a = blend == 22 ? max(d.a, sa) : blend == 23 ? max(d.a - sa, 0.0) : min(sa + d.a, 1.0);
    float4 finished = c * (c.a != 0.0 ? a / c.a : 0.0);
    return (blend >= 20 && blend <= 23) ? finished : result;
}

float4 compose(float4 s, float4 d)
{
    return composeFaded(s, d, alpha);
}
