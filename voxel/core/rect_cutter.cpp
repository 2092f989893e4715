// The rectangle cutter: a lattice about 1.5 box units apart in every
// direction, so its size follows the rectangle's area in units.
#include "voxel/core/rect_cutter.h"

#include <cmath>
#include <vector>

#include "paint/strokes/stroke_geometry.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/tool/pick_surface.h"

namespace voxel {

using comms::cVec3;

// Builds a cutting tube from a screen rectangle and a world box. BuildRectCutterMesh measures how
// many pixels one unit covers, derives the lattice counts from that, sweeps rings from the near to
// the far depth, then adds the back grid and joins it to the last ring. Ring and grid vertices are
// shifted by the offset SnapAlongRay returns before they are scaled and stored. Triangles find
// their vertices by arithmetic on the append order, so the loops and the index formulas must
// change together.
cVec3 SnapAlongRay(const cVec3& start, const cVec3& direction) {
    cVec3 d = direction;
    const float len = d.Length();
    // A zero direction stays zero, so no step moves the point and the offset is zero.
    if (len > 0) d = d * (1.0f / len);
    cVec3 p = start;
    for (int i = 0; i < 10; ++i) {
        const float f = PickSurfaceFillDistance(p);
        if (f >= 0 && i <= 1) return cVec3(0, 0, 0);
        // A negative value moves p forward along d, a positive one back: -3 advances 3 units, and
        // 0.5 on a later step returns half a unit, which corrects an overshoot.
        p = p - d * f;
    }
    return p - start;
}

namespace {

int AddScaled(CsgMesh& mesh, const cVec3& p, float scale) {
    return mesh.AddVertex(float(double(p.x) * scale), float(double(p.y) * scale), float(double(p.z) * scale), -1, 0,
                          0, 0);
}

cVec3 ScreenPoint(float x, float y, float depth) {
    cVec3 p(x, y, depth);
    paint::ScreenToWorld(p);
    return p;
}

// Moves a and b towards each other by f of (b - a) each.
void Inset(cVec3& a, cVec3& b, float f) {
    // The shift is computed before either point moves, so both move equally far. With f = 0.2 /
    // count it is a fifth of one lattice step.
    const cVec3 e = (b - a) * f;
    a += e;
    b -= e;
}

cVec3 Bilinear(const cVec3* c, float u, float v) {
    // The corners run round the rectangle: c[1] is at u = 1, c[3] at v = 1, and at u = v = 1 the
    // terms cancel to c[2].
    return c[0] + (c[1] - c[0]) * u + (c[3] - c[0]) * v + (c[0] + c[2] - c[1] - c[3]) * (u * v);
}

struct Tri {
    int a, b, c;
};

}  // namespace

bool BuildRectCutterMesh(CsgMesh& mesh, const CutterRect& rect, const cVec3& boxMin, const cVec3& boxMax,
                         float scale) {
    if (boxMin.x > boxMax.x || boxMin.y > boxMax.y) return false;
    const cVec3 c = (boxMin + boxMax) * 0.5f;
    cVec3 cs = c;
    paint::WorldToScreenClipped(cs);
    // M becomes the longest screen distance, in pixels, that a one-unit step from the box centre
    // covers in any of 26 directions.
    float M = 0;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            for (int k = -1; k <= 1; ++k) {
                if (!i && !j && !k) continue;
                cVec3 dir = cVec3(float(i), float(j), float(k));
                dir = dir * (1.0f / dir.Length());
                cVec3 q = c + dir;
                paint::WorldToScreenClipped(q);
                const float dx = q.x - cs.x, dy = q.y - cs.y;
                M = std::fmax(M, std::sqrt(dx * dx + dy * dy));
            }
    M *= 1.5f;
    if (!(M > 0) || !std::isfinite(M)) return true;
    // With 20 pixels per unit M is 30, so a rectangle 300 pixels wide gets int(300 / 30 + 1) = 11
    // steps. The checks below reject NaN and oversized counts before the conversion to int, and
    // leave r and s at least 1 for the divisions.
    const double rr = double(rect.w) / M + 1, ss = double(rect.h) / M + 1;
    if (!(rr < 1e5) || !(ss < 1e5) || rr < 1 || ss < 1) return true;
    const int r = int(rr), s = int(ss);
    // A side of r steps has r + 1 vertices and one of s steps s + 1, so each corner of the ring
    // holds two vertices, one per side.
    const int Q = 2 * r + 2 * s + 4;
    const float cx[4] = {rect.x, rect.x + rect.w, rect.x + rect.w, rect.x};
    const float cy[4] = {rect.y, rect.y, rect.y + rect.h, rect.y + rect.h};

    float nearDepth = 0, farDepth = 0;
    bool first = true;
    for (int k = 0; k < 8; ++k) {
        cVec3 p((k & 1) ? boxMax.x : boxMin.x, (k & 2) ? boxMax.y : boxMin.y, (k & 4) ? boxMax.z : boxMin.z);
        paint::WorldToScreenPoint(p);
        if (first || p.z > farDepth) farDepth = p.z;
        if (first || p.z < nearDepth) nearDepth = p.z;
        first = false;
    }
    if (farDepth < 0) farDepth = 0;
    cVec3 A[4], B[4];
    float L = 0;
    for (int k = 0; k < 4; ++k) {
        A[k] = ScreenPoint(cx[k], cy[k], nearDepth);
        B[k] = ScreenPoint(cx[k], cy[k], farDepth);
        L += A[k].Distance(B[k]);
    }
    L /= 4;
    // An average depth of 30 units gives int(30 / 1.5 + 1) = 21 steps. N is at least 1, so the
    // division by N holds.
    const double nn = double(L) / 1.5 + 1;
    if (!std::isfinite(nn) || nn > 1e5) return true;
    const int N = int(nn);
    const int counts[4] = {r, s, r, s};

    // Tube: N + 1 rings of Q vertices, the first one left open.
    std::vector<Tri> queued;
    int G = mesh.vertices.NValues;
    for (int n = 0; n <= N; ++n) {
        G = mesh.vertices.NValues;
        // The ring closes on its last vertex, which does not exist yet. Its index is known in
        // advance, and the triangles wait in queued until the whole ring has been added.
        int prev = G + Q - 1;
        queued.clear();
        const float t = float(n) / float(N);
        for (int k = 0; k < 4; ++k) {
            const int k2 = (k + 1) & 3, ck = counts[k];
            cVec3 P0 = A[k] + (B[k] - A[k]) * t, P1 = A[k2] + (B[k2] - A[k2]) * t;
            cVec3 F0 = A[k], F1 = A[k2], K0 = B[k], K1 = B[k2];
            Inset(P0, P1, 0.2f / float(ck));
            Inset(F0, F1, 0.2f / float(ck));
            Inset(K0, K1, 0.2f / float(ck));
            for (int j = 0; j <= ck; ++j) {
                const float u = float(j) / float(ck);
                cVec3 p = P0 + (P1 - P0) * u;
                const cVec3 pf = F0 + (F1 - F0) * u, pb = K0 + (K1 - K0) * u;
                // The search runs from the back towards the front, along the line joining the
                // matching points of the two end outlines.
                p += SnapAlongRay(p, pf - pb);
                const int cur = AddScaled(mesh, p, scale);
                if (n > 0) {
                    queued.push_back({cur, cur - Q, prev});
                    queued.push_back({cur - Q, prev - Q, prev});
                }
                prev = cur;
            }
        }
        for (const Tri& q : queued) mesh.AddTriangle(q.a, q.b, q.c, 0);
    }

    // The cap's corners: inset along the width sides, then along the height
    // sides from the moved corners.
    auto insetCorners = [&](cVec3* P) {
        Inset(P[0], P[1], 0.2f / float(r));
        Inset(P[3], P[2], 0.2f / float(r));
        Inset(P[1], P[2], 0.2f / float(s));
        Inset(P[0], P[3], 0.2f / float(s));
    };
    insetCorners(B);
    insetCorners(A);
    const int F0 = mesh.vertices.NValues;
    for (int jj = 0; jj <= s; ++jj)
        for (int ii = 0; ii <= r; ++ii) {
            const float u = float(ii) / float(r), v = float(jj) / float(s);
            cVec3 b = Bilinear(B, u, v);
            const cVec3 f = Bilinear(A, u, v);
            b += SnapAlongRay(b, f - b);
            AddScaled(mesh, b, scale);
        }
    for (int jj = 0; jj < s; ++jj)
        for (int ii = 0; ii < r; ++ii) {
            // The grid is stored row by row with r + 1 vertices per row, so a + r + 1 lies
            // directly above a in the next row.
            const int a = F0 + ii + (r + 1) * jj;
            mesh.AddTriangle(a, a + r + 1, a + 1, 0);
            mesh.AddTriangle(a + r + 1, a + r + 2, a + 1, 0);
        }
    // Stitch the last ring to the grid's border.
    for (int ii = 0; ii < r; ++ii) {
        // G still holds the start of the last ring. With r = 3 and s = 2 its sides begin at
        // offsets 0, 4, 7 and 11.
        const int v = G + ii, a = F0 + ii;
        mesh.AddTriangle(v, a, v + 1, 0);
        mesh.AddTriangle(a, a + 1, v + 1, 0);
    }
    for (int jj = 0; jj < s; ++jj) {
        const int v = G + r + 1 + jj, a = F0 + (jj + 1) * (r + 1) - 1;
        mesh.AddTriangle(v, a, v + 1, 0);
        mesh.AddTriangle(a, a + r + 1, v + 1, 0);
    }
    for (int ii = 0; ii < r; ++ii) {
        // The ring runs backwards along this side, so the grid index falls from the last vertex
        // while the ring index rises.
        const int v = G + r + s + 2 + ii, a = F0 + (r + 1) * (s + 1) - 1 - ii;
        mesh.AddTriangle(v, a, v + 1, 0);
        mesh.AddTriangle(a, a - 1, v + 1, 0);
    }
    for (int jj = 0; jj < s; ++jj) {
        const int v = G + 2 * r + s + 3 + jj, a = F0 + (s - jj) * (r + 1);
        mesh.AddTriangle(v, a, v + 1, 0);
        mesh.AddTriangle(a, a - r - 1, v + 1, 0);
    }
    // The four side strips leave a gap between the two ring vertices at each corner; one triangle
    // to the grid's corner vertex closes each.
    mesh.AddTriangle(G + r + 1, G + r, F0 + r, 0);
    mesh.AddTriangle(G + r + s + 2, G + r + s + 1, F0 + (r + 1) * (s + 1) - 1, 0);
    mesh.AddTriangle(G + 2 * r + s + 3, G + 2 * r + s + 2, F0 + (r + 1) * s, 0);
    mesh.AddTriangle(G, G + 2 * r + 2 * s + 3, F0, 0);
    return true;
}

}  // namespace voxel
