// User-interface lines and points: pixel coordinates inside the current
// viewport, y counted upwards from its bottom edge, one colour per vertex
// (vertex format Pos, Color: the colour arrives as TEXCOORD0).

// Vertex shader
float g_ViewportInvWidth;
float g_ViewportInvHeight;

struct VsOut {
    float4 position : POSITION;
    float4 color : COLOR0;
};

VsOut main(float3 position : POSITION0, float4 color : TEXCOORD0) {
    VsOut o;
    o.position = float4(position.x * 2 * g_ViewportInvWidth - 1, position.y * 2 * g_ViewportInvHeight - 1,
                        position.z, 1);
    o.color = color;
    return o;
}

// Pixel shader
float4 main(float4 color : COLOR0) : COLOR {
    return color;
}
