// The tile copy of the texel stores (vertex format Pos, Color, TexCoord0,
// TexCoord1; SCREEN_SPACE): pixel coordinates inside the current viewport, y
// counted upwards, the texel of s_Sampler0 at the first coordinates written
// as it is. The staging picture's rows go up the texture as they are stored,
// so v is taken without turning it over. The copy always draws into a render
// texture, whose first row is the top one for the copy's caller (v = 0 at the
// top, as the cell meshes sample it); here texture row 0 is at the bottom of
// clip space, so the copy is put the other way up.

// Vertex shader
attribute vec3 Pos;
attribute vec4 Color;
attribute vec2 TexCoord0;
uniform float g_ViewportInvWidth;
uniform float g_ViewportInvHeight;
varying vec2 v_Uv0;

void main() {
    gl_Position = vec4(Pos.x * 2.0 * g_ViewportInvWidth - 1.0, 1.0 - Pos.y * 2.0 * g_ViewportInvHeight, Pos.z, 1.0);
    v_Uv0 = TexCoord0;
}

// Fragment shader
uniform sampler2D s_Sampler0;
varying vec2 v_Uv0;

void main() {
    gl_FragColor = texture2D(s_Sampler0, v_Uv0);
}
