// One cell of an icon sheet (vertex format Pos, TexCoord) sampled from
// s_Decal: c_Disabled 1 turns it grey and more transparent, c_Hot 1
// brightens it by 30 %, and c_Alpha multiplies its alpha.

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
    c.rgb = mix(c.rgb, vec3(grey), c_Disabled);
    c.a *= mix(1.0, 0.45, c_Disabled);
    c.rgb = clamp(c.rgb * (1.0 + 0.3 * c_Hot), 0.0, 1.0);
    c.a *= c_Alpha;
    gl_FragColor = c;
}
