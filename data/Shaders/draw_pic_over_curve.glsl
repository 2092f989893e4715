// A picture stretched along a curve as a band (vertex format Pos, Color,
// TexCoord0, TexCoord1): WORLD_SPACE on the model through the camera's
// view-projection, SCREEN_SPACE in the texture editor in pixel coordinates
// of the current viewport, y counted upwards. The picture of s_Sampler0 runs
// along the band at the first coordinates (u along, v across from one edge
// to the other), tinted by the vertex colour. Falloff (the tool's falloff
// squared, times 8) fades the picture towards both edges of the band: 0
// keeps it sharp, 8 fades it from the middle line on.

// Vertex shader
attribute vec3 Pos;
attribute vec4 Color;
attribute vec2 TexCoord0;
#if defined(SCREEN_SPACE)
uniform float g_ViewportInvWidth;
uniform float g_ViewportInvHeight;
#else
uniform mat4 g_ViewProjectionMatrix;
#endif
varying vec4 v_Color;
varying vec2 v_Uv0;

void main() {
#if defined(SCREEN_SPACE)
    gl_Position = vec4(Pos.x * 2.0 * g_ViewportInvWidth - 1.0, Pos.y * 2.0 * g_ViewportInvHeight - 1.0, Pos.z, 1.0);
#else
    gl_Position = vec4(Pos, 1.0) * g_ViewProjectionMatrix;
#endif
    v_Color = Color;
    v_Uv0 = TexCoord0;
}

// Fragment shader
uniform sampler2D s_Sampler0;
uniform float Falloff;
varying vec4 v_Color;
varying vec2 v_Uv0;

void main() {
    vec4 picture = texture2D(s_Sampler0, v_Uv0);
    // The distance to the nearer edge, 0.5 on the middle line.
    float edge = 0.5 - abs(fract(v_Uv0.y) - 0.5);
    float fade = Falloff > 0.0001 ? clamp(edge * 16.0 / Falloff, 0.0, 1.0) : 1.0;
    gl_FragColor = v_Color * vec4(picture.rgb, picture.a * fade);
}
