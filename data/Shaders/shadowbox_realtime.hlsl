// The sketch walls (vertex format Pos, Normal): one silhouette's outline
// swept through the depth of the sketch, cut by the other two silhouettes
// so that what is left is the shape all three agree on. uvTrans1 and
// uvTrans2 take a world point into the unit square of the other two
// pictures (x along the picture, y down it); the pictures are on s_Sampler0
// and s_Sampler1, inside where green times alpha exceeds one half. The wall
// is lit by the scene light (LDir, LDiffuse, LAmbient).

// Vertex shader
float4x4 g_ViewProjectionMatrix;

struct VsOut {
    float4 position : POSITION;
    float3 world : TEXCOORD0;
    float3 normal : TEXCOORD1;
};

VsOut main(float3 position : POSITION0, float3 normal : TEXCOORD0) {
    VsOut o;
    o.position = mul(float4(position, 1), g_ViewProjectionMatrix);
    o.world = position;
    o.normal = normal;
    return o;
}

// Pixel shader
sampler2D s_Sampler0;
sampler2D s_Sampler1;
float4x4 uvTrans1;
float4x4 uvTrans2;
float3 LDir;
float LDiffuse;
float LAmbient;

// Whether the point lies inside the silhouette of one picture; the pictures
// keep their rows from the bottom up.
bool Inside(sampler2D picture, float4x4 toPicture, float3 world) {
    float4 p = mul(float4(world, 1), toPicture);
    float2 at = p.xy / (p.w != 0 ? p.w : 1);
    if (at.x < 0 || at.x > 1 || at.y < 0 || at.y > 1) return false;
    float4 texel = tex2D(picture, float2(at.x, 1 - at.y));
    return texel.g * texel.a > 0.5;
}

float4 main(float3 world : TEXCOORD0, float3 normal : TEXCOORD1) : COLOR {
    if (!Inside(s_Sampler0, uvTrans1, world) || !Inside(s_Sampler1, uvTrans2, world)) discard;
    float3 n = length(normal) > 0 ? normalize(normal) : float3(0, 0, 1);
    float3 l = length(LDir) > 0 ? normalize(LDir) : float3(0, 0, 1);
    float light = abs(dot(n, l)) * (LDiffuse > 0 ? LDiffuse : 0.8) + LAmbient;
    return float4(float3(0.78, 0.76, 0.72) * min(light, 1.2), 1);
}
