// The dirty faces' texels into a render target's specular texture: the second
// colour of each texel (vertex format TexCoord, Color, Specular, Color2),
// blending off. Each vertex sits at its texel's place in texture space;
// texture v runs down the target, as the cell meshes sample it at 1 - v, and
// the half-texel shift the vertices carry for the other back end is taken
// back.

// Vertex shader
attribute vec2 TexCoord;
attribute vec4 Color2;
uniform float g_ViewportInvWidth;
uniform float g_ViewportInvHeight;
varying vec4 v_Value;

void main() {
    vec2 uv = TexCoord + vec2(0.5 * g_ViewportInvWidth, -0.5 * g_ViewportInvHeight);
    gl_Position = vec4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, 0.0, 1.0);
    v_Value = Color2;
}

// Fragment shader
varying vec4 v_Value;

void main() {
    gl_FragColor = v_Value;
}
