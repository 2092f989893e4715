// The render room's display of the accumulated frames (vertex format Pos,
// Color, TexCoord0, TexCoord1; SCREEN_SPACE): pixel coordinates inside the
// current target, y counted upwards; the coordinates come from the top of
// the picture and are turned over. The sum of s_Sampler0 divided down to one
// frame: its colour scaled by MulFactor, its alpha by MulFactorAlpha.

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
uniform float MulFactor;
uniform float MulFactorAlpha;
varying vec4 v_Color;
varying vec2 v_Uv0;

void main() {
    vec4 sum = texture2D(s_Sampler0, v_Uv0);
    gl_FragColor = vec4(sum.rgb * MulFactor, sum.a * MulFactorAlpha);
}
