// "音声波形表示": a waveform line, or spectrum bars (mirrored about the
// middle), drawn in cells with gaps from one row of values.
Texture2D<float> texture0 : register(t0);

cbuffer constant0 : register(b0)
{
    float4 color;
    int2 size;  // picture width and height
    int2 res;   // columns (bands) and rows
    float2 pad;
    float vol;
};

// Outside the values there is nothing (reads give 0, as Direct3D does).
float valueAt(int i)
{
    uint width, height;
    texture0.GetDimensions(width, height);
    return i >= 0 && i < int(width) ? texture0.Load(int3(i, 0, 0)) : 0.0;
}

bool inGap(float cx, float cy)
{
    return abs(frac(cx) - 0.5) > pad.x || abs(frac(cy) - 0.5) > pad.y;
}

int levelAt(int i)
{
    return int(trunc(res.y * (valueAt(i) * vol + 0.5)));
}

float4 waveform(float4 position : SV_Position) : SV_Target
{
    const float cx = res.x * position.x / size.x;
    const float cy = res.y * position.y / size.y;
    const int i = int(trunc(cx));
    const int j = int(trunc(cy));
    if (inGap(cx, cy)) return float4(0, 0, 0, 0);
    const int l0 = levelAt(i - 1), l1 = levelAt(i), l2 = levelAt(i + 1), l3 = levelAt(i + 2);
    if ((l1 <= j && j <= l2 + 1) || (l2 <= j && j <= l1 + 1)) return color;
    // Ramps towards the neighbouring columns keep steep edges connected; a
    // zero span gives no coverage.
    float left = 0, right = 0;
    if (l0 <= j && j <= l1 + 1)
        left = l1 + 1 - l0 != 0 ? float(j - l0) / float(l1 + 1 - l0) : 0.0;
    else if (l1 <= j && j <= l0 + 1)
        left = l1 - l0 - 1 != 0 ? float(j - l0 - 1) / float(l1 - l0 - 1) : 0.0;
    if (l2 <= j && j <= l3 + 1)
        right = l2 - l3 - 1 != 0 ? float(j - l3 - 1) / float(l2 - l3 - 1) : 0.0;
    else if (l3 <= j && j <= l2 + 1)
        right = l2 + 1 - l3 != 0 ? float(j - l3) / float(l2 + 1 - l3) : 0.0;
    return color * saturate(left + right);
}

// Bars grow upward from the bottom row.
float4 spectrum(float4 position : SV_Position) : SV_Target
{
    const float cx = res.x * position.x / size.x;
    const float cy = res.y * (size.y - position.y) / size.y;
    const int i = int(trunc(cx));
    const int j = int(trunc(cy));
    if (inGap(cx, cy)) return float4(0, 0, 0, 0);
    return j < int(trunc(valueAt(i) * vol * res.y)) ? color : float4(0, 0, 0, 0);
}

// Bars grow up and down from the middle line, whose row is always drawn.
float4 spectrumMirror(float4 position : SV_Position) : SV_Target
{
    const float cx = res.x * position.x / size.x;
    const float cy = res.y * abs(size.y - 2.0 * position.y) / size.y;
    const int i = int(trunc(cx));
    const int j = int(trunc(cy));
    if (inGap(cx, cy)) return float4(0, 0, 0, 0);
    return int(trunc(valueAt(i) * vol * res.y)) >= j ? color : float4(0, 0, 0, 0);
}
