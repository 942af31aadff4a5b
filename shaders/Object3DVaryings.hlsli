// What the 3D vertex shaders hand the pixel shaders.
struct TexturedVertex
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float alpha : COLOR0;
};

struct TexturedNormalVertex
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float alpha : COLOR0;
    float4 normal : NORMAL0;
};

struct ColouredVertex
{
    float4 position : SV_Position;
    float4 colour : COLOR0;
};

struct ColouredNormalVertex
{
    float4 position : SV_Position;
    float4 colour : COLOR0;
    float4 normal : NORMAL0;
};

