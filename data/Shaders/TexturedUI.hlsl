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
#endif
#if defined(SRC_2D)
sampler2D s_Src;
#endif
#if defined(SRC_3D)
sampler3D s_Src;
#endif
#if defined(SRC_CUBE)
samplerCUBE s_Src;
#endif
#if defined(OVERRIDE_ALPHA)
float c_Alpha;
#endif

float4 main(float2 uv : TEXCOORD0) : COLOR {
    float4 c = float4(0, 0, 0, 1);
#if defined(SRC_1D)
    c = tex1D(s_Src, uv.x);
#endif
#if defined(SRC_2D)
    c = tex2D(s_Src, uv);
#endif
#if defined(SRC_3D)
    c = tex3D(s_Src, float3(uv, 0.5));
#endif
#if defined(SRC_CUBE)
    c = texCUBE(s_Src, float3(uv.x * 2 - 1, uv.y * 2 - 1, 1));
#endif
#if defined(ALPHA_CHANNEL_AS_COLOR)
    c = float4(c.a, c.a, c.a, 1);
#endif
#if defined(OVERRIDE_ALPHA)
    c.a = c_Alpha;
#endif
    return c;
}
