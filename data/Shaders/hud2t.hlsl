// Skinned interface frames (vertex format Pos, Color, TexCoord0, TexCoord1;
// SCREEN_SPACE): pixel coordinates inside the current viewport, y counted
// upwards. The skin on stage 0 (s_Sampler0) is sampled at TexCoord0 and
// tinted by the vertex colour; the overlay on stage 1 (s_Sampler1) at
// TexCoord1 shades it where the overlay is opaque; LightMod scales the
// brightness of the result. Both coordinate sets count from the top of the
// picture; the textures keep their rows from the bottom up, so v is turned
// over.

// Vertex shader
float g_ViewportInvWidth;
float g_ViewportInvHeight;

struct VsOut {
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv0 : TEXCOORD0;
    float2 uv1 : TEXCOORD1;
};

VsOut main(float3 position : POSITION0, float4 color : TEXCOORD0, float2 uv0 : TEXCOORD1, float2 uv1 : TEXCOORD2) {
    VsOut o;
    o.position = float4(position.x * 2 * g_ViewportInvWidth - 1, position.y * 2 * g_ViewportInvHeight - 1,
                        position.z, 1);
    o.color = color;
    o.uv0 = float2(uv0.x, 1 - uv0.y);
    o.uv1 = float2(uv1.x, 1 - uv1.y);
    return o;
}

// Pixel shader
sampler2D s_Sampler0;
sampler2D s_Sampler1;
float LightMod;

float4 main(float4 color : COLOR0, float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1) : COLOR {
    float4 skin = color * tex2D(s_Sampler0, uv0);
    float4 overlay = tex2D(s_Sampler1, uv1);
    float3 shaded = skin.rgb * lerp(float3(1, 1, 1), overlay.rgb, overlay.a);
    return float4(saturate(shaded * LightMod), skin.a);
}
