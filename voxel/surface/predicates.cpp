// Geometric tests of the surface engine (see predicates.h).
#include "voxel/surface/predicates.h"

#include <cmath>
#include <utility>

#include "paint/pens/brush_dabs.h"
#include "voxel/cells/cell_mesh.h"

namespace voxel {

using comms::cVec3;

namespace {

inline cVec3 V(const float p[3]) { return cVec3(p[0], p[1], p[2]); }

}  // namespace

// k is the place of the triangle's first corner in indices, not a triangle number. Corner by
// corner, an index with no live vertex gives false, and an index past the reference copy gives
// true, because there is no earlier position to compare with.
bool TriangleChanged(int k, const CellMesh& mesh, const PtrDynArray<uint16_t>& indices) {
    if (k < 0 || k + 2 >= indices.Count()) return false;
    const int live = mesh.vertices.Count();
    const int reference = mesh.referenceVertices.Count();
    for (int c = 0; c < 3; ++c) {
        const int i = indices[k + c];
        if (i >= live) return false;
        if (i >= reference) return true;
    }
    for (int c = 0; c < 3; ++c) {
        const int i = indices[k + c];
        // Each index is now known to be below both counts, so both arrays can be read. One corner
        // more than 0.001 from its reference place is enough.
        const cVec3 d = V(mesh.vertices[i].position) - V(mesh.referenceVertices[i].position);
        if (d.FastLength() > 0.001f) return true;
    }
    return false;
}

bool TriangleInDabRegion(int k, const PtrDynArray<CellVertex>& vertices, const PtrDynArray<uint16_t>& indices,
                         bool grow) {
    if (k < 0 || k + 2 >= indices.Count()) return false;
    const int n = vertices.Count();
    const int i0 = indices[k], i1 = indices[k + 1], i2 = indices[k + 2];
    if (i0 >= n || i1 >= n || i2 >= n) return false;
    const cVec3 p0 = V(vertices[i0].position), p1 = V(vertices[i1].position), p2 = V(vertices[i2].position);
    if (!grow) return paint::DabList.AnyCornerInDabBox(p0, p1, p2);
    // The margin handed over is the length of the edge p0-p1 alone, so it depends on which corner
    // comes first in the index list.
    return paint::DabList.AnyCornerInGrownDabBox(p0, p1, p2, (p1 - p0).FastLength());
}

// ---------------------------------------------------------------------------
// Triangle against triangle

namespace {

// Edge (v0, v0 + (ax, ay)) of one triangle against the edge u0-u1 of the
// other, in the 2D frame (i0, i1).
bool EdgeEdge(float ax, float ay, const float* v0, const float* u0, const float* u1, int i0, int i1) {
    // Solves v0 + t * (ax, ay) = u0 + s * (u1 - u0), where t = d / f and s = e / f. For v0 (0, 0),
    // direction (2, 0), u0 (1, -1) and u1 (1, 1) this gives f = 4, d = 2 and e = 2, so the edges
    // meet halfway along both.
    const float bx = u0[i0] - u1[i0], by = u0[i1] - u1[i1];
    const float cx = v0[i0] - u0[i0], cy = v0[i1] - u0[i1];
    const float f = ay * bx - ax * by;
    const float d = by * cx - bx * cy;
    // Keeping d between 0 and f, mirrored when f is negative, keeps t between 0 and 1 without a
    // division. Ends count as met. Parallel edges have f = 0 and report no crossing, even when
    // they overlap.
    if ((f > 0 && d >= 0 && d <= f) || (f < 0 && d <= 0 && d >= f)) {
        const float e = ax * cy - ay * cx;
        if (f > 0) {
            if (e >= 0 && e <= f) return true;
        } else {
            if (e <= 0 && e >= f) return true;
        }
    }
    return false;
}

bool EdgeAgainstEdges(const float* v0, const float* v1, const float* u0, const float* u1, const float* u2, int i0,
                      int i1) {
    const float ax = v1[i0] - v0[i0], ay = v1[i1] - v0[i1];
    return EdgeEdge(ax, ay, v0, u0, u1, i0, i1) || EdgeEdge(ax, ay, v0, u1, u2, i0, i1) ||
           EdgeEdge(ax, ay, v0, u2, u0, i0, i1);
}

// The side of p of the line through u and w.
float LineSide(const float* p, const float* u, const float* w, int i0, int i1) {
    const float a = w[i1] - u[i1];
    const float b = -(w[i0] - u[i0]);
    const float c = -a * u[i0] - b * u[i1];
    return a * p[i0] + b * p[i1] + c;
}

bool PointInTriangle(const float* p, const float* u0, const float* u1, const float* u2, int i0, int i1) {
    const float d0 = LineSide(p, u0, u1, i0, i1);
    const float d1 = LineSide(p, u1, u2, i0, i1);
    const float d2 = LineSide(p, u2, u0, i0, i1);
    // Only equal signs are asked for, so the winding of the triangle does not matter. A point on a
    // border line gives a 0 and counts as outside.
    return d0 * d1 > 0.0f && d0 * d2 > 0.0f;
}

// The quantities of one triangle's stretch on the intersection line: the
// corner alone on its side (i) and the two others (j < k).
struct Stretch {
    // The stretch ends at a + b / x0 and a + c / x1, kept as separate terms to put off the
    // divisions. A lone corner at 0 with distance 1, and others at 4 and 6 with distances -3 and
    // -1, give b = 4, c = 6, x0 = 4 and x1 = 2, hence ends at 1 and 3.
    float a, b, c, x0, x1;
};

// False when the three distances are all 0 (the triangles lie in one plane).
bool MakeStretch(const float p[3], const float dist[3], Stretch& s) {
    int i;
    // Two corners on one side leave the third alone. When zeros occur, the corner picked still
    // differs in distance from both others, which keeps x0 and x1 away from 0: distances 0, -2, 0
    // pick corner 1. The caller has already dismissed three distances of one sign.
    if (dist[0] * dist[1] > 0.0f)
        i = 2;
    else if (dist[0] * dist[2] > 0.0f)
        i = 1;
    else if (dist[1] * dist[2] > 0.0f || dist[0] != 0.0f)
        i = 0;
    else if (dist[1] != 0.0f)
        i = 1;
    else if (dist[2] != 0.0f)
        i = 2;
    else
        return false;
    const int j = i == 0 ? 1 : 0;
    const int k = i == 2 ? 1 : 2;
    s.a = p[i];
    s.b = (p[j] - p[i]) * dist[i];
    s.c = (p[k] - p[i]) * dist[i];
    s.x0 = dist[i] - dist[j];
    s.x1 = dist[i] - dist[k];
    return true;
}

void Sort2(float& lo, float& hi) {
    if (lo > hi) std::swap(lo, hi);
}

enum class Touching { Counts, Harmless };

// The interval-overlap test. With Touching::Harmless a distance of magnitude
// below 1e-7 ends the test with 0; otherwise it is taken as 0. distToB
// receives the signed distances of a's corners to b's plane.
int IntersectCore(const float* a0, const float* a1, const float* a2, const float* b0, const float* b1,
                  const float* b2, Touching touching, float distToB[3]) {
    constexpr float kEpsilon = 1e-7f;
    const cVec3 A0 = V(a0), A1 = V(a1), A2 = V(a2), B0 = V(b0), B1 = V(b1), B2 = V(b2);

    // b's corners against a's plane.
    const cVec3 n1 = cVec3::Cross(A1 - A0, A2 - A0);
    // The normal keeps its full length, so these values are distances times twice the triangle's
    // area, and kEpsilon is compared with that product.
    const float d1 = -n1.Dot(A0);
    float du[3] = {n1.Dot(B0) + d1, n1.Dot(B1) + d1, n1.Dot(B2) + d1};
    for (float& d : du)
        if (std::fabs(d) < kEpsilon) {
            if (touching == Touching::Harmless) return 0;
            d = 0.0f;
        }
    if (du[0] * du[1] > 0.0f && du[0] * du[2] > 0.0f) return 0;

    // a's corners against b's plane.
    const cVec3 n2 = cVec3::Cross(B1 - B0, B2 - B0);
    const float d2 = -n2.Dot(B0);
    float dv[3] = {n2.Dot(A0) + d2, n2.Dot(A1) + d2, n2.Dot(A2) + d2};
    // Taken before small values are set to 0. The returns above leave distToB unwritten, so a
    // caller may read it only after a result of 1.
    for (int i = 0; i < 3; ++i) distToB[i] = dv[i];
    for (float& d : dv)
        if (std::fabs(d) < kEpsilon) {
            if (touching == Touching::Harmless) return 0;
            d = 0.0f;
        }
    if (dv[0] * dv[1] > 0.0f && dv[0] * dv[2] > 0.0f) return 0;

    // Project on the largest axis of the intersection line's direction.
    const cVec3 dir = cVec3::Cross(n1, n2);
    // Order along the line survives projection on one axis, and the largest component loses the
    // least precision.
    int axis = 0;
    float best = std::fabs(dir.x);
    if (std::fabs(dir.y) > best) {
        best = std::fabs(dir.y);
        axis = 1;
    }
    if (std::fabs(dir.z) > best) axis = 2;
    const float pa[3] = {a0[axis], a1[axis], a2[axis]};
    const float pb[3] = {b0[axis], b1[axis], b2[axis]};

    Stretch s1, s2;
    if (!MakeStretch(pa, dv, s1)) {
        const float n[3] = {n1.x, n1.y, n1.z};
        return CoplanarTrianglesOverlap(n, a0, a1, a2, b0, b1, b2);
    }
    // The two sets of distances scale with different normals, so b's can all be rounded to 0 while
    // a's are not.
    if (!MakeStretch(pb, du, s2)) {
        const float n[3] = {n1.x, n1.y, n1.z};
        return CoplanarTrianglesOverlap(n, a0, a1, a2, b0, b1, b2);
    }

    // Both stretches are multiplied by the same xxyy instead of being divided, which leaves their
    // order unchanged. With x0 = 4 and x1 = 2, ends at 1 and 3 become 8 * yy and 24 * yy when a is
    // 0.
    const float xx = s1.x0 * s1.x1;
    const float yy = s2.x0 * s2.x1;
    const float xxyy = xx * yy;
    float t = s1.a * xxyy;
    float lo1 = t + s1.b * s1.x1 * yy;
    float hi1 = t + s1.c * s1.x0 * yy;
    t = s2.a * xxyy;
    float lo2 = t + s2.b * xx * s2.x1;
    float hi2 = t + s2.c * xx * s2.x0;
    Sort2(lo1, hi1);
    Sort2(lo2, hi2);
    // Stretches that meet only at an end count as overlapping.
    if (hi1 < lo2 || hi2 < lo1) return 0;
    return 1;
}

}  // namespace

int CoplanarTrianglesOverlap(const float n[3], const float a0[3], const float a1[3], const float a2[3],
                             const float b0[3], const float b1[3], const float b2[3]) {
    // Dropping the axis where the normal is largest keeps the projected triangles from collapsing
    // into lines.
    const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    int i0, i1;
    if (ax > ay) {
        if (ax > az) {
            i0 = 1;  // drop x
            i1 = 2;
        } else {
            i0 = 0;  // drop z
            i1 = 1;
        }
    } else {
        if (az > ay) {
            i0 = 0;  // drop z
            i1 = 1;
        } else {
            i0 = 0;  // drop y
            i1 = 2;
        }
    }
    if (EdgeAgainstEdges(a0, a1, b0, b1, b2, i0, i1) || EdgeAgainstEdges(a1, a2, b0, b1, b2, i0, i1) ||
        EdgeAgainstEdges(a2, a0, b0, b1, b2, i0, i1))
        return 1;
    // With no edges crossing, the triangles are either apart or one holds the other, so one corner
    // of each is enough to tell.
    if (PointInTriangle(a0, b0, b1, b2, i0, i1)) return 1;
    if (PointInTriangle(b0, a0, a1, a2, i0, i1)) return 1;
    return 0;
}

int TrianglesIntersect(const float a0[3], const float a1[3], const float a2[3], const float b0[3],
                       const float b1[3], const float b2[3]) {
    float unused[3];
    return IntersectCore(a0, a1, a2, b0, b1, b2, Touching::Counts, unused);
}

int TouchFreeTrianglesIntersect(const float a0[3], const float a1[3], const float a2[3], const float b0[3],
                                const float b1[3], const float b2[3], int sides[3]) {
    float dist[3];
    if (!IntersectCore(a0, a1, a2, b0, b1, b2, Touching::Harmless, dist)) return 0;
    // A hit means that no distance was below 1e-7 in magnitude, so 0 stands for a corner clearly
    // behind the plane.
    for (int i = 0; i < 3; ++i) sides[i] = dist[i] > 0.0f ? 1 : 0;
    return 1;
}

int SurfaceTrianglesIntersect(VertexId a, VertexId b, VertexId c, VertexId d, VertexId e, VertexId f,
                              SurfaceEditMesh&) {
    // The records live in the program's one vertex table.
    SurfaceVertex* first[3] = {&SurfaceVertexTable::At(a), &SurfaceVertexTable::At(b), &SurfaceVertexTable::At(c)};
    const cVec3 p[3] = {first[0]->position, first[1]->position, first[2]->position};
    const cVec3 q[3] = {SurfaceVertexTable::At(d).position, SurfaceVertexTable::At(e).position,
                        SurfaceVertexTable::At(f).position};
    int sides[3];
    // Each corner is passed as a float[3] through the address of x, which needs x, y and z to lie
    // in a row in cVec3.
    if (!TouchFreeTrianglesIntersect(&p[0].x, &p[1].x, &p[2].x, &q[0].x, &q[1].x, &q[2].x, sides)) return 0;
    for (int i = 0; i < 3; ++i) {
        // Both side flags go first, so that a side left by an earlier hit does not stand beside
        // the new one.
        first[i]->ClearFlags(kStateSideAbove | kStateSideBelow);
        first[i]->AddFlags((sides[i] ? kStateSideAbove : kStateSideBelow) | kStateNeedsRepair);
    }
    return 1;
}

float TriangleSolidAngle(const cVec3& p, const cVec3& a, const cVec3& b, const cVec3& c) {
    const cVec3 r1 = a - p, r2 = b - p, r3 = c - p;
    const float l1 = r1.Length(), l2 = r2.Length(), l3 = r3.Length();
    // The tangent of half the solid angle is numerator / denominator. Corners at unit distance on
    // the three axes around p give 1 / 1, so the result is pi / 2. A negative denominator means
    // more than pi, which atan2 resolves and a plain atan would not.
    const float numerator = std::fabs(r1.Dot(cVec3::Cross(r2, r3)));
    const float denominator = l1 * l2 * l3 + r1.Dot(r2) * l3 + r1.Dot(r3) * l2 + r2.Dot(r3) * l1;
    return 2.0f * std::atan2(numerator, denominator);
}

}  // namespace voxel
