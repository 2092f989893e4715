// Screen normals of the voxel depth pre-pass (vertex format Pos, Color,
// TexCoord0, TexCoord1; SCREEN_SPACE): pixel coordinates inside the current
// viewport, y counted upwards. s_Sampler0 holds the encoded depth (red, with
// the fine part in green); the normal is taken from the depth steps to the
// neighbouring texels du and dv away and shown mapped to 0..1, times the
// vertex colour. Where no surface is (alpha 0) nothing shows.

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
uniform float du;
uniform float dv;
varying vec4 v_Color;
varying vec2 v_Uv0;

float Depth(vec4 t) { return t.r + t.g / 255.0; }

void main() {
    vec4 centre = texture2D(s_Sampler0, v_Uv0);
    float d = Depth(centre);
    float dx = Depth(texture2D(s_Sampler0, v_Uv0 + vec2(du, 0.0))) - d;
    float dy = Depth(texture2D(s_Sampler0, v_Uv0 + vec2(0.0, dv))) - d;
    vec3 n = normalize(vec3(-dx * 400.0, -dy * 400.0, 1.0));
    gl_FragColor = vec4(n * 0.5 + 0.5, centre.a) * v_Color;
}
