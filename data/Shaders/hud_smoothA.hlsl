// The render room's accumulation of rendered frames (vertex format Pos,
// Color, TexCoord0, TexCoord1; SCREEN_SPACE): pixel coordinates inside the
// current target, y counted upwards; the coordinates come from the top of
// the picture and are turned over. The frame of s_Sampler0 scaled by MulF,
// added to the target by the caller's blending.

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
float MulF;

float4 main(float4 color : COLOR0, float2 uv0 : TEXCOORD0) : COLOR {
    return tex2D(s_Sampler0, uv0) * MulF;
}
