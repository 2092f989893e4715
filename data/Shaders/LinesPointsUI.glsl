// User-interface lines and points: pixel coordinates inside the current
// viewport, y counted upwards from its bottom edge, one colour per vertex
// (vertex format Pos, Color). A point or line end at whole pixel (x, y)
// lands on that pixel: the half-pixel moves the vertex to the pixel's centre.

// Vertex shader
attribute vec3 Pos;
attribute vec4 Color;
uniform float g_ViewportInvWidth;
uniform float g_ViewportInvHeight;
varying vec4 v_Color;

void main() {
    gl_Position = vec4((Pos.x + 0.5) * 2.0 * g_ViewportInvWidth - 1.0,
                       (Pos.y + 0.5) * 2.0 * g_ViewportInvHeight - 1.0, Pos.z, 1.0);
    v_Color = Color;
}

// Fragment shader
varying vec4 v_Color;

void main() {
    gl_FragColor = v_Color;
}
