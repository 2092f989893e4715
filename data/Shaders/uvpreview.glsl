// The UV view's layout (vertex format Pos, Color: x = u, y = v, z = 0): the
// face fills in their stretch colours and the UV edges. RectLT is the
// clip-space position of UV (0, 0), RectRB the clip-space step from UV
// (0, 0) to UV (1, 1); Opacity scales the alpha.

// Vertex shader
attribute vec3 Pos;
attribute vec4 Color;
uniform vec4 RectLT;
uniform vec4 RectRB;
varying vec4 v_Color;

void main() {
    gl_Position = vec4(RectLT.xy + Pos.xy * RectRB.xy, 0.0, 1.0);
    v_Color = Color;
}

// Fragment shader
uniform float Opacity;
varying vec4 v_Color;

void main() {
    gl_FragColor = vec4(v_Color.rgb, v_Color.a * Opacity);
}
