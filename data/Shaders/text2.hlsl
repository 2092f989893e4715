// Glyphs of the Unicode font pages (vertex format Pos, Color, TexCoord0,
// TexCoord1; SCREEN_SPACE): pixel coordinates inside the current viewport, y
// counted upwards. The page on s_Sampler0 holds each glyph's coverage; pages
// drawn white on a transparent ground and pages drawn grey on black both
// read right, as the product of the texel's alpha and red. The glyph takes
// the vertex colour with its alpha scaled by the coverage. The coordinates
// come from the top of the page and are turned over like those of the other
// interface pictures.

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

float4 main(float4 color : COLOR0, float2 uv0 : TEXCOORD0) : COLOR {
    float4 page = tex2D(s_Sampler0, uv0);
    return float4(color.rgb, color.a * page.a * page.r);
}
