// A whole texture over a user-interface rectangle (vertex format Pos,
// TexCoord), sampled from s_Src by kind: SRC_1D along u, SRC_2D at (u, v),
// SRC_3D on the middle slice, SRC_CUBE on the +Z face (the rectangle spans
// it from -1 to 1 in x and y). OVERRIDE_ALPHA replaces the
// texture's alpha by c_Alpha; ALPHA_CHANNEL_AS_COLOR shows the alpha channel
// as grey.

// Vertex shader
attribute vec3 Pos;
attribute vec2 TexCoord;
uniform mat4 g_WorldMatrix;
uniform float g_ViewportInvWidth;
uniform float g_ViewportInvHeight;

// Drawing-space pixels (y up, moved by the world matrix) to clip space.
vec4 ScreenPosition(vec3 p) {
    vec4 w = vec4(p, 1.0) * g_WorldMatrix;
    w.xyz /= w.w;
    return vec4(w.x * 2.0 * g_ViewportInvWidth - 1.0, w.y * 2.0 * g_ViewportInvHeight - 1.0, w.z, 1.0);
}
varying vec2 v_Uv;

void main() {
    gl_Position = ScreenPosition(Pos);
    v_Uv = TexCoord;
}

// Fragment shader
#if defined(SRC_1D)
uniform sampler1D s_Src;
vec4 Sample(vec2 uv) { return texture1D(s_Src, uv.x); }
#elif defined(SRC_3D)
uniform sampler3D s_Src;
vec4 Sample(vec2 uv) { return texture3D(s_Src, vec3(uv, 0.5)); }
#elif defined(SRC_CUBE)
uniform samplerCube s_Src;
vec4 Sample(vec2 uv) { return textureCube(s_Src, vec3(uv.x * 2.0 - 1.0, uv.y * 2.0 - 1.0, 1.0)); }
#else
uniform sampler2D s_Src;
vec4 Sample(vec2 uv) { return texture2D(s_Src, uv); }
#endif
#if defined(OVERRIDE_ALPHA)
uniform float c_Alpha;
#endif
varying vec2 v_Uv;

void main() {
    vec4 c = Sample(v_Uv);
#if defined(ALPHA_CHANNEL_AS_COLOR)
    c = vec4(c.a, c.a, c.a, 1.0);
#endif
#if defined(OVERRIDE_ALPHA)
    c.a = c_Alpha;
#endif
    gl_FragColor = c;
}
