// The UV view's layout (vertex format Pos, Color: x = u, y = v, z = 0): the
// face fills in their stretch colours and the UV edges. RectLT is the
// clip-space position of UV (0, 0), RectRB the clip-space step from UV
// (0, 0) to UV (1, 1); Opacity scales the alpha.

// Vertex shader
float4 RectLT;
float4 RectRB;

struct VsOut {
    float4 position : POSITION;
    float4 color : COLOR0;
};

VsOut main(float3 position : POSITION0, float4 color : TEXCOORD0) {
    VsOut o;
    o.position = float4(RectLT.xy + position.xy * RectRB.xy, 0, 1);
    o.color = color;
    return o;
}

// Pixel shader
float Opacity;

float4 main(float4 color : COLOR0) : COLOR {
    return float4(color.rgb, color.a * Opacity);
}
