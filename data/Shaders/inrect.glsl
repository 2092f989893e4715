// The colour picker's surfaces (vertex format Pos, Color, TexCoord0,
// TexCoord1; SCREEN_SPACE): the geometry comes in unit coordinates of the
// picker's rectangle (0 to 1, y down), and LT and RB, the clip-space corners
// of the rectangle (top left, bottom right), place it. The surfaces show
// their vertex colours; the picture bound with them is not read.

// Vertex shader
attribute vec3 Pos;
attribute vec4 Color;
uniform vec4 LT;
uniform vec4 RB;
varying vec4 v_Color;

void main() {
    gl_Position = vec4(mix(LT.xy, RB.xy, Pos.xy), 0.0, 1.0);
    v_Color = Color;
}

// Fragment shader
varying vec4 v_Color;

void main() {
    gl_FragColor = v_Color;
}
