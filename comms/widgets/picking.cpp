#include "comms/widgets/picking.h"

#include <cmath>

namespace comms {

void cSeg::Set(const cVec3& s, const cVec3& e, float tol) {
    start = s;
    end = e;
    tolerance = tol;
    cVec3 d = end - start;
    length = d.Length();
    if (length < DegenerateLength) {
        invLength = 1;
        dir = d;
    } else {
        invLength = 1.0f / length;
        dir = d * invLength;
    }
}

void cSeg::SetRay(const cVec3& origin, const cVec3& direction, float tol) { Set(origin, origin + direction, tol); }

cSegClosest cSeg::ClosestPoint(int flags, const cVec3& p) const {
    cSegClosest r;
    if (IsDegenerate()) {
        r.t = 0;
        r.point = start;
        return r;
    }
    float a = (p - start).Dot(dir);
    r.t = a * invLength;
    if ((flags & SegClampStart) && r.t <= 0)
        r.point = start;
    else if ((flags & SegClampEnd) && r.t >= 1)
        r.point = end;
    else
        r.point = start + dir * a;
    return r;
}

void ClosestPointsBetweenSegments(int flags, const cSeg& A, const cSeg& B, cVec3& outA, cVec3& outB) {
    cVec3 u = A.end - A.start, v = B.end - B.start, w = A.start - B.start;
    float a = u.Dot(u), b = u.Dot(v), c = v.Dot(v), d = u.Dot(w), e = v.Dot(w);
    float D = a * c - b * b;
    float sN, sD = D, tN, tD = D;
    if (D == 0) {
        sN = 0, sD = 1, tN = e, tD = c;
    } else {
        sN = b * e - c * d;
        tN = a * e - b * d;
        if ((flags & SegClampStart) && sN < 0) {
            sN = 0, tN = e, tD = c;
        } else if ((flags & SegClampEnd) && sN > sD) {
            sN = sD, tN = e + b, tD = c;
        }
    }
    if ((flags & SegClampStart2) && tN < 0) {
        tN = 0;
        if ((flags & SegClampStart) && -d < 0)
            sN = 0;
        else if ((flags & SegClampEnd) && -d > a)
            sN = sD;
        else
            sN = -d, sD = a;
    } else if ((flags & SegClampEnd2) && tN > tD) {
        tN = tD;
        if ((flags & SegClampStart) && (b - d) < 0)
            sN = 0;
        else if ((flags & SegClampEnd) && (b - d) > a)
            sN = sD;
        else
            sN = b - d, sD = a;
    }
    float s = std::fabs(sN) <= 0.001f ? 0.0f : sN / sD;
    float t = std::fabs(tN) <= 0.001f ? 0.0f : tN / tD;
    outA = A.start + u * s;
    outB = B.start + v * t;
}

float SegmentToSegmentDistance(int flags, const cSeg& a, const cSeg& b) {
    cVec3 pa, pb;
    ClosestPointsBetweenSegments(flags, a, b, pa, pb);
    return (pa - pb).Length();
}

float PointToSegmentDistance(int flags, const cSeg& seg, const cVec3& p) {
    return (seg.ClosestPoint(flags, p).point - p).Length();
}

cSphere cSphere::FromPoints(const cVec3* points, int count) {
    cSphere r;
    if (!points || count < 1) return r;
    cVec3 lo = points[0], hi = points[0];
    for (int i = 1; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::fmin(lo[k], points[i][k]);
            hi[k] = std::fmax(hi[k], points[i][k]);
        }
    cVec3 c = (lo + hi) * 0.5f;
    float best = 0;
    for (int i = 0; i < count; ++i) best = std::fmax(best, (points[i] - c).LengthSq());
    r.x = c.x, r.y = c.y, r.z = c.z;
    r.radius = std::sqrt(best);
    return r;
}

cSphere cSphere::FromPoints2D(const cVec2* points, int count) {
    cSphere r;
    if (!points || count < 1) return r;
    cVec2 lo = points[0], hi = points[0];
    for (int i = 1; i < count; ++i) {
        lo.x = std::fmin(lo.x, points[i].x), lo.y = std::fmin(lo.y, points[i].y);
        hi.x = std::fmax(hi.x, points[i].x), hi.y = std::fmax(hi.y, points[i].y);
    }
    float cx = (lo.x + hi.x) * 0.5f, cy = (lo.y + hi.y) * 0.5f;
    float best = 0;
    for (int i = 0; i < count; ++i) {
        float dx = points[i].x - cx, dy = points[i].y - cy;
        best = std::fmax(best, dx * dx + dy * dy);
    }
    r.x = cx, r.y = cy, r.z = 0;
    r.radius = std::sqrt(best);
    return r;
}

bool cSphere::RayIntersect(const cVec3& origin, const cVec3& d, float& outFar, float& outNear) const {
    cVec3 m = origin - Centre();
    float b = d.Dot(m);
    float c = d.Dot(d);
    float disc = b * b - c * (m.Dot(m) - radius * radius);
    if (!(disc >= 0)) return false;
    float root = std::sqrt(disc);
    outFar = (root - b) / c;
    outNear = (-b - root) / c;
    return true;
}

}  // namespace comms
