// The texture editor's view of one UV set (vertex format Pos, Color,
// TexCoord0, TexCoord1; SCREEN_SPACE): pixel coordinates inside the current
// viewport, y counted upwards; the view gives texture coordinates as the
// texture keeps them (v upwards), so they are used as they come. This view
// shows the colour over the background pattern, as far as it covers the texel.
// s_Sampler0 is the colour (its coverage in alpha), s_Sampler1 the second
// texture (the gloss in alpha), s_Sampler2 the background pattern, tiled
// every 64 pixels. The second texture holds the normal as z, y, x mapped to
// 0..1; with FORDP (a texel store) it holds the tangent-space normal's x and
// y around one half. The scene constants give the light: LDir and VDir in
// the world for the normals of the first kind, LDirScreen (x right, y up,
// away from the viewer) for those of a texel store.

// Vertex shader
attribute vec3 Pos;
attribute vec4 Color;
attribute vec2 TexCoord0;
uniform float g_ViewportInvWidth;
uniform float g_ViewportInvHeight;
varying vec4 v_Color;
varying vec2 v_Uv0;
varying vec2 v_Pattern;

void main() {
    gl_Position = vec4(Pos.x * 2.0 * g_ViewportInvWidth - 1.0, Pos.y * 2.0 * g_ViewportInvHeight - 1.0, Pos.z, 1.0);
    v_Color = Color;
    v_Uv0 = TexCoord0;
    v_Pattern = Pos.xy / 64.0;
}

// Fragment shader
uniform sampler2D s_Sampler0;
uniform sampler2D s_Sampler1;
uniform sampler2D s_Sampler2;
uniform vec3 LDir;
uniform vec3 VDir;
uniform vec3 LDirScreen;
uniform float LDiffuse;
uniform float LAmbient;
varying vec4 v_Color;
varying vec2 v_Uv0;
varying vec2 v_Pattern;

vec3 Unit(vec3 v, vec3 otherwise) { return length(v) > 0.0 ? normalize(v) : otherwise; }

#if defined(FORDP)
vec3 Normal(vec4 relief) {
    vec2 xy = relief.rg * 2.0 - 1.0;
    return normalize(vec3(xy, sqrt(max(1.0 - dot(xy, xy), 0.0))));
}
vec3 Light() { return Unit(LDirScreen * vec3(1.0, 1.0, -1.0), vec3(0.0, 0.0, 1.0)); }
vec3 Viewer() { return vec3(0.0, 0.0, 1.0); }
#else
vec3 Normal(vec4 relief) { return Unit(relief.bgr * 2.0 - 1.0, vec3(0.0, 0.0, 1.0)); }
vec3 Light() { return Unit(LDir, vec3(0.0, 0.0, 1.0)); }
vec3 Viewer() { return -Unit(VDir, vec3(0.0, 0.0, -1.0)); }
#endif

void main() {
    vec4 colour = texture2D(s_Sampler0, v_Uv0);
    vec4 relief = texture2D(s_Sampler1, v_Uv0);
    vec3 background = texture2D(s_Sampler2, v_Pattern).rgb;
    vec3 n = Normal(relief);
    vec3 shown;
    shown = mix(background, colour.rgb, colour.a);
    gl_FragColor = vec4(shown, 1.0) * v_Color;
}
