// The dirty faces' texels into a render target's specular texture: the second
// colour of each texel (vertex format TexCoord, Color, Specular, Color2:
// TEXCOORD0 to TEXCOORD3), blending off. Each vertex sits at its texel's place
// in texture space (v upwards, half a texel off as this back end places
// pixels).

// Vertex shader
struct VsOut {
    float4 position : POSITION;
    float4 value : COLOR0;
};

VsOut main(float2 uv : TEXCOORD0, float4 color : TEXCOORD1, float4 normal : TEXCOORD2, float4 color2 : TEXCOORD3) {
    VsOut o;
    o.position = float4(uv.x * 2 - 1, uv.y * 2 - 1, 0, 1);
    o.value = color2;
    return o;
}

// Pixel shader
float4 main(float4 value : COLOR0) : COLOR {
    return value;
}
