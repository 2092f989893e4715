// The wire edges of the UV and retopology meshes and the lines drawn over
// them (vertex format Pos, Color; the define WORLD_SPACE): Transform places
// the copy before the camera's view-projection, ViewBias draws the lines a
// little nearer than they are (a touch more than the faces, so that the
// edges show over their own faces); each line in its vertex colour.

// Vertex shader
attribute vec3 Pos;
attribute vec4 Color;
uniform mat4 g_ViewProjectionMatrix;
uniform mat4 Transform;
uniform float ViewBias;
varying vec4 v_Color;

void main() {
    vec4 p = (vec4(Pos, 1.0) * Transform) * g_ViewProjectionMatrix;
    p.z -= ViewBias * 0.00015 * p.w;
    gl_Position = p;
    v_Color = Color;
}

// Fragment shader
varying vec4 v_Color;

void main() {
    gl_FragColor = v_Color;
}
