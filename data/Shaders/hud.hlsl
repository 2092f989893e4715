// Pictures drawn flat over the view (vertex format Pos, Color, TexCoord0,
// TexCoord1; SCREEN_SPACE): the navigation icons, the background picture,
// the 3D mouse read-out and the UV square's own checker. Pixel coordinates
// inside the current viewport, y counted upwards; the vertex colour times
// the picture of s_Sampler0 at the first coordinates. The callers give the
// coordinates from the top of the picture; the textures keep their rows from
// the bottom up, so v is turned over.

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
    return color * tex2D(s_Sampler0, uv0);
}
