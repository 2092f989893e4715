// The lit marker spheres (vertex format Pos, Normal, TexCoord: a unit sphere
// whose normals are its positions): Sphere holds the centre (x, y, z) and the
// radius (w) in the world, Color the sphere's colour with its alpha, LDir
// the direction towards the light in the world.

// Vertex shader
attribute vec3 Pos;
attribute vec3 Normal;
uniform mat4 g_ViewProjectionMatrix;
uniform vec4 Sphere;
varying vec3 v_Normal;

void main() {
    gl_Position = vec4(Sphere.xyz + Pos * Sphere.w, 1.0) * g_ViewProjectionMatrix;
    v_Normal = Normal;
}

// Fragment shader
uniform vec4 Color;
uniform vec3 LDir;
varying vec3 v_Normal;

void main() {
    vec3 n = length(v_Normal) > 0.0 ? normalize(v_Normal) : vec3(0.0, 0.0, 1.0);
    vec3 l = length(LDir) > 0.0 ? normalize(LDir) : vec3(0.0, 0.0, 1.0);
    float diffuse = max(dot(n, l), 0.0) * 0.75 + 0.25;
    gl_FragColor = vec4(Color.rgb * diffuse, Color.a);
}
