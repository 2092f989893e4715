// The render room's display of the accumulated frames (vertex format Pos,
// Color, TexCoord0, TexCoord1; SCREEN_SPACE): pixel coordinates inside the
// current target, y counted upwards; the coordinates come from the top of
// the picture and are turned over. The sum of s_Sampler0 divided down to one
// frame: its colour scaled by MulFactor, its alpha by MulFactorAlpha.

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
float MulFactor;
float MulFactorAlpha;

float4 main(float4 color : COLOR0, float2 uv0 : TEXCOORD0) : COLOR {
    float4 sum = tex2D(s_Sampler0, uv0);
    return float4(sum.rgb * MulFactor, sum.a * MulFactorAlpha);
}
