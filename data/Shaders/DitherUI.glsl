// A two-colour checker pattern of single pixels (vertex format Pos): the
// pixel at the pattern origin c_Orig (whole pixels, after the world matrix)
// and every pixel an even number of steps away from it take c_Color0, the
// others c_Color1.

// Vertex shader
attribute vec3 Pos;
uniform mat4 g_WorldMatrix;
uniform float g_ViewportInvWidth;
uniform float g_ViewportInvHeight;

// Drawing-space pixels (y up, moved by the world matrix) to clip space.
vec4 ScreenPosition(vec3 p) {
    vec4 w = vec4(p, 1.0) * g_WorldMatrix;
    w.xyz /= w.w;
    return vec4(w.x * 2.0 * g_ViewportInvWidth - 1.0, w.y * 2.0 * g_ViewportInvHeight - 1.0, w.z, 1.0);
}
varying vec2 v_Pixel;

void main() {
    gl_Position = ScreenPosition(Pos);
    vec4 w = vec4(Pos, 1.0) * g_WorldMatrix;
    v_Pixel = w.xy / w.w;
}

// Fragment shader
uniform vec2 c_Orig;
uniform vec4 c_Color0;
uniform vec4 c_Color1;
varying vec2 v_Pixel;

void main() {
    vec2 cell = floor(v_Pixel - c_Orig);
    float odd = mod(abs(cell.x + cell.y), 2.0);
    gl_FragColor = odd < 0.5 ? c_Color0 : c_Color1;
}
