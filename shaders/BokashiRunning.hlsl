// One box pass of the blur as running sums: each thread walks one line
// (a column for the vertical passes, a row for the horizontal ones) once,
// adding the pixel that enters the window and taking off the one that
// leaves it, so the cost per pixel does not grow with the radius. Threads
// come 64 lines to a group: one-thread groups run far slower on software
// rasterizers, and the sums are the same.
Texture2D<float4> source : register(t0);
RWTexture2D<float4> destination : register(u0);

cbuffer constant0 : register(b0)
{
    int width;
    int height;
    int range;
    float divide;
};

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

void walk(uint row, int2 axis, int mode)
{
    uint sw, sh;
    source.GetDimensions(sw, sh);
    int2 across = int2(1, 1) - axis;
    int lines = dot(int2(width, height), across);
    if (int(row) >= lines || int(row) >= dot(int2(sw, sh), across)) return;
    int2 base = across * int(row);
    int n = dot(int2(width, height), axis);
    int sn = dot(int2(sw, sh), axis);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    if (mode == 0) {
        [loop] for (int i = 0; i < n; ++i) {
            sum += texel(base, axis, i, sn);
            destination[base + axis * i] = sum * divide;
            sum -= texel(base, axis, i - 2 * range, sn);
        }
    } else if (mode == 1) {
        [loop] for (int j = 0; j < range; ++j) sum += texel(base, axis, j, sn);
        [loop] for (int i = 0; i < n; ++i) {
            sum += texel(base, axis, i + range, sn);
            destination[base + axis * i] = sum * divide;
            sum -= texel(base, axis, i - range, sn);
        }
    } else {
        // Past the ends the window reads the edge pixels, held here: a wide
        // window then loads fewer texels than a narrow one, not more.
        float4 first = clamped(base, axis, 0, sn);
        float4 last = clamped(base, axis, sn - 1, sn);
        int inside = min(range, sn);
        sum = first * float(range) + last * float(range - inside);
        [loop] for (int j = 0; j < inside; ++j) sum += source.Load(int3(base + axis * j, 0));
        [loop] for (int i = 0; i < n; ++i) {
            int entering = i + range, leaving = i - range;
            // Branches, not ?: (which evaluates both sides), so that no load is made.
            [branch] if (entering < sn) sum += source.Load(int3(base + axis * entering, 0));
            else sum += last;
            destination[base + axis * i] = sum * divide;
            [branch] if (leaving > 0) sum -= source.Load(int3(base + axis * leaving, 0));
            else sum -= first;
        }
    }
}

[numthreads(1, 64, 1)] void grownHorizontal(uint3 id : SV_DispatchThreadID) { walk(id.y, int2(1, 0), 0); }
[numthreads(64, 1, 1)] void grownVertical(uint3 id : SV_DispatchThreadID) { walk(id.x, int2(0, 1), 0); }
[numthreads(1, 64, 1)] void keptHorizontal(uint3 id : SV_DispatchThreadID) { walk(id.y, int2(1, 0), 1); }
[numthreads(64, 1, 1)] void keptVertical(uint3 id : SV_DispatchThreadID) { walk(id.x, int2(0, 1), 1); }
[numthreads(1, 64, 1)] void edgeHorizontal(uint3 id : SV_DispatchThreadID) { walk(id.y, int2(1, 0), 2); }
[numthreads(64, 1, 1)] void edgeVertical(uint3 id : SV_DispatchThreadID) { walk(id.x, int2(0, 1), 2); }
