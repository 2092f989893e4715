// One cell of an icon sheet (vertex format Pos, TexCoord) sampled from
// s_Decal: c_Disabled 1 turns it pale grey and half transparent, c_Hot 1
// brightens it, and c_Alpha multiplies its alpha.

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
uniform sampler2D s_Decal;
uniform float c_Disabled;
uniform float c_Hot;
uniform float c_Alpha;
varying vec2 v_Uv;

void main() {
    vec4 c = texture2D(s_Decal, v_Uv);
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    c.rgb = mix(c.rgb, vec3(grey * 0.6 + 0.3), c_Disabled);
    c.a *= 1.0 - 0.5 * c_Disabled;
    c.rgb = mix(c.rgb, min(c.rgb * 1.25 + 0.08, 1.0), c_Hot);
    c.a *= c_Alpha;
    gl_FragColor = c;
}
