// The colour view of voxel volumes (vertex format Pos, Normal, Color, Color2):
// the painted colour of the surface unlit, with a faint shading by the light
// LDir (volume space) so that the shape stays readable.

// Vertex shader
attribute vec3 Pos;
attribute vec3 Normal;
attribute vec4 Color;
attribute vec4 Color2;
uniform mat4 g_WorldViewProjectionMatrix;
varying vec3 v_Normal;
varying vec4 v_Color;

void main() {
    gl_Position = vec4(Pos, 1.0) * g_WorldViewProjectionMatrix;
    v_Normal = -Normal;
    v_Color = Color;
}

// Fragment shader
uniform vec3 LDir;
varying vec3 v_Normal;
varying vec4 v_Color;

void main() {
    vec3 n = length(v_Normal) > 0.0 ? normalize(v_Normal) : vec3(0.0, 1.0, 0.0);
    vec3 l = length(LDir) > 0.0 ? normalize(LDir) : vec3(0.0, 0.0, -1.0);
    float shade = 0.85 + 0.15 * abs(dot(n, l));
    gl_FragColor = vec4(v_Color.rgb * shade, 1.0);
}
