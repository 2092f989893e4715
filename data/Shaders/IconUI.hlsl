// One cell of an icon sheet (vertex format Pos, Tex: the coordinates arrive
// as TEXCOORD0). c_Disabled greys and dims the icon, c_Hot brightens it,
// c_Alpha scales its alpha.

// Vertex shader
float4x4 g_WorldMatrix;
float g_ViewportInvWidth;
float g_ViewportInvHeight;

struct VsOut {
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

VsOut main(float3 position : POSITION0, float2 uv : TEXCOORD0) {
    VsOut o;
    float4 p = mul(float4(position, 1), g_WorldMatrix);
    o.position = float4(p.x * 2 * g_ViewportInvWidth - 1, p.y * 2 * g_ViewportInvHeight - 1, p.z, 1);
    o.uv = uv;
    return o;
}

// Pixel shader
sampler2D s_Decal;
float c_Disabled;
float c_Hot;
float c_Alpha;

float4 main(float2 uv : TEXCOORD0) : COLOR {
    float4 c = tex2D(s_Decal, uv);
    float grey = dot(c.rgb, float3(0.299, 0.587, 0.114));
    c.rgb = lerp(c.rgb, float3(grey, grey, grey), c_Disabled);
    c.a *= lerp(1.0, 0.45, c_Disabled);
    c.rgb = saturate(c.rgb * (1 + 0.3 * c_Hot));
    c.a *= c_Alpha;
    return c;
}
