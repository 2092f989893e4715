// The rectangle transform's picture on its quad (vertex format Pos, Color,
// TexCoord0, TexCoord1; SCREEN_SPACE): the colour of s_Sampler0 (specular in
// alpha) lit through the relief normal of s_Sampler1 (each channel
// 128 + 127 n, the display opacity in alpha).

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
    v_Uv0 = TexCoord0;
}

// Fragment shader
uniform sampler2D s_Sampler0;
uniform sampler2D s_Sampler1;
uniform vec3 LDir;
uniform vec3 LDir2;
uniform vec3 VDir;
uniform float LDiffuse;
uniform float LAmbient;
varying vec4 v_Color;
varying vec2 v_Uv0;

void main() {
    vec4 colour = texture2D(s_Sampler0, v_Uv0);
    vec4 packedNormal = texture2D(s_Sampler1, v_Uv0);
    vec3 n = normalize((packedNormal.rgb - vec3(128.0 / 255.0)) * (255.0 / 127.0) + vec3(0.0, 0.0, 0.0001));
    float diffuse = max(dot(n, -normalize(LDir + vec3(0.0, 0.0, 0.0001))), 0.0) * max(LDiffuse, 0.5);
    float fill = max(dot(n, normalize(LDir2 + vec3(0.0, 0.0, 0.0001))), 0.0) * 0.25;
    vec3 h = normalize(VDir - normalize(LDir + vec3(0.0, 0.0, 0.0001)));
    float shine = pow(max(dot(n, h), 0.0), 24.0) * colour.a;
    float light = clamp(LAmbient + diffuse + fill, 0.0, 1.5);
    gl_FragColor = vec4(colour.rgb * light + vec3(shine), packedNormal.a) * v_Color;
}
