// The live preview of the pen's material or mask on the model while its
// pattern is adjusted (vertex format Pos, Color; the colour holds the vertex
// normal as bytes). The picture is projected through the pattern placement
// ScrToUV from window pixels and lit by the scene light in LightColor.

// Vertex shader
attribute vec3 Pos;
attribute vec4 Color;
uniform mat4 g_ViewProjectionMatrix;
uniform float g_ViewportInvWidth;
uniform float g_ViewportInvHeight;
uniform mat4 ScrToUV;
varying vec2 v_UV;
varying vec3 v_Normal;

void main() {
    vec4 p = vec4(Pos, 1.0) * g_ViewProjectionMatrix;
    gl_Position = p;
    vec2 ndc = p.w != 0.0 ? p.xy / p.w : vec2(0.0, 0.0);
    vec4 pixel = vec4((ndc.x + 1.0) * 0.5 / max(g_ViewportInvWidth, 1e-6),
                      (1.0 - ndc.y) * 0.5 / max(g_ViewportInvHeight, 1e-6), p.w != 0.0 ? p.z / p.w : 0.0, 1.0);
    v_UV = (pixel * ScrToUV).xy;
    v_Normal = Color.xyz * 2.0 - 1.0;
}

// Fragment shader
uniform sampler2D s_Sampler0;
uniform vec4 LightColor;
uniform vec3 LDirNormalized;
varying vec2 v_UV;
varying vec3 v_Normal;

void main() {
    vec3 n = length(v_Normal) > 0.0 ? normalize(v_Normal) : vec3(0.0, 0.0, 1.0);
    float diffuse = abs(dot(n, LDirNormalized)) * 0.7 + 0.3;
    vec4 c = texture2D(s_Sampler0, v_UV);
    gl_FragColor = vec4(c.rgb * LightColor.rgb * 0.5 * diffuse, c.a * LightColor.a);
}
