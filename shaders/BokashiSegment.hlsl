// One box pass of the blur as running sums over short stretches of a line:
// each thread sums the window of its stretch's first pixel, then slides it
// along the stretch, adding the pixel that enters and taking off the one
// that leaves. A pixel costs about two loads whatever the radius, and the
// stretches give software rasterizers thousands of threads to spread, where
// whole-line walks give them a few dozen. Thread x is the line, y the
// stretch; the modes are those of the full-frame passes.
Texture2D<float4> source : register(t0);
RWTexture2D<float4> destination : register(u0);

cbuffer constant0 : register(b0)
{
    int width;
    int height;
    int range;
    float divide;
};

static const int stretch = 32;

// Texel i of the line; zero outside the source.
float4 texel(int2 base, int2 axis, int i, int n)
{
    if (i < 0 || i >= n) return float4(0.0, 0.0, 0.0, 0.0);
    return source.Load(int3(base + axis * i, 0));
}

float4 clamped(int2 base, int2 axis, int i, int n)
{
    return source.Load(int3(base + axis * clamp(i, 0, n - 1), 0));
}

void walk(uint2 id, int2 axis, int mode)
{
    uint sw, sh;
    source.GetDimensions(sw, sh);
    int2 across = int2(1, 1) - axis;
    int row = int(id.x);
    if (row >= dot(int2(width, height), across) || row >= dot(int2(sw, sh), across)) return;
    int2 base = across * row;
    int n = dot(int2(width, height), axis);
    int sn = dot(int2(sw, sh), axis);
    int first = int(id.y) * stretch;
    if (first >= n) return;
    int last = min(first + stretch, n);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    if (mode == 0) {
        // Output i sums source i - 2 range ... i.
        [loop] for (int j = first - 2 * range; j < first; ++j) sum += texel(base, axis, j, sn);
        [loop] for (int i = first; i < last; ++i) {
            sum += texel(base, axis, i, sn);
            destination[base + axis * i] = sum * divide;
            sum -= texel(base, axis, i - 2 * range, sn);
        }
    } else if (mode == 1) {
        [loop] for (int j = first - range; j < first + range; ++j) sum += texel(base, axis, j, sn);
        [loop] for (int i = first; i < last; ++i) {
            sum += texel(base, axis, i + range, sn);
            destination[base + axis * i] = sum * divide;
            sum -= texel(base, axis, i - range, sn);
        }
    } else {
        [loop] for (int j = first - range; j < first + range; ++j) sum += clamped(base, axis, j, sn);
        [loop] for (int i = first; i < last; ++i) {
            sum += clamped(base, axis, i + range, sn);
            destination[base + axis * i] = sum * divide;
            sum -= clamped(base, axis, i - range, sn);
        }
    }
}

[numthreads(64, 1, 1)] void grownHorizontal(uint3 id : SV_DispatchThreadID) { walk(id.xy, int2(1, 0), 0); }
[numthreads(64, 1, 1)] void grownVertical(uint3 id : SV_DispatchThreadID) { walk(id.xy, int2(0, 1), 0); }
[numthreads(64, 1, 1)] void keptHorizontal(uint3 id : SV_DispatchThreadID) { walk(id.xy, int2(1, 0), 1); }
[numthreads(64, 1, 1)] void keptVertical(uint3 id : SV_DispatchThreadID) { walk(id.xy, int2(0, 1), 1); }
[numthreads(64, 1, 1)] void edgeHorizontal(uint3 id : SV_DispatchThreadID) { walk(id.xy, int2(1, 0), 2); }
[numthreads(64, 1, 1)] void edgeVertical(uint3 id : SV_DispatchThreadID) { walk(id.xy, int2(0, 1), 2); }
