// Text: one quad per glyph (vertex format Pos, Color, Tex: colour and glyph
// page coordinates arrive as TEXCOORD0 and TEXCOORD1). The vertex colour's
// alpha is multiplied by the glyph coverage of s_Glyphs (the grey level of
// the page).

// Vertex shader
float4x4 g_WorldMatrix;
float g_ViewportInvWidth;
float g_ViewportInvHeight;

struct VsOut {
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

VsOut main(float3 position : POSITION0, float4 color : TEXCOORD0, float2 uv : TEXCOORD1) {
    VsOut o;
    float4 p = mul(float4(position, 1), g_WorldMatrix);
    o.position = float4(p.x * 2 * g_ViewportInvWidth - 1, p.y * 2 * g_ViewportInvHeight - 1, p.z, 1);
    o.color = color;
    o.uv = uv;
    return o;
}

// Pixel shader
sampler2D s_Glyphs;

float4 main(float4 color : COLOR0, float2 uv : TEXCOORD0) : COLOR {
    float coverage = tex2D(s_Glyphs, uv).r;
    return float4(color.rgb, color.a * coverage);
}
