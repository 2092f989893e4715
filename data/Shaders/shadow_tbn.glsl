// The paint model's cell meshes of render targets kept in a texel store into
// the shadow map (vertex format Pos, TexCoord, N, T, B): ShadowTM takes world
// space to the light's space of the voxel shadow map (the fitted sphere spans
// x and y from -1 to 1 and the depth 0.25 to 0.75). The depth goes into red
// with its fine part (times 255) in green, as the volumes write it.

// Vertex shader
attribute vec3 Pos;
attribute vec2 TexCoord;
attribute vec4 N;
attribute vec4 T;
attribute vec4 B;
uniform mat4 g_WorldMatrix;
uniform mat4 ShadowTM;
varying float v_Depth;

void main() {
    vec4 p = (vec4(Pos, 1.0) * g_WorldMatrix) * ShadowTM;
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
