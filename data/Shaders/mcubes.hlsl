// The surface of a voxel volume (vertex format Pos, Normal, Color, Color2:
// POSITION0, TEXCOORD0, TEXCOORD1, TEXCOORD2; positions in volume units,
// normals pointing into the solid). Color holds the painted colour in red,
// green and blue; its alpha from one half up is the colour's own alpha, below
// one half the glow. Color2 holds the gloss. The light LDir and the eye
// g_LocalViewPos are given in volume space; the length of LDir above 1
// brightens the highlighted volume. GridConst 0 draws the faint look of a
// ghost. SHADOWS darkens what the shadow map ShadowSampler (through ShadowTM,
// volume space to the map) hides, down to ShadowMin; AOPASS darkens faces
// turned away from the sky.

// Vertex shader
float4x4 g_WorldViewProjectionMatrix;
#if defined(SHADOWS)
float4x4 ShadowTM;
#endif

struct VsOut {
    float4 position : POSITION;
    float3 local : TEXCOORD0;
    float3 normal : TEXCOORD1;
    float4 color : TEXCOORD2;
    float4 gloss : TEXCOORD3;
    float4 shadow : TEXCOORD4;
};

VsOut main(float3 position : POSITION0, float3 normal : TEXCOORD0, float4 color : TEXCOORD1, float4 color2 : TEXCOORD2) {
    VsOut o;
    o.position = mul(float4(position, 1), g_WorldViewProjectionMatrix);
    o.local = position;
    o.normal = -normal;
    o.color = color;
    o.gloss = color2;
    o.shadow = float4(0, 0, 0, 1);
#if defined(SHADOWS)
    o.shadow = mul(float4(position, 1), ShadowTM);
#endif
    return o;
}

// Pixel shader
float3 LDir;
float3 g_LocalViewPos;
float4 LightColor;
float LDiffuse;
float LAmbient;
float GridConst;
float Opacity;
#if defined(SHADOWS)
sampler2D ShadowSampler;
float ShadowMin;
#endif

float4 main(float3 local : TEXCOORD0, float3 normal : TEXCOORD1, float4 color : TEXCOORD2, float4 gloss2 : TEXCOORD3,
            float4 shadow : TEXCOORD4) : COLOR {
    float3 n = length(normal) > 0 ? normalize(normal) : float3(0, 1, 0);
    float strength = clamp(length(LDir), 1.0, 1.2);
    float3 l = length(LDir) > 0 ? normalize(LDir) : float3(0, 0, -1);
    float3 toEye = normalize(g_LocalViewPos - local);
    if (dot(n, toEye) < 0) n = -n;
    float lit = 1.0;
#if defined(SHADOWS)
    float3 s = shadow.xyz / shadow.w;
    float4 stored = tex2D(ShadowSampler, s.xy);
    float depth = stored.r + stored.g / 255.0;
    if (s.z > depth + 0.004) lit = ShadowMin;
#endif
    float sky = 1.0;
#if defined(AOPASS)
    sky = 0.8 + 0.2 * n.y;
#endif
    float3 albedo = color.a >= 0.5 ? color.rgb : color.rgb * 0.5;
    float glow = color.a < 0.5 ? color.a * 2.0 : 0.0;
    float diffuse = max(dot(n, l), 0.0) * 0.5 * LDiffuse * strength * lit;
    float gloss = 0.15 + 0.85 * max(gloss2.r, max(gloss2.g, gloss2.b));
    float highlight = pow(max(dot(reflect(-l, n), toEye), 0.0), 24.0) * gloss * lit;
    // A soft fill from above keeps the shape readable on the unlit side.
    float fill = 0.3 * (0.6 + 0.4 * n.y);
    float3 shown = albedo * (diffuse + (LAmbient + fill) * sky) * LightColor.rgb + highlight * LightColor.rgb;
    shown = lerp(shown, color.rgb, glow);
    float alpha = Opacity;
    if (GridConst <= 0) {
        // A ghost: a pale outline of the silhouette.
        float rim = 1.0 - abs(dot(n, toEye));
        shown = lerp(shown, float3(0.85, 0.85, 0.85), 0.5 + 0.5 * rim);
        alpha *= 0.5;
    }
    return float4(shown, alpha);
}
