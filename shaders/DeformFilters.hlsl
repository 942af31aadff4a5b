// "ラスター", "波紋" and "極座標変換": each output pixel reads the source
// somewhere else. Integer loads outside the source read transparent black.
Texture2D<float4> source : register(t0);
Texture2D<float> random : register(t1);
SamplerState sourceSampler : register(s0);

static const float PI = 3.14159265;

float4 loadOrZero(int2 p)
{
    uint w, h;
    source.GetDimensions(w, h);
    if (p.x < 0 || p.y < 0 || p.x >= int(w) || p.y >= int(h)) return float4(0.0, 0.0, 0.0, 0.0);
    return source.Load(int3(p, 0));
}

cbuffer rasterConstants : register(b0)
{
    int type;
    float length;
    float cycle;
    float PI2divideRange;
    float divideRange;
};

float randomAt(int x, int y)
{
    if (x < 0 || y < 0 || x >= 256 || y >= 256) return 0.0;
    return random.Load(int3(x, y, 0));
}

// Wraps into 0 ... 255 also below zero, where a remainder would go negative
// and the amplitude vanish.
int wrap256(int i)
{
    return i & 255;
}

// Nine sines at the speeds 1, 1/2, 1/4 and the octaves 1, 2, 4, each with
// an amplitude drawn per wave period from the random texture; the weights
// 16/49 halve with every speed and octave step and add up to 1.
float randomWave(float row)
{
    float sum = 0.0;
    [unroll] for (int k = 0; k < 3; ++k) {
        float p = row + cycle / float(1 << k);
        [unroll] for (int o = 0; o < 3; ++o) {
            float octave = float(1 << o);
            int c = 6 * k + o + 1;
            int i = wrap256(int(trunc(octave * p * divideRange)) + c);
            float a = k == 0 ? randomAt(i, c) : (k == 1 ? randomAt(c, i) : randomAt(i, i));
            sum += sin(octave * p * PI2divideRange) * a * (16.0 / 49.0) / float(1 << (k + o));
        }
    }
    return sum;
}

float wave(float row, bool randomAmplitude)
{
    return randomAmplitude ? randomWave(row) : sin((row + cycle) * PI2divideRange);
}

// The mean of the texels between the offsets of the two neighbouring rows.
float4 rasterAt(int along, int across, bool vertical, bool randomAmplitude)
{
    int moved = along - int(length);
    float a = wave(float(across - 1), randomAmplitude), b = wave(float(across + 1), randomAmplitude);
    int lo = moved + int(trunc(min(a, b) * length + 0.5));
    int hi = moved + int(trunc(max(a, b) * length + 0.5));
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    [loop] for (int i = lo; i <= hi; ++i) sum += vertical ? loadOrZero(int2(across, i)) : loadOrZero(int2(i, across));
    return sum / float(hi - lo + 1);
}

float4 rasterHorizontal(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return rasterAt(p.x, p.y, false, false);
}

float4 rasterVertical(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return rasterAt(p.y, p.x, true, false);
}

float4 rasterHorizontalRandom(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return rasterAt(p.x, p.y, false, true);
}

float4 rasterVerticalRandom(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    return rasterAt(p.y, p.x, true, true);
}

cbuffer rippleConstants : register(b0)
{
    float2 center;
    float2 multiply;
    float offset;
    int rippleNum;
    int interval;
    int amplifier;
};

float4 ripple(float4 position : SV_Position) : SV_Target
{
    float2 d = position.xy - center;
    float r = sqrt(dot(d, d));
    float4 here = source.Load(int3(position.xy, 0));
    if (r <= 0.0) return here;
    float u = (offset - r) * multiply.x;
    int k = int(trunc(u));
    if (u < 0.0) k -= 1;
    if (rippleNum > 0 && (k < 0 || k >= rippleNum)) return here;
    if (interval > 0 && k % interval != 0) return here;
    float s = (cos(2.0 * PI * (u - float(k))) - 1.0) * multiply.y / r;
    if (amplifier > 0) {
        if (k < amplifier) s = s * float(k) / float(amplifier);
    } else if (amplifier < 0) {
        s = k < -amplifier ? -s * (1.0 + float(k) / float(amplifier)) : 0.0;
    }
    uint w, h;
    source.GetDimensions(w, h);
    return source.SampleLevel(sourceSampler, (position.xy + d * s) / float2(w, h), 0.0);
}

cbuffer polarConstants : register(b0)
{
    float rsize;
    float polarOffset;
    float pix;
    float pia;
    float pio;
    float kx;
    float ky;
};

float4 polar(float4 position : SV_Position) : SV_Target
{
    uint w, h;
    source.GetDimensions(w, h);
    float width = float(w), height = float(h);
    float2 d = position.xy - float2(rsize, rsize);
    float r = sqrt(dot(d, d));
    float u = kx * (pix + pia * (rsize - r) - atan2(d.y, d.x));
    u = fmod(u, width);
    if (u < 0.0) u += width;
    float v = r * ky - polarOffset;
    float2 uv = float2(u / width, v / height);
    float extent = kx * 1.4142135 / max(r, 1.0) + pio;
    if (abs(extent) < 1.05) return source.SampleLevel(sourceSampler, uv, 0.0);
    // One horizontal extent: n columns by two rows half a texel apart.
    int n = int(min(trunc(abs(extent) * 0.5 + 1.5), 16.0));
    float stepU = extent / width / float(n);
    float2 gradX = float2(stepU, 0.0), gradY = float2(0.0, 0.5 / height);
    float first = uv.x - extent / width * 0.5 + stepU * 0.5;
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    [loop] for (int i = 0; i < n; ++i) {
        float x = first + stepU * float(i);
        sum += source.SampleGrad(sourceSampler, float2(x, uv.y - 0.25 / height), gradX, gradY);
        sum += source.SampleGrad(sourceSampler, float2(x, uv.y + 0.25 / height), gradX, gradY);
    }
    return sum / float(2 * n);
}
