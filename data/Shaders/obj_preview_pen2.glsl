// The pen's footprint disc under the cursor (vertex format Pos, Color,
// TexCoord0, TexCoord1): WORLD_SPACE on the model through the camera's
// view-projection, SCREEN_SPACE in the texture editor in pixel coordinates
// of the current viewport, y counted upwards. The vertex colour carries the
// point's place on the disc: blue and green are its x and y from 0 to 1 (the
// centre at one half), alpha the disc's strength. The first coordinates are
// the material's pattern coordinates on s_Sampler0 (the material's picture
// or the mask); s_Sampler1 is the pen shape's preview, read at the place on
// the disc: its lit colour where the shape covers it. The disc shows that
// colour times the material's, its alpha the shape's and the material's
// coverage times the fall from the centre to the rim: Falloff (the pen's
// falloff squared) widens the soft rim, Gamma (focal shift + 1) bends it.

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
uniform sampler2D s_Sampler1;
uniform float Gamma;
uniform float Falloff;
varying vec4 v_Color;
varying vec2 v_Uv0;

void main() {
    vec2 place = v_Color.bg;
    float r = length(place * 2.0 - 1.0);
    float rim = Falloff > 0.0001 ? clamp((1.0 - r) / Falloff, 0.0, 1.0) : (r <= 1.0 ? 1.0 : 0.0);
    float strength = pow(rim, Gamma > 0.0 ? Gamma : 1.0);
    vec4 shape = texture2D(s_Sampler1, place);
    vec4 material = texture2D(s_Sampler0, v_Uv0);
    float alpha = strength * shape.a * material.a;
    gl_FragColor = vec4(shape.rgb * material.rgb, clamp(alpha, 0.0, 1.0) * v_Color.a);
}
