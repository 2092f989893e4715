// The picture that the rectangle transform tool carries over the view
// (vertex format Pos, Color, TexCoord0, TexCoord1; SCREEN_SPACE): pixel
// coordinates inside the current viewport, y counted upwards; the
// coordinates come from the top of the picture and are turned over. The
// colour of s_Sampler0 (the gloss in alpha) is lit through the normals of
// s_Sampler1 (each component n * 127 + 128, z pointing into the screen for a
// flat picture; the display opacity in alpha): LDir and LDir2 are the main
// and the fill light (towards the light, in the picture's frame), LDiffuse
// and LAmbient their strengths, VDir the view direction.

// Vertex shader
attribute vec3 Pos;
attribute vec4 Color;
attribute vec2 TexCoord0;
uniform float g_ViewportInvWidth;
uniform float g_ViewportInvHeight;
varying vec4 v_Color;
varying vec2 v_Uv0;

void main() {
    gl_Position = vec4(Pos.x * 2.0 * g_ViewportInvWidth - 1.0, Pos.y * 2.0 * g_ViewportInvHeight - 1.0, Pos.z, 1.0);
    v_Color = Color;
    v_Uv0 = vec2(TexCoord0.x, 1.0 - TexCoord0.y);
}

// Fragment shader
uniform sampler2D s_Sampler0;
uniform sampler2D s_Sampler1;
uniform vec3 LDir;
uniform vec3 LDir2;
uniform float LDiffuse;
uniform float LAmbient;
uniform vec3 VDir;
varying vec4 v_Color;
varying vec2 v_Uv0;

void main() {
    vec4 colour = texture2D(s_Sampler0, v_Uv0);
    vec4 packedNormal = texture2D(s_Sampler1, v_Uv0);
    vec3 n = (packedNormal.rgb - vec3(128.0 / 255.0)) * (255.0 / 127.0);
    n = length(n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, -1.0);
    vec3 l = length(LDir) > 0.0 ? normalize(LDir) : vec3(0.0, 0.0, -1.0);
    vec3 toViewer = length(VDir) > 0.0 ? -normalize(VDir) : vec3(0.0, 0.0, -1.0);
    float light = LAmbient + LDiffuse * max(dot(n, l), 0.0) + 0.5 * max(dot(n, LDir2), 0.0);
    float highlight = pow(max(dot(n, normalize(l + toViewer)), 0.0), 24.0) * colour.a;
    gl_FragColor = vec4(colour.rgb * light + vec3(highlight), packedNormal.a) * v_Color;
}
