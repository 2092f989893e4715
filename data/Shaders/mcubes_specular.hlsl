// The gloss view of voxel volumes (vertex format Pos, Normal, Color, Color2:
// POSITION0, TEXCOORD0, TEXCOORD1, TEXCOORD2): the painted gloss (Color2) as
// a grey level, lightly shaded by the light LDir (volume space), with its
// highlight.

// Vertex shader
float4x4 g_WorldViewProjectionMatrix;

struct VsOut {
    float4 position : POSITION;
    float3 local : TEXCOORD0;
    float3 normal : TEXCOORD1;
    float4 gloss : TEXCOORD2;
};

VsOut main(float3 position : POSITION0, float3 normal : TEXCOORD0, float4 color : TEXCOORD1, float4 color2 : TEXCOORD2) {
    VsOut o;
    o.position = mul(float4(position, 1), g_WorldViewProjectionMatrix);
    o.local = position;
    o.normal = -normal;
    o.gloss = color2;
    return o;
}

// Pixel shader
float3 LDir;
float3 g_LocalViewPos;

float4 main(float3 local : TEXCOORD0, float3 normal : TEXCOORD1, float4 gloss2 : TEXCOORD2) : COLOR {
    float3 n = length(normal) > 0 ? normalize(normal) : float3(0, 1, 0);
    float3 l = length(LDir) > 0 ? normalize(LDir) : float3(0, 0, -1);
    float3 toEye = normalize(g_LocalViewPos - local);
    if (dot(n, toEye) < 0) n = -n;
    float gloss = max(gloss2.r, max(gloss2.g, gloss2.b));
    float highlight = pow(max(dot(reflect(-l, n), toEye), 0.0), 24.0) * gloss;
    float shade = 0.25 + 0.75 * max(dot(n, l), 0.0);
    float grey = (0.1 + 0.8 * gloss) * shade + highlight;
    return float4(grey, grey, grey, 1);
}
