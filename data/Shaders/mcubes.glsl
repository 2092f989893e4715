// The surface of a voxel volume (vertex format Pos, Normal, Color, Color2;
// positions in volume units, normals pointing into the solid). Color holds the
// painted colour in red, green and blue; its alpha from one half up is the
// colour's own alpha, below one half the glow. Color2 holds the gloss. The
// light LDir and the eye g_LocalViewPos are given in volume space; the length
// of LDir above 1 brightens the highlighted volume. GridConst 0 draws the
// faint look of a ghost. SHADOWS darkens what the shadow map ShadowSampler
// (through ShadowTM, volume space to the map) hides, down to ShadowMin;
// AOPASS darkens faces turned away from the sky.

// Vertex shader
attribute vec3 Pos;
attribute vec3 Normal;
attribute vec4 Color;
attribute vec4 Color2;
uniform mat4 g_WorldViewProjectionMatrix;
varying vec3 v_Pos;
varying vec3 v_Normal;
varying vec4 v_Color;
varying vec4 v_Gloss;
varying float v_Mark;
#if defined(SHADOWS)
uniform mat4 ShadowTM;
varying vec4 v_Shadow;
#endif

void main() {
    gl_Position = vec4(Pos, 1.0) * g_WorldViewProjectionMatrix;
    v_Pos = Pos;
    v_Normal = -Normal;
    // A normal longer than 1 carries the vertex's freeze or pose selection.
    v_Mark = clamp(length(Normal) - 1.0, 0.0, 1.0);
    v_Color = Color;
    v_Gloss = Color2;
#if defined(SHADOWS)
    v_Shadow = vec4(Pos, 1.0) * ShadowTM;
#endif
}

// Fragment shader
uniform vec3 LDir;
uniform vec3 g_LocalViewPos;
uniform vec4 LightColor;
uniform float LDiffuse;
uniform float LAmbient;
uniform float GridConst;
uniform float Opacity;
uniform float FreezeMod;
#if defined(SHADOWS)
uniform sampler2D ShadowSampler;
uniform float ShadowMin;
varying vec4 v_Shadow;
#endif
varying vec3 v_Pos;
varying vec3 v_Normal;
varying vec4 v_Color;
varying vec4 v_Gloss;
varying float v_Mark;

void main() {
    vec3 n = length(v_Normal) > 0.0 ? normalize(v_Normal) : vec3(0.0, 1.0, 0.0);
    float strength = clamp(length(LDir), 1.0, 1.2);
    vec3 l = length(LDir) > 0.0 ? normalize(LDir) : vec3(0.0, 0.0, -1.0);
    vec3 toEye = normalize(g_LocalViewPos - v_Pos);
    if (dot(n, toEye) < 0.0) n = -n;
    float lit = 1.0;
#if defined(SHADOWS)
    vec3 s = v_Shadow.xyz / v_Shadow.w;
    vec4 stored = texture2D(ShadowSampler, s.xy);
    float depth = stored.r + stored.g / 255.0;
    if (s.z > depth + 0.004) lit = ShadowMin;
#endif
    float sky = 1.0;
#if defined(AOPASS)
    sky = 0.8 + 0.2 * n.y;
#endif
    vec3 albedo = v_Color.a >= 0.5 ? v_Color.rgb : v_Color.rgb * 0.5;
    float glow = v_Color.a < 0.5 ? v_Color.a * 2.0 : 0.0;
    float diffuse = max(dot(n, l), 0.0) * 0.5 * LDiffuse * strength * lit;
    float gloss = 0.15 + 0.85 * max(v_Gloss.r, max(v_Gloss.g, v_Gloss.b));
    float highlight = pow(max(dot(reflect(-l, n), toEye), 0.0), 24.0) * gloss * lit;
    // A soft fill from above keeps the shape readable on the unlit side.
    float fill = 0.3 * (0.6 + 0.4 * n.y);
    vec3 shown = albedo * (diffuse + (LAmbient + fill) * sky) * LightColor.rgb + vec3(highlight) * LightColor.rgb;
    shown = mix(shown, v_Color.rgb, glow);
    // Frozen and selected parts show reddish while marking is on.
    shown = mix(shown, shown * vec3(1.0, 0.45, 0.35), v_Mark * FreezeMod * 0.7);
    float alpha = Opacity;
    if (GridConst <= 0.0) {
        // A ghost: a pale outline of the silhouette.
        float rim = 1.0 - abs(dot(n, toEye));
        shown = mix(shown, vec3(0.85), 0.5 + 0.5 * rim);
        alpha *= 0.5;
    }
    gl_FragColor = vec4(shown, alpha);
}
