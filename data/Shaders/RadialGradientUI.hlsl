// Soft shapes around a segment (vertex format Pos). Each pixel is shaded by
// its distance d to the segment c_SegFrom-c_SegTo: inside c_SegRadius the
// colour runs from c_CenterColor to c_BoundColor over the last c_GradRadius
// pixels with the exponent c_Power; outside it is transparent. c_CaveFrom /
// c_CaveTo hollow an end, c_FlatFrom / c_FlatTo cut it square, c_HalfFlat
// keeps the side of the line c_HalfFrom-c_HalfTo that holds the segment.
// HORIZONTAL: the segment runs along +x. The drawing-space position reaches
// the pixel stage as TEXCOORD0.

// Vertex shader
float4x4 g_WorldMatrix;
float g_ViewportInvWidth;
float g_ViewportInvHeight;

struct VsOut {
    float4 position : POSITION;
    float2 pos : TEXCOORD0;
};

VsOut main(float3 position : POSITION0) {
    VsOut o;
    float4 p = mul(float4(position, 1), g_WorldMatrix);
    o.position = float4(p.x * 2 * g_ViewportInvWidth - 1, p.y * 2 * g_ViewportInvHeight - 1, p.z, 1);
    o.pos = position.xy;
    return o;
}

// Pixel shader
float2 c_SegFrom;
float2 c_SegTo;
float4 c_CenterColor;
float4 c_BoundColor;
float c_SegRadius;
float c_GradRadius;
float c_Power;
float c_CaveFrom;
float c_CaveTo;
float c_FlatFrom;
float c_FlatTo;
float2 c_HalfFrom;
float2 c_HalfTo;
float c_HalfFlat;

float4 main(float2 pos : TEXCOORD0) : COLOR {
#if defined(HORIZONTAL)
    float2 dir = float2(1, 0);
    float len = c_SegTo.x - c_SegFrom.x;
#else
    float2 seg = c_SegTo - c_SegFrom;
    float len = length(seg);
    float2 dir = len > 0 ? seg / len : float2(1, 0);
#endif
    float2 rel = pos - c_SegFrom;
    float t = dot(rel, dir);
    float2 normal = float2(dir.y, -dir.x);
    float across = dot(rel, normal);
    float d;
    if (t < 0) {
        // Start end: round, square or hollowed.
        if (c_FlatFrom > 0.5) d = abs(across);
        else d = length(float2(t, across));
        if (c_CaveFrom > 0.5) d = c_SegRadius - min(d, c_SegRadius);
    } else if (t > len) {
        if (c_FlatTo > 0.5) d = abs(across);
        else d = length(float2(t - len, across));
        if (c_CaveTo > 0.5) d = c_SegRadius - min(d, c_SegRadius);
    } else {
        d = abs(across);
    }
    if (d > c_SegRadius) return float4(0, 0, 0, 0);
    if (c_HalfFlat > 0.5) {
        float2 h = c_HalfTo - c_HalfFrom;
        float2 mid = (c_SegFrom + c_SegTo) * 0.5;
        float side = h.x * (pos.y - c_HalfFrom.y) - h.y * (pos.x - c_HalfFrom.x);
        float keep = h.x * (mid.y - c_HalfFrom.y) - h.y * (mid.x - c_HalfFrom.x);
        if (side * keep < 0) return float4(0, 0, 0, 0);
    }
    float g = max(c_GradRadius, 0.0001);
    float k = saturate((d - (c_SegRadius - g)) / g);
    float4 c = lerp(c_CenterColor, c_BoundColor, pow(k, max(c_Power, 0.0001)));
    // A one-pixel soft edge.
    c.a *= saturate(c_SegRadius - d + 0.5);
    return c;
}
