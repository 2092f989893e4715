// The immediate triangle batches. SCREEN_SPACE: pixel coordinates inside the
// current viewport, y counted upwards; WORLD_SPACE: world positions through
// the camera's view-projection. Vertex format Pos, Color, TexCoord0,
// TexCoord1: colour, first and second coordinates arrive as TEXCOORD0..2.
//
// The vertex colour is multiplied by the texture bound to s_Sampler0 at the
// first coordinates. Triangles queued with a colour only carry all-zero
// coordinates; they keep their plain colour whatever texture is bound.

// Vertex shader
#if defined(SCREEN_SPACE)
float g_ViewportInvWidth;
float g_ViewportInvHeight;
#else
float4x4 g_ViewProjectionMatrix;
#endif

struct VsOut {
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv0 : TEXCOORD0;
    float2 uv1 : TEXCOORD1;
};

VsOut main(float3 position : POSITION0, float4 color : TEXCOORD0, float2 uv0 : TEXCOORD1, float2 uv1 : TEXCOORD2) {
    VsOut o;
#if defined(SCREEN_SPACE)
    o.position = float4(position.x * 2 * g_ViewportInvWidth - 1, position.y * 2 * g_ViewportInvHeight - 1,
                        position.z, 1);
#else
    o.position = mul(float4(position, 1), g_ViewProjectionMatrix);
#endif
    o.color = color;
    o.uv0 = uv0;
    o.uv1 = uv1;
    return o;
}

// Pixel shader
sampler2D s_Sampler0;

float4 main(float4 color : COLOR0, float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1) : COLOR {
    if (any(uv0) || any(uv1))
        return color * tex2D(s_Sampler0, uv0);
    return color;
}
