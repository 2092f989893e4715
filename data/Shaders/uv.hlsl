// The faces of the UV and retopology meshes (vertex format Pos, TexCoord,
// Color, Normal: the face normal packed as n * 127 + 128 per byte; the
// define WORLD_SPACE). Transform places the copy (a mirror through the
// symmetry centre, or none) before the camera's view-projection; ViewBias
// draws the faces a little nearer than they are so that they win over the
// surface they lie on. The face colour is lit by the scene light (LDir,
// LDiffuse, LAmbient; both sides alike) and multiplied by the checker of
// s_Sampler0, repeated TileFactor times over the UV square; Opc scales its
// alpha (0.5 for mirrored copies).

// Vertex shader
float4x4 g_ViewProjectionMatrix;
float4x4 Transform;
float ViewBias;

struct VsOut {
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
    float3 normal : TEXCOORD1;
};

VsOut main(float3 position : POSITION0, float2 uv : TEXCOORD0, float4 color : TEXCOORD1, float4 normal : TEXCOORD2) {
    VsOut o;
    float4 world = mul(float4(position, 1), Transform);
    float4 p = mul(world, g_ViewProjectionMatrix);
    p.z -= ViewBias * 0.0001 * p.w;
    o.position = p;
    o.color = color;
    o.uv = uv;
    o.normal = mul(float4(normal.xyz * (255.0 / 127) - 128.0 / 127, 0), Transform).xyz;
    return o;
}

// Pixel shader
sampler2D s_Sampler0;
float TileFactor;
float Opc;
float3 LDir;
float LDiffuse;
float LAmbient;

float4 main(float4 color : COLOR0, float2 uv : TEXCOORD0, float3 normal : TEXCOORD1) : COLOR {
    float3 n = length(normal) > 0 ? normalize(normal) : float3(0, 0, 1);
    float3 l = length(LDir) > 0 ? normalize(LDir) : float3(0, 0, 1);
    float light = LDiffuse > 0 || LAmbient > 0 ? abs(dot(n, l)) * LDiffuse + LAmbient : 1;
    float4 checker = tex2D(s_Sampler0, uv * TileFactor);
    return float4(color.rgb * checker.rgb * min(light, 1.2), color.a * Opc);
}
