// The finishing pass of 3D drawing: the transparency layer where it lies in
// front of the opaque surface goes over the frame, and each side buffer of
// the pixel goes back to its initial contents on the way, so the next
// camera or frame starts clean without clearing them again.
RWTexture2D<float> depthBuffer : register(u1);
RWTexture2D<float4> transparentBuffer : register(u2);
RWTexture2D<float> transparentDepthBuffer : register(u3);
RWTexture2D<float4> normalBuffer : register(u4);
RWTexture2D<float4> normalTransparentBuffer : register(u5);

float4 resolve(int2 p)
{
    float d = depthBuffer[p];
    float t = transparentDepthBuffer[p];
    // Stores only where something was stored: most pixels hold no layer.
    if (d != 0.0) {
        depthBuffer[p] = 0.0;
    }
    float4 c = float4(0.0, 0.0, 0.0, 0.0);
    if (t != 0.0) {
        c = transparentBuffer[p];
        transparentDepthBuffer[p] = 0.0;
        transparentBuffer[p] = float4(0.0, 0.0, 0.0, 0.0);
    }
    // Nothing goes over the frame where the opaque surface is in front.
    return d < t ? c : float4(0.0, 0.0, 0.0, 0.0);
}

float4 resolveClearing(float4 position : SV_Position) : SV_Target
{
    return resolve(int2(position.xy));
}

float4 resolveClearingNormals(float4 position : SV_Position) : SV_Target
{
    int2 p = int2(position.xy);
    normalBuffer[p] = float4(0.0, 0.0, 0.0, -1.0);
    normalTransparentBuffer[p] = float4(0.0, 0.0, 0.0, -1.0);
    return resolve(p);
}
