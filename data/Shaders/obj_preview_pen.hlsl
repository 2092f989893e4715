// The pen's material and mask laid flat over the view while they are placed
// (vertex format Pos, Color, TexCoord0, TexCoord1; SCREEN_SPACE): pixel
// coordinates inside the current viewport, y counted upwards. The first
// coordinates place the material's picture of s_Sampler0, the second the
// mask picture of s_Sampler1 (its grey level; InvMask 1 turns it over). The
// picture shows in its own colours with its alpha times the mask times
// the alpha of TFactor (the overlay opacity), tinted by the vertex colour.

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
    o.uv0 = uv0;
    o.uv1 = uv1;
    return o;
}

// Pixel shader
sampler2D s_Sampler0;
sampler2D s_Sampler1;
float4 TFactor;
float InvMask;

float4 main(float4 color : COLOR0, float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1) : COLOR {
    float4 material = tex2D(s_Sampler0, uv0);
    float mask = tex2D(s_Sampler1, uv1).r;
    mask = lerp(mask, 1 - mask, saturate(InvMask));
    return color * float4(material.rgb, material.a * mask * TFactor.a);
}
