// Bitmap-font glyphs (vertex format Pos, Color, TexCoord): 2D drawing-space
// pixels placed by the world matrix; the vertex colour with its alpha
// multiplied by the glyph coverage of the page s_Glyphs (its grey level,
// read from the red channel).

// Vertex shader
attribute vec3 Pos;
attribute vec4 Color;
attribute vec2 TexCoord;
uniform mat4 g_WorldMatrix;
uniform float g_ViewportInvWidth;
uniform float g_ViewportInvHeight;

// Drawing-space pixels (y up, moved by the world matrix) to clip space.
vec4 ScreenPosition(vec3 p) {
    vec4 w = vec4(p, 1.0) * g_WorldMatrix;
    w.xyz /= w.w;
    return vec4(w.x * 2.0 * g_ViewportInvWidth - 1.0, w.y * 2.0 * g_ViewportInvHeight - 1.0, w.z, 1.0);
}
varying vec4 v_Color;
varying vec2 v_Uv;

void main() {
    gl_Position = ScreenPosition(Pos);
    v_Color = Color;
    v_Uv = TexCoord;
}

// Fragment shader
uniform sampler2D s_Glyphs;
varying vec4 v_Color;
varying vec2 v_Uv;

void main() {
    vec4 page = texture2D(s_Glyphs, v_Uv);
    gl_FragColor = vec4(v_Color.rgb, v_Color.a * page.r);
}
