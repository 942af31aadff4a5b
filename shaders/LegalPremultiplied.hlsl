// Clamps every channel into [0, alpha], so that the pixel is a colour that
// premultiplied alpha can represent (filters may overshoot either way).
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 c = max(source.Load(int3(position.xy, 0)), 0.0);
    return min(c, c.a);
}
