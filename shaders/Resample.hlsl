// Resizing: the output pixel centre scaled into the source. Close to 1:1 one
// bilinear sample is enough; when shrinking, up to 16 x 16 samples spread
// evenly over the pixel's footprint in the source are averaged so that no
// source detail is skipped.
Texture2D<float4> source : register(t0);
SamplerState sourceSampler : register(s0);

cbuffer constant0 : register(b0)
{
    float2 inverseRatio;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    uint width, height;
    source.GetDimensions(width, height);
    float2 size = float2(width, height);
    float2 uv = position.xy * inverseRatio / size;
    float2 ratio = abs(inverseRatio);
    if (ratio.x < 1.05 && ratio.y < 1.05) {
        return source.SampleLevel(sourceSampler, uv, 0.0);
    }
    int2 n = int2(min(ratio * 0.5 + 1.5, 16.0));
    float2 footprint = inverseRatio / size;
    float2 stepUv = footprint / float2(n);
    float2 gradX = float2(stepUv.x, 0.0);
    float2 gradY = float2(0.0, stepUv.y);
    float2 first = uv - footprint * 0.5 + stepUv * 0.5;
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    [loop] for (int j = 0; j < n.y; ++j) {
        [loop] for (int i = 0; i < n.x; ++i) {
            sum += source.SampleGrad(sourceSampler, first + stepUv * float2(i, j), gradX, gradY);
        }
    }
    return sum / float(n.x * n.y);
}
