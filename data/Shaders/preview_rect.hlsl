// The rectangle transform's picture on its quad (vertex format Pos, Color,
// TexCoord0, TexCoord1; SCREEN_SPACE): the colour of s_Sampler0 (specular in
// alpha) lit through the relief normal of s_Sampler1 (each channel
// 128 + 127 n, the display opacity in alpha).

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
    o.uv0 = uv0;
    return o;
}

// Pixel shader
sampler2D s_Sampler0;
sampler2D s_Sampler1;
float3 LDir;
float3 LDir2;
float3 VDir;
float LDiffuse;
float LAmbient;

float4 main(float4 color : COLOR0, float2 uv0 : TEXCOORD0) : COLOR {
    float4 colour = tex2D(s_Sampler0, uv0);
    float4 packedNormal = tex2D(s_Sampler1, uv0);
    float3 n = normalize((packedNormal.rgb - float3(128.0 / 255.0, 128.0 / 255.0, 128.0 / 255.0)) * (255.0 / 127.0) +
                         float3(0, 0, 0.0001));
    float3 l = normalize(LDir + float3(0, 0, 0.0001));
    float diffuse = max(dot(n, -l), 0) * max(LDiffuse, 0.5);
    float fill = max(dot(n, normalize(LDir2 + float3(0, 0, 0.0001))), 0) * 0.25;
    float3 h = normalize(VDir - l);
    float shine = pow(max(dot(n, h), 0), 24) * colour.a;
    float light = clamp(LAmbient + diffuse + fill, 0, 1.5);
    return float4(colour.rgb * light + float3(shine, shine, shine), packedNormal.a) * color;
}
