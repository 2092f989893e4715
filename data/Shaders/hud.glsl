// Pictures drawn flat over the view (vertex format Pos, Color, TexCoord0,
// TexCoord1; SCREEN_SPACE): the navigation icons, the background picture,
// the 3D mouse read-out and the UV square's own checker. Pixel coordinates
// inside the current viewport, y counted upwards; the vertex colour times
// the picture of s_Sampler0 at the first coordinates. The callers give the
// coordinates from the top of the picture; the textures keep their rows from
// the bottom up, so v is turned over.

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
varying vec4 v_Color;
varying vec2 v_Uv0;

void main() {
    gl_FragColor = v_Color * texture2D(s_Sampler0, v_Uv0);
}
