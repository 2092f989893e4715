// Plain shapes in one colour, lit by the scene light: the gizmo parts and
// the shape previews (vertex format Pos, Normal, TexCoord; the mesh's world
// matrix places them). Color is the shape's colour with its alpha; LDir,
// LDiffuse and LAmbient are the scene constants (both sides lit alike).

// Vertex shader
attribute vec3 Pos;
attribute vec3 Normal;
uniform mat4 g_WorldViewProjectionMatrix;
uniform mat4 g_WorldMatrix;
varying vec3 v_Normal;

void main() {
    gl_Position = vec4(Pos, 1.0) * g_WorldViewProjectionMatrix;
    v_Normal = (vec4(Normal, 0.0) * g_WorldMatrix).xyz;
}

// Fragment shader
uniform vec4 Color;
uniform vec3 LDir;
uniform float LDiffuse;
uniform float LAmbient;
varying vec3 v_Normal;

void main() {
    vec3 n = length(v_Normal) > 0.0 ? normalize(v_Normal) : vec3(0.0, 0.0, 1.0);
    vec3 l = length(LDir) > 0.0 ? normalize(LDir) : vec3(0.0, 0.0, 1.0);
    float light = LDiffuse > 0.0 || LAmbient > 0.0 ? abs(dot(n, l)) * LDiffuse + LAmbient : 0.3 + 0.7 * abs(dot(n, l));
    gl_FragColor = vec4(Color.rgb * min(light, 1.2), Color.a);
}
