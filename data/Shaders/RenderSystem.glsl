// The immediate triangle batches. SCREEN_SPACE: pixel coordinates inside the
// current viewport, y counted upwards; WORLD_SPACE: world positions through
// the camera's view-projection. Vertex format Pos, Color, TexCoord0,
// TexCoord1.
//
// The vertex colour is multiplied by the texture bound to s_Sampler0 at the
// first coordinates. Triangles queued with a colour only carry all-zero
// coordinates; they keep their plain colour whatever texture is bound.

// Vertex shader
attribute vec3 Pos;
attribute vec4 Color;
attribute vec2 TexCoord0;
attribute vec2 TexCoord1;
#if defined(SCREEN_SPACE)
uniform float g_ViewportInvWidth;
uniform float g_ViewportInvHeight;
#else
uniform mat4 g_ViewProjectionMatrix;
#endif
varying vec4 v_Color;
varying vec2 v_Uv0;
varying vec2 v_Uv1;

void main() {
#if defined(SCREEN_SPACE)
    gl_Position = vec4(Pos.x * 2.0 * g_ViewportInvWidth - 1.0, Pos.y * 2.0 * g_ViewportInvHeight - 1.0, Pos.z, 1.0);
#else
    gl_Position = vec4(Pos, 1.0) * g_ViewProjectionMatrix;
#endif
    v_Color = Color;
    v_Uv0 = TexCoord0;
    v_Uv1 = TexCoord1;
}

// Fragment shader
uniform sampler2D s_Sampler0;
varying vec4 v_Color;
varying vec2 v_Uv0;
varying vec2 v_Uv1;

void main() {
    vec4 texel = texture2D(s_Sampler0, v_Uv0);
    if (any(notEqual(v_Uv0, vec2(0.0))) || any(notEqual(v_Uv1, vec2(0.0))))
        gl_FragColor = v_Color * texel;
    else
        gl_FragColor = v_Color;
}
