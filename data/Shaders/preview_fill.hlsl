// The screen-space preview tiles of the fill, the layer adjustments and the
// painting conditions (vertex format Pos, Color, TexCoord0, TexCoord1;
// SCREEN_SPACE): the recoloured surface of s_Sampler0 lit by the screen-space
// normal of s_Sampler1 (each channel 128 - 127 n, the coverage in alpha).
// Pixels without a sample are transparent and let the view through.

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
sampler2D s_Sampler1;

float4 main(float4 color : COLOR0, float2 uv0 : TEXCOORD0) : COLOR {
    float4 colour = tex2D(s_Sampler0, uv0);
    float4 packedNormal = tex2D(s_Sampler1, uv0);
    float3 n = (float3(128.0 / 255.0, 128.0 / 255.0, 128.0 / 255.0) - packedNormal.rgb) * (255.0 / 127.0);
    float light = 0.35 + 0.65 * saturate(abs(n.z));
    float4 o = float4(colour.rgb * light, 1) * color;
    o.a = packedNormal.a > 0 ? color.a : 0;
    return o;
}
