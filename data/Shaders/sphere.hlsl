// The lit marker spheres (vertex format Pos, Normal, TexCoord: a unit sphere
// whose normals are its positions): Sphere holds the centre (x, y, z) and the
// radius (w) in the world, Color the sphere's colour with its alpha, LDir
// the direction towards the light in the world.

// Vertex shader
float4x4 g_ViewProjectionMatrix;
float4 Sphere;

struct VsOut {
    float4 position : POSITION;
    float3 normal : TEXCOORD0;
};

VsOut main(float3 position : POSITION0, float3 normal : TEXCOORD0, float2 uv : TEXCOORD1) {
    VsOut o;
    o.position = mul(float4(Sphere.xyz + position * Sphere.w, 1), g_ViewProjectionMatrix);
    o.normal = normal;
    return o;
}

// Pixel shader
float4 Color;
float3 LDir;

float4 main(float3 normal : TEXCOORD0) : COLOR {
    float3 n = length(normal) > 0 ? normalize(normal) : float3(0, 0, 1);
    float3 l = length(LDir) > 0 ? normalize(LDir) : float3(0, 0, 1);
    float diffuse = max(dot(n, l), 0) * 0.75 + 0.25;
    return float4(Color.rgb * diffuse, Color.a);
}
