// The pen's material and mask laid flat over the view while they are placed
// (vertex format Pos, Color, TexCoord0, TexCoord1; SCREEN_SPACE): pixel
// coordinates inside the current viewport, y counted upwards. The first
// coordinates place the material's picture of s_Sampler0, the second the
// mask picture of s_Sampler1 (its grey level; InvMask 1 turns it over). The
// picture shows in its own colours with its alpha times the mask times
// the alpha of TFactor (the overlay opacity), tinted by the vertex colour.

// Vertex shader
attribute vec3 Pos;
attribute vec4 Color;
attribute vec2 TexCoord0;
attribute vec2 TexCoord1;
uniform float g_ViewportInvWidth;
uniform float g_ViewportInvHeight;
varying vec4 v_Color;
varying vec2 v_Uv0;
varying vec2 v_Uv1;

void main() {
    gl_Position = vec4(Pos.x * 2.0 * g_ViewportInvWidth - 1.0, Pos.y * 2.0 * g_ViewportInvHeight - 1.0, Pos.z, 1.0);
    v_Color = Color;
    v_Uv0 = TexCoord0;
    v_Uv1 = TexCoord1;
}

// Fragment shader
uniform sampler2D s_Sampler0;
uniform sampler2D s_Sampler1;
uniform vec4 TFactor;
uniform float InvMask;
varying vec4 v_Color;
varying vec2 v_Uv0;
varying vec2 v_Uv1;

void main() {
    vec4 material = texture2D(s_Sampler0, v_Uv0);
    float mask = texture2D(s_Sampler1, v_Uv1).r;
    mask = mix(mask, 1.0 - mask, clamp(InvMask, 0.0, 1.0));
    gl_FragColor = v_Color * vec4(material.rgb, material.a * mask * TFactor.a);
}
