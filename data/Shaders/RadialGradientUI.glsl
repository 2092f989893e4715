// Soft shapes around a segment (vertex format Pos; HORIZONTAL when the
// segment runs along +x). A pixel at distance d from the segment
// c_SegFrom-c_SegTo is inside when d < c_SegRadius; over the last
// c_GradRadius pixels its colour runs from c_CenterColor to c_BoundColor
// with the exponent c_Power; outside it is transparent, with one pixel of
// soft edge. c_FlatFrom/c_FlatTo cut an end square at the segment's end;
// c_CaveFrom/c_CaveTo hollow it (a disc of the radius around the end is
// taken out). With c_HalfFlat only the segment's side of the line
// c_HalfFrom-c_HalfTo is kept.

// Vertex shader
attribute vec3 Pos;
uniform mat4 g_WorldMatrix;
uniform float g_ViewportInvWidth;
uniform float g_ViewportInvHeight;

// Drawing-space pixels (y up, moved by the world matrix) to clip space.
vec4 ScreenPosition(vec3 p) {
    vec4 w = vec4(p, 1.0) * g_WorldMatrix;
    w.xyz /= w.w;
    return vec4(w.x * 2.0 * g_ViewportInvWidth - 1.0, w.y * 2.0 * g_ViewportInvHeight - 1.0, w.z, 1.0);
}
varying vec2 v_Pos;

void main() {
    gl_Position = ScreenPosition(Pos);
    v_Pos = Pos.xy;
}

// Fragment shader
uniform vec2 c_SegFrom;
uniform vec2 c_SegTo;
uniform vec4 c_CenterColor;
uniform vec4 c_BoundColor;
uniform float c_SegRadius;
uniform float c_GradRadius;
uniform float c_Power;
uniform float c_CaveFrom;
uniform float c_CaveTo;
uniform float c_FlatFrom;
uniform float c_FlatTo;
uniform vec2 c_HalfFrom;
uniform vec2 c_HalfTo;
uniform float c_HalfFlat;
varying vec2 v_Pos;

// Which side of the line a-b the point p lies on (sign of the cross product).
float Side(vec2 a, vec2 b, vec2 p) {
    vec2 e = b - a;
    return e.x * (p.y - a.y) - e.y * (p.x - a.x);
}

void main() {
    vec2 p = v_Pos;
#if defined(HORIZONTAL)
    float len = max(c_SegTo.x - c_SegFrom.x, 0.0001);
    vec2 dir = vec2(1.0, 0.0);
    float along = p.x - c_SegFrom.x;
#else
    vec2 seg = c_SegTo - c_SegFrom;
    float len = max(length(seg), 0.0001);
    vec2 dir = seg / len;
    float along = dot(p - c_SegFrom, dir);
#endif
    float d = length(p - (c_SegFrom + dir * clamp(along, 0.0, len)));
    float r = c_SegRadius;
    float keep = clamp(r - d + 0.5, 0.0, 1.0);
    // Square ends: nothing beyond the end point.
    if (along < 0.0 && (c_FlatFrom > 0.5 || c_CaveFrom > 0.5)) keep = 0.0;
    if (along > len && (c_FlatTo > 0.5 || c_CaveTo > 0.5)) keep = 0.0;
    // Hollow ends: the disc of the radius around the end point is taken out.
    if (c_CaveFrom > 0.5) keep *= clamp(length(p - c_SegFrom) - r + 0.5, 0.0, 1.0);
    if (c_CaveTo > 0.5) keep *= clamp(length(p - c_SegTo) - r + 0.5, 0.0, 1.0);
    if (c_HalfFlat > 0.5) {
        vec2 mid = (c_SegFrom + c_SegTo) * 0.5;
        if (Side(c_HalfFrom, c_HalfTo, p) * Side(c_HalfFrom, c_HalfTo, mid) < 0.0) keep = 0.0;
    }
    if (keep <= 0.0) discard;
    float g = max(c_GradRadius, 0.0001);
    float t = clamp((d - (r - g)) / g, 0.0, 1.0);
    vec4 c = mix(c_CenterColor, c_BoundColor, pow(t, max(c_Power, 0.0001)));
    gl_FragColor = vec4(c.rgb, c.a * keep);
}
