// Voxel volumes into the shadow map (vertex format Pos, Normal, Color,
// Color2): ShadowTM takes volume space to the light's space, where the fitted
// sphere spans x and y from -1 to 1 and the depth 0.25 to 0.75. The depth goes
// into red with its fine part (times 255) in green; the map is cleared to
// (1, 1, 1, 0).

// Vertex shader
attribute vec3 Pos;
attribute vec3 Normal;
attribute vec4 Color;
attribute vec4 Color2;
uniform mat4 ShadowTM;
varying float v_Depth;

void main() {
    vec4 p = vec4(Pos, 1.0) * ShadowTM;
    gl_Position = vec4(p.xy / p.w, (p.z / p.w) * 2.0 - 1.0, 1.0);
    v_Depth = p.z / p.w;
}

// Fragment shader
varying float v_Depth;

void main() {
    float d = clamp(v_Depth, 0.0, 1.0);
    float coarse = floor(d * 255.0) / 255.0;
    gl_FragColor = vec4(coarse, (d - coarse) * 255.0, 0.0, 1.0);
}
