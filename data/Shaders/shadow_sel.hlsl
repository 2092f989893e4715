// The paint model's cell meshes of render targets painted per face patch into
// the shadow map (vertex format Pos, Normal, TexCoord: POSITION0, TEXCOORD0,
// TEXCOORD1): ShadowTM takes world space to the light's space of the voxel
// shadow map (the fitted sphere spans x and y from -1 to 1 and the depth 0.25
// to 0.75). The depth goes into red with its fine part (times 255) in green,
// as the volumes write it.

// Vertex shader
float4x4 g_WorldMatrix;
float4x4 ShadowTM;

struct VsOut {
    float4 position : POSITION;
    float depth : TEXCOORD0;
};

VsOut main(float3 position : POSITION0, float3 normal : TEXCOORD0, float2 uv : TEXCOORD1) {
    VsOut o;
    float4 p = mul(mul(float4(position, 1), g_WorldMatrix), ShadowTM);
    o.position = float4(p.xy / p.w, p.z / p.w, 1);
    o.depth = p.z / p.w;
    return o;
}

// Pixel shader
float4 main(float depth : TEXCOORD0) : COLOR {
    float d = saturate(depth);
    float coarse = floor(d * 255.0) / 255.0;
    return float4(coarse, (d - coarse) * 255.0, 0, 1);
}
