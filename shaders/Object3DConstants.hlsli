// The 160 bytes of a 3D object's constants, declared inside the block of
// each stage: linked stages may not share one block name at two bindings.
float4 projection[4];
float alpha;
int blend;
float4 normalWorld[4];
float shine;
