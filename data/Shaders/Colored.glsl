// Lines, markers and gizmo shapes in world space with one colour per vertex
// (vertex format Pos, Color).

// Vertex shader
attribute vec3 Pos;
attribute vec4 Color;
uniform mat4 g_ViewProjectionMatrix;
varying vec4 v_Color;

void main() {
    gl_Position = vec4(Pos, 1.0) * g_ViewProjectionMatrix;
    v_Color = Color;
}

// Fragment shader
varying vec4 v_Color;

void main() {
    gl_FragColor = v_Color;
}
