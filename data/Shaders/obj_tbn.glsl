// The paint model's cell meshes of render targets kept in a texel store
// (vertex format Pos, TexCoord, N, T, B: the tangent frame packed as
// d * 127 + 128 per byte). The stages are the texel store's textures:
// s_Sampler0 the colour, s_Sampler1 the relief (offsets x and y of the
// tangent-space normal around 128, the freeze, the gloss in alpha),
// s_Sampler2 the freeze pattern, s_Sampler3 the specular colour, s_Sampler4 the environment. VIEW_ALL,
// VIEW_ENV, VIEW_COLOR, VIEW_RELIEF and VIEW_SPECULAR as for obj_sel;
// SHADOW darkens what the shadow map s_ShadowSampler (through ShadowTM)
// hides.

// Vertex shader
attribute vec3 Pos;
attribute vec2 TexCoord;
attribute vec4 N;
attribute vec4 T;
attribute vec4 B;
uniform mat4 g_WorldViewProjectionMatrix;
uniform mat4 g_WorldMatrix;
varying vec2 v_Uv;
varying vec3 v_N;
varying vec3 v_T;
varying vec3 v_B;
varying vec4 v_Screen;
#if defined(SHADOW)
uniform mat4 ShadowTM;
varying vec4 v_Shadow;
#endif

vec3 Unpack(vec4 d) { return (vec4((d.xyz * 255.0 - 128.0) / 127.0, 0.0) * g_WorldMatrix).xyz; }

void main() {
    gl_Position = vec4(Pos, 1.0) * g_WorldViewProjectionMatrix;
    v_Screen = gl_Position;
    v_Uv = TexCoord;
    v_N = Unpack(N);
    v_T = Unpack(T);
    v_B = Unpack(B);
#if defined(SHADOW)
    v_Shadow = (vec4(Pos, 1.0) * g_WorldMatrix) * ShadowTM;
#endif
}

// Fragment shader
uniform sampler2D s_Sampler0;
uniform sampler2D s_Sampler1;
uniform sampler2D s_Sampler2;
uniform sampler2D s_Sampler3;
#if defined(VIEW_ENV)
uniform sampler2D s_Sampler4;
#endif
#if defined(SHADOW)
uniform sampler2D s_ShadowSampler;
varying vec4 v_Shadow;
#endif
uniform vec3 LDir;
uniform vec3 VDir;
uniform float LDiffuse;
uniform float LAmbient;
uniform float FreezeMod;
uniform float FreezeInv;
uniform float ScaleX;
uniform float ScaleY;
uniform float ShiftT;
varying vec2 v_Uv;
varying vec3 v_N;
varying vec3 v_T;
varying vec3 v_B;
varying vec4 v_Screen;

void main() {
    vec4 colour = texture2D(s_Sampler0, v_Uv);
    vec4 relief = texture2D(s_Sampler1, v_Uv);
    vec2 offset = (relief.rg * 255.0 - 128.0) / 127.0;
    vec3 local = vec3(offset, sqrt(max(0.0, 1.0 - dot(offset, offset))));
    vec3 n = local.x * v_T + local.y * v_B + local.z * v_N;
    n = length(n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, 1.0);
    float gloss = relief.a;
    vec3 base = mix(vec3(0.6), colour.rgb, colour.a);
    vec3 l = length(LDir) > 0.0 ? normalize(LDir) : vec3(0.0, 0.0, 1.0);
    vec3 toViewer = -normalize(VDir);
    float lit = 1.0;
#if defined(SHADOW)
    vec3 s = v_Shadow.xyz / v_Shadow.w;
    vec4 stored = texture2D(s_ShadowSampler, s.xy);
    if (s.z > stored.r + stored.g / 255.0 + 0.004) lit = 0.4;
#endif
    float diffuse = max(dot(n, l), 0.0) * LDiffuse * lit + LAmbient;
    float highlight = pow(max(dot(reflect(-l, n), toViewer), 0.0), 24.0) * gloss * lit;
    vec3 specular = texture2D(s_Sampler3, v_Uv).rgb * highlight;
    vec3 shown;
#if defined(VIEW_COLOR)
    shown = base;
#elif defined(VIEW_RELIEF)
    shown = vec3(0.65 + 0.1 * colour.a) * diffuse + specular;
#elif defined(VIEW_SPECULAR)
    shown = vec3(gloss) * (0.25 + 0.75 * diffuse) * (0.8 + 0.2 * colour.a) + specular;
#else
    shown = base * diffuse + specular;
#endif
#if defined(VIEW_ENV)
    vec3 r = reflect(-toViewer, n);
    shown += texture2D(s_Sampler4, r.xy * 0.5 + 0.5).rgb * gloss;
#endif
    // Frozen texels show the freeze pattern over them, as on face patches
    // (there the freeze shortens the stored normal by 0.7 of itself).
    float frozen = clamp(relief.b * 0.7 * FreezeInv, 0.0, 1.0) * FreezeMod;
    vec2 screen = v_Screen.xy / v_Screen.w * 0.5 + 0.5;
    vec3 pattern = texture2D(s_Sampler2, screen * vec2(ScaleX, ScaleY) + vec2(ShiftT, 0.0)).rgb;
    gl_FragColor = vec4(mix(shown, pattern, frozen * 0.5), 1.0);
}
