// Screen normals of the voxel depth pre-pass (vertex format Pos, Color,
// TexCoord0, TexCoord1; SCREEN_SPACE): pixel coordinates inside the current
// viewport, y counted upwards. s_Sampler0 holds the encoded depth (red, with
// the fine part in green); the normal is taken from the depth steps to the
// neighbouring texels du and dv away and shown mapped to 0..1, times the
// vertex colour. Where no surface is (alpha 0) nothing shows.

// Vertex shader
float g_ViewportInvWidth;
float g_ViewportInvHeight;

struct VsOut {
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

VsOut main(float3 position : POSITION0, float4 color : TEXCOORD0, float2 uv0 : TEXCOORD1, float2 uv1 : TEXCOORD2) {
    VsOut o;
    o.position = float4(position.x * 2 * g_ViewportInvWidth - 1, position.y * 2 * g_ViewportInvHeight - 1, position.z, 1);
    o.color = color;
    o.uv = float2(uv0.x, 1 - uv0.y);
    return o;
}

// Pixel shader
sampler2D s_Sampler0;
float du;
float dv;

float Depth(float4 t) { return t.r + t.g / 255.0; }

float4 main(float4 color : COLOR0, float2 uv : TEXCOORD0) : COLOR {
    float4 centre = tex2D(s_Sampler0, uv);
    float d = Depth(centre);
    float dx = Depth(tex2D(s_Sampler0, uv + float2(du, 0))) - d;
    float dy = Depth(tex2D(s_Sampler0, uv + float2(0, dv))) - d;
    float3 n = normalize(float3(-dx * 400.0, -dy * 400.0, 1.0));
    return float4(n * 0.5 + 0.5, centre.a) * color;
}
