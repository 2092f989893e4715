// Glyphs of the Unicode font pages (vertex format Pos, Color, TexCoord0,
// TexCoord1; SCREEN_SPACE): pixel coordinates inside the current viewport, y
// counted upwards. The page on s_Sampler0 holds each glyph's coverage; pages
// drawn white on a transparent ground and pages drawn grey on black both
// read right, as the product of the texel's alpha and red. The glyph takes
// the vertex colour with its alpha scaled by the coverage. The coordinates
// come from the top of the page and are turned over like those of the other
// interface pictures.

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
    vec4 page = texture2D(s_Sampler0, v_Uv0);
    gl_FragColor = vec4(v_Color.rgb, v_Color.a * page.a * page.r);
}
