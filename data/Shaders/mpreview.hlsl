// The preview of a polygon model before it becomes voxels (vertex format
// Pos, Normal, TexCoord: POSITION0, TEXCOORD0, TEXCOORD1; the first texture
// coordinate is 1 on the faces of a subtracting "_negative" object). Lit by
// one light; subtracting faces are drawn red.

// Vertex shader
float4x4 g_WorldViewProjectionMatrix;
float4x4 g_WorldMatrix;

struct VsOut {
    float4 position : POSITION;
    float3 normal : TEXCOORD0;
    float negative : TEXCOORD1;
};

VsOut main(float3 position : POSITION0, float3 normal : TEXCOORD0, float2 uv : TEXCOORD1) {
    VsOut o;
    o.position = mul(float4(position, 1), g_WorldViewProjectionMatrix);
    o.normal = mul(float4(normal, 0), g_WorldMatrix).xyz;
    o.negative = uv.x;
    return o;
}

// Pixel shader
float3 LDir;

float4 main(float3 normal : TEXCOORD0, float negative : TEXCOORD1) : COLOR {
    float3 n = length(normal) > 0 ? normalize(normal) : float3(0, 0, 1);
    float3 l = length(LDir) > 0 ? normalize(LDir) : float3(0, 0, 1);
    // Both sides lit alike: models come with either winding.
    float diffuse = abs(dot(n, l)) * 0.7 + 0.3;
    float3 base = lerp(float3(0.75, 0.75, 0.78), float3(0.9, 0.25, 0.2), saturate(negative));
    return float4(base * diffuse, 1);
}
