// Soft shapes around a segment (vertex format Pos; HORIZONTAL when the
// segment runs along +x). A pixel at distance d from the segment
// c_SegFrom-c_SegTo is inside when d <= c_SegRadius; over the last
// c_GradRadius pixels its colour runs from c_CenterColor to c_BoundColor
// with the exponent c_Power; outside it is transparent, with one pixel of
// soft edge. Beyond an end the distance is the round cap's, or with
// c_FlatFrom/c_FlatTo the distance across the segment (a square end that the
// caller's scissor box cuts); c_CaveFrom/c_CaveTo turn the end's distance
// inside out, hollowing it. With c_HalfFlat only the side of the line
// c_HalfFrom-c_HalfTo that holds the segment is kept.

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

void main() {
    vec2 p = v_Pos;
#if defined(HORIZONTAL)
    vec2 dir = vec2(1.0, 0.0);
    float len = c_SegTo.x - c_SegFrom.x;
#else
    vec2 seg = c_SegTo - c_SegFrom;
    float len = length(seg);
    vec2 dir = len > 0.0 ? seg / len : vec2(1.0, 0.0);
#endif
    vec2 rel = p - c_SegFrom;
    float t = dot(rel, dir);
    float across = dot(rel, vec2(dir.y, -dir.x));
    float d;
    if (t < 0.0) {
        d = c_FlatFrom > 0.5 ? abs(across) : length(vec2(t, across));
        if (c_CaveFrom > 0.5) d = c_SegRadius - min(d, c_SegRadius);
    } else if (t > len) {
        d = c_FlatTo > 0.5 ? abs(across) : length(vec2(t - len, across));
        if (c_CaveTo > 0.5) d = c_SegRadius - min(d, c_SegRadius);
    } else {
        d = abs(across);
    }
    if (d > c_SegRadius) discard;
    if (c_HalfFlat > 0.5) {
        vec2 h = c_HalfTo - c_HalfFrom;
        vec2 mid = (c_SegFrom + c_SegTo) * 0.5;
        float side = h.x * (p.y - c_HalfFrom.y) - h.y * (p.x - c_HalfFrom.x);
        float keep = h.x * (mid.y - c_HalfFrom.y) - h.y * (mid.x - c_HalfFrom.x);
        if (side * keep < 0.0) discard;
    }
    float g = max(c_GradRadius, 0.0001);
    float k = clamp((d - (c_SegRadius - g)) / g, 0.0, 1.0);
    vec4 c = mix(c_CenterColor, c_BoundColor, pow(k, max(c_Power, 0.0001)));
    // A one-pixel soft edge.
    c.a *= clamp(c_SegRadius - d + 0.5, 0.0, 1.0);
    gl_FragColor = c;
}
