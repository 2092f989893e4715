// Lines, markers and gizmo shapes in world space with one colour per vertex
// (vertex format Pos, Color: the colour arrives as TEXCOORD0).

// Vertex shader
float4x4 g_ViewProjectionMatrix;

struct VsOut {
    float4 position : POSITION;
    float4 color : COLOR0;
};

VsOut main(float3 position : POSITION0, float4 color : TEXCOORD0) {
    VsOut o;
    o.position = mul(float4(position, 1), g_ViewProjectionMatrix);
    o.color = color;
    return o;
}

// Pixel shader
float4 main(float4 color : COLOR0) : COLOR {
    return color;
}
