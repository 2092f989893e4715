// A whole texture over a user-interface rectangle (vertex format Pos, Tex:
// the coordinates arrive as TEXCOORD0). SRC_1D, SRC_2D, SRC_3D or SRC_CUBE
// choose how s_Src is sampled; OVERRIDE_ALPHA replaces the alpha by c_Alpha;
// ALPHA_CHANNEL_AS_COLOR shows the alpha channel as grey.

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
#if defined(SRC_1D)
sampler1D s_Src;
#elif defined(SRC_3D)
sampler3D s_Src;
#elif defined(SRC_CUBE)
samplerCUBE s_Src;
#else
sampler2D s_Src;
#endif
#if defined(OVERRIDE_ALPHA)
float c_Alpha;
#endif

float4 main(float2 uv : TEXCOORD0) : COLOR {
#if defined(SRC_1D)
    float4 c = tex1D(s_Src, uv.x);
#elif defined(SRC_3D)
    float4 c = tex3D(s_Src, float3(uv, 0.5));
#elif defined(SRC_CUBE)
    float4 c = texCUBE(s_Src, float3(uv.x * 2 - 1, uv.y * 2 - 1, 1));
#else
    float4 c = tex2D(s_Src, uv);
#endif
#if defined(ALPHA_CHANNEL_AS_COLOR)
    c = float4(c.a, c.a, c.a, 1);
#endif
#if defined(OVERRIDE_ALPHA)
    c.a = c_Alpha;
#endif
    return c;
}
