// The preview of a polygon model before it becomes voxels (vertex format
// Pos, Normal, TexCoord; the first texture coordinate is 1 on the faces of a
// subtracting "_negative" object). Lit by one light; subtracting faces are
// drawn red.

// Vertex shader
attribute vec3 Pos;
attribute vec3 Normal;
attribute vec2 TexCoord;
uniform mat4 g_WorldViewProjectionMatrix;
uniform mat4 g_WorldMatrix;
varying vec3 v_Normal;
varying float v_Negative;

void main() {
    gl_Position = vec4(Pos, 1.0) * g_WorldViewProjectionMatrix;
    v_Normal = (vec4(Normal, 0.0) * g_WorldMatrix).xyz;
    v_Negative = TexCoord.x;
}

// Fragment shader
uniform vec3 LDir;
varying vec3 v_Normal;
varying float v_Negative;

void main() {
    vec3 n = length(v_Normal) > 0.0 ? normalize(v_Normal) : vec3(0.0, 0.0, 1.0);
    vec3 l = length(LDir) > 0.0 ? normalize(LDir) : vec3(0.0, 0.0, 1.0);
    // Both sides lit alike: models come with either winding.
    float diffuse = abs(dot(n, l)) * 0.7 + 0.3;
    vec3 base = mix(vec3(0.75, 0.75, 0.78), vec3(0.9, 0.25, 0.2), clamp(v_Negative, 0.0, 1.0));
    gl_FragColor = vec4(base * diffuse, 1.0);
}
