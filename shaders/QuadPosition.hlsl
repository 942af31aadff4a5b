// Full-frame quad, position only.
float4 main(float4 position : POSITION) : SV_Position
{
    return position;
}
