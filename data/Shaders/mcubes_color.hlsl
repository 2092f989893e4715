// The colour view of voxel volumes (vertex format Pos, Normal, Color, Color2:
// POSITION0, TEXCOORD0, TEXCOORD1, TEXCOORD2): the painted colour of the
// surface unlit, with a faint shading by the light LDir (volume space) so that
// the shape stays readable.

// Vertex shader
float4x4 g_WorldViewProjectionMatrix;

struct VsOut {
    float4 position : POSITION;
    float3 normal : TEXCOORD0;
    float4 color : TEXCOORD1;
};

VsOut main(float3 position : POSITION0, float3 normal : TEXCOORD0, float4 color : TEXCOORD1, float4 color2 : TEXCOORD2) {
    VsOut o;
    o.position = mul(float4(position, 1), g_WorldViewProjectionMatrix);
    o.normal = -normal;
    o.color = color;
    return o;
}

// Pixel shader
float3 LDir;

float4 main(float3 normal : TEXCOORD0, float4 color : TEXCOORD1) : COLOR {
    float3 n = length(normal) > 0 ? normalize(normal) : float3(0, 1, 0);
    float3 l = length(LDir) > 0 ? normalize(LDir) : float3(0, 0, -1);
    float shade = 0.85 + 0.15 * abs(dot(n, l));
    return float4(color.rgb * shade, 1);
}
