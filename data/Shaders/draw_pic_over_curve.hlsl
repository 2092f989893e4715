// A picture stretched along a curve as a band (vertex format Pos, Color,
// TexCoord0, TexCoord1): WORLD_SPACE on the model through the camera's
// view-projection, SCREEN_SPACE in the texture editor in pixel coordinates
// of the current viewport, y counted upwards. The picture of s_Sampler0 runs
// along the band at the first coordinates (u along, v across from one edge
// to the other), tinted by the vertex colour. Falloff (the tool's falloff
// squared, times 8) fades the picture towards both edges of the band: 0
// keeps it sharp, 8 fades it from the middle line on.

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
    return o;
}

// Pixel shader
sampler2D s_Sampler0;
float Falloff;

float4 main(float4 color : COLOR0, float2 uv0 : TEXCOORD0) : COLOR {
    float4 picture = tex2D(s_Sampler0, uv0);
    // The distance to the nearer edge, 0.5 on the middle line.
    float edge = 0.5 - abs(frac(uv0.y) - 0.5);
    float fade = Falloff > 0.0001 ? saturate(edge * 16 / Falloff) : 1;
    return color * float4(picture.rgb, picture.a * fade);
}
