// The picture that the rectangle transform tool carries over the view
// (vertex format Pos, Color, TexCoord0, TexCoord1; SCREEN_SPACE): pixel
// coordinates inside the current viewport, y counted upwards; the
// coordinates come from the top of the picture and are turned over. The
// colour of s_Sampler0 (the gloss in alpha) is lit through the normals of
// s_Sampler1 (each component n * 127 + 128, z pointing into the screen for a
// flat picture; the display opacity in alpha): LDir and LDir2 are the main
// and the fill light (towards the light, in the picture's frame), LDiffuse
// and LAmbient their strengths, VDir the view direction.

// Vertex shader
float g_ViewportInvWidth;
float g_ViewportInvHeight;

struct VsOut {
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv0 : TEXCOORD0;
};

VsOut main(float3 position : POSITION0, float4 color : TEXCOORD0, float2 uv0 : TEXCOORD1, float2 uv1 : TEXCOORD2) {
    VsOut o;
    o.position = float4(position.x * 2 * g_ViewportInvWidth - 1, position.y * 2 * g_ViewportInvHeight - 1,
                        position.z, 1);
    o.color = color;
    o.uv0 = float2(uv0.x, 1 - uv0.y);
    return o;
}

// Pixel shader
sampler2D s_Sampler0;
sampler2D s_Sampler1;
float3 LDir;
float3 LDir2;
float LDiffuse;
float LAmbient;
float3 VDir;

float4 main(float4 color : COLOR0, float2 uv0 : TEXCOORD0) : COLOR {
    float4 colour = tex2D(s_Sampler0, uv0);
    float4 packedNormal = tex2D(s_Sampler1, uv0);
    float3 n = (packedNormal.rgb - 128.0 / 255) * (255.0 / 127);
    n = length(n) > 0 ? normalize(n) : float3(0, 0, -1);
    float3 l = length(LDir) > 0 ? normalize(LDir) : float3(0, 0, -1);
    float3 toViewer = length(VDir) > 0 ? -normalize(VDir) : float3(0, 0, -1);
    float light = LAmbient + LDiffuse * max(dot(n, l), 0) + 0.5 * max(dot(n, LDir2), 0);
    float highlight = pow(max(dot(n, normalize(l + toViewer)), 0), 24) * colour.a;
    return float4(colour.rgb * light + highlight, packedNormal.a) * color;
}
