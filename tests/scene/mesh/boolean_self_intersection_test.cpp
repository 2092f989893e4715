// The polygon mesh boolean's result crosses itself nowhere: over a table of
// curved operand pairs (a torus and a rocky sphere, two geodesic spheres, a
// torus and a capped cylinder, a rock and its own copy turned), each
// operand free of self-intersections, at three sizes, CGAL's
// self_intersections (exact predicates) counts the triangle pairs of the
// result that cross, the result is closed, and its volume is the one
// CGAL's exact corefinement gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#ifdef QUIL_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#endif

#include "scene/mesh/mesh_tools.h"
#include "tests/scene/mesh/boolean_operands.h"

namespace scene {
namespace {

#ifdef QUIL_HAVE_CGAL

using boolean_operands::Mesh;
using comms::cVec3;
using comms::PolyMesh;
namespace ops = boolean_operands;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Surface = CGAL::Surface_mesh<Kernel::Point_3>;

void ToPoly(const Mesh& m, double s, PolyMesh& p) {
    for (const auto& q : m.points) p.positions.Add(cVec3(float(q[0] * s), float(q[1] * s), float(q[2] * s)));
    for (const auto& t : m.triangles) {
        p.AddHeader(3, 0, 0);
        for (int c : t) p.AddCorner(c);
    }
    comms::MeshObjectInfo object;
    p.objects.Add(object);
}

// A geodesic sphere of radius r whose radius goes up and down by a fixed
// sum of waves over the directions: a rock, star-shaped about its centre,
// so that it cannot cross itself.
Mesh Rock(int levels, double cx, double cy, double cz, double r) {
    Mesh m = ops::GeodesicSphere(levels, 0, 0, 0, 1);
    for (auto& q : m.points) {
        const double x = q[0], y = q[1], z = q[2];
        const double k = 1 + 0.12 * std::sin(5 * x + 1) * std::cos(4 * y - 0.5) + 0.07 * std::sin(7 * z + 2 * x) +
                         0.04 * std::cos(11 * y + 3 * z);
        q = {cx + r * k * x, cy + r * k * y, cz + r * k * z};
    }
    return m;
}

// The triangle pairs of a result that CGAL finds crossing (-1: the result
// is not a mesh CGAL can take: a corner used twice round one vertex, or a
// face it refuses), and the directed edges without their one reverse.
struct Count {
    long crossings = 0;
    int openEdges = 0;
};

Count Counted(const PolyMesh& out) {
    Count c;
    std::map<std::pair<int, int>, int> directed;
    Surface s;
    std::vector<Surface::Vertex_index> v;
    for (const cVec3& p : out.positions) v.push_back(s.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    bool faceRefused = false;
    for (int h = 0; h < out.polygons.count; h += out.polygons[h].a + 1) {
        const int n = out.polygons[h].a;
        std::vector<Surface::Vertex_index> corners;
        for (int k = 0; k < n; ++k) {
            const int p = out.polygons[h + 1 + k].a, q = out.polygons[h + 1 + (k + 1) % n].a;
            ++directed[{p, q}];
            corners.push_back(v[size_t(p)]);
        }
        // Polygons are fanned; the test operands give triangles only.
        for (int k = 1; k + 1 < n; ++k)
            if (s.add_face(corners[0], corners[size_t(k)], corners[size_t(k + 1)]) == Surface::null_face())
                faceRefused = true;
    }
    for (const auto& [e, count] : directed) {
        const auto back = directed.find({e.second, e.first});
        if (count != 1 || back == directed.end() || back->second != 1) ++c.openEdges;
    }
    if (faceRefused) {
        c.crossings = -1;
        return c;
    }
    std::vector<std::pair<Surface::Face_index, Surface::Face_index>> pairs;
    CGAL::Polygon_mesh_processing::self_intersections(s, std::back_inserter(pairs));
    c.crossings = long(pairs.size());
    return c;
}

// The volume of the result CGAL's corefinement gives on the same float
// operands (exact predicates; its constructions in double are far finer
// than the floats compared).
double PeerVolume(const PolyMesh& a, const PolyMesh& b, int mode) {
    auto make = [](const PolyMesh& m) {
        Surface s;
        std::vector<Surface::Vertex_index> v;
        for (const cVec3& p : m.positions) v.push_back(s.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
        for (int h = 0; h < m.polygons.count; h += m.polygons[h].a + 1)
            s.add_face(v[size_t(m.polygons[h + 1].a)], v[size_t(m.polygons[h + 2].a)], v[size_t(m.polygons[h + 3].a)]);
        return s;
    };
    Surface sa = make(a), sb = make(b), out;
    namespace pmp = CGAL::Polygon_mesh_processing;
    const bool ok = mode == 0   ? pmp::corefine_and_compute_union(sa, sb, out)
                    : mode == 1 ? pmp::corefine_and_compute_difference(sa, sb, out)
                                : pmp::corefine_and_compute_intersection(sa, sb, out);
    return ok ? CGAL::to_double(pmp::volume(out)) : -1;
}

double Volume(const PolyMesh& out) {
    double v = 0;
    for (int h = 0; h < out.polygons.count; h += out.polygons[h].a + 1) {
        const int n = out.polygons[h].a;
        const cVec3& p = out.positions[out.polygons[h + 1].a];
        for (int k = 1; k + 1 < n; ++k) {
            const cVec3& q = out.positions[out.polygons[h + 1 + k].a];
            const cVec3& r = out.positions[out.polygons[h + 2 + k].a];
            v += (double(p.x) * (double(q.y) * r.z - double(q.z) * r.y) +
                  double(p.y) * (double(q.z) * r.x - double(q.x) * r.z) +
                  double(p.z) * (double(q.x) * r.y - double(q.y) * r.x)) /
                 6;
        }
    }
    return v;
}

// A boolean's result as the peer judges it: not empty, no crossing triangle
// pair, no open edge, and the peer's volume within share of it.
void ExpectCleanResult(const PolyMesh& out, const PolyMesh& a, const PolyMesh& b, int mode, double share,
                       const std::string& what) {
    ASSERT_GT(out.polygons.count, 0) << what;
    const Count n = Counted(out);
    EXPECT_EQ(n.crossings, 0) << what;
    EXPECT_EQ(n.openEdges, 0) << what;
    const double peer = PeerVolume(a, b, mode);
    ASSERT_GT(peer, 0) << what;
    EXPECT_NEAR(Volume(out), peer, share * peer) << what;
}

struct Case {
    std::string name;
    Mesh a, b;
    int mode;  // 0 union, 1 a minus b, 2 intersection
    // How far the volume may be from CGAL's, as a share of it. A small
    // result with long cut edges moves by more than 1e-9 when its corners
    // are rounded to floats: CGAL's own exact torus * cylinder result,
    // rounded so, moves by 1.5e-9 to 3.8e-9 across the three sizes.
    double volumeShare = 1e-9;
};

std::vector<Case> Cases() {
    const Mesh torus = ops::Torus(0, 0, 0, 0.35, 0.12, 540, 185);
    const Mesh rock = Rock(6, 0.3, 0.1, 0.05, 0.22);
    const Mesh big = ops::GeodesicSphere(6, 0, 0, 0, 1.0), small = ops::GeodesicSphere(6, 0.71, 0.23, 0.17, 0.85);
    const Mesh cylinder = ops::Cylinder(256, 0.33, 0.02, 0.08, -0.3, 0.32, 0.05);
    // A rock and its copy turned 25 degrees about a slanted axis.
    Mesh turned = Rock(5, 0, 0, 0, 0.5);
    {
        const double c = std::cos(0.436332313), s = std::sin(0.436332313);
        for (auto& q : turned.points) {
            const double y = c * q[1] - s * q[2], z = s * q[1] + c * q[2];
            q = {c * q[0] - s * z, y, s * q[0] + c * z};
        }
    }
    return {
        {"torus-rock", torus, rock, 1},
        {"torus+rock", torus, rock, 0},
        {"torus*rock", torus, rock, 2},
        {"spheres+", big, small, 0},
        {"spheres-", big, small, 1},
        {"spheres*", big, small, 2},
        {"torus+cylinder", torus, cylinder, 0},
        {"rock+turned", Rock(5, 0, 0, 0, 0.5), turned, 0},
        {"torus-cylinder", torus, cylinder, 1},
        {"torus*cylinder", torus, cylinder, 2, 1e-8},
        // A prism standing on a box's top, and one sunk into it flush with
        // its top: the cap lies in the box's plane.
        {"box+standing", ops::Box(0, 0, -0.5, 1, 1, 0), ops::Cylinder(64, 0.5, 0.45, 0.3, 0, 0.5, 0.1), 0},
        {"box-sunk", ops::Box(0, 0, -0.5, 1, 1, 0), ops::Cylinder(64, 0.5, 0.45, 0.3, -0.3, 0, 0.1), 1},
        // A rock across a wide torus's tube, its surface crossing the
        // coordinate planes: the corners near a plane have floats finer
        // than the boolean's grid. Crossings placed on the snapped grid
        // segments, and corners put out on their grid points, were 7.7e-10
        // and 1.1e-9 off at the two larger sizes; CGAL's exact result
        // rounded to floats is itself 4.2e-10 off at the smallest.
        {"wide torus*rock", ops::Torus(0, 0, 0, 1.0, 0.35, 192, 96), Rock(6, 1.0, 0.1, 0.3, 0.5), 2, 6e-10},
    };
}

// One case a test, each at the three sizes (a case takes a while under the
// sanitizer's checks).
class MeshBooleanSelfIntersection : public ::testing::TestWithParam<int> {};

TEST_P(MeshBooleanSelfIntersection, NoCrossingTrianglesAtEverySize) {
    const std::vector<Case> cases = Cases();
    const Case& c = cases[size_t(GetParam())];
    for (double size : {0.001, 1.0, 1000.0}) {
        PolyMesh a, b, out;
        ToPoly(c.a, size, a);
        ToPoly(c.b, size, b);
        const std::string what = c.name + " at " + std::to_string(size);
        // The operands are clean: the count below is the boolean's.
        ASSERT_EQ(Counted(a).crossings, 0) << what;
        ASSERT_EQ(Counted(b).crossings, 0) << what;
        const bool ok = BuildBoolean(out, a, b, c.mode);
        EXPECT_TRUE(ok) << what;
        if (!ok) continue;
        ExpectCleanResult(out, a, b, c.mode, c.volumeShare, what);
    }
}

std::string CaseName(const ::testing::TestParamInfo<int>& info) {
    static const char* const kNames[] = {"TorusMinusRock", "TorusPlusRock",     "TorusTimesRock", "SpheresPlus",
                                         "SpheresMinus",   "SpheresTimes",      "TorusPlusCylinder",
                                         "RockPlusTurned", "TorusMinusCylinder", "TorusTimesCylinder",
                                         "BoxPlusStandingPrism", "BoxMinusSunkPrism", "WideTorusTimesRock"};
    return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Cases, MeshBooleanSelfIntersection, ::testing::Range(0, 13), CaseName);

// Operands that share planes: boxes flush against each other, two thin
// plates on the same two planes, a cube and its copy moved by half its
// size, a box cut by a box sharing its top; and some of them turned off the
// axes. The result is the exact one: closed, crossing itself nowhere, its
// volume CGAL's, and every result triangle lies in one of the operands'
// face planes: exactly (float for float) on an axis plane, and off the axes
// within a few float steps, all a float's rounding of the exact crossing
// point allows.
struct FlatCase {
    std::string name;
    std::array<double, 6> a, b;
    int mode;
    // 0: as they stand; 1: both turned 30 degrees about z; 2: both turned
    // about the slanted axis (1, 2, 3).
    int turn = 0;
    // How far the volume may be from CGAL's, as a share of it. The boxes'
    // results have only the operands' corners for corners, exact floats, and
    // lie on the operands' planes to the last bit (1e-16 off). The thin
    // plates turned about the slanted axis have corners where an edge of
    // one crosses a face of the other, on three slanted planes: no float
    // lies on them all, and the half float step each is rounded by moves
    // the volume (CGAL makes those points in double) by 4e-8 to 1.7e-7 of
    // it. Sizes that are not powers of two round the turned corners apart,
    // off each other's planes, and then the turned boxes too (3e-9 to
    // 1.8e-8): those sizes allow 3e-8 at least.
    double volumeShare = 1e-12;
    // Turned, the result's corners are all corners of the operands (at
    // sizes that are powers of two, where those stay exact): no point the
    // cut added on an edge or in a face is left, whose float would lie off
    // the planes it was made on. (As they stand, the boxes' results also
    // have corners where an edge crosses a face, exact on axis planes.)
    bool operandCornersOnly = true;
};

std::vector<FlatCase> FlatCases() {
    return {
        {"FlushBoxesPlus", {0, 0, 0, 1, 1, 1}, {1, 0.25, 0, 2, 0.75, 1}, 0},
        {"FlushBoxesMinus", {0, 0, 0, 1, 1, 1}, {0.5, -0.5, 0, 1.5, 0.5, 1}, 1},
        {"PlatesPlus", {0, 0, 0, 2, 0.02, 2}, {0.5, 0, 0.5, 2.5, 0.02, 2.5}, 0, 0, 1e-12, false},
        {"CubePlusHalfMovedCopy", {0, 0, 0, 1, 1, 1}, {0.5, 0, 0, 1.5, 1, 1}, 0},
        {"BoxMinusBoxSharingTop", {0, 0, 0, 1, 1, 1}, {0.25, 0.25, 0.5, 0.75, 0.75, 1}, 1},
        {"PlatesTimes", {0, 0, 0, 2, 0.02, 2}, {0.5, 0, 0.5, 2.5, 0.02, 2.5}, 2, 0, 1e-12, false},
        {"CubeMinusHalfMovedCopy", {0, 0, 0, 1, 1, 1}, {0.5, 0, 0, 1.5, 1, 1}, 1},
        {"TurnedFlushBoxesPlus", {0, 0, 0, 1, 1, 1}, {1, 0.25, 0, 2, 0.75, 1}, 0, 1},
        {"TurnedCubePlusHalfMovedCopy", {0, 0, 0, 1, 1, 1}, {0.5, 0, 0, 1.5, 1, 1}, 0, 1},
        {"TurnedBoxMinusBoxSharingTop", {0, 0, 0, 1, 1, 1}, {0.25, 0.25, 0.5, 0.75, 0.75, 1}, 1, 1},
        {"SlantedFlushBoxesPlus", {0, 0, 0, 1, 1, 1}, {1, 0.25, 0, 2, 0.75, 1}, 0, 2},
        {"SlantedCubePlusHalfMovedCopy", {0, 0, 0, 1, 1, 1}, {0.5, 0, 0, 1.5, 1, 1}, 0, 2},
        {"SlantedCubeMinusHalfMovedCopy", {0, 0, 0, 1, 1, 1}, {0.5, 0, 0, 1.5, 1, 1}, 1, 2},
        {"SlantedPlatesPlus", {0, 0, 0, 2, 0.02, 2}, {0.5, 0, 0.5, 2.5, 0.02, 2.5}, 0, 2, 2e-7, false},
    };
}

// The turn as a matrix of multiples of 1/1024 (the rotation's entries so
// rounded, a turn and a scale by less than 1e-3): every corner of the
// boxes above goes to a float exactly, so faces that lie in one plane
// before the turn still do after it, and at sizes that are powers of two
// too.
std::array<std::array<double, 3>, 3> TurnMatrix(int turn) {
    std::array<std::array<double, 3>, 3> m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    if (turn == 0) return m;
    double axis[3] = {0, 0, 1};
    double angle = ops::kPi / 6;
    if (turn == 2) {
        const double len = std::sqrt(14.0);
        axis[0] = 1 / len, axis[1] = 2 / len, axis[2] = 3 / len;
        angle = 0.7;
    }
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    const double r[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                            {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                            {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[size_t(i)][size_t(j)] = std::round(r[i][j] * 1024) / 1024;
    return m;
}

Mesh TurnedBox(const std::array<double, 6>& box, int turn) {
    Mesh m = ops::Box(box[0], box[1], box[2], box[3], box[4], box[5]);
    const auto t = TurnMatrix(turn);
    for (auto& q : m.points) {
        const double p[3] = {q[0], q[1], q[2]};
        for (int i = 0; i < 3; ++i)
            q[size_t(i)] = float(t[size_t(i)][0] * p[0] + t[size_t(i)][1] * p[1] + t[size_t(i)][2] * p[2]);
    }
    return m;
}

// The triangles of out that do not lie in one plane x = c, y = c or z = c
// with c a coordinate of an operand's corners on that axis.
int TrianglesOffTheirPlanes(const PolyMesh& out, const PolyMesh& a, const PolyMesh& b) {
    std::set<float> planes[3];
    for (const PolyMesh* m : {&a, &b})
        for (const cVec3& p : m->positions) planes[0].insert(p.x), planes[1].insert(p.y), planes[2].insert(p.z);
    int off = 0;
    for (int h = 0; h < out.polygons.count; h += out.polygons[h].a + 1) {
        const int n = out.polygons[h].a;
        bool onOne = false;
        for (int axis = 0; axis < 3 && !onOne; ++axis) {
            const float c = out.positions[out.polygons[h + 1].a][axis];
            bool same = planes[axis].count(c) > 0;
            for (int k = 1; k < n && same; ++k) same = out.positions[out.polygons[h + 1 + k].a][axis] == c;
            onOne = same;
        }
        off += onOne ? 0 : 1;
    }
    return off;
}

// How far the result's triangles lie from the operands' face planes, in
// float steps of the largest coordinate: for each result triangle the
// operand triangle whose plane its corners lie nearest to (the largest of
// the three distances), and of those the largest.
double StepsOffTheOperandPlanes(const PolyMesh& out, const PolyMesh& a, const PolyMesh& b) {
    struct Plane {
        long double n[3], d;
    };
    std::vector<Plane> planes;
    float largest = 0;
    for (const PolyMesh* m : {&a, &b}) {
        for (const cVec3& p : m->positions) largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        for (int h = 0; h < m->polygons.count; h += m->polygons[h].a + 1) {
            const cVec3 &p = m->positions[m->polygons[h + 1].a], &q = m->positions[m->polygons[h + 2].a],
                        &r = m->positions[m->polygons[h + 3].a];
            const long double u[3] = {(long double)q.x - p.x, (long double)q.y - p.y, (long double)q.z - p.z};
            const long double v[3] = {(long double)r.x - p.x, (long double)r.y - p.y, (long double)r.z - p.z};
            Plane f;
            f.n[0] = u[1] * v[2] - u[2] * v[1], f.n[1] = u[2] * v[0] - u[0] * v[2], f.n[2] = u[0] * v[1] - u[1] * v[0];
            const long double len = std::sqrt(f.n[0] * f.n[0] + f.n[1] * f.n[1] + f.n[2] * f.n[2]);
            for (long double& k : f.n) k /= len;
            f.d = f.n[0] * p.x + f.n[1] * p.y + f.n[2] * p.z;
            planes.push_back(f);
        }
    }
    const double step = double(std::nextafter(largest, 2 * largest + 1) - largest);
    double worst = 0;
    for (int h = 0; h < out.polygons.count; h += out.polygons[h].a + 1) {
        double best = 1e300;
        for (const Plane& f : planes) {
            double far = 0;
            for (int k = 0; k < out.polygons[h].a; ++k) {
                const cVec3& p = out.positions[out.polygons[h + 1 + k].a];
                far = std::max(far, double(std::fabs(f.n[0] * p.x + f.n[1] * p.y + f.n[2] * p.z - f.d)));
            }
            best = std::min(best, far);
        }
        worst = std::max(worst, best / step);
    }
    return worst;
}

// The result's vertices that are no corner of either operand.
int VerticesNotOperandCorners(const PolyMesh& out, const PolyMesh& a, const PolyMesh& b) {
    std::set<std::array<float, 3>> corners;
    for (const PolyMesh* m : {&a, &b})
        for (const cVec3& p : m->positions) corners.insert({p.x, p.y, p.z});
    int off = 0;
    for (int h = 0; h < out.polygons.count; h += out.polygons[h].a + 1)
        for (int k = 0; k < out.polygons[h].a; ++k) {
            const cVec3& p = out.positions[out.polygons[h + 1 + k].a];
            off += corners.count({p.x, p.y, p.z}) ? 0 : 1;
        }
    return off;
}

class MeshBooleanSharedPlanes : public ::testing::TestWithParam<int> {};

TEST_P(MeshBooleanSharedPlanes, ExactResultAtEverySize) {
    const FlatCase c = FlatCases()[size_t(GetParam())];
    const std::vector<double> sizes = c.turn == 0 ? std::vector<double>{0.001, 1.0, 1000.0}
                                                  : std::vector<double>{1.0 / 1024, 1.0, 1024.0, 0.001, 1000.0};
    for (double size : sizes) {
        const bool powerOfTwo = std::ldexp(1.0, std::ilogb(size)) == size;
        const double share = c.turn == 0 || powerOfTwo ? c.volumeShare : std::max(c.volumeShare, 3e-8);
        PolyMesh a, b, out;
        ToPoly(TurnedBox(c.a, c.turn), size, a);
        ToPoly(TurnedBox(c.b, c.turn), size, b);
        const std::string what = c.name + " at " + std::to_string(size);
        const bool ok = BuildBoolean(out, a, b, c.mode);
        EXPECT_TRUE(ok) << what;
        if (!ok) continue;
        if (c.turn == 0) {
            EXPECT_EQ(TrianglesOffTheirPlanes(out, a, b), 0) << what;
        }
        if (c.operandCornersOnly && c.turn != 0 && powerOfTwo) {
            EXPECT_EQ(VerticesNotOperandCorners(out, a, b), 0) << what;
        }
        EXPECT_LE(StepsOffTheOperandPlanes(out, a, b), 1.0) << what;
        ExpectCleanResult(out, a, b, c.mode, share, what);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MeshBooleanSharedPlanes, ::testing::Range(0, int(FlatCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) { return FlatCases()[size_t(info.param)].name; });

// The edges of out, its corners taken by position (one place, one
// vertex), that its triangles do not use as often one way as the other:
// where operands touch only along an edge or at a corner the result meets
// itself there, and it is closed when every edge is used in turns, each
// use with its reverse.
int UnevenEdges(const PolyMesh& out) {
    using Place = std::array<float, 3>;
    std::map<std::pair<Place, Place>, int> directed;
    for (int h = 0; h < out.polygons.count; h += out.polygons[h].a + 1) {
        const int n = out.polygons[h].a;
        for (int k = 0; k < n; ++k) {
            const cVec3& p = out.positions[out.polygons[h + 1 + k].a];
            const cVec3& q = out.positions[out.polygons[h + 1 + (k + 1) % n].a];
            ++directed[{Place{p.x, p.y, p.z}, Place{q.x, q.y, q.z}}];
        }
    }
    int uneven = 0;
    for (const auto& [e, count] : directed) {
        const auto back = directed.find({e.second, e.first});
        if (back == directed.end() || back->second != count) ++uneven;
    }
    return uneven;
}

// A closed prism standing on z0 .. z1 over a polygon given in turn
// anticlockwise, its two caps made of the given triangles of the polygon.
Mesh Extruded(const std::vector<std::array<double, 2>>& polygon, const std::vector<std::array<int, 3>>& cap,
              double z0, double z1) {
    Mesh m;
    const int n = int(polygon.size());
    for (const auto& p : polygon) ops::Point(m, p[0], p[1], z0);
    for (const auto& p : polygon) ops::Point(m, p[0], p[1], z1);
    for (const auto& t : cap) {
        m.triangles.push_back({t[0], t[2], t[1]});
        m.triangles.push_back({n + t[0], n + t[1], n + t[2]});
    }
    for (int i = 0; i < n; ++i) ops::Quad(m, i, (i + 1) % n, n + (i + 1) % n, n + i);
    return m;
}

Mesh TurnedMesh(Mesh m, int turn) {
    const auto t = TurnMatrix(turn);
    for (auto& q : m.points) {
        const double p[3] = {q[0], q[1], q[2]};
        for (int i = 0; i < 3; ++i)
            q[size_t(i)] = float(t[size_t(i)][0] * p[0] + t[size_t(i)][1] * p[1] + t[size_t(i)][2] * p[2]);
    }
    return m;
}

// Operands touching only along a piece of an edge or at a corner: boxes
// along part of an edge and at a corner, a wedge whose edge lies in a box's
// side, a tetrahedron whose tip does; as they stand and turned 30 degrees
// about z. Their exact union is no manifold (CGAL takes none), so the truth
// is worked out by hand: the union holds both whole, its volume their sum;
// A minus B is A; the intersection is empty. The result is closed with its
// edges used in turns, and its corners are the operands'.
TEST(MeshBooleanContact, EdgeAndCornerContactGiveTheExactAnswer) {
    Mesh tetra;
    ops::Point(tetra, 1, 0.5, 0.5);  // the tip, in the box's side x = 1
    ops::Point(tetra, 1.5, 0.25, 0.25);
    ops::Point(tetra, 1.5, 0.75, 0.25);
    ops::Point(tetra, 1.5, 0.5, 0.75);
    // Turned outward: (p1 - p0) x (p2 - p0) . (p3 - p0) is positive here.
    tetra.triangles = {{0, 2, 1}, {0, 3, 2}, {0, 1, 3}, {1, 2, 3}};
    struct Contact {
        const char* name;
        Mesh b;
        // Touching inside a face: turned, the contact stays exact only at
        // sizes that are powers of two (elsewhere the scaled corners round
        // off the face's plane, into the box or away from it).
        bool inFace;
    };
    const Contact contacts[] = {
        {"edge", ops::Box(1, 1, 0, 2, 2, 0.5), false},      // along the lower half of the box's edge x = y = 1
        {"corner", ops::Box(1, 1, 1, 2, 1.5, 1.5), false},  // at the box's corner (1, 1, 1)
        {"edge in a face", Extruded({{1, 0.5}, {1.5, 0.25}, {1.5, 0.75}}, {{0, 1, 2}}, 0.25, 0.75), true},
        {"corner in a face", tetra, true},
    };
    for (const Contact& c : contacts)
        for (int turn : {0, 1})
            for (double size : turn == 1 && c.inFace ? std::vector<double>{1.0 / 1024, 1.0, 1024.0}
                                                     : std::vector<double>{0.001, 1.0, 1000.0})
                for (int mode : {0, 1, 2}) {
                    PolyMesh a, b, out;
                    ToPoly(TurnedMesh(ops::Box(0, 0, 0, 1, 1, 1), turn), size, a);
                    ToPoly(TurnedMesh(c.b, turn), size, b);
                    const std::string what = std::string(c.name) + " turn " + std::to_string(turn) + " at " +
                                             std::to_string(size) + " mode " + std::to_string(mode);
                    ASSERT_TRUE(BuildBoolean(out, a, b, mode)) << what;
                    // The operands' volumes by the same sum over their own
                    // float corners; the boolean made none of them.
                    const double va = Volume(a), vb = Volume(b);
                    ASSERT_GT(vb, 0) << what;
                    if (mode == 2) {
                        EXPECT_EQ(out.polygons.count, 0) << what;
                        continue;
                    }
                    ASSERT_GT(out.polygons.count, 0) << what;
                    EXPECT_EQ(UnevenEdges(out), 0) << what;
                    EXPECT_NEAR(Volume(out), mode == 0 ? va + vb : va, 1e-12 * va) << what;
                    EXPECT_EQ(VerticesNotOperandCorners(out, a, b), 0) << what;
                    if (turn == 0 && !c.inFace) {
                        EXPECT_EQ(TrianglesOffTheirPlanes(out, a, b), 0) << what;
                    }
                }
}

// Pairs of result triangles in one axis plane, turned opposite ways, the
// centre of one inside the other: faces lying on one another, which no
// boolean's result has.
int FacesOnOneAnother(const PolyMesh& out) {
    struct Flat {
        int axis;
        float c;
        double p[3][2];
        double turn;
    };
    std::vector<Flat> flats;
    for (int h = 0; h < out.polygons.count; h += out.polygons[h].a + 1) {
        if (out.polygons[h].a != 3) continue;
        const cVec3* q[3];
        for (int k = 0; k < 3; ++k) q[k] = &out.positions[out.polygons[h + 1 + k].a];
        for (int axis = 0; axis < 3; ++axis) {
            if (!((*q[0])[axis] == (*q[1])[axis] && (*q[0])[axis] == (*q[2])[axis])) continue;
            Flat f{axis, (*q[0])[axis], {}, 0};
            for (int k = 0; k < 3; ++k)
                f.p[k][0] = (*q[k])[(axis + 1) % 3], f.p[k][1] = (*q[k])[(axis + 2) % 3];
            f.turn = (f.p[1][0] - f.p[0][0]) * (f.p[2][1] - f.p[0][1]) - (f.p[1][1] - f.p[0][1]) * (f.p[2][0] - f.p[0][0]);
            flats.push_back(f);
        }
    }
    auto inside = [](const Flat& f, double x, double y) {
        for (int k = 0; k < 3; ++k) {
            const double* e0 = f.p[k];
            const double* e1 = f.p[(k + 1) % 3];
            const double side = (e1[0] - e0[0]) * (y - e0[1]) - (e1[1] - e0[1]) * (x - e0[0]);
            if (!(side * f.turn > 0)) return false;
        }
        return true;
    };
    int pairs = 0;
    for (const Flat& f : flats)
        for (const Flat& g : flats) {
            if (&f == &g || f.axis != g.axis || f.c != g.c || !(f.turn * g.turn < 0)) continue;
            const double x = (f.p[0][0] + f.p[1][0] + f.p[2][0]) / 3, y = (f.p[0][1] + f.p[1][1] + f.p[2][1]) / 3;
            pairs += inside(g, x, y) ? 1 : 0;
        }
    return pairs;
}

// A box, and beside it a U-shaped prism that lies flush on part of the
// box's side and touches the box's edge beyond it: the cut of faces lying
// on one another and the edge contact together defeat the grown cut, and
// the shifted retry's result is the two operands whole. Given as the union
// they would lie on one another over a face. The union is the boolean's
// (closed, volume 1 + 1.625 by hand, no faces on one another) or refused;
// A minus B is A, the intersection empty.
TEST(MeshBooleanContact, FaceContactBesideAnEdgeContactIsCutOrRefused) {
    const Mesh u = Extruded({{1, 0.25}, {2, 0.25}, {2, 2}, {1, 2}, {1, 1}, {1.5, 1}, {1.5, 0.75}, {1, 0.75}},
                            {{0, 1, 6}, {0, 6, 7}, {1, 5, 6}, {1, 2, 5}, {2, 4, 5}, {2, 3, 4}}, 0, 1);
    for (double size : {0.001, 1.0, 1000.0})
        for (int mode : {0, 1, 2}) {
            PolyMesh a, b, out;
            ToPoly(ops::Box(0, 0, 0, 1, 1, 1), size, a);
            ToPoly(u, size, b);
            const std::string what = std::to_string(size) + " mode " + std::to_string(mode);
            const double cube = size * size * size;
            const bool ok = BuildBoolean(out, a, b, mode);
            if (mode == 0 && !ok) {
                EXPECT_EQ(out.polygons.count, 0) << what;
                continue;
            }
            ASSERT_TRUE(ok) << what;
            if (mode == 2) {
                EXPECT_EQ(out.polygons.count, 0) << what;
                continue;
            }
            EXPECT_EQ(UnevenEdges(out), 0) << what;
            EXPECT_EQ(FacesOnOneAnother(out), 0) << what;
            EXPECT_NEAR(Volume(out), (mode == 0 ? 2.625 : 1.0) * cube, 1e-6 * cube) << what;
            EXPECT_EQ(TrianglesOffTheirPlanes(out, a, b), 0) << what;
        }
}

#endif  // QUIL_HAVE_CGAL

}  // namespace
}  // namespace scene
