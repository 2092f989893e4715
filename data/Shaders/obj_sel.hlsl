// The paint model's cell meshes of render targets painted per face patch
// (vertex format Pos, Normal, TexCoord: POSITION0, TEXCOORD0, TEXCOORD1;
// positions in display units). The stages: s_Sampler0 the colour (coverage in
// alpha), s_Sampler1 the normal (z, y, x mapped to 0..1, shortened where
// frozen) with the gloss in alpha, s_Sampler2 the freeze pattern, s_Sampler3
// the specular colour, s_Sampler4 the environment. VERT_NORMAL shades with the
// vertex normals instead of the normal texture. VIEW_ALL shades colour and
// gloss, VIEW_ENV adds the environment's reflection, VIEW_COLOR shows the
// colour unlit, VIEW_RELIEF the lit surface without colour (painted parts a
// little lighter), VIEW_SPECULAR the gloss alone. SHADOW darkens what the
// shadow map s_ShadowSampler (through ShadowTM) hides.

// Vertex shader
float4x4 g_WorldViewProjectionMatrix;
float4x4 g_WorldMatrix;
#if defined(SHADOW)
float4x4 ShadowTM;
#endif

struct VsOut {
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float3 normal : TEXCOORD1;
    float4 screen : TEXCOORD2;
    float4 shadow : TEXCOORD3;
};

VsOut main(float3 position : POSITION0, float3 normal : TEXCOORD0, float2 uv : TEXCOORD1) {
    VsOut o;
    o.position = mul(float4(position, 1), g_WorldViewProjectionMatrix);
    o.screen = o.position;
    o.uv = uv;
    o.normal = mul(float4(normal, 0), g_WorldMatrix).xyz;
    o.shadow = float4(0, 0, 0, 1);
#if defined(SHADOW)
    o.shadow = mul(mul(float4(position, 1), g_WorldMatrix), ShadowTM);
#endif
    return o;
}

// Pixel shader
sampler2D s_Sampler0;
sampler2D s_Sampler1;
sampler2D s_Sampler2;
sampler2D s_Sampler3;
#if defined(VIEW_ENV)
sampler2D s_Sampler4;
#endif
#if defined(SHADOW)
sampler2D s_ShadowSampler;
#endif
float3 LDir;
float3 VDir;
float LDiffuse;
float LAmbient;
float FreezeMod;
float FreezeInv;
float ScaleX;
float ScaleY;
float ShiftT;

float4 main(float2 uv : TEXCOORD0, float3 normal : TEXCOORD1, float4 screen : TEXCOORD2,
            float4 shadow : TEXCOORD3) : COLOR {
    float4 colour = tex2D(s_Sampler0, uv);
    float4 relief = tex2D(s_Sampler1, uv);
    float3 mapped = relief.bgr * 2 - 1;
    // The normal texture's normals are shortened by 0.7 of the freeze.
    float frozen = saturate((1 - length(mapped)) * FreezeInv) * FreezeMod;
#if defined(VERT_NORMAL)
    float3 n = normalize(normal);
#else
    float3 n = length(mapped) > 0 ? normalize(mapped) : normalize(normal);
#endif
    float gloss = relief.a;
    float3 base = lerp(float3(0.6, 0.6, 0.6), colour.rgb, colour.a);
    float3 l = length(LDir) > 0 ? normalize(LDir) : float3(0, 0, 1);
    float3 toViewer = -normalize(VDir);
    float lit = 1;
#if defined(SHADOW)
    float3 s = shadow.xyz / shadow.w;
    float4 stored = tex2D(s_ShadowSampler, s.xy);
    if (s.z > stored.r + stored.g / 255.0 + 0.004) lit = 0.4;
#endif
    float diffuse = max(dot(n, l), 0) * LDiffuse * lit + LAmbient;
    float highlight = pow(max(dot(reflect(-l, n), toViewer), 0), 24) * gloss * lit;
    float3 specular = tex2D(s_Sampler3, uv).rgb * highlight;
#if defined(VIEW_COLOR)
    float3 shown = base;
#elif defined(VIEW_RELIEF)
    float3 shown = (0.65 + 0.1 * colour.a) * diffuse + specular;
#elif defined(VIEW_SPECULAR)
    float3 shown = gloss * (0.25 + 0.75 * diffuse) * (0.8 + 0.2 * colour.a) + specular;
#else
    float3 shown = base * diffuse + specular;
#endif
#if defined(VIEW_ENV)
    float3 r = reflect(-toViewer, n);
    shown += tex2D(s_Sampler4, r.xy * 0.5 + 0.5).rgb * gloss;
#endif
    float2 onScreen = screen.xy / screen.w * 0.5 + 0.5;
    float3 pattern = tex2D(s_Sampler2, onScreen * float2(ScaleX, ScaleY) + float2(ShiftT, 0)).rgb;
    return float4(lerp(shown, pattern, frozen * 0.5), 1);
}
