#pragma once
// Small value operations shared by the widgets, themes, cameras, manipulators,
// fonts and codecs: rectangle anchors, vector and rotation helpers, colour
// packing, an easing profile, Bezier halving and measuring, a binary search,
// a Shell sort and the fixed-size reads and writes of NamedBuffer.

#include <cstdint>
#include <utility>

#include "comms/core/curve.h"
#include "comms/core/geometry.h"
#include "comms/core/math.h"
#include "comms/core/namedbuffer.h"
#include "comms/core/str.h"
#include "comms/widgets/image_values.h"

namespace comms {

// ---- rectangles (corner form, y up) ----
namespace bounds {
void Set(cBounds2& b, float x0, float y0, float x1, float y1);
void Inflate(cBounds2& b, float dx, float dy);
void InitPosSize(cBounds2& b, float x, float y, float w, float h);
void MoveBottomLeftTo(cBounds2& b, float x, float y);
void MoveCornerToX(cBounds2& b, float x);
void MoveBottomRightTo(cBounds2& b, const cVec2& p);
void MoveTopTo(cBounds2& b, float y);
cVec2 ClampPoint(const cBounds2& b, const cVec2& p);
// Grows b to hold p; true when it changed.
bool AddPoint(cBounds2& b, const cVec2& p);
// Union in place; true when any field changed.
bool Include(cBounds2& b, const cBounds2& other);
cVec2 GetTopCentre(const cBounds2& b);
cVec2 GetBottomCentre(const cBounds2& b);
cVec2 GetLeftCentre(const cBounds2& b);
cVec2 GetRightCentre(const cBounds2& b);
void SetTopCentre(cBounds2& b, float x, float y);
void SetBottomCentre(cBounds2& b, float x, float y);
void SetLeftCentre(cBounds2& b, float x, float y);
void SetRightCentre(cBounds2& b, float x, float y);
void SetCentre(cBounds2& b, float x, float y);
}  // namespace bounds

// ---- wrapping ----
// a brought into [lo, hi); count (when not null) = periods removed. A zero
// period gives lo and a count of 0.
inline float WrapValue(float a, float lo, float hi, int* count) { return WrapRange(a, lo, hi, count); }

// ---- vectors and rotations ----
cMat4 TransposeMat4(const cMat4& m);
cVec3 Slerp(const cVec3& a, const cVec3& b, float t);
void DirectionBasis(const cVec3& v, cVec3& u1, cVec3& u2);
cVec3 DirectionPerpendicular(const cVec3& v);
cVec3 SnapToMajorAxis(const cVec3& v);
float AngleBetween(const cVec3& a, const cVec3& b);
cVec3 RandomVector();
cVec3 RandomUnitVector();
bool IsUnitLength(const cVec3& v, float epsilon);
// Each component := floor(component + 0.5), in place.
void RoundVec3(cVec3& v);
cVec3 ProjectOnPlane(const cVec4& plane, const cVec3& point);
cVec3 ClampLength(const cVec3& v, float limit);
// Degrees between a and b, signed by the 2D cross product a x b (>= 0: +).
float SignedAngle2D(const cVec2& a, const cVec2& b);
// w < 0 flips x, y, z; w := 0.
void PackRotation(cQuat& q);
// w := sqrt(clamp(1 - x^2 - y^2 - z^2, 0, 1)).
void UnpackRotation(cQuat& q);
bool IsRasterVertexValid(const cVec3& v);
inline cVec4 FromPoint(const cVec3& p) { return {p.x, p.y, p.z, 1}; }
inline cVec3 FromHomogeneous(const cVec4& v) { return {v.x / v.w, v.y / v.w, v.z / v.w}; }
inline cVec3 Midpoint(const cVec3& a, const cVec3& b) { return (a + b) * 0.5f; }
inline cQuat Negate(const cQuat& q) { return {-q.x, -q.y, -q.z, -q.w}; }
// Adds other[0] and other[1] to pair[0] and pair[1].
inline void AddVec3Pair(cVec3 pair[2], const cVec3 other[2]) {
    pair[0] += other[0];
    pair[1] += other[1];
}
// Centre of the box and the distance from it to the box's max corner.
void BoundingSphere(const cBounds& box, cVec3& centre, float& radius);
// a + sign(b - a) min(|b - a|, frame time * speed).
float MoveTowards(float a, float b, float speed);
float MoveTowardsBy(float a, float b, float step);

// The two approach rates of a window's animation settings (units per second).
struct MotionRates {
    float first = 0;
    float second = 0;
    // current + sign(target - current) min(|target - current|, frame time * rate).
    float MoveTowardFirstRate(float current, float target) const { return MoveTowards(current, target, first); }
    float MoveTowardSecondRate(float current, float target) const { return MoveTowards(current, target, second); }
};

// True when predicate(element, value) holds for some element, tried in order.
template <class List, class Value, class Predicate>
bool AnyOf(const List& list, const Value& value, Predicate predicate) {
    for (int i = 0; i < list.count; ++i)
        if (predicate(list.items[i], value)) return true;
    return false;
}

// Exchanges the texts of two strings.
inline void SwapStrings(cStr& a, cStr& b) { std::swap(a, b); }

// ---- transforms ----
struct Transform {
    cVec3 translation;
    cQuat rotation;  // unit length
    cVec3 scale;
};
// Scale, then rotation, then translation: p' = p S R T (row vectors).
cMat4 FromTransform(const Transform& t);
// Translation from elements 12..14, the rotation with w >= 0, the scale as the
// lengths of the three axis rows.
Transform TransformFromMatrix(const cMat4& m);
// centre + rotate(p - centre); a stale rotation matrix is rebuilt first.
cVec3 RotateAboutCentre(const cVec3& p, PivotRotation& rotation);

inline void SwapFloats(float& a, float& b) { std::swap(a, b); }
inline void SwapVec3(cVec3& a, cVec3& b) { std::swap(a, b); }
inline void CopyInts3(int dst[3], const int src[3]) { dst[0] = src[0], dst[1] = src[1], dst[2] = src[2]; }

// ---- colours ----
// R | G << 8 | B << 16 | A << 24, each channel clamped and rounded.
uint32_t ToPacked(const cColor& c);
uint8_t ChannelToByte(float v);
void ColorToBytes(const float rgb[3], uint8_t out[3]);
cColor ColorFromBytes(int r, int g, int b, int a);
cColor ColorFromGrey(uint8_t grey, uint8_t alpha);
void Saturate(cColor& c);

// ---- easing ----
struct MotionSegment {
    int mode = 1;  // 1 linear, 2 cruise, 4 accelerate, 8 decelerate, 16 cosine, 32 sine; 64 = no stop at the end
    float start = 0, length = 0, startValue = 0, initialSpeed = 0, peakSpeed = 0;
    float lastTime = -1, lastValue = 0;
    float Evaluate(float t);
};

struct MotionProfile {
    float startTime = 0, accelerateTime = 0, cruiseTime = 0, decelerateTime = 0;
    float startValue = 0, endValue = 0;
    MotionSegment segment;
    void Setup(float start, float accelerate, float decelerate, float total, float from, float to);
    float Evaluate(float t);
    void Reset();
};

// ---- Bezier segments ----
// de Casteljau halves at t = 0.5 (control points only).
void SplitBezier(const cVec3 p[4], cVec3 first[4], cVec3 second[4]);
// Parameter where the chord length walked in steps of step reaches length; 0
// for length <= 0, 1 when the curve is shorter or the step is not positive.
float ParameterAtLength(const cVec3 p[4], float length, float step);

// ---- searching and sorting ----
// compare(key, element) > 0 when the element lies before the key.
int BinarySearch(const void* list, int count, int elementSize, const void* key,
                 int (*compare)(const void* key, const void* element));
int CompareGlyphCode(uint16_t key, uint16_t glyph);
int CompareStrings(const char* a, const char* b);

template <class T, class Less>
void ShellSort(T* items, int count, Less compare) {  // compare(a, b) < 0: a goes first
    for (int gap = count / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < count; ++i) {
            T taken = items[i];
            int j = i;
            while (j >= gap && compare(taken, items[j - gap]) < 0) {
                items[j] = items[j - gap];
                j -= gap;
            }
            items[j] = taken;
        }
    }
}

// ---- NamedBuffer fixed-size access ----
// Two int32 values; each needs 4 bytes left. The first stays read when the
// second fails.
bool ReadInt2(NamedBuffer& buffer, int32_t out[2]);
bool ReadFloat4(NamedBuffer& buffer, float out[4]);
void WriteFloat4(NamedBuffer& buffer, const float v[4]);

// ---- texts ----
void AppendSlash(cStr& text);

}  // namespace comms
