// The relief view of voxel volumes (vertex format Pos, Normal, Color, Color2):
// the lit shape in a neutral clay grey without the painted colour, light LDir
// and eye g_LocalViewPos in volume space.

// Vertex shader
attribute vec3 Pos;
attribute vec3 Normal;
attribute vec4 Color;
attribute vec4 Color2;
uniform mat4 g_WorldViewProjectionMatrix;
varying vec3 v_Pos;
varying vec3 v_Normal;

void main() {
    gl_Position = vec4(Pos, 1.0) * g_WorldViewProjectionMatrix;
    v_Pos = Pos;
    v_Normal = -Normal;
}

// Fragment shader
uniform vec3 LDir;
uniform vec3 g_LocalViewPos;
uniform float LDiffuse;
uniform float LAmbient;
varying vec3 v_Pos;
varying vec3 v_Normal;

void main() {
    vec3 n = length(v_Normal) > 0.0 ? normalize(v_Normal) : vec3(0.0, 1.0, 0.0);
    vec3 l = length(LDir) > 0.0 ? normalize(LDir) : vec3(0.0, 0.0, -1.0);
    vec3 toEye = normalize(g_LocalViewPos - v_Pos);
    if (dot(n, toEye) < 0.0) n = -n;
    float diffuse = max(dot(n, l), 0.0) * 0.5 * LDiffuse;
    float highlight = pow(max(dot(reflect(-l, n), toEye), 0.0), 16.0) * 0.2;
    gl_FragColor = vec4(vec3(0.62, 0.6, 0.58) * (diffuse + LAmbient) + vec3(highlight), 1.0);
}
