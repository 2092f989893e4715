// The faces of the UV and retopology meshes (vertex format Pos, TexCoord,
// Color, Specular: the face normal packed as n * 127 + 128 per byte; the
// define WORLD_SPACE). Transform places the copy (a mirror through the
// symmetry centre, or none) before the camera's view-projection; ViewBias
// draws the faces a little nearer than they are so that they win over the
// surface they lie on. The face colour is lit by the scene light (LDir,
// LDiffuse, LAmbient; both sides alike) and multiplied by the checker of
// s_Sampler0, repeated TileFactor times over the UV square; Opc scales its
// alpha (0.5 for mirrored copies).

// Vertex shader
attribute vec3 Pos;
attribute vec2 TexCoord;
attribute vec4 Color;
attribute vec4 Specular;
uniform mat4 g_ViewProjectionMatrix;
uniform mat4 Transform;
uniform float ViewBias;
varying vec4 v_Color;
varying vec2 v_Uv;
varying vec3 v_Normal;

void main() {
    vec4 world = vec4(Pos, 1.0) * Transform;
    vec4 p = world * g_ViewProjectionMatrix;
    p.z -= ViewBias * 0.0001 * p.w;
    gl_Position = p;
    v_Color = Color;
    v_Uv = TexCoord;
    v_Normal = (vec4(Specular.xyz * (255.0 / 127.0) - 128.0 / 127.0, 0.0) * Transform).xyz;
}

// Fragment shader
uniform sampler2D s_Sampler0;
uniform float TileFactor;
uniform float Opc;
uniform vec3 LDir;
uniform float LDiffuse;
uniform float LAmbient;
varying vec4 v_Color;
varying vec2 v_Uv;
varying vec3 v_Normal;

void main() {
    vec3 n = length(v_Normal) > 0.0 ? normalize(v_Normal) : vec3(0.0, 0.0, 1.0);
    vec3 l = length(LDir) > 0.0 ? normalize(LDir) : vec3(0.0, 0.0, 1.0);
    float light = LDiffuse > 0.0 || LAmbient > 0.0 ? abs(dot(n, l)) * LDiffuse + LAmbient : 1.0;
    vec4 checker = texture2D(s_Sampler0, v_Uv * TileFactor);
    gl_FragColor = vec4(v_Color.rgb * checker.rgb * min(light, 1.2), v_Color.a * Opc);
}
