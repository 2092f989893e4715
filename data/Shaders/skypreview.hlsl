// The sky preview of a polygon model: one vertex per texture coordinate at
// the position of a corner that uses it (vertex format Pos, Normal, TexCoord:
// POSITION0, TEXCOORD0, TEXCOORD1), coloured by the sky picture in s_Sampler0.

// Vertex shader
float4x4 g_WorldViewProjectionMatrix;

struct VsOut {
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

VsOut main(float3 position : POSITION0, float3 normal : TEXCOORD0, float2 uv : TEXCOORD1) {
    VsOut o;
    o.position = mul(float4(position, 1), g_WorldViewProjectionMatrix);
    o.uv = uv;
    return o;
}

// Pixel shader
sampler2D s_Sampler0;

float4 main(float2 uv : TEXCOORD0) : COLOR {
    return float4(tex2D(s_Sampler0, uv).rgb, 1);
}
