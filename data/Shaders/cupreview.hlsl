// The live preview of the pen's material or mask on the model while its
// pattern is adjusted (vertex format Pos, Color: POSITION0, COLOR0; the
// colour holds the vertex normal as bytes). The picture is projected through
// the pattern placement ScrToUV from window pixels and lit by the scene light
// in LightColor.

// Vertex shader
float4x4 g_ViewProjectionMatrix;
float g_ViewportInvWidth;
float g_ViewportInvHeight;
float4x4 ScrToUV;

struct VsOut {
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float3 normal : TEXCOORD1;
};

VsOut main(float3 position : POSITION0, float4 colour : COLOR0) {
    VsOut o;
    float4 p = mul(float4(position, 1), g_ViewProjectionMatrix);
    o.position = p;
    float2 ndc = p.w != 0 ? p.xy / p.w : float2(0, 0);
    float4 pixel = float4((ndc.x + 1) * 0.5 / max(g_ViewportInvWidth, 1e-6),
                          (1 - ndc.y) * 0.5 / max(g_ViewportInvHeight, 1e-6), p.w != 0 ? p.z / p.w : 0, 1);
    o.uv = mul(pixel, ScrToUV).xy;
    o.normal = colour.xyz * 2 - 1;
    return o;
}

// Pixel shader
sampler2D s_Sampler0;
float4 LightColor;
float3 LDirNormalized;

float4 main(float2 uv : TEXCOORD0, float3 normal : TEXCOORD1) : COLOR {
    float3 n = length(normal) > 0 ? normalize(normal) : float3(0, 0, 1);
    float diffuse = abs(dot(n, LDirNormalized)) * 0.7 + 0.3;
    float4 c = tex2D(s_Sampler0, uv);
    return float4(c.rgb * LightColor.rgb * 0.5 * diffuse, c.a * LightColor.a);
}
