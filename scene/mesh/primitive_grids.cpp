/*
 * Generates the point and index patches from which the primitives are assembled. The triangle
 * builders emit rows that shrink towards a corner C and number their points from a base, leaving
 * it to the caller to shift the indices; the quad builders number from the current position count.
 * Points are bent onto the target shape only as they are stored, while the stepping stays on the
 * flat patch. Neighbouring patches repeat their border points.
 */
#include <algorithm>
#include <cmath>

#include "scene/mesh/primitive_meshes.h"

namespace scene {

namespace {

// Only the direction of p counts. A height of 0 or less selects radius0, anything above it
// radius1.
cVec3 ShapedPoint(const cVec3& p, const OctantGridParams& g, int k) {
    const cVec3 n = p.Normalized();
    const float r = g.height <= 0 ? g.radius0 : g.radius1;
    switch (g.shape) {
        case kShapeHemisphere: {
            // At height 0 the dome is mirrored to hang downwards. With n.y 1, flatten 0.5 and
            // radius 2, the pole lies at -1 there, and at 4 when the height is 3.
            const float y0 = n.y * g.flatten[k & 1] * r;
            return {n.x * r, g.height == 0 ? -y0 : y0 + g.height, n.z * r};
        }
        case kShapeCone: {
            // The root is the distance from the axis: 1 on the rim gives y 0, 0 at the apex gives
            // the full height. The result is scaled by radius0 like x and z, so height 3 with
            // radius0 2 puts the tip at 6.
            const float y = g.height == 0 ? 0.0f : (1.0f - std::sqrt(n.x * n.x + n.z * n.z)) * g.height;
            return {n.x * g.radius0, y * g.radius0, n.z * g.radius0};
        }
        default:
            return {n.x * r, g.height, n.z * r};
    }
}

void AddTriangle(IndexList& list, int a, int b, int c) {
    list.Add(a);
    list.Add(b);
    list.Add(c);
}

// Triangles between a row of n points from b and the next row of n - 1.
void AddRowTriangles(IndexList& list, int b, int n, bool up) {
    // For b = 0 and n = 3 without up, this loop gives (0,1,3) and (1,2,4), and the second fills
    // the gap with (3,1,4). For n = 2 the second loop does nothing.
    for (int i = 0; i <= n - 2; ++i) {
        if (up)
            AddTriangle(list, b + i, b + i + n, b + i + 1);
        else
            AddTriangle(list, b + i, b + i + 1, b + i + n);
    }
    for (int i = 0; i <= n - 3; ++i) {
        if (up)
            AddTriangle(list, b + n + i, b + n + i + 1, b + i + 1);
        else
            AddTriangle(list, b + n + i, b + i + 1, b + n + i + 1);
    }
}

// The cylinder projection and radius scaling of the quad builders.
cVec3 WallPoint(cVec3 p, bool cylinder, float radius) {
    if (cylinder) {
        const cVec3 r = cVec3(p.x, 0, p.z).Normalized();
        p.x = r.x, p.z = r.z;
    }
    // A radius of 0 means unscaled, not collapsed to the axis.
    if (radius != 0) p.x *= radius, p.z *= radius;
    return p;
}

}  // namespace

// Consumes g: count runs down to 1 and base moves past the emitted rows, so a caller that builds
// several patches needs a fresh copy for each.
void BuildShapedOctantGrid(cVec3 A, cVec3 B, cVec3 C, comms::cList<cVec3>& positions, IndexList& triangles,
                           OctantGridParams& g, int k) {
    const bool hemisphere = g.shape == kShapeHemisphere;
    for (;;) {
        if (g.count <= 1) {
            positions.Add(ShapedPoint(C, g, k));
            return;
        }
        const int n = g.count, b = g.base;
        const float step = 1.0f / float(n - 1);
        // The step is a share of the distance still left, which keeps the rows even: for count 4
        // it is 1/3, then 1/2 of the rest, then all of it.
        const cVec3 nextA = A + (C - A) * step, nextB = B + (C - B) * step;
        // A hemisphere sector has just two points per row, b and b + 1, with b + 2 and b + 3 in
        // the next. When n is 2 the next row is the lone apex b + 2, so the second triangle is
        // dropped.
        if (hemisphere) {
            positions.Add(ShapedPoint(A, g, k));
            positions.Add(ShapedPoint(B, g, k));
            // The downward dome is a mirror image, so its triangles are wound the other way.
            if (g.height == 0) {
                AddTriangle(triangles, b, b + 1, b + 2);
                if (n > 2) AddTriangle(triangles, b + 3, b + 2, b + 1);
            } else {
                AddTriangle(triangles, b, b + 2, b + 1);
                if (n > 2) AddTriangle(triangles, b + 3, b + 1, b + 2);
            }
        } else {
            for (int i = 0; i < n; ++i) positions.Add(ShapedPoint(A + (B - A) * float(i) * step, g, k));
            AddRowTriangles(triangles, b, n, g.height != 0);
        }
        g.base += hemisphere ? 2 : n;
        g.count -= 1;
        A = nextA;
        B = nextB;
    }
}

void BuildSphereTriangleGrid(cVec3 A, cVec3 B, cVec3 C, int n, comms::cList<cVec3>& positions,
                             IndexList& triangles, int base) {
    for (;;) {
        if (n <= 1) {
            positions.Add(C.Normalized());
            return;
        }
        const float step = 1.0f / float(n - 1);
        // Normalizes just the stored copy; A and B remain on the flat triangle so that later rows
        // are interpolated linearly.
        for (int i = 0; i < n; ++i) positions.Add((A + (B - A) * float(i) * step).Normalized());
        AddRowTriangles(triangles, base, n, false);
        A = A + (C - A) * step;
        B = B + (C - B) * step;
        base += n;
        n -= 1;
    }
}

// Spans a parallelogram from P along Q - P and R - P; the unnamed corner is not read. Each quad
// stores four positions of its own, so shared corners stay duplicated until welded.
void BuildQuadStrip(cVec3 P, cVec3 Q, cVec3, cVec3 R, comms::cList<cVec3>& positions, IndexList& quads, int nu,
                    int nv, bool reverse, bool cylinder, float radius, float f) {
    nu = std::max(nu, 2);
    nv = std::max(nv, 2);
    const float su = 1.0f / float(nu - 1), sv = 1.0f / float(nv - 1);
    float t = 0;
    for (int r = 0; r <= nv; ++r) {
        const float prev = t;
        // Splits off a thin row of height f at each end. For nv = 4 and f = 0.1, t runs 0.1, 1, 2,
        // 2.9, 3, and sv = 1/3 maps the end to 1.
        if (r == 0 || r == nv)
            t += f;
        else if (r == 1 || r == nv - 1)
            t += 1 - f;
        else
            t += 1;
        for (int i = 0; i <= nu - 2; ++i) {
            const cVec3 u0 = (Q - P) * float(i) * su, u1 = (Q - P) * float(i + 1) * su;
            const cVec3 v0 = (R - P) * prev * sv, v1 = (R - P) * t * sv;
            cVec3 c[4] = {P + u0 + v0, P + u1 + v0, P + u1 + v1, P + u0 + v1};
            if (reverse) std::swap(c[0], c[3]), std::swap(c[1], c[2]);
            for (const cVec3& p : c) {
                // The count is read before the Add because it is the index the new point will get.
                quads.Add(positions.count);
                positions.Add(WallPoint(p, cylinder, radius));
            }
        }
    }
}

void BuildQuadGrid(cVec3 O, cVec3 U, cVec3, cVec3 V, comms::cList<cVec3>& positions, IndexList& quads, int nu,
                   int nv, bool reverse, bool cylinder, float radius, float f, BitArray* interior) {
    nu = std::max(nu, 2);
    nv = std::max(nv, 2);
    // Places nu + 2 points along a side, the outer two close together. For n = 3 and f = 0.1 the
    // values are 0, 0.05, 0.5, 0.95 and 1.
    auto param = [f](int i, int n) {
        if (i == 0) return 0.0f;
        if (i == n + 1) return 1.0f;
        if (i == 1) return f / float(n - 1);
        if (i == n) return 1.0f - f / float(n - 1);
        return float(i - 1) / float(n - 1);
    };
    const int b = positions.count, w = nu + 2;
    for (int j = 0; j <= nv + 1; ++j)
        for (int i = 0; i <= nu + 1; ++i) {
            // Marks points off the patch border, by mesh position index, so one bit array can
            // serve several patches.
            if (interior && i >= 1 && i <= nu && j >= 1 && j <= nv) interior->Set(positions.count, true);
            positions.Add(WallPoint(O + (U - O) * param(i, nu) + (V - O) * param(j, nv), cylinder, radius));
        }
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            // Unlike the strip, cells share points. With nu = 3, w is 5 and the cell i = 1, j = 2
            // uses b + 11, 12, 17 and 16.
            const int a = b + i + j * w;
            const int q[4] = {a, a + 1, a + w + 1, a + w};
            for (int k = 0; k < 4; ++k) quads.Add(q[reverse ? 3 - k : k]);
        }
}

}  // namespace scene
