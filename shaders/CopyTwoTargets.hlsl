// Two outputs for the dual-source blend states: target 0 from the first
// source, target 1 from the second.
Texture2D<float4> source0 : register(t0);
Texture2D<float4> source1 : register(t1);

struct Output
{
    float4 color0 : SV_Target0;
    float4 color1 : SV_Target1;
};

Output main(float4 position : SV_Position)
{
    int3 p = int3(position.xy, 0);
    Output o;
    o.color0 = source0.Load(p);
    o.color1 = source1.Load(p);
    return o;
}
