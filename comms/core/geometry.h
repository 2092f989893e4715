#pragma once
// Boxes, rectangles, planes and small geometry helpers built on the math types.

#include <algorithm>
#include <cstdint>

#include "comms/core/math.h"

namespace comms {

struct BoxExtent {
    cVec3 centre;
    cVec3 halfSize;
};

// Axis-aligned box. The empty box has min +1e30 and max -1e30 on every axis, so
// that extending it by any point makes it that point.
struct cBounds {
    cVec3 min, max;

    cBounds() {}
    cBounds(const cVec3& mn, const cVec3& mx) : min(mn), max(mx) {}

    void SetEmpty() {
        min.Set(1e30f, 1e30f, 1e30f);
        max.Set(-1e30f, -1e30f, -1e30f);
    }
    static cBounds Empty() {
        cBounds b;
        b.SetEmpty();
        return b;
    }
    // True when any component changed.
    bool Extend(const cVec3& p) {
        bool changed = false;
        for (int a = 0; a < 3; ++a) {
            if (p[a] < min[a]) min[a] = p[a], changed = true;
            if (p[a] > max[a]) max[a] = p[a], changed = true;
        }
        return changed;
    }
    void Inflate(const cVec3& v) { Inflate(v.x, v.y, v.z); }
    void Inflate(float x, float y, float z) {
        min -= cVec3(x, y, z);
        max += cVec3(x, y, z);
    }
    bool Union(const cBounds& b) {
        bool changed = false;
        for (int a = 0; a < 3; ++a) {
            if (b.min[a] < min[a]) min[a] = b.min[a], changed = true;
            if (b.max[a] > max[a]) max[a] = b.max[a], changed = true;
        }
        return changed;
    }
    bool Contains(const cVec3& p) const {
        return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z && p.z <= max.z;
    }
    cVec3 GetCenter() const { return (min + max) * 0.5f; }
    // Empty in x or y (z is not looked at).
    bool IsEmptyXY() const { return min.x > max.x || min.y > max.y; }
    cVec3 GetSize() const { return max - min; }
    BoxExtent GetCentreExtent() const { return {GetCenter(), GetSize() * 0.5f}; }
    float DistanceSq(const cVec3& p) const {
        float d = 0;
        for (int a = 0; a < 3; ++a) {
            if (p[a] < min[a]) d += (min[a] - p[a]) * (min[a] - p[a]);
            else if (p[a] > max[a]) d += (p[a] - max[a]) * (p[a] - max[a]);
        }
        return d;
    }
    static cBounds FromPoints(const cVec3* points, int n) {
        cBounds b = Empty();
        for (int i = 0; i < n; ++i) b.Extend(points[i]);
        return b;
    }
    // The box of n >= 1 points in the plane z = 0.
    static cBounds FromPoints2D(const cVec2* points, int n);

    // Corner i: x = max.x when ((i ^ (i >> 1)) + 1) is odd, y = max.y when bit 1
    // is set, z = max.z when bit 2 is set.
    void GetCorners(cVec3 out[8]) const;
    // Where the ray enters the box: true on a hit, t the ray parameter (it may be
    // negative for a box behind the origin; 0 when the origin is inside).
    bool IntersectRay(const cVec3& origin, const cVec3& dir, float& t) const;
    // The box of the eight transformed corners; the empty box stays empty.
    cBounds Transformed(const cMat4& m) const;
    void Transform(const cMat4& m) { *this = Transformed(m); }
};

// Rectangle by two corners.
struct cBounds2 {
    float x0, y0, x1, y1;

    cBounds2() {}
    cBounds2(float ax0, float ay0, float ax1, float ay1) : x0(ax0), y0(ay0), x1(ax1), y1(ay1) {}
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
    void SetEmpty() {
        x0 = y0 = 1e30f;
        x1 = y1 = -1e30f;
    }
    bool IsEmpty() const { return x0 > x1 || y0 > y1; }
    cVec2 Center() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
    void Offset(const cVec2& d) { Offset(d.x, d.y); }
    void Offset(float dx, float dy) { x0 += dx, x1 += dx, y0 += dy, y1 += dy; }
    void MoveMinXMaxYTo(const cVec2& p) { MoveMinXMaxYTo(p.x, p.y); }
    void MoveMinXMaxYTo(float x, float y) {
        x1 = x + (x1 - x0);
        y0 = y - (y1 - y0);
        x0 = x;
        y1 = y;
    }
    void MoveMaxXMaxYTo(const cVec2& p) { MoveMaxXMaxYTo(p.x, p.y); }
    void MoveMaxXMaxYTo(float x, float y) {
        x0 = x - (x1 - x0);
        y0 = y - (y1 - y0);
        x1 = x;
        y1 = y;
    }
    void SetMinXMaxY(float x, float y) { x0 = x, y1 = y; }
    void SetMaxXMinY(float x, float y) { x1 = x, y0 = y; }
    static cBounds2 Union(const cBounds2& a, const cBounds2& b) {
        return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
    }
    static cBounds2 Intersect(const cBounds2& a, const cBounds2& b) {
        return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    }
    // Both corners through the matrix; not re-sorted afterwards.
    void Transform(const cMat4& m);
    cBounds2 Transformed(const cMat4& m) const {
        cBounds2 r = *this;
        r.Transform(m);
        return r;
    }
    void Round();
    cBounds2 Rounded() const {
        cBounds2 r = *this;
        r.Round();
        return r;
    }
    // Anchor modes: bits 0-1 horizontal (0 left, 1 centre, 2 right), bits
    // 2-3 vertical (0 top, 1 centre, 2 bottom). Other modes change nothing.
    // One dimension set with the mode's anchor kept in place.
    void SetWidth(int mode, float width);
    void SetHeight(int mode, float height);
    // Moves the box, size kept, so that the mode's anchor lands on (x, y).
    void MoveTo(int mode, float x, float y);
    static bool NearlyEqual(const cBounds2& a, const cBounds2& b, float tol) {
        return std::fabs(a.x0 - b.x0) <= tol && std::fabs(a.y0 - b.y0) <= tol && std::fabs(a.x1 - b.x1) <= tol &&
               std::fabs(a.y1 - b.y1) <= tol;
    }
};

// Screen rectangle of the interface code.
struct cRect {
    float x, y, width, height;

    cRect() {}
    cRect(float ax, float ay, float w, float h) : x(ax), y(ay), width(w), height(h) {}
    void Set(float ax, float ay, float w, float h) { x = ax, y = ay, width = w, height = h; }
    void Inflate(float d) {
        x -= d, y -= d;
        width += 2 * d, height += 2 * d;
    }
    void Normalize() {
        if (width < 0) x += width, width = -width;
        if (height < 0) y += height, height = -height;
    }
    void Union(const cRect& o) {
        float r = std::max(x + width, o.x + o.width), b = std::max(y + height, o.y + o.height);
        x = std::min(x, o.x);
        y = std::min(y, o.y);
        width = r - x;
        height = b - y;
    }
    // Clips r to this rectangle on whole pixels; true when an area is left.
    bool ClipTo(cRect& r) const;
};

// Pixel rectangle that grows over the marked pixels of a width x height image.
struct DirtyRect {
    int32_t x0, y0, x1, y1, width, height;

    void Mark(int32_t x, int32_t y) {
        if (x < 0 || x >= width || y < 0 || y >= height) return;
        x0 = std::min(x0, x), y0 = std::min(y0, y);
        x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
};

// The points p with a*p.x + b*p.y + c*p.z + d = 0.
struct cPlane {
    float a, b, c, d;

    cVec3 Normal() const { return {a, b, c}; }
    void Set(const cVec3& point, const cVec3& normal) {
        a = normal.x, b = normal.y, c = normal.z;
        d = -normal.Dot(point);
    }
    // False, writing nothing, for a direction parallel to the plane.
    bool RayIntersect(const cVec3& origin, const cVec3& dir, float* t, cVec3* hit) const {
        float den = Normal().Dot(dir);
        if (den == 0) return false;
        float tt = -(Normal().Dot(origin) + d) / den;
        if (t) *t = tt;
        if (hit) *hit = origin + dir * tt;
        return true;
    }
    // The plane through three points; returns twice the triangle's area, or 0
    // (with the zero plane) for collinear points.
    float FromPoints(const cVec3& p1, const cVec3& p2, const cVec3& p3);
};

struct PivotRotation {
    cVec3 pivot;
    cVec3 axis;
    float angle;  // degrees
    cMat3 matrix;
    bool matrixValid;

    const cMat3& GetMatrix() {
        if (!matrixValid) {
            matrix = cMat3::RotationAxisAngle(axis, angle);
            matrixValid = true;
        }
        return matrix;
    }
    void Apply(cVec3& p) { p = (p - pivot) * GetMatrix() + pivot; }
};

struct cTriangle {
    cVec3 p[3];
    cTriangle() {}
    cTriangle(const cVec3& a, const cVec3& b, const cVec3& c) : p{a, b, c} {}
};

static_assert(sizeof(cBounds) == 24);
static_assert(sizeof(BoxExtent) == 24);
static_assert(sizeof(cBounds2) == 16);
static_assert(sizeof(cRect) == 16);
static_assert(sizeof(DirtyRect) == 24);
static_assert(sizeof(cPlane) == 16);
static_assert(sizeof(cTriangle) == 36);

// Angle in degrees wrapped into (-180, 180].
float WrapAngle180(float deg);
// floor(x + 0.5) with the sum in double precision: halves round up.
inline float RoundFloat(float x) { return float(std::floor(double(x) + 0.5)); }
inline cVec2 RoundPoint2(const cVec2& p) { return {RoundFloat(p.x), RoundFloat(p.y)}; }
inline void RoundPoint2InPlace(cVec2& p) { p = RoundPoint2(p); }

// The kind of a renderer texture (cImage::GetKind of the height and depth the
// renderer reports); 0 when no renderer answers for it.
int GetTextureKind(int texture);

}  // namespace comms
