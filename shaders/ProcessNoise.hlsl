// "ノイズ": the image times a moving fractal value noise (six kinds) over
// the noise textures: B read by position, A through the wrap sampler.
Texture2D<float> noiseTexture : register(t0);
SamplerState noiseSampler : register(s0);

static const float PI = 3.14159265;

cbuffer noiseConstants : register(b0)
{
    float3 noiseStep;
    int noiseType;
    float2 noiseOffset;
    float2 noiseCycle;
    float accelerate;
    float noiseLevel;
    float noiseLimit;
    float limitRatio;
};

float lattice(int x, int y)
{
    return noiseTexture.Load(int3(x & 255, y & 255, 0));
}

float planeNoise(int2 i, int z, float2 w)
{
    int x0 = (i.x + 79 * z) & 255, y0 = (i.y + 79 * z) & 255;
    int x1 = (x0 + 1) & 255, y1 = (y0 + 1) & 255;
    float top = lerp(lattice(x0, y0), lattice(x1, y0), w.x);
    float bottom = lerp(lattice(x0, y1), lattice(x1, y1), w.x);
    return lerp(top, bottom, w.y);
}

float valueNoise(float3 q)
{
    float3 i = floor(q);
    float3 f = q - i;
    float3 w = (1.0 - cos(PI * f)) * 0.5;
    int3 n = int3(i);
    return lerp(planeNoise(n.xy, n.z, w.xy), planeNoise(n.xy, n.z + 1, w.xy), w.z);
}

float4 main(float4 position : SV_Position) : SV_Target
{
    float2 p = floor(position.xy) * noiseCycle + noiseOffset;
    float u = 0.0;
    if (noiseType == 3) {
        float z = 10.0 * accelerate;
        float fz = frac(z);
        float zi = z - fz;
        float a = noiseTexture.Sample(noiseSampler, (p + zi * 79.0 + 0.5) / 256.0);
        float b = noiseTexture.Sample(noiseSampler, (p + zi * 79.0 + 79.0 + 0.5) / 256.0);
        u = saturate(lerp(a, b, fz) - noiseLimit);
    } else if (noiseType >= 0 && noiseType <= 5) {
        bool absolute = noiseType == 1 || noiseType == 2 || noiseType == 4;
        float3 q = float3(p, accelerate);
        float acc = 0.0;
        [unroll] for (int k = 0; k < 6; ++k) {
            float v = valueNoise(q);
            acc = acc * 0.5 + (absolute ? abs(v) : v);
            q = q * 0.5 + noiseStep;
        }
        float v = 0.0;
        if (noiseType == 0) v = acc + 0.5;
        else if (noiseType == 1) v = 1.0 - 2.0 * acc;
        else if (noiseType == 2) v = 2.0 * acc;
        else if (noiseType == 4) v = sin((0.5 - acc + p.x / 256.0) * 4.0 * PI) * 0.5 + 0.5;
        else v = sin(sin(acc * 8.0 * PI) * 2.0 * PI) * 0.5 + 0.5;
        u = saturate((v - noiseLimit) * limitRatio);
    }
    float alpha = noiseLevel > 1.0 ? (2.0 - noiseLevel) * u : 1.0 - noiseLevel * (1.0 - u);
    return float4(0.0, 0.0, 0.0, alpha);
}
