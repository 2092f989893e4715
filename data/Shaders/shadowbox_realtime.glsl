// The sketch walls (vertex format Pos, Normal): one silhouette's outline
// swept through the depth of the sketch, cut by the other two silhouettes
// so that what is left is the shape all three agree on. uvTrans1 and
// uvTrans2 take a world point into the unit square of the other two
// pictures (x along the picture, y down it); the pictures are on s_Sampler0
// and s_Sampler1, inside where green times alpha exceeds one half. The wall
// is lit by the scene light (LDir, LDiffuse, LAmbient).

// Vertex shader
attribute vec3 Pos;
attribute vec3 Normal;
uniform mat4 g_ViewProjectionMatrix;
varying vec3 v_World;
varying vec3 v_Normal;

void main() {
    gl_Position = vec4(Pos, 1.0) * g_ViewProjectionMatrix;
    v_World = Pos;
    v_Normal = Normal;
}

// Fragment shader
uniform sampler2D s_Sampler0;
uniform sampler2D s_Sampler1;
uniform mat4 uvTrans1;
uniform mat4 uvTrans2;
uniform vec3 LDir;
uniform float LDiffuse;
uniform float LAmbient;
varying vec3 v_World;
varying vec3 v_Normal;

// Whether the point lies inside the silhouette of one picture; the pictures
// keep their rows from the bottom up.
bool Inside(sampler2D picture, mat4 toPicture) {
    vec4 p = vec4(v_World, 1.0) * toPicture;
    vec2 at = p.xy / (p.w != 0.0 ? p.w : 1.0);
    if (at.x < 0.0 || at.x > 1.0 || at.y < 0.0 || at.y > 1.0) return false;
    vec4 texel = texture2D(picture, vec2(at.x, 1.0 - at.y));
    return texel.g * texel.a > 0.5;
}

void main() {
    if (!Inside(s_Sampler0, uvTrans1) || !Inside(s_Sampler1, uvTrans2)) discard;
    vec3 n = length(v_Normal) > 0.0 ? normalize(v_Normal) : vec3(0.0, 0.0, 1.0);
    vec3 l = length(LDir) > 0.0 ? normalize(LDir) : vec3(0.0, 0.0, 1.0);
    float light = abs(dot(n, l)) * (LDiffuse > 0.0 ? LDiffuse : 0.8) + LAmbient;
    gl_FragColor = vec4(vec3(0.78, 0.76, 0.72) * min(light, 1.2), 1.0);
}
