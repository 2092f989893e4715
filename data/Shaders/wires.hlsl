// The wire edges of the UV and retopology meshes and the lines drawn over
// them (vertex format Pos, Color; the define WORLD_SPACE): Transform places
// the copy before the camera's view-projection, ViewBias draws the lines a
// little nearer than they are (a touch more than the faces, so that the
// edges show over their own faces); each line in its vertex colour.

// Vertex shader
float4x4 g_ViewProjectionMatrix;
float4x4 Transform;
float ViewBias;

struct VsOut {
    float4 position : POSITION;
    float4 color : COLOR0;
};

VsOut main(float3 position : POSITION0, float4 color : TEXCOORD0) {
    VsOut o;
    float4 p = mul(mul(float4(position, 1), Transform), g_ViewProjectionMatrix);
    p.z -= ViewBias * 0.00015 * p.w;
    o.position = p;
    o.color = color;
    return o;
}

// Pixel shader
float4 main(float4 color : COLOR0) : COLOR {
    return color;
}
