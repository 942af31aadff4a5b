// One box pass of the blur along one axis, as a full-frame draw. Mode 0
// grows the image by the radius on both sides (output x lies over source
// x - range), mode 1 keeps the size and reads transparent outside, mode 2
// keeps the size and continues the edge pixels. The loops stay inside the
// source, which sums what reading zero outside would sum.
Texture2D<float4> source : register(t0);

cbuffer constant0 : register(b0)
{
    int width;
    int height;
    int range;
    float divide;
};

float4 sumAlong(int2 p, int2 axis, int first, int last)
{
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    [loop] for (int i = first; i <= last; ++i) sum += source.Load(int3(p + axis * i, 0));
    return sum;
}

float4 grown(float4 position, int2 axis)
{
    uint sw, sh;
    source.GetDimensions(sw, sh);
    int2 size = int2(sw, sh);
    int2 p = int2(position.xy);
    int2 across = int2(1, 1) - axis;
    int at = dot(p, axis);
    int n = dot(size, axis);
    if (dot(p, across) >= dot(size, across)) return float4(0.0, 0.0, 0.0, 0.0);
    int2 base = p * across;
    return sumAlong(base, axis, max(at - 2 * range, 0), min(at, n - 1)) * divide;
}

float4 kept(float4 position, int2 axis)
{
    uint sw, sh;
    source.GetDimensions(sw, sh);
    int2 size = int2(sw, sh);
    int2 p = int2(position.xy);
    int2 across = int2(1, 1) - axis;
    int at = dot(p, axis);
    int n = dot(size, axis);
    int2 base = p * across;
    return sumAlong(base, axis, max(at - range, 0), min(at + range, n - 1)) * divide;
}

float4 edge(float4 position, int2 axis)
{
    uint sw, sh;
    source.GetDimensions(sw, sh);
    int2 size = int2(sw, sh);
    int2 p = int2(position.xy);
    int2 across = int2(1, 1) - axis;
    int at = dot(p, axis);
    int n = dot(size, axis);
    int2 base = p * across;
    int first = at - range, last = at + range;
    // The pixels before the first and after the last repeat the edge pixels.
    float4 sum = sumAlong(base, axis, max(first, 0), min(last, n - 1));
    // The window always holds its own pixel, so only its ends can stick out.
    if (first < 0) sum += source.Load(int3(base, 0)) * float(-first);
    if (last > n - 1) sum += source.Load(int3(base + axis * (n - 1), 0)) * float(last - (n - 1));
    return sum * divide;
}

float4 grownHorizontal(float4 position : SV_Position) : SV_Target { return grown(position, int2(1, 0)); }
float4 grownVertical(float4 position : SV_Position) : SV_Target { return grown(position, int2(0, 1)); }
float4 keptHorizontal(float4 position : SV_Position) : SV_Target { return kept(position, int2(1, 0)); }
float4 keptVertical(float4 position : SV_Position) : SV_Target { return kept(position, int2(0, 1)); }
float4 edgeHorizontal(float4 position : SV_Position) : SV_Target { return edge(position, int2(1, 0)); }
float4 edgeVertical(float4 position : SV_Position) : SV_Target { return edge(position, int2(0, 1)); }
