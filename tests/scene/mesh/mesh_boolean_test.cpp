// The polygon mesh boolean over a table of operand pairs, each at three
// sizes: the result is closed, its vertices lie on the operands and its
// volume is the exact one (boxes and prisms) or the one CGAL's
// corefinement gives for the same meshes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "comms/core/half.h"
#include "scene/mesh/mesh_tools.h"
#include "tests/scene/mesh/boolean_operands.h"

namespace scene {
namespace {

using boolean_operands::Mesh;
using comms::cVec3;
using comms::PolyMesh;
namespace ops = boolean_operands;

// Judges a mesh boolean by measuring its output, not by comparing it with a stored mesh. Cases()
// gives operand pairs with the volume expected at size 1; ToPoly scales and converts them,
// BuildBoolean combines them, and Measured walks the result for edge pairing, signed volume and,
// through TriangleDistance2, distance to the operands. The expected volume grows with the cube of
// the size and the distance tolerance with Diagonal, so one table row serves every size. ToPoly
// writes triangles alone, which Measured relies on when it steps through the operands.
void ToPoly(const Mesh& m, double s, PolyMesh& p) {
    for (const auto& q : m.points) p.positions.Add(cVec3(float(q[0] * s), float(q[1] * s), float(q[2] * s)));
    for (const auto& t : m.triangles) {
        p.AddHeader(3, 0, 0);
        for (int c : t) p.AddCorner(c);
    }
    comms::MeshObjectInfo object;
    p.objects.Add(object);
}

using Vec = std::array<double, 3>;
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Squared distance from p to the triangle abc.
double TriangleDistance2(const Vec& p, const Vec& a, const Vec& b, const Vec& c) {
    const Vec ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
    // Squared distance from p to a + v*ab + w*ac. The tests below find whether a corner, an edge
    // or the interior holds the nearest point, and each return passes that point's v and w.
    auto at = [&](double v, double w) {
        const Vec q = {a[0] + v * ab[0] + w * ac[0], a[1] + v * ab[1] + w * ac[1], a[2] + v * ab[2] + w * ac[2]};
        const Vec d = Sub(p, q);
        return Dot(d, d);
    };
    const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return at(0, 0);
    const Vec bp = Sub(p, b);
    const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return at(1, 0);
    const double vc = d1 * d4 - d3 * d2;
    // Nearest to edge ab. With a = (0,0,0), b = (1,0,0), c = (0,1,0) and p = (0.5,-1,0), d1 is
    // 0.5, d3 is -0.5 and vc is -1, so v is 0.5 and the squared distance 1.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return at(d1 / (d1 - d3), 0);
    const Vec cp = Sub(p, c);
    const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return at(0, 1);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return at(0, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        // Position along bc, 0 at b and 1 at c. For the same triangle and p = (1,1,0) both
        // differences are 1, so w is 0.5 and the squared distance 0.5.
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return at(1 - w, w);
    }
    // No corner or edge test matched, so p projects into the triangle; dividing by the sum turns
    // vb and vc into the weights of b and c.
    const double denom = 1 / (va + vb + vc);
    return at(vb * denom, vc * denom);
}

// From CGAL 5.5 (corefine_and_compute_union / _difference with exact
// predicates, then the volume of the result) on the meshes of Cases() at
// size 1, computed apart: the tests do not link CGAL.
constexpr double kTorusCylinder = 0.106051972, kHeadBoxUnion = 0.500694593, kHeadBoxDifference = 0.399444584;

struct Case {
    std::string name;
    Mesh a, b;
    int mode;       // 0 union, 1 a minus b, 2 intersection
    double volume;  // of the result at size 1
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // A cylinder standing through a box's top and bottom: its section lies
    // wholly inside the box's.
    const Mesh box = ops::Box(-0.5, -0.45, -0.3, 0.5, 0.45, 0.3);
    for (int n : {16, 32, 64, 128}) {
        const double area = ops::PrismArea(n, 0.3);
        Mesh cylinder = ops::Cylinder(n, 0.04, 0.03, 0.3, -0.6, 0.55, 0.1);
        // The box holds 1 * 0.9 * 0.6 = 0.54. Of the cylinder's height of 1.15, 0.6 lies within
        // the box, so the union gains only the 0.55 that sticks out.
        cases.push_back({"box+cylinder" + std::to_string(n), box, cylinder, 0, 0.54 + area * (1.15 - 0.6)});
    }
    {
        const double area = ops::PrismArea(32, 0.3);
        const Mesh cylinder = ops::Cylinder(32, 0.04, 0.03, 0.3, -0.6, 0.55, 0.1);
        cases.push_back({"box-cylinder32", box, cylinder, 1, 0.54 - area * 0.6});
        cases.push_back({"box*cylinder32", box, cylinder, 2, area * 0.6});
        // Every face coincides with its twin here, and the union has to keep one copy of the
        // solid.
        cases.push_back({"cylinder32+itself", cylinder, cylinder, 0, area * 1.15});
    }
    cases.push_back({"torus+cylinder", ops::Torus(0, 0, 0, 0.35, 0.12, 48, 24),
                     ops::Cylinder(40, 0.33, 0.02, 0.08, -0.3, 0.32, 0.05), 0, kTorusCylinder});
    {
        const Mesh blob = ops::Blob(4);
        const Mesh corner = ops::Box(0.1, -0.2, -0.15, 0.6, 0.25, 0.3);
        cases.push_back({"head+box", blob, corner, 0, kHeadBoxUnion});
        cases.push_back({"head-box", blob, corner, 1, kHeadBoxDifference});
    }
    // Boxes that touch along a plane, and boxes that share three planes.
    const Mesh unit = ops::Box(0, 0, 0, 1, 1, 1);
    // They meet at x = 1 without overlapping, so the volumes add: 1 + 0.288.
    cases.push_back({"touching boxes", unit, ops::Box(1, 0.2, 0.1, 1.6, 0.8, 0.9), 0, 1 + 0.6 * 0.6 * 0.8});
    // The shared planes are y = 0, y = 1 and z = 1. The second box reaches 0.5 past x = 1 and is
    // 0.8 high, giving 1.4; in the next case the overlap of 0.6 * 0.8 is taken away, leaving 0.52.
    cases.push_back({"flush boxes+", unit, ops::Box(0.4, 0, 0.2, 1.5, 1, 1), 0, 1 + 0.5 * 0.8});
    cases.push_back({"flush boxes-", unit, ops::Box(0.4, 0, 0.2, 1.5, 1, 1), 1, 1 - 0.6 * 0.8});
    // One inside the other, either way round.
    const Mesh inner = ops::Box(-0.2, -0.1, -0.15, 0.25, 0.2, 0.1);
    const double innerVolume = 0.45 * 0.3 * 0.25;
    cases.push_back({"outer+inner", box, inner, 0, 0.54});
    cases.push_back({"inner+outer", inner, box, 0, 0.54});
    // The result is a box with a cavity, whose faces must be wound the other way so that Measured
    // subtracts 0.03375 from 0.54.
    cases.push_back({"outer-inner", box, inner, 1, 0.54 - innerVolume});
    cases.push_back({"outer*inner", box, inner, 2, innerVolume});
    return cases;
}

struct Measure {
    int openEdges = 0;  // directed edges without their reverse, or doubled
    double worstOffset = 0;
    double volume = 0;
};

Measure Measured(const PolyMesh& out, const std::vector<const PolyMesh*>& operands) {
    Measure m;
    std::map<std::pair<int, int>, int> directed;
    std::vector<bool> used(size_t(out.positions.count), false);
    // The polygons lie in one flat run: a header whose a is the corner count n, then n corners, so
    // the next header is n + 1 slots on.
    for (int h = 0; h < out.polygons.count; h += out.polygons[h].a + 1) {
        const int n = out.polygons[h].a;
        for (int k = 0; k < n; ++k) {
            const int p = out.polygons[h + 1 + k].a, q = out.polygons[h + 1 + (k + 1) % n].a;
            ++directed[{p, q}];
            used[size_t(p)] = true;
        }
        const cVec3& p0 = out.positions[out.polygons[h + 1].a];
        // Fans the polygon from its first corner and sums signed tetrahedra against the origin; a
        // quad gives corners (0,1,2) and (0,2,3). The sum is the enclosed volume only for a
        // closed, consistently wound surface.
        for (int k = 1; k + 1 < n; ++k) {
            const cVec3& p1 = out.positions[out.polygons[h + 1 + k].a];
            const cVec3& p2 = out.positions[out.polygons[h + 2 + k].a];
            m.volume += Dot({p0.x, p0.y, p0.z}, Cross({p1.x, p1.y, p1.z}, {p2.x, p2.y, p2.z})) / 6;
        }
    }
    for (const auto& [e, count] : directed) {
        const auto back = directed.find({e.second, e.first});
        // A closed surface runs along each edge once in either direction. When an edge is doubled,
        // its reverse is counted as open too.
        if (count != 1 || back == directed.end() || back->second != 1) ++m.openEdges;
    }
    auto vec = [](const cVec3& p) { return Vec{p.x, p.y, p.z}; };
    for (int v = 0; v < out.positions.count; ++v) {
        if (!used[size_t(v)]) continue;
        const Vec p = vec(out.positions[v]);
        double best = 1e300;
        // A step of 4 passes one header and three corners. The search stops early once a distance
        // of 0 is found.
        for (const PolyMesh* o : operands)
            for (int h = 0; h < o->polygons.count && best > 0; h += 4)
                best = std::min(best, TriangleDistance2(p, vec(o->positions[o->polygons[h + 1].a]),
                                                        vec(o->positions[o->polygons[h + 2].a]),
                                                        vec(o->positions[o->polygons[h + 3].a])));
        m.worstOffset = std::max(m.worstOffset, std::sqrt(best));
    }
    return m;
}

// The diagonal of the operands' common box.
double Diagonal(const PolyMesh& a, const PolyMesh& b) {
    // Both corners start from a's first vertex, so a must not be empty.
    cVec3 lo = a.positions[0], hi = lo;
    for (const PolyMesh* m : {&a, &b})
        for (const cVec3& p : m->positions) lo = cVec3::Min(lo, p), hi = cVec3::Max(hi, p);
    return double((hi - lo).Length());
}

TEST(MeshBooleanTable, ClosedOnTheOperandsWithTheirVolumeAtEverySize) {
    comms::RandomSeed(11);
    for (const Case& c : Cases())
        for (double size : {1.0, 2000.0, 200000.0}) {
            PolyMesh a, b, out;
            ToPoly(c.a, size, a);
            ToPoly(c.b, size, b);
            const std::string what = c.name + " at " + std::to_string(int(size));
            const bool ok = BuildBoolean(out, a, b, c.mode);
            EXPECT_TRUE(ok) << what;
            // A failed build leaves nothing to measure; the remaining sizes and cases still run.
            if (!ok) continue;
            const Measure m = Measured(out, {&a, &b});
            const double volume = c.volume * size * size * size;
            EXPECT_EQ(m.openEdges, 0) << what;
            // The tolerance is relative because float spacing grows with the coordinates: near
            // 200000 it is about 0.016.
            EXPECT_LT(m.worstOffset, 2e-4 * Diagonal(a, b)) << what;
            // This also catches a result wound inside out, whose volume would be negative.
            EXPECT_NEAR(m.volume, volume, 1e-3 * volume) << what;
        }
}

}  // namespace
}  // namespace scene
