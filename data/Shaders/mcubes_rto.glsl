// The depth pre-pass of voxel volumes under an orthographic camera (vertex
// format Pos, Normal, Color, Color2): the depth between the near and far
// planes, 0 near to 1 far, in red with its fine part (times 255) in green, and
// alpha 1 where a surface is. The target is cleared to (1, 1, 1, 0).

// Vertex shader
attribute vec3 Pos;
attribute vec3 Normal;
attribute vec4 Color;
attribute vec4 Color2;
uniform mat4 g_WorldViewProjectionMatrix;
varying float v_Depth;

void main() {
    vec4 p = vec4(Pos, 1.0) * g_WorldViewProjectionMatrix;
    gl_Position = p;
    v_Depth = p.z / p.w * 0.5 + 0.5;
}

// Fragment shader
varying float v_Depth;

void main() {
    float d = clamp(v_Depth, 0.0, 1.0);
    float coarse = floor(d * 255.0) / 255.0;
    gl_FragColor = vec4(coarse, (d - coarse) * 255.0, 0.0, 1.0);
}
