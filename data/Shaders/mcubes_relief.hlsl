// The relief view of voxel volumes (vertex format Pos, Normal, Color, Color2:
// POSITION0, TEXCOORD0, TEXCOORD1, TEXCOORD2): the lit shape in a neutral clay
// grey without the painted colour, light LDir and eye g_LocalViewPos in volume
// space.

// Vertex shader
float4x4 g_WorldViewProjectionMatrix;

struct VsOut {
    float4 position : POSITION;
    float3 local : TEXCOORD0;
    float3 normal : TEXCOORD1;
};

VsOut main(float3 position : POSITION0, float3 normal : TEXCOORD0, float4 color : TEXCOORD1, float4 color2 : TEXCOORD2) {
    VsOut o;
    o.position = mul(float4(position, 1), g_WorldViewProjectionMatrix);
    o.local = position;
    o.normal = -normal;
    return o;
}

// Pixel shader
float3 LDir;
float3 g_LocalViewPos;
float LDiffuse;
float LAmbient;

float4 main(float3 local : TEXCOORD0, float3 normal : TEXCOORD1) : COLOR {
    float3 n = length(normal) > 0 ? normalize(normal) : float3(0, 1, 0);
    float3 l = length(LDir) > 0 ? normalize(LDir) : float3(0, 0, -1);
    float3 toEye = normalize(g_LocalViewPos - local);
    if (dot(n, toEye) < 0) n = -n;
    float diffuse = max(dot(n, l), 0.0) * 0.5 * LDiffuse;
    float highlight = pow(max(dot(reflect(-l, n), toEye), 0.0), 16.0) * 0.2;
    float3 shown = float3(0.62, 0.6, 0.58) * (diffuse + LAmbient) + highlight;
    return float4(shown, 1);
}
