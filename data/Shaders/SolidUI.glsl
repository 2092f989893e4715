// Filled user-interface rectangles, gradients and marks: 2D drawing-space
// pixels, y counted upwards from the viewport's bottom edge, placed by the
// world matrix; one colour per vertex (vertex format Pos, Color).

// Vertex shader
attribute vec3 Pos;
attribute vec4 Color;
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

void main() {
    gl_Position = ScreenPosition(Pos);
    v_Color = Color;
}

// Fragment shader
varying vec4 v_Color;

void main() {
    gl_FragColor = v_Color;
}
