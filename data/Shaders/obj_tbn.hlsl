// The paint model's cell meshes of render targets kept in a texel store
// (vertex format Pos, TexCoord, N, T, B: POSITION0, TEXCOORD0 to TEXCOORD3;
// the tangent frame packed as d * 127 + 128 per byte). The stages are the
// texel store's textures: s_Sampler0 the colour, s_Sampler1 the relief
// (offsets x and y of the tangent-space normal around 128, the freeze, the
// gloss in alpha), s_Sampler2 the freeze pattern, s_Sampler3 the specular colour, s_Sampler4 the
// environment. VIEW_ALL, VIEW_ENV, VIEW_COLOR, VIEW_RELIEF and VIEW_SPECULAR
// as for obj_sel; SHADOW darkens what the shadow map s_ShadowSampler
// (through ShadowTM) hides.

// Vertex shader
float4x4 g_WorldViewProjectionMatrix;
float4x4 g_WorldMatrix;
#if defined(SHADOW)
float4x4 ShadowTM;
#endif

struct VsOut {
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float3 n : TEXCOORD1;
    float3 t : TEXCOORD2;
    float3 b : TEXCOORD3;
    float4 shadow : TEXCOORD4;
    float4 screen : TEXCOORD5;
};

float3 Unpack(float4 d) { return mul(float4((d.xyz * 255 - 128) / 127, 0), g_WorldMatrix).xyz; }

VsOut main(float3 position : POSITION0, float2 uv : TEXCOORD0, float4 n : TEXCOORD1, float4 t : TEXCOORD2,
           float4 b : TEXCOORD3) {
    VsOut o;
    o.position = mul(float4(position, 1), g_WorldViewProjectionMatrix);
    o.uv = uv;
    o.n = Unpack(n);
    o.t = Unpack(t);
    o.b = Unpack(b);
    o.shadow = float4(0, 0, 0, 1);
    o.screen = o.position;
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

float4 main(float2 uv : TEXCOORD0, float3 vn : TEXCOORD1, float3 vt : TEXCOORD2, float3 vb : TEXCOORD3,
            float4 shadow : TEXCOORD4, float4 screen : TEXCOORD5) : COLOR {
    float4 colour = tex2D(s_Sampler0, uv);
    float4 relief = tex2D(s_Sampler1, uv);
    float2 offset = (relief.rg * 255 - 128) / 127;
    float3 local = float3(offset, sqrt(max(0, 1 - dot(offset, offset))));
    float3 n = local.x * vt + local.y * vb + local.z * vn;
    n = length(n) > 0 ? normalize(n) : float3(0, 0, 1);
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
    // Frozen texels show the freeze pattern over them, as on face patches.
    float frozen = saturate(relief.b * 0.7 * FreezeInv) * FreezeMod;
    float2 onScreen = screen.xy / screen.w * 0.5 + 0.5;
    float3 pattern = tex2D(s_Sampler2, onScreen * float2(ScaleX, ScaleY) + float2(ShiftT, 0)).rgb;
    return float4(lerp(shown, pattern, frozen * 0.5), 1);
}
