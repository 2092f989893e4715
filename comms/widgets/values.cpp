/*
 * Does the arithmetic behind rectangles, vectors, rotations, colours, eased motion, Bezier curves
 * and lookups, mostly in free functions that keep no state between calls. The direction helpers
 * build on one another: DirectionPerpendicular uses DirectionBasis, which uses SignedAngle2D.
 * Motion does keep state: MotionProfile::Setup lays out the phases, and Evaluate then loads the
 * phase for the asked time into a MotionSegment, which caches its last result.
 */
#include "comms/widgets/values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "comms/core/half.h"
#include "comms/core/timer.h"

namespace comms {

namespace bounds {
void Set(cBounds2& b, float x0, float y0, float x1, float y1) { b = cBounds2(x0, y0, x1, y1); }
void Inflate(cBounds2& b, float dx, float dy) {
    b.x0 -= dx, b.x1 += dx, b.y0 -= dy, b.y1 += dy;
}
void InitPosSize(cBounds2& b, float x, float y, float w, float h) { b = cBounds2(x, y, x + w, y + h); }
void MoveBottomLeftTo(cBounds2& b, float x, float y) {
    b.Offset(x - b.x0, y - b.y0);
}
void MoveCornerToX(cBounds2& b, float x) { b.Offset(x - b.x0, 0); }
void MoveBottomRightTo(cBounds2& b, const cVec2& p) { b.Offset(p.x - b.x1, p.y - b.y0); }
void MoveTopTo(cBounds2& b, float y) { b.Offset(0, y - b.y1); }
cVec2 ClampPoint(const cBounds2& b, const cVec2& p) {
    return {std::min(std::max(p.x, b.x0), b.x1), std::min(std::max(p.y, b.y0), b.y1)};
}
// The four tests are independent because one point can move opposite edges: a box started inside
// out, with x0 above x1, can take both from its first point.
bool AddPoint(cBounds2& b, const cVec2& p) {
    bool changed = false;
    if (p.x < b.x0) b.x0 = p.x, changed = true;
    if (p.y > b.y1) b.y1 = p.y, changed = true;
    if (p.x > b.x1) b.x1 = p.x, changed = true;
    if (p.y < b.y0) b.y0 = p.y, changed = true;
    return changed;
}
bool Include(cBounds2& b, const cBounds2& o) {
    cBounds2 u = cBounds2::Union(b, o);
    bool changed = u.x0 != b.x0 || u.y0 != b.y0 || u.x1 != b.x1 || u.y1 != b.y1;
    b = u;
    return changed;
}
cVec2 GetTopCentre(const cBounds2& b) { return {(b.x0 + b.x1) / 2, b.y1}; }
cVec2 GetBottomCentre(const cBounds2& b) { return {(b.x0 + b.x1) / 2, b.y0}; }
cVec2 GetLeftCentre(const cBounds2& b) { return {b.x0, (b.y0 + b.y1) / 2}; }
cVec2 GetRightCentre(const cBounds2& b) { return {b.x1, (b.y0 + b.y1) / 2}; }
// Width and height are read before an edge moves, since both depend on the edges; the other centre
// setters do the same. A 10 by 4 box anchored at (0, 0) gets x from -5 to 5 and y from -4 to 0.
void SetTopCentre(cBounds2& b, float x, float y) {
    float w = b.Width(), h = b.Height();
    b.x0 = x - w / 2, b.x1 = b.x0 + w, b.y1 = y, b.y0 = y - h;
}
void SetBottomCentre(cBounds2& b, float x, float y) {
    float w = b.Width(), h = b.Height();
    b.x0 = x - w / 2, b.x1 = b.x0 + w, b.y0 = y, b.y1 = y + h;
}
void SetLeftCentre(cBounds2& b, float x, float y) {
    float w = b.Width(), h = b.Height();
    b.x0 = x, b.x1 = x + w, b.y1 = y + h / 2, b.y0 = b.y1 - h;
}
void SetRightCentre(cBounds2& b, float x, float y) {
    float w = b.Width(), h = b.Height();
    b.x1 = x, b.x0 = x - w, b.y1 = y + h / 2, b.y0 = b.y1 - h;
}
void SetCentre(cBounds2& b, float x, float y) {
    float w = b.Width(), h = b.Height();
    b.x0 = x - w / 2, b.x1 = b.x0 + w, b.y1 = y + h / 2, b.y0 = b.y1 - h;
}
}  // namespace bounds

cMat4 TransposeMat4(const cMat4& m) {
    cMat4 r = m;
    std::swap(r.m[1], r.m[4]);
    std::swap(r.m[2], r.m[8]);
    std::swap(r.m[6], r.m[9]);
    std::swap(r.m[3], r.m[12]);
    std::swap(r.m[7], r.m[13]);
    std::swap(r.m[11], r.m[14]);
    return r;
}

// Expects unit vectors, as the dot product serves directly as the cosine. At 90 degrees and t =
// 0.5 both weights are sin 45 / sin 90 = 0.707, which keeps the result at unit length.
cVec3 Slerp(const cVec3& a, const cVec3& b, float t) {
    if (t <= 0) return a;
    if (t >= 1) return b;
    float d = a.Dot(b);
    float wa = 1 - t, wb = t;
    // Below about 2.6 degrees the sine in the divisor nears zero, so the linear weights stay in
    // use.
    if (1 - d > 0.001f) {
        float theta = d <= -1 ? 3.1415927f : (d >= 1 ? 0.0f : ACos(d));
        float s = Sin(theta);
        wa = Sin((1 - t) * theta) / s;
        wb = Sin(t * theta) / s;
    }
    return a * wa + b * wb;
}

// The cross product gives the side and the dot product the size: from (1, 0) to (0, 1) is +90, the
// other way round -90. Both vectors need a nonzero length, since the lengths divide the cosine.
float SignedAngle2D(const cVec2& a, const cVec2& b) {
    float sign = a.x * b.y - b.x * a.y >= 0 ? 1.0f : -1.0f;
    float la = Sqrt(a.x * a.x + a.y * a.y), lb = Sqrt(b.x * b.x + b.y * b.y);
    float c = (a.x * b.x + a.y * b.y) / (lb * la);
    float angle = c <= -1 ? 3.1415927f : (c >= 1 ? 0.0f : ACos(c));
    return angle * (180.0f / 3.1415927f) * sign;
}

// Turns v into a pitch p and a heading a measured from +z, then writes two unit axes at right
// angles to v and to each other. v = (1, 0, 0) gives a = 90 degrees, u1 = (0, 0, -1) and u2 = (0,
// 1, 0). A zero vector is handled like +z.
void DirectionBasis(const cVec3& v, cVec3& u1, cVec3& u2) {
    float len = v.Length();
    float ratio = len > 0 ? std::clamp(v.y / len, -1.0f, 1.0f) : 0.0f;
    float p = ASin(ratio);
    float a = 0;
    // A vertical v has no heading and would make SignedAngle2D divide by zero, so a stays 0 and u1
    // becomes the x axis.
    if (v.x != 0 || v.z != 0) a = SignedAngle2D(cVec2(v.x, v.z), cVec2(0, 1)) * (3.1415927f / 180.0f);
    float ca = Cos(a), sa = Sin(a), cp = Cos(p), sp = Sin(p);
    u1.Set(ca, 0, -sa);
    u2.Set(-sa * sp, cp, -ca * sp);
}

cVec3 DirectionPerpendicular(const cVec3& v) {
    cVec3 u1, u2;
    DirectionBasis(v, u1, u2);
    return u1;
}

// The largest component keeps its sign. The comparisons are strict, so a tie for the largest
// clears nothing: (2, 2, 1) is merely normalized.
cVec3 SnapToMajorAxis(const cVec3& v) {
    cVec3 r = v;
    float ax = Abs(v.x), ay = Abs(v.y), az = Abs(v.z);
    if (ax > ay && ax > az) r.y = r.z = 0;
    else if (ay > ax && ay > az) r.x = r.z = 0;
    else if (az > ax && az > ay) r.x = r.y = 0;
    r.Normalize();
    return r;
}

float AngleBetween(const cVec3& a, const cVec3& b) {
    float c = a.Dot(b) / (a.Length() * b.Length());
    if (c <= -1) return 180.0f;
    if (c >= 1) return 0.0f;
    return ACos(c) * (180.0f / 3.1415927f);
}

cVec3 RandomVector() {
    float x = RandomSigned();
    float y = RandomSigned();
    float z = RandomSigned();
    return {x, y, z};
}

// Draws again until the point falls inside the unit ball, which keeps directions from crowding
// towards the corners of a cube. The lower bound discards points too near the centre to normalize
// well.
cVec3 RandomUnitVector() {
    for (;;) {
        cVec3 v = RandomVector();
        float l = v.LengthSq();
        if (l >= 0.001f && l <= 1.0f) return v.Normalized();
    }
}

// The squared length is tested, so a length of 1.01 is already off by 0.0201.
bool IsUnitLength(const cVec3& v, float epsilon) { return Abs(v.LengthSq() - 1) <= epsilon; }

void RoundVec3(cVec3& v) {
    for (int i = 0; i < 3; ++i) v[i] = Floor(v[i] + 0.5f);
}

// The normal must have unit length for n . p + w to be a distance. With plane (0, 1, 0, -2) the
// point (5, 7, 1) lies 5 above it and lands on (5, 2, 1).
cVec3 ProjectOnPlane(const cVec4& plane, const cVec3& point) {
    cVec3 n(plane.x, plane.y, plane.z);
    return point - n * (n.Dot(point) + plane.w);
}

cVec3 ClampLength(const cVec3& v, float limit) {
    if (limit <= 0) return cVec3::Zero;
    float len = v.Length();
    if (len > limit) return v * (limit / len);
    return v;
}

// A quaternion and its negative are the same rotation, so the sign is chosen to make w
// non-negative before w is dropped. (0, 0, 0.6, -0.8) becomes (0, 0, -0.6, 0), and UnpackRotation
// brings back w = 0.8.
void PackRotation(cQuat& q) {
    if (q.w < 0) q.x = -q.x, q.y = -q.y, q.z = -q.z;
    q.w = 0;
}

void UnpackRotation(cQuat& q) {
    float r = std::clamp(1 - q.x * q.x - q.y * q.y - q.z * q.z, 0.0f, 1.0f);
    q.w = Sqrt(r);
}

bool IsRasterVertexValid(const cVec3& v) {
    if (!std::isfinite(v.x)) return false;
    for (int i = 0; i < 3; ++i)
        if (!(v[i] >= -100000.0f && v[i] <= 100000.0f)) return false;
    return true;
}

cMat4 FromTransform(const Transform& t) {
    cMat3 r = t.rotation.ToMat3();
    // Scale goes on the rows because row vectors multiply from the left: row 0 is the image of the
    // x axis, so it carries scale.x.
    for (int c = 0; c < 3; ++c) {
        r.m[c] *= t.scale.x;
        r.m[3 + c] *= t.scale.y;
        r.m[6 + c] *= t.scale.z;
    }
    return cMat4::FromMat3(r, t.translation);
}

Transform TransformFromMatrix(const cMat4& m) {
    Transform t;
    t.translation = cVec3(m.m[12], m.m[13], m.m[14]);
    t.rotation = m.GetRotationQuat();
    PackRotation(t.rotation);
    UnpackRotation(t.rotation);
    t.scale = m.GetAxisLengths();
    return t;
}

cVec3 RotateAboutCentre(const cVec3& p, PivotRotation& rotation) {
    cVec3 r = p;
    rotation.Apply(r);
    return r;
}

float MoveTowardsBy(float a, float b, float step) {
    float d = b - a;
    float s = d > 0 ? 1.0f : (d < 0 ? -1.0f : 0.0f);
    return a + s * std::min(Abs(d), step);
}

float MoveTowards(float a, float b, float speed) { return MoveTowardsBy(a, b, cTimer::GetFrameTime() * speed); }

uint8_t ChannelToByte(float v) {
    // The ends are settled before the cast, since converting a float beyond the byte range is
    // undefined. In between the value is rounded: 0.5 gives 128.
    if (v >= 1) return 255;
    if (v <= 0) return 0;
    return uint8_t(v * 255.0f + 0.5f);
}

void ColorToBytes(const float rgb[3], uint8_t out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = ChannelToByte(rgb[i]);
}

void BoundingSphere(const cBounds& box, cVec3& centre, float& radius) {
    centre = (box.min + box.max) * 0.5f;
    radius = (box.max - centre).Length();
}

uint32_t ToPacked(const cColor& c) {
    // Each byte is widened before its shift, as an alpha of 128 or more shifted by 24 would not
    // fit a signed int. Opaque red packs to 0xFF0000FF.
    return uint32_t(ChannelToByte(c.r)) | uint32_t(ChannelToByte(c.g)) << 8 | uint32_t(ChannelToByte(c.b)) << 16 |
           uint32_t(ChannelToByte(c.a)) << 24;
}

cColor ColorFromBytes(int r, int g, int b, int a) {
    const float k = 0.003921569f;
    return {r * k, g * k, b * k, a * k};
}

cColor ColorFromGrey(uint8_t grey, uint8_t alpha) {
    const float k = 1.0f / 255.0f;
    return {grey * k, grey * k, grey * k, alpha * k};
}

void Saturate(cColor& c) {
    c.r = std::clamp(c.r, 0.0f, 1.0f), c.g = std::clamp(c.g, 0.0f, 1.0f);
    c.b = std::clamp(c.b, 0.0f, 1.0f), c.a = std::clamp(c.a, 0.0f, 1.0f);
}

// ---- easing ----
float MotionSegment::Evaluate(float t) {
    // The cache is keyed on the time alone, so code that changes another field must also reset
    // lastTime, as MotionProfile does with -1.
    if (t == lastTime) return lastValue;
    if (t < start) return startValue;
    if (!(mode & 64)) t = std::min(t, start + length);
    float x = t - start;
    float u = length != 0 ? x / length : 0.0f;
    const float h = 0.70710677f;
    const float halfPi = 1.5707964f;
    float w = initialSpeed, lengthS = length * 0.001f;
    float v = lastValue;
    // Times are in milliseconds and speeds per second, hence the 0.001. With initialSpeed 0,
    // length 1000 and peakSpeed 10, the halfway point adds 1.25 in mode 4 and 3.75 in mode 8, and
    // both end 5 above startValue. An unknown mode repeats the previous value.
    switch (mode & ~64) {
        case 1: v = startValue + x * 0.001f * w; break;
        case 2: v = startValue + x * 0.001f * (w + peakSpeed); break;
        case 4: v = length == 0 ? startValue : startValue + u * w + 0.5f * u * u * lengthS * peakSpeed; break;
        case 8: v = length == 0 ? startValue : startValue + u * w + lengthS * (u - 0.5f * u * u) * peakSpeed; break;
        case 16:
            v = length == 0 ? startValue : startValue + u * w + (1 - Cos(u * halfPi)) * lengthS * h * peakSpeed;
            break;
        case 32: v = length == 0 ? startValue : startValue + u * w + Sin(u * halfPi) * lengthS * h * peakSpeed; break;
        default: break;
    }
    lastTime = t;
    lastValue = v;
    return v;
}

void MotionProfile::Setup(float start, float a, float d, float total, float from, float to) {
    startTime = start, accelerateTime = a, decelerateTime = d, startValue = from, endValue = to;
    if (total <= 0) return;
    // Ramps that do not fit are shortened in proportion: 300 and 100 in a total of 200 become 150
    // and 50. Taking d as the remainder makes cruiseTime come out as 0.
    if (total < a + d) {
        a = a * total / (a + d);
        d = total - a;
        accelerateTime = a, decelerateTime = d;
    }
    cruiseTime = total - a - d;
    // A ramp covers half of what full speed would in the same time. From 0 to 80 in 1000 with two
    // ramps of 200, the speed is 80 * 1000 / (200 + 600) = 100.
    segment.peakSpeed = (to - from) * 1000.0f / ((a + d) / 2 + cruiseTime);
    if (a != 0) segment.mode = 4, segment.length = a;
    else if (cruiseTime == 0) segment.mode = 8, segment.length = d;
    else segment.mode = 2, segment.length = cruiseTime;
    segment.start = start;
    segment.startValue = from;
    segment.initialSpeed = 0;
    segment.lastTime = -1;
}

// Picks the phase from the elapsed time and works out the value it begins with, forward from
// startValue for the cruise and back from endValue for the slowdown; in the example in Setup these
// are 10 and 70.
float MotionProfile::Evaluate(float t) {
    float e = t - startTime;
    int mode;
    float s, len, v;
    if (e < accelerateTime) {
        mode = 4, s = startTime, len = accelerateTime, v = startValue;
    } else if (e < accelerateTime + cruiseTime) {
        mode = 2, s = startTime + accelerateTime, len = cruiseTime;
        v = startValue + accelerateTime * 0.001f * 0.5f * segment.peakSpeed;
    } else {
        mode = 8, s = startTime + accelerateTime + cruiseTime, len = decelerateTime;
        v = endValue - decelerateTime * 0.001f * 0.5f * segment.peakSpeed;
    }
    if (mode != segment.mode || s != segment.start) {
        segment.mode = mode, segment.start = s, segment.length = len, segment.startValue = v;
        segment.initialSpeed = 0;
        segment.lastTime = -1;
    }
    return segment.Evaluate(t);
}

void MotionProfile::Reset() { *this = MotionProfile(); }

// ---- Bezier ----
void SplitBezier(const cVec3 p[4], cVec3 first[4], cVec3 second[4]) {
    cVec3 a = (p[0] + p[1]) * 0.5f, b = (p[1] + p[2]) * 0.5f, c = (p[2] + p[3]) * 0.5f;
    cVec3 ab = (a + b) * 0.5f, bc = (b + c) * 0.5f, m = (ab + bc) * 0.5f;
    // The end points are copied before the writes, so first or second may be p itself.
    cVec3 p0 = p[0], p3 = p[3];
    first[0] = p0, first[1] = a, first[2] = ab, first[3] = m;
    second[0] = m, second[1] = bc, second[2] = c, second[3] = p3;
}

float ParameterAtLength(const cVec3 p[4], float length, float step) {
    if (length <= 0) return 0;
    if (!(step > 0)) return 1;
    float sum = 0;
    for (int i = 0;; ++i) {
        float t = i * step;
        if (t > 1) break;
        float chord = curve_detail::Eval(p, t).Distance(curve_detail::Eval(p, t + step));
        float after = sum + chord;
        if (after >= length) {
            // Interpolates within the chord that crosses the target: with 4 walked at t = 0.3, a
            // chord of 2 and a step of 0.1, a length of 5 gives 0.35.
            float f = after > sum ? std::clamp((length - sum) / (after - sum), 0.0f, 1.0f) : 0.0f;
            return t + step * f;
        }
        sum = after;
    }
    return 1;
}

// ---- searching ----
int BinarySearch(const void* list, int count, int elementSize, const void* key,
                 int (*compare)(const void* key, const void* element)) {
    // The list must be sorted in the order compare uses. On equality hi moves down to mid, so
    // duplicates yield the first of them: key 5 in 2, 5, 5, 9 gives index 1. The last compare
    // tells a hit from a mere neighbour.
    if (count <= 0 || !list) return -1;
    const char* base = static_cast<const char*>(list);
    int lo = 0, hi = count - 1;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (compare(key, base + size_t(mid) * elementSize) > 0) lo = mid + 1;
        else hi = mid;
    }
    return compare(key, base + size_t(lo) * elementSize) == 0 ? lo : -1;
}

int CompareGlyphCode(uint16_t key, uint16_t glyph) {
    if (glyph < key) return 1;
    if (glyph > key) return -1;
    return 0;
}

int CompareStrings(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // Bytes from 128 up count as negative whatever the sign of plain char, so they sort before
        // ASCII: 0xE9 is -23.
        signed char ca = static_cast<signed char>(*a), cb = static_cast<signed char>(*b);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

// ---- NamedBuffer ----
bool ReadInt2(NamedBuffer& buffer, int32_t out[2]) { return buffer.ReadInt(out[0]) && buffer.ReadInt(out[1]); }

// Copies raw 32-bit patterns without numeric conversion. If the second pair fails, out[0] and
// out[1] are already written and the first pair is already read.
bool ReadFloat4(NamedBuffer& buffer, float out[4]) {
    int32_t v[2];
    if (!ReadInt2(buffer, v)) return false;
    std::memcpy(out, v, 8);
    if (!ReadInt2(buffer, v)) return false;
    std::memcpy(out + 2, v, 8);
    return true;
}

void WriteFloat4(NamedBuffer& buffer, const float v[4]) {
    for (int i = 0; i < 4; ++i) buffer.WriteFloat(v[i]);
}

void AppendSlash(cStr& text) {
    // An empty text has no last character to look at, and a lone slash would turn it into the
    // root.
    if (text.IsEmpty()) return;
    char last = text[text.length - 1];
    if (last != '\\' && last != '/') text.Append("/");
}

}  // namespace comms
