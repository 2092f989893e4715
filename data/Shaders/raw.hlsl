// Plain shapes in one colour, lit by the scene light: the gizmo parts and
// the shape previews (vertex format Pos, Normal, TexCoord; the mesh's world
// matrix places them). Color is the shape's colour with its alpha; LDir,
// LDiffuse and LAmbient are the scene constants (both sides lit alike).

// Vertex shader
float4x4 g_WorldViewProjectionMatrix;
float4x4 g_WorldMatrix;

struct VsOut {
    float4 position : POSITION;
    float3 normal : TEXCOORD0;
};

VsOut main(float3 position : POSITION0, float3 normal : TEXCOORD0, float2 uv : TEXCOORD1) {
    VsOut o;
    o.position = mul(float4(position, 1), g_WorldViewProjectionMatrix);
    o.normal = mul(float4(normal, 0), g_WorldMatrix).xyz;
    return o;
}

// Pixel shader
float4 Color;
float3 LDir;
float LDiffuse;
float LAmbient;

float4 main(float3 normal : TEXCOORD0) : COLOR {
    float3 n = length(normal) > 0 ? normalize(normal) : float3(0, 0, 1);
    float3 l = length(LDir) > 0 ? normalize(LDir) : float3(0, 0, 1);
    float light = LDiffuse > 0 || LAmbient > 0 ? abs(dot(n, l)) * LDiffuse + LAmbient : 0.3 + 0.7 * abs(dot(n, l));
    return float4(Color.rgb * min(light, 1.2), Color.a);
}
