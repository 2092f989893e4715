// The gloss view of voxel volumes (vertex format Pos, Normal, Color, Color2):
// the painted gloss (Color2) as a grey level, lightly shaded by the light LDir
// (volume space), with its highlight.

// Vertex shader
attribute vec3 Pos;
attribute vec3 Normal;
attribute vec4 Color;
attribute vec4 Color2;
uniform mat4 g_WorldViewProjectionMatrix;
varying vec3 v_Pos;
varying vec3 v_Normal;
varying vec4 v_Gloss;

void main() {
    gl_Position = vec4(Pos, 1.0) * g_WorldViewProjectionMatrix;
    v_Pos = Pos;
    v_Normal = -Normal;
    v_Gloss = Color2;
}

// Fragment shader
uniform vec3 LDir;
uniform vec3 g_LocalViewPos;
varying vec3 v_Pos;
varying vec3 v_Normal;
varying vec4 v_Gloss;

void main() {
    vec3 n = length(v_Normal) > 0.0 ? normalize(v_Normal) : vec3(0.0, 1.0, 0.0);
    vec3 l = length(LDir) > 0.0 ? normalize(LDir) : vec3(0.0, 0.0, -1.0);
    vec3 toEye = normalize(g_LocalViewPos - v_Pos);
    if (dot(n, toEye) < 0.0) n = -n;
    float gloss = max(v_Gloss.r, max(v_Gloss.g, v_Gloss.b));
    float highlight = pow(max(dot(reflect(-l, n), toEye), 0.0), 24.0) * gloss;
    float shade = 0.25 + 0.75 * max(dot(n, l), 0.0);
    gl_FragColor = vec4(vec3(0.1 + 0.8 * gloss) * shade + vec3(highlight), 1.0);
}
