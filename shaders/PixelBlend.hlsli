// The pixel blend rule shared by the one-pixel compute shaders; the including
// shader declares `int blend` in its constant buffer.
// blend < 0 or unknown: replace; 0: over; 1 to 3: add, subtract, multiply
// (as the blend modes of the same numbers), then over.
float4 blendPixel(float4 s, float4 d)
{
    float4 c;
    switch (blend) {
    case 0:
        c = s;
        break;
    case 1:
        c = float4(d.rgb * s.a + s.rgb, s.a);
        break;
    case 2:
        c = float4(d.rgb * s.a - s.rgb, s.a);
        break;
    case 3:
        c = float4(d.rgb * s.rgb, s.a);
        break;
    default:
        return s;
    }
    return d * (1.0 - c.a) + c;
}
