// The shared seam's rounding repair. The crossings of a boolean are worked
// out exactly on the grid, but a crossing point goes out as a float: where
// the cut leaves thin pieces (a surface grazing the other), the rounding
// can tip a piece through a neighbour. After the trim every rounded seam
// vertex is checked, with exact predicates on the positions as they go
// out, and a vertex whose triangles cross others is moved to the nearest
// float position, among those round its exact one, at which they cross
// nothing.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "voxel/extensions/csg_work.h"
#include "voxel/core/parallel.h"
#include "voxel/extensions/int_box_tree.h"

namespace voxel {

namespace {

using comms::cVec3;
using i128 = __int128;
using P3 = std::array<int64_t, 3>;

// Seam positions are kept on multiples of 1 / kLattice: every float of a
// coordinate below the engine's largest is then an integer of the lattice,
// and the exact products below stay inside 128 bits.
constexpr double kLattice = 128.0;
// Lattice steps tried on either side of a vertex's rounded position.
constexpr int kReach = 2;
constexpr int kRounds = 4;

int Sign(i128 v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Orientations are worked out in double first; only where the double
// result lies within its rounding bound of zero are they worked out again
// exactly. The differences are integers below 2^40, exact in double.
int Orient3(const P3& a, const P3& b, const P3& c, const P3& d) {
    // Four points on one axis plane (a cut face of a box, most often): in
    // one plane, told without the products.
    for (int k = 0; k < 3; ++k)
        if (a[k] == b[k] && a[k] == c[k] && a[k] == d[k]) return 0;
    {
        const double bx = double(b[0] - a[0]), by = double(b[1] - a[1]), bz = double(b[2] - a[2]);
        const double cx = double(c[0] - a[0]), cy = double(c[1] - a[1]), cz = double(c[2] - a[2]);
        const double dx = double(d[0] - a[0]), dy = double(d[1] - a[1]), dz = double(d[2] - a[2]);
        const double det = bx * (cy * dz - cz * dy) - by * (cx * dz - cz * dx) + bz * (cx * dy - cy * dx);
        const double size = std::fabs(bx) * (std::fabs(cy * dz) + std::fabs(cz * dy)) +
                            std::fabs(by) * (std::fabs(cx * dz) + std::fabs(cz * dx)) +
                            std::fabs(bz) * (std::fabs(cx * dy) + std::fabs(cy * dx));
        const double bound = 1e-15 * size;
        if (det > bound) return 1;
        if (det < -bound) return -1;
    }
    const i128 bx = b[0] - a[0], by = b[1] - a[1], bz = b[2] - a[2];
    const i128 cx = c[0] - a[0], cy = c[1] - a[1], cz = c[2] - a[2];
    const i128 dx = d[0] - a[0], dy = d[1] - a[1], dz = d[2] - a[2];
    return Sign(bx * (cy * dz - cz * dy) - by * (cx * dz - cz * dx) + bz * (cx * dy - cy * dx));
}

// The axis of the triangle's normal with the largest size: dropping it
// keeps the plane's figures as they are.
int DropAxis(const P3& a, const P3& b, const P3& c) {
    const i128 ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const i128 vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    i128 n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    for (i128& k : n) k = k < 0 ? -k : k;
    return n[0] >= n[1] && n[0] >= n[2] ? 0 : (n[1] >= n[2] ? 1 : 2);
}

bool Degenerate(const P3& a, const P3& b, const P3& c) {
    {
        // In double first: a component of the normal clear of its rounding
        // bound says the triangle is not degenerate.
        const double ux = double(b[0] - a[0]), uy = double(b[1] - a[1]), uz = double(b[2] - a[2]);
        const double vx = double(c[0] - a[0]), vy = double(c[1] - a[1]), vz = double(c[2] - a[2]);
        const double l[3] = {uy * vz, uz * vx, ux * vy}, r[3] = {uz * vy, ux * vz, uy * vx};
        for (int k = 0; k < 3; ++k)
            if (std::fabs(l[k] - r[k]) > 1e-15 * (std::fabs(l[k]) + std::fabs(r[k]))) return false;
    }
    const i128 ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const i128 vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    return uy * vz - uz * vy == 0 && uz * vx - ux * vz == 0 && ux * vy - uy * vx == 0;
}

struct P2 {
    int64_t x, y;
};

P2 Drop(const P3& p, int axis) { return axis == 0 ? P2{p[1], p[2]} : (axis == 1 ? P2{p[2], p[0]} : P2{p[0], p[1]}); }

int Orient2(const P2& a, const P2& b, const P2& c) {
    const double l = double(b.x - a.x) * double(c.y - a.y), r = double(b.y - a.y) * double(c.x - a.x);
    const double bound = 1e-15 * (std::fabs(l) + std::fabs(r));
    if (l - r > bound) return 1;
    if (l - r < -bound) return -1;
    return Sign(i128(b.x - a.x) * (c.y - a.y) - i128(b.y - a.y) * (c.x - a.x));
}

bool OnSegment(const P2& p, const P2& q, const P2& r) {
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
}

// Closed segments in the plane.
bool SegmentsMeet(const P2& p, const P2& q, const P2& r, const P2& s) {
    const int o1 = Orient2(p, q, r), o2 = Orient2(p, q, s), o3 = Orient2(r, s, p), o4 = Orient2(r, s, q);
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    return (o1 == 0 && OnSegment(p, q, r)) || (o2 == 0 && OnSegment(p, q, s)) || (o3 == 0 && OnSegment(r, s, p)) ||
           (o4 == 0 && OnSegment(r, s, q));
}

// Closed triangle (not degenerate).
bool InTriangle(const P2& a, const P2& b, const P2& c, const P2& p) {
    const int o1 = Orient2(a, b, p), o2 = Orient2(b, c, p), o3 = Orient2(c, a, p);
    return !((o1 < 0 || o2 < 0 || o3 < 0) && (o1 > 0 || o2 > 0 || o3 > 0));
}

bool SegmentMeetsTriangle2(const P2& p, const P2& q, const P2& a, const P2& b, const P2& c) {
    return InTriangle(a, b, c, p) || InTriangle(a, b, c, q) || SegmentsMeet(p, q, a, b) || SegmentsMeet(p, q, b, c) ||
           SegmentsMeet(p, q, c, a);
}

// The closed segment p q against the closed triangle a b c.
bool SegmentMeetsTriangle(const P3& p, const P3& q, const P3& a, const P3& b, const P3& c) {
    const int op = Orient3(a, b, c, p), oq = Orient3(a, b, c, q);
    if (op * oq > 0) return false;
    if (op == 0 && oq == 0) {
        const int axis = DropAxis(a, b, c);
        return SegmentMeetsTriangle2(Drop(p, axis), Drop(q, axis), Drop(a, axis), Drop(b, axis), Drop(c, axis));
    }
    const int s1 = Orient3(p, q, a, b), s2 = Orient3(p, q, b, c), s3 = Orient3(p, q, c, a);
    return !((s1 < 0 || s2 < 0 || s3 < 0) && (s1 > 0 || s2 > 0 || s3 > 0));
}

// Whether direction x from v lies in the closed angle of v c d (all in one
// plane, v c d not degenerate).
bool InAngle(const P2& v, P2 c, P2 d, const P2& x) {
    if (Orient2(v, c, d) < 0) std::swap(c, d);
    return Orient2(v, c, x) >= 0 && Orient2(v, x, d) >= 0;
}

// The axis whose plane holds the whole triangle, or -1; a degenerate
// triangle has none.
int AxisPlaneOf(const P3& a, const P3& b, const P3& c) {
    for (int k = 0; k < 3; ++k)
        if (a[k] == b[k] && a[k] == c[k]) {
            // Its normal is the axis; flat where it turns neither way.
            const int drop = k == 0 ? 0 : (k == 1 ? 1 : 2);
            return Orient2(Drop(a, drop), Drop(b, drop), Drop(c, drop)) != 0 ? k : -1;
        }
    return -1;
}

// Directions from the centre in the plane, ordered by their angle from
// the first axis (exactly: the half-plane, then the turn between them).
bool TurnsBefore(const P2& centre, const P2& x, const P2& y) {
    auto half = [&](const P2& p) {
        const int64_t dx = p.x - centre.x, dy = p.y - centre.y;
        return dy > 0 || (dy == 0 && dx > 0) ? 0 : 1;
    };
    const int hx = half(x), hy = half(y);
    if (hx != hy) return hx < hy;
    return Orient2(centre, x, y) > 0;
}

}  // namespace

bool TrianglesCross(const P3 t[3], const int ti[3], const P3 u[3], const int ui[3]) {
    int shared = 0, tk[3] = {-1, -1, -1};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (ti[i] == ui[j]) tk[i] = j, ++shared;
    // Most pairs a search hands over lie apart, one wholly on one side of
    // the other's plane: told before anything else.
    if (shared == 0) {
        int side[3];
        for (int k = 0; k < 3; ++k) side[k] = Orient3(t[0], t[1], t[2], u[k]);
        if ((side[0] > 0 && side[1] > 0 && side[2] > 0) || (side[0] < 0 && side[1] < 0 && side[2] < 0)) return false;
    }
    if (Degenerate(t[0], t[1], t[2]) || Degenerate(u[0], u[1], u[2])) return false;
    if (shared == 3) return false;
    if (shared == 2) {
        // One edge in common: they cross only folded onto each other, in
        // one plane with their third corners on one side of the edge.
        int i0 = -1, i1 = -1, a = -1;
        for (int i = 0; i < 3; ++i) (tk[i] >= 0 ? (i0 < 0 ? i0 : i1) : a) = i;
        int b = 0;
        while (b == tk[i0] || b == tk[i1]) ++b;
        if (Orient3(t[i0], t[i1], t[a], u[b]) != 0) return false;
        const int axis = DropAxis(t[0], t[1], t[2]);
        const P2 e0 = Drop(t[i0], axis), e1 = Drop(t[i1], axis);
        return Orient2(e0, e1, Drop(t[a], axis)) == Orient2(e0, e1, Drop(u[b], axis));
    }
    if (shared == 1) {
        int i = 0;
        while (tk[i] < 0) ++i;
        const int j = tk[i];
        const P3& v = t[i];
        const P3 &a = t[(i + 1) % 3], &b = t[(i + 2) % 3], &c = u[(j + 1) % 3], &d = u[(j + 2) % 3];
        if (SegmentMeetsTriangle(a, b, u[0], u[1], u[2]) || SegmentMeetsTriangle(c, d, t[0], t[1], t[2])) return true;
        if (Orient3(v, a, b, c) != 0 || Orient3(v, a, b, d) != 0) return false;
        // In one plane: the angles at the shared corner overlap.
        const int axis = DropAxis(v, a, b);
        const P2 V = Drop(v, axis), A = Drop(a, axis), B = Drop(b, axis), C = Drop(c, axis), D = Drop(d, axis);
        return InAngle(V, C, D, A) || InAngle(V, C, D, B) || InAngle(V, A, B, C) || InAngle(V, A, B, D);
    }
    int side[3];
    for (int k = 0; k < 3; ++k) side[k] = Orient3(t[0], t[1], t[2], u[k]);
    if ((side[0] > 0 && side[1] > 0 && side[2] > 0) || (side[0] < 0 && side[1] < 0 && side[2] < 0)) return false;
    for (int k = 0; k < 3; ++k) side[k] = Orient3(u[0], u[1], u[2], t[k]);
    if ((side[0] > 0 && side[1] > 0 && side[2] > 0) || (side[0] < 0 && side[1] < 0 && side[2] < 0)) return false;
    if (side[0] == 0 && side[1] == 0 && side[2] == 0) {
        const int axis = DropAxis(u[0], u[1], u[2]);
        P2 T[3], U[3];
        for (int k = 0; k < 3; ++k) T[k] = Drop(t[k], axis), U[k] = Drop(u[k], axis);
        // Apart when one lies wholly beyond a side of the other: most
        // pairs of one cut face, told in a few turns.
        for (int pass = 0; pass < 2; ++pass) {
            const P2* X = pass ? U : T;
            const P2* Y = pass ? T : U;
            for (int k = 0; k < 3; ++k) {
                const int inner = Orient2(X[k], X[(k + 1) % 3], X[(k + 2) % 3]);
                bool beyond = true;
                for (int j = 0; j < 3 && beyond; ++j) beyond = Orient2(X[k], X[(k + 1) % 3], Y[j]) == -inner;
                if (beyond) return false;
            }
        }
        for (int k = 0; k < 3; ++k)
            if (SegmentMeetsTriangle2(T[k], T[(k + 1) % 3], U[0], U[1], U[2])) return true;
        return InTriangle(T[0], T[1], T[2], U[0]);
    }
    for (int k = 0; k < 3; ++k)
        if (SegmentMeetsTriangle(t[k], t[(k + 1) % 3], u[0], u[1], u[2]) ||
            SegmentMeetsTriangle(u[k], u[(k + 1) % 3], t[0], t[1], t[2]))
            return true;
    return false;
}

namespace {

// The repair of a mesh whose seam(v) vertices were rounded from exact(v, out)
// to floats; fixedAxes(v) has bit k set where the vertex's coordinate k is
// exact already and stays.
template <class Seam, class Exact, class Fixed>
int RepairRounded(CsgMesh& result, const Seam& seam, const Exact& exact, const Fixed& fixedAxes) {
    const int nv = result.vertices.Count(), nt = result.triangles.Count();
    // A float coordinate on the lattice: the float nearest x, then the
    // lattice point nearest that (itself a float).
    auto onLattice = [](double x) { return std::nearbyint(double(float(x)) * kLattice) / kLattice; };
    std::vector<P3> at(static_cast<size_t>(nv));
    auto setLattice = [&](int v) {
        const cVec3& p = result.vertices[v].position;
        at[size_t(v)] = {int64_t(std::llround(double(p.x) * kLattice)), int64_t(std::llround(double(p.y) * kLattice)),
                         int64_t(std::llround(double(p.z) * kLattice))};
    };
    constexpr int kBlock = 16384;
    ParallelForRange(0, (nv + kBlock - 1) / kBlock, [&](int block) {
        for (int v = block * kBlock; v < std::min(nv, (block + 1) * kBlock); ++v) {
            if (result.vertices[v].sourceId == -1) continue;
            if (seam(v)) {
                cVec3& p = result.vertices[v].position;
                const int fixed = fixedAxes(v);
                for (int k = 0; k < 3; ++k)
                    if (!(fixed >> k & 1)) p[k] = float(onLattice(p[k]));
            }
            setLattice(v);
        }
    });
    // The triangles round each seam vertex.
    std::vector<std::vector<int>> fans(static_cast<size_t>(nv));
    std::vector<int> moved;
    for (int t = 0; t < nt; ++t) {
        if (!result.TriangleLive(t)) continue;
        bool any = false;
        for (int c : result.triangles[t].corners)
            if (seam(c)) fans[size_t(c)].push_back(t), any = true;
        if (any) moved.push_back(t);
    }
    if (moved.empty()) return 0;
    // Boxes in grid units, grown by more than a vertex moves here (a few
    // float steps of the largest coordinate).
    float largest = 0;
    for (int v = 0; v < nv; ++v) {
        const cVec3& p = result.vertices[v].position;
        largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    const int kMargin = 8 + int(4 * kReach * (std::nextafter(largest, 2 * largest + 1) - largest));
    auto boxOf = [&](int t) {
        IntBox3 box;
        for (int c : result.triangles[t].corners) {
            const cVec3& p = result.vertices[c].position;
            box.Extend(IntVec3(int(std::floor(p.x)), int(std::floor(p.y)), int(std::floor(p.z))));
            box.Extend(IntVec3(int(std::ceil(p.x)), int(std::ceil(p.y)), int(std::ceil(p.z))));
        }
        box.Min.x -= kMargin, box.Min.y -= kMargin, box.Min.z -= kMargin;
        box.Max.x += kMargin, box.Max.y += kMargin, box.Max.z += kMargin;
        return box;
    };
    // Only triangles near the seam can cross a moved one: a coarse grid of
    // cells over the result marks those that the moved triangles' boxes
    // reach, and the tree takes the triangles whose boxes reach a marked
    // cell (most of a large result lies far from its seam).
    constexpr int kCells = 64;
    IntVec3 lo(INT_MAX, INT_MAX, INT_MAX), hi(INT_MIN, INT_MIN, INT_MIN);
    std::vector<IntBox3> boxes(static_cast<size_t>(nt));
    ParallelForRange(0, (nt + kBlock - 1) / kBlock, [&](int block) {
        for (int t = block * kBlock; t < std::min(nt, (block + 1) * kBlock); ++t)
            if (result.TriangleLive(t)) boxes[size_t(t)] = boxOf(t);
    });
    for (int t = 0; t < nt; ++t) {
        if (!result.TriangleLive(t)) continue;
        const IntBox3& b = boxes[size_t(t)];
        lo = IntVec3(std::min(lo.x, b.Min.x), std::min(lo.y, b.Min.y), std::min(lo.z, b.Min.z));
        hi = IntVec3(std::max(hi.x, b.Max.x), std::max(hi.y, b.Max.y), std::max(hi.z, b.Max.z));
    }
    const int64_t span[3] = {int64_t(hi.x) - lo.x + 1, int64_t(hi.y) - lo.y + 1, int64_t(hi.z) - lo.z + 1};
    auto cell = [&](int v, int k) {
        const int64_t base = k == 0 ? lo.x : (k == 1 ? lo.y : lo.z);
        return int((int64_t(v) - base) * kCells / span[k]);
    };
    std::vector<uint8_t> marked(size_t(kCells) * kCells * kCells, 0);
    // Calls visit on the cells of a box until it returns true.
    auto cells = [&](const IntBox3& b, auto&& visit) {
        for (int z = cell(b.Min.z, 2); z <= cell(b.Max.z, 2); ++z)
            for (int y = cell(b.Min.y, 1); y <= cell(b.Max.y, 1); ++y)
                for (int x = cell(b.Min.x, 0); x <= cell(b.Max.x, 0); ++x)
                    if (visit((size_t(z) * kCells + size_t(y)) * kCells + size_t(x))) return true;
        return false;
    };
    for (int t : moved) cells(boxes[size_t(t)], [&](size_t c) { return marked[c] = 1, false; });
    std::vector<uint8_t> near(static_cast<size_t>(nt), 0);
    ParallelForRange(0, (nt + kBlock - 1) / kBlock, [&](int block) {
        for (int t = block * kBlock; t < std::min(nt, (block + 1) * kBlock); ++t)
            near[size_t(t)] = result.TriangleLive(t) && cells(boxes[size_t(t)], [&](size_t c) { return marked[c] != 0; });
    });
    std::vector<BoxEntry> entries;
    for (int t = 0; t < nt; ++t)
        if (near[size_t(t)]) entries.push_back({boxes[size_t(t)], t});
    IntBoxTree tree;
    tree.Build(&tree.Root, entries.data(), int(entries.size()), 0);
    auto cross = [&](int t, int u) {
        const int* ct = result.triangles[t].corners;
        const int* cu = result.triangles[u].corners;
        const P3 pt[3] = {at[size_t(ct[0])], at[size_t(ct[1])], at[size_t(ct[2])]};
        const P3 pu[3] = {at[size_t(cu[0])], at[size_t(cu[1])], at[size_t(cu[2])]};
        return TrianglesCross(pt, ct, pu, cu);
    };
    // Triangles lying in one axis plane with a corner in common (a cut
    // box face fanned from its corners to thousands of seam points) are
    // not tested pair by pair: such a pair crosses only where their angles
    // at the corner overlap, and if any two of a corner's angles overlap,
    // two that follow each other round it do. Each corner's triangles in
    // each axis plane are put in turn about it, and only those next to
    // each other are tested; the box search tests every other pair.
    // Corners with fewer such triangles are left to the box search.
    constexpr int kFanCorner = 16;
    std::vector<int8_t> axisOf(static_cast<size_t>(nt), -1);
    std::vector<int32_t> inPlane(static_cast<size_t>(nv), 0);
    auto fanned = [&](int t, int u) {
        if (axisOf[size_t(t)] < 0 || axisOf[size_t(t)] != axisOf[size_t(u)]) return false;
        int shared = 0, corner = -1;
        for (int x : result.triangles[t].corners)
            for (int y : result.triangles[u].corners)
                if (x == y) ++shared, corner = x;
        return shared == 1 && inPlane[size_t(corner)] >= kFanCorner;
    };
    std::vector<std::pair<int64_t, int>> fanMembers;  // (corner and axis, triangle)
    auto fanPairs = [&](std::vector<std::pair<int, int>>& pairs) {
        ParallelForRange(0, (int(entries.size()) + kBlock - 1) / kBlock, [&](int block) {
            const size_t last = std::min(entries.size(), size_t(block + 1) * kBlock);
            for (size_t i = size_t(block) * kBlock; i < last; ++i) {
                const int t = entries[i].Value;
                const int* c = result.triangles[t].corners;
                axisOf[size_t(t)] = int8_t(AxisPlaneOf(at[size_t(c[0])], at[size_t(c[1])], at[size_t(c[2])]));
            }
        });
        std::fill(inPlane.begin(), inPlane.end(), 0);
        for (const BoxEntry& e : entries)
            if (axisOf[size_t(e.Value)] >= 0)
                for (int c : result.triangles[e.Value].corners) ++inPlane[size_t(c)];
        fanMembers.clear();
        for (const BoxEntry& e : entries)
            if (const int axis = axisOf[size_t(e.Value)]; axis >= 0)
                for (int c : result.triangles[e.Value].corners)
                    if (inPlane[size_t(c)] >= kFanCorner) fanMembers.emplace_back(int64_t(c) * 3 + axis, e.Value);
        std::sort(fanMembers.begin(), fanMembers.end());
        std::vector<int> order;
        for (size_t i = 0; i < fanMembers.size();) {
            size_t j = i;
            while (j < fanMembers.size() && fanMembers[j].first == fanMembers[i].first) ++j;
            if (j - i >= 2) {
                const int corner = int(fanMembers[i].first / 3), axis = int(fanMembers[i].first % 3);
                const P2 centre = Drop(at[size_t(corner)], axis);
                // Each triangle's angle at the corner starts at the side
                // from which the other turns counter-clockwise.
                auto startOf = [&](int t) {
                    const int* c = result.triangles[t].corners;
                    int k = 0;
                    while (c[k] != corner) ++k;
                    const P2 p = Drop(at[size_t(c[(k + 1) % 3])], axis), q = Drop(at[size_t(c[(k + 2) % 3])], axis);
                    return Orient2(centre, p, q) > 0 ? p : q;
                };
                order.clear();
                for (size_t k = i; k < j; ++k) order.push_back(fanMembers[k].second);
                std::sort(order.begin(), order.end(), [&](int x, int y) {
                    const P2 sx = startOf(x), sy = startOf(y);
                    if (TurnsBefore(centre, sx, sy)) return true;
                    if (TurnsBefore(centre, sy, sx)) return false;
                    return x < y;
                });
                for (size_t k = 0; k < order.size(); ++k) {
                    const int t = order[k], u = order[(k + 1) % order.size()];
                    if (t != u && (order.size() > 2 || k == 0)) pairs.emplace_back(t, u);
                }
            }
            i = j;
        }
    };
    int left = 0;
    // Each check finds the crossing pairs of moved triangles; a later
    // check looks again only where a vertex moved since: every other pair
    // is as it was.
    std::vector<std::pair<int, int>> crossing;
    std::vector<uint8_t> affected(static_cast<size_t>(nt), 0);
    // Whether each corner was a fan corner at the last check: a pair round
    // a corner that became one, or stopped being one, is looked at again
    // though neither of its triangles moved, as the box search now skips
    // it or takes it.
    std::vector<uint8_t> fanCorner(static_cast<size_t>(nv), 0);
    // The farthest a seam vertex moves in one fix, from where it was at
    // the round's start: its candidates lie within kReach steps of its
    // exact place, and it lay within kReach steps (or a rounding) of it.
    const double largestStep =
        2 * std::max(1.0 / kLattice, double(std::nextafter(largest, 2 * largest + 1)) - double(largest));
    const int kFixReach = int(std::ceil((2 * kReach + 3) * largestStep)) + 2;
    for (int round = 0; round < kRounds; ++round) {
        // The crossing triangles' seam vertices, found on the task pool.
        std::vector<std::pair<int, int>> nextInFan;
        fanPairs(nextInFan);
        constexpr int kMovedBlock = 256;
        std::vector<int> checked;
        if (round == 0) {
            checked = moved;
        } else {
            for (int t : moved)
                for (int c : result.triangles[t].corners)
                    if ((inPlane[size_t(c)] >= kFanCorner) != (fanCorner[size_t(c)] != 0)) affected[size_t(t)] = 1;
            for (int t : moved)
                if (affected[size_t(t)]) checked.push_back(t);
            crossing.erase(std::remove_if(crossing.begin(), crossing.end(),
                                          [&](const std::pair<int, int>& p) {
                                              return affected[size_t(p.first)] || affected[size_t(p.second)];
                                          }),
                           crossing.end());
        }
        for (int v = 0; v < nv; ++v) fanCorner[size_t(v)] = inPlane[size_t(v)] >= kFanCorner;
        const int blocks = (int(checked.size()) + kMovedBlock - 1) / kMovedBlock;
        const int fanBlocks = (int(nextInFan.size()) + kMovedBlock - 1) / kMovedBlock;
        std::vector<std::vector<int>> badOf(static_cast<size_t>(fanBlocks));
        std::vector<std::vector<std::pair<int, int>>> pairsOf(static_cast<size_t>(blocks));
        auto markBad = [&](std::vector<int>& out, int t, int u) {
            for (int tri : {t, u})
                for (int c : result.triangles[tri].corners)
                    if (seam(c)) out.push_back(c);
        };
        ParallelForRange(0, blocks + fanBlocks, [&](int block) {
            if (block >= blocks) {
                const size_t first = size_t(block - blocks) * kMovedBlock;
                const size_t last = std::min(nextInFan.size(), first + kMovedBlock);
                for (size_t i = first; i < last; ++i)
                    if (cross(nextInFan[i].first, nextInFan[i].second))
                        markBad(badOf[size_t(block - blocks)], nextInFan[i].first, nextInFan[i].second);
                return;
            }
            DynArray<int> candidates;
            const size_t last = std::min(checked.size(), size_t(block + 1) * kMovedBlock);
            for (size_t i = size_t(block) * kMovedBlock; i < last; ++i) {
                const int t = checked[i];
                IntBoxTree::Query(&tree.Root, boxOf(t), candidates, 0);
                for (int u : candidates) {
                    if (u == t || fanned(t, u) || !cross(t, u)) continue;
                    pairsOf[size_t(block)].emplace_back(t, u);
                }
            }
        });
        for (const auto& list : pairsOf) crossing.insert(crossing.end(), list.begin(), list.end());
        std::vector<int> bad;
        for (const std::vector<int>& b : badOf) bad.insert(bad.end(), b.begin(), b.end());
        for (const auto& [t, u] : crossing) markBad(bad, t, u);
        std::sort(bad.begin(), bad.end());
        bad.erase(std::unique(bad.begin(), bad.end()), bad.end());
        if (bad.empty()) return 0;
        // What each bad vertex's fix reads: its fan's triangles and those
        // their boxes may meet wherever the fix moves them, found once.
        const int nb = int(bad.size());
        std::vector<std::vector<int>> meets(static_cast<size_t>(nb));  // per fan triangle: count, then the triangles
        ParallelForRange(0, (nb + 63) / 64, [&](int block) {
            DynArray<int> found;
            for (int i = block * 64; i < std::min(nb, (block + 1) * 64); ++i) {
                std::vector<int>& list = meets[size_t(i)];
                for (int t : fans[size_t(bad[size_t(i)])]) {
                    IntBox3 box = boxOf(t);
                    box.Min.x -= kFixReach, box.Min.y -= kFixReach, box.Min.z -= kFixReach;
                    box.Max.x += kFixReach, box.Max.y += kFixReach, box.Max.z += kFixReach;
                    IntBoxTree::Query(&tree.Root, box, found, 0);
                    list.push_back(found.Count());
                    list.insert(list.end(), found.begin(), found.end());
                }
            }
        });
        // The fixes go in the order of their vertices; a fix that moves a
        // triangle an earlier one read or moved, or reads one an earlier
        // one moved, waits for it: the others run beside each other.
        std::vector<int> wave(static_cast<size_t>(nb));
        {
            std::vector<int> lastWrite(static_cast<size_t>(nt), -1), lastRead(static_cast<size_t>(nt), -1);
            for (int i = 0; i < nb; ++i) {
                const std::vector<int>& fan = fans[size_t(bad[size_t(i)])];
                const std::vector<int>& list = meets[size_t(i)];
                int w = 0;
                for (int t : fan) w = std::max({w, lastWrite[size_t(t)] + 1, lastRead[size_t(t)] + 1});
                for (size_t head = 0; head < list.size(); head += size_t(list[head]) + 1)
                    for (size_t k = head + 1; k <= head + size_t(list[head]); ++k)
                        w = std::max(w, lastWrite[size_t(list[k])] + 1);
                wave[size_t(i)] = w;
                for (int t : fan) lastWrite[size_t(t)] = w;
                for (size_t head = 0; head < list.size(); head += size_t(list[head]) + 1)
                    for (size_t k = head + 1; k <= head + size_t(list[head]); ++k)
                        lastRead[size_t(list[k])] = std::max(lastRead[size_t(list[k])], w);
            }
        }
        const int waves = nb ? *std::max_element(wave.begin(), wave.end()) + 1 : 0;
        std::vector<std::vector<int>> byWave(static_cast<size_t>(waves));
        for (int i = 0; i < nb; ++i) byWave[size_t(wave[size_t(i)])].push_back(i);
        std::vector<int> leftOf(static_cast<size_t>(nb), 0);
        std::vector<uint8_t> movedOf(static_cast<size_t>(nb), 0);
        auto fix = [&](int i) {
            const int v = bad[size_t(i)];
            const std::vector<int>& fan = fans[size_t(v)];
            const std::vector<int>& list = meets[size_t(i)];
            auto crossings = [&] {
                int count = 0;
                size_t head = 0;
                for (int t : fan) {
                    for (size_t k = head + 1; k <= head + size_t(list[head]); ++k)
                        if (list[k] != t && cross(t, list[k])) ++count;
                    head += size_t(list[head]) + 1;
                }
                return count;
            };
            const int before = crossings();
            if (before == 0) return;
            double e[3];
            exact(v, e);
            // The lattice floats round the exact place, nearest first.
            double values[3][2 * kReach + 1];
            int counts[3];
            const int fixed = fixedAxes(v);
            for (int k = 0; k < 3; ++k) {
                const double base = onLattice(e[k]);
                const double step = std::max(1.0 / kLattice, double(std::nextafter(std::fabs(float(base)), 1e30f)) -
                                                                 std::fabs(double(float(base))));
                counts[k] = 0;
                for (int j = -kReach; j <= kReach; ++j)
                    if (!(fixed >> k & 1) || j == 0) values[k][counts[k]++] = onLattice(base + j * step);
            }
            struct Candidate {
                double distance;
                cVec3 p;
            };
            std::vector<Candidate> candidates;
            for (int ix = 0; ix < counts[0]; ++ix)
                for (int iy = 0; iy < counts[1]; ++iy)
                    for (int iz = 0; iz < counts[2]; ++iz)
                        if (const double x = values[0][ix], y = values[1][iy], z = values[2][iz]; true)
                            candidates.push_back(
                                {(x - e[0]) * (x - e[0]) + (y - e[1]) * (y - e[1]) + (z - e[2]) * (z - e[2]),
                                 cVec3(float(x), float(y), float(z))});
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
            const cVec3 start = result.vertices[v].position;
            cVec3 best = start;
            int bestCount = before;
            for (const Candidate& c : candidates) {
                result.vertices[v].position = c.p;
                setLattice(v);
                bool flat = false;
                for (int t : fan) {
                    const int* k = result.triangles[t].corners;
                    flat = flat || Degenerate(at[size_t(k[0])], at[size_t(k[1])], at[size_t(k[2])]);
                }
                if (flat) continue;
                const int count = crossings();
                if (count < bestCount) best = c.p, bestCount = count;
                if (count == 0) break;
            }
            result.vertices[v].position = best;
            setLattice(v);
            leftOf[size_t(i)] = bestCount;
            movedOf[size_t(i)] = !(best == start);
        };
        for (const std::vector<int>& members : byWave) {
            if (members.size() < 4) {
                for (int i : members) fix(i);
                continue;
            }
            ParallelForRange(0, int(members.size()), [&](int k) { fix(members[size_t(k)]); });
        }
        left = 0;
        std::fill(affected.begin(), affected.end(), 0);
        for (int i = 0; i < nb; ++i) {
            left += leftOf[size_t(i)];
            if (movedOf[size_t(i)])
                for (int t : fans[size_t(bad[size_t(i)])]) affected[size_t(t)] = 1;
        }
    }
    return left;
}

}  // namespace

int CsgWork::Repair() {
    const int nn = int(nodes.size());
    auto seam = [&](int v) { return v < nn && nodes[size_t(v)].kind == 1 && result.vertices[v].sourceId != -1; };
    // The exact place of a crossing: its edge cut by its triangle's plane,
    // on the operands as they came.
    auto exact = [&](int v, double out[3]) { CrossingPlace(v, out); };
    return RepairRounded(result, seam, exact, [](int) { return 0; });
}

int RepairRounding(CsgMesh& mesh, const std::vector<uint8_t>& movable,
                   const std::vector<std::array<double, 3>>& exact, const std::vector<uint8_t>& fixedAxes) {
    const int nv = mesh.vertices.Count();
    if (int(movable.size()) < nv || int(exact.size()) < nv || int(fixedAxes.size()) < nv) return -1;
    return RepairRounded(
        mesh, [&](int v) { return movable[size_t(v)] != 0 && mesh.vertices[v].sourceId != -1; },
        [&](int v, double out[3]) {
            for (int k = 0; k < 3; ++k) out[k] = exact[size_t(v)][size_t(k)];
        },
        [&](int v) { return int(fixedAxes[size_t(v)]); });
}

}  // namespace voxel
