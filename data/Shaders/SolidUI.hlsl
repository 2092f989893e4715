// Filled user-interface shapes: pixel coordinates of the 2D drawing space
// (y up from the bottom of the viewport) through the world matrix, one colour
// per vertex (vertex format Pos, Color: the colour arrives as TEXCOORD0).

// Vertex shader
float4x4 g_WorldMatrix;
float g_ViewportInvWidth;
float g_ViewportInvHeight;

struct VsOut {
    float4 position : POSITION;
    float4 color : COLOR0;
};

VsOut main(float3 position : POSITION0, float4 color : TEXCOORD0) {
    VsOut o;
    float4 p = mul(float4(position, 1), g_WorldMatrix);
    o.position = float4(p.x * 2 * g_ViewportInvWidth - 1, p.y * 2 * g_ViewportInvHeight - 1, p.z, 1);
    o.color = color;
    return o;
}

// Pixel shader
float4 main(float4 color : COLOR0) : COLOR {
    return color;
}
