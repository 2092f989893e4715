// The depth pre-pass of voxel volumes under an orthographic camera (vertex
// format Pos, Normal, Color, Color2: POSITION0, TEXCOORD0, TEXCOORD1,
// TEXCOORD2): the depth between the near and far planes, 0 near to 1 far, in
// red with its fine part (times 255) in green, and alpha 1 where a surface is.
// The target is cleared to (1, 1, 1, 0).

// Vertex shader
float4x4 g_WorldViewProjectionMatrix;

struct VsOut {
    float4 position : POSITION;
    float depth : TEXCOORD0;
};

VsOut main(float3 position : POSITION0, float3 normal : TEXCOORD0, float4 color : TEXCOORD1, float4 color2 : TEXCOORD2) {
    VsOut o;
    o.position = mul(float4(position, 1), g_WorldViewProjectionMatrix);
    o.depth = o.position.z / o.position.w;
    return o;
}

// Pixel shader
float4 main(float depth : TEXCOORD0) : COLOR {
    float d = saturate(depth);
    float coarse = floor(d * 255.0) / 255.0;
    return float4(coarse, (d - coarse) * 255.0, 0, 1);
}
