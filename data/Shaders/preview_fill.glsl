// The screen-space preview tiles of the fill, the layer adjustments and the
// painting conditions (vertex format Pos, Color, TexCoord0, TexCoord1;
// SCREEN_SPACE): the recoloured surface of s_Sampler0 lit by the screen-space
// normal of s_Sampler1 (each channel 128 - 127 n, the coverage in alpha).
// Pixels without a sample are transparent and let the view through.

// Vertex shader
attribute vec3 Pos;
attribute vec4 Color;
attribute vec2 TexCoord0;
uniform float g_ViewportInvWidth;
uniform float g_ViewportInvHeight;
varying vec4 v_Color;
varying vec2 v_Uv0;

void main() {
    gl_Position = vec4(Pos.x * 2.0 * g_ViewportInvWidth - 1.0, Pos.y * 2.0 * g_ViewportInvHeight - 1.0, Pos.z, 1.0);
    v_Color = Color;
    v_Uv0 = vec2(TexCoord0.x, 1.0 - TexCoord0.y);
}

// Fragment shader
uniform sampler2D s_Sampler0;
uniform sampler2D s_Sampler1;
varying vec4 v_Color;
varying vec2 v_Uv0;

void main() {
    vec4 colour = texture2D(s_Sampler0, v_Uv0);
    vec4 packedNormal = texture2D(s_Sampler1, v_Uv0);
    vec3 n = (vec3(128.0 / 255.0) - packedNormal.rgb) * (255.0 / 127.0);
    float light = 0.35 + 0.65 * clamp(abs(n.z), 0.0, 1.0);
    gl_FragColor = vec4(colour.rgb * light, 1.0) * v_Color;
    gl_FragColor.a = packedNormal.a > 0.0 ? v_Color.a : 0.0;
}
