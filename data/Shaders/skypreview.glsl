// The sky preview of a polygon model: one vertex per texture coordinate at
// the position of a corner that uses it (vertex format Pos, Normal, TexCoord),
// coloured by the sky picture in s_Sampler0.

// Vertex shader
attribute vec3 Pos;
attribute vec3 Normal;
attribute vec2 TexCoord;
uniform mat4 g_WorldViewProjectionMatrix;
varying vec2 v_Uv;

void main() {
    gl_Position = vec4(Pos, 1.0) * g_WorldViewProjectionMatrix;
    v_Uv = TexCoord;
}

// Fragment shader
uniform sampler2D s_Sampler0;
varying vec2 v_Uv;

void main() {
    gl_FragColor = vec4(texture2D(s_Sampler0, v_Uv).rgb, 1.0);
}
