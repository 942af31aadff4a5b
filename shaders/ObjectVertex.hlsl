// The output stage's flat object quad: a unit quad scaled to the image and
// taken to clip space by the object-to-clip matrix, given as four rows (a
// point p goes to p.x row0 + p.y row1 + p.z row2 + row3). The pixel
// program reads the same 80 bytes under a block name of its own, since
// stages linked together may not declare one block differently.
cbuffer objectVertexConstants : register(b0)
{
    float4 row0;
    float4 row1;
    float4 row2;
    float4 row3;
    float2 size;
    float alpha;
    int blend;
};

struct Vertex
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD;
};

Vertex main(float4 corner : POSITION, float2 uv : TEXCOORD)
{
    Vertex o;
    float2 p = corner.xy * size;
    o.position = p.x * row0 + p.y * row1 + row3;
    o.uv = uv;
    return o;
}
