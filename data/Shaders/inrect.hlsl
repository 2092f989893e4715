// The colour picker's surfaces (vertex format Pos, Color, TexCoord0,
// TexCoord1; SCREEN_SPACE): the geometry comes in unit coordinates of the
// picker's rectangle (0 to 1, y down), and LT and RB, the clip-space corners
// of the rectangle (top left, bottom right), place it. The surfaces show
// their vertex colours; the picture bound with them is not read.

// Vertex shader
float4 LT;
float4 RB;

struct VsOut {
    float4 position : POSITION;
    float4 color : COLOR0;
};

VsOut main(float3 position : POSITION0, float4 color : TEXCOORD0, float2 uv0 : TEXCOORD1, float2 uv1 : TEXCOORD2) {
    VsOut o;
    o.position = float4(lerp(LT.xy, RB.xy, position.xy), 0, 1);
    o.color = color;
    return o;
}

// Pixel shader
float4 main(float4 color : COLOR0) : COLOR {
    return color;
}
