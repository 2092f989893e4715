// The pen's footprint disc under the cursor (vertex format Pos, Color,
// TexCoord0, TexCoord1): WORLD_SPACE on the model through the camera's
// view-projection, SCREEN_SPACE in the texture editor in pixel coordinates
// of the current viewport, y counted upwards. The vertex colour carries the
// point's place on the disc: blue and green are its x and y from 0 to 1 (the
// centre at one half), alpha the disc's strength. The first coordinates are
// the material's pattern coordinates on s_Sampler0 (the material's picture
// or the mask); s_Sampler1 is the pen shape's preview, read at the place on
// the disc: its lit colour where the shape covers it. The disc shows that
// colour times the material's, its alpha the shape's and the material's
// coverage times the fall from the centre to the rim: Falloff (the pen's
// falloff squared) widens the soft rim, Gamma (focal shift + 1) bends it.

// Vertex shader
#if defined(SCREEN_SPACE)
float g_ViewportInvWidth;
float g_ViewportInvHeight;
#else
float4x4 g_ViewProjectionMatrix;
#endif

struct VsOut {
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv0 : TEXCOORD0;
};

VsOut main(float3 position : POSITION0, float4 color : TEXCOORD0, float2 uv0 : TEXCOORD1, float2 uv1 : TEXCOORD2) {
    VsOut o;
#if defined(SCREEN_SPACE)
    o.position = float4(position.x * 2 * g_ViewportInvWidth - 1, position.y * 2 * g_ViewportInvHeight - 1,
                        position.z, 1);
#else
    o.position = mul(float4(position, 1), g_ViewProjectionMatrix);
#endif
    o.color = color;
    o.uv0 = uv0;
    return o;
}

// Pixel shader
sampler2D s_Sampler0;
sampler2D s_Sampler1;
float Gamma;
float Falloff;

float4 main(float4 color : COLOR0, float2 uv0 : TEXCOORD0) : COLOR {
    float2 place = color.bg;
    float r = length(place * 2 - 1);
    float rim = Falloff > 0.0001 ? saturate((1 - r) / Falloff) : (r <= 1 ? 1 : 0);
    float strength = pow(rim, Gamma > 0 ? Gamma : 1);
    float4 shape = tex2D(s_Sampler1, place);
    float4 material = tex2D(s_Sampler0, uv0);
    float alpha = strength * shape.a * material.a;
    return float4(shape.rgb * material.rgb, saturate(alpha) * color.a);
}
