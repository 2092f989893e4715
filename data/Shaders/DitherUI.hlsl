// A two-colour checker pattern of single pixels anchored at c_Orig (vertex
// format Pos). The 2D position reaches the pixel stage as TEXCOORD0.

// Vertex shader
float4x4 g_WorldMatrix;
float g_ViewportInvWidth;
float g_ViewportInvHeight;

struct VsOut {
    float4 position : POSITION;
    float2 pixel : TEXCOORD0;
};

VsOut main(float3 position : POSITION0) {
    VsOut o;
    float4 p = mul(float4(position, 1), g_WorldMatrix);
    o.position = float4(p.x * 2 * g_ViewportInvWidth - 1, p.y * 2 * g_ViewportInvHeight - 1, p.z, 1);
    o.pixel = p.xy;
    return o;
}

// Pixel shader
float2 c_Orig;
float4 c_Color0;
float4 c_Color1;

float4 main(float2 pixel : TEXCOORD0) : COLOR {
    float2 cell = floor(pixel - c_Orig);
    float odd = fmod(abs(cell.x + cell.y), 2.0);
    return odd < 0.5 ? c_Color0 : c_Color1;
}
