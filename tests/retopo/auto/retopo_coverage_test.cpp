// The automatic retopology judged by what a user sees: the result covers
// the model it was made from, has about the wanted number of faces and no
// face folded over, on spheres of several tessellations and on shapes the
// stages were not tuned on.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "comms/io/polymesh.h"
#include "retopo/auto/cross_field_engine.h"
#include "retopo/auto/edge_loop_retopology.h"
#include "retopo/auto/retopo_input_mesh.h"
#include "tests/retopo/auto/cross_field_fixture.h"
#include "tests/retopo/auto/poly_fixture.h"
#include "tests/retopo/auto/retopo_shapes.h"
#include "tests/retopo/auto/surface_coverage_fixture.h"
#include "tests/support/sphere_obj.h"
#include "tests/support/user_data_folder.h"

namespace retopo {
namespace {

using comms::cVec3;
using shapes::Shape;
using shapes::Tube;
using shapes::UvSphere;

// The sphere as a modelling tool writes it (its seam column and pole rows
// repeat their vertices, every cell a quad), read from that OBJ text and
// scaled; each quad split into two triangles.
Shape WrittenUvSphere(int segments, int rings, float radius) {
    Shape s;
    std::istringstream text(testing_support::UvSphereObj(segments, rings));
    for (std::string line; std::getline(text, line);) {
        float x, y, z;
        int a, b, c, d, t;
        if (std::sscanf(line.c_str(), "v %f %f %f", &x, &y, &z) == 3) s.Add(cVec3(x, y, z) * radius);
        if (std::sscanf(line.c_str(), "f %d/%d %d/%d %d/%d %d/%d", &a, &t, &b, &t, &c, &t, &d, &t) == 8) {
            s.triangles.push_back({a - 1, b - 1, c - 1});
            s.triangles.push_back({a - 1, c - 1, d - 1});
        }
    }
    return s;
}

Shape Torus(const cVec3& centre, float big, float small) {
    return Tube([&](float t) { return centre + cVec3(std::cos(t), std::sin(t), 0) * big; }, 96, 32, small);
}

Shape Scaled(Shape s, const cVec3& k) {
    for (cVec3& p : s.positions) p = cVec3(p.x * k.x, p.y * k.y, p.z * k.z);
    return s;
}

// Several shapes side by side as one mesh of several parts.
Shape Parts(std::initializer_list<Shape> shapes) {
    Shape all;
    for (const Shape& s : shapes) {
        const int base = int(all.positions.size());
        all.positions.insert(all.positions.end(), s.positions.begin(), s.positions.end());
        for (const auto& t : s.triangles) all.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    }
    return all;
}

Shape Moved(Shape s, const cVec3& d) {
    for (cVec3& p : s.positions) p += d;
    return s;
}

struct Result {
    coverage::Figures figures;
    float farthestCorner = 0;  // the farthest corner of the result from the model, in shares of its diagonal
    double fourEdgeShare = 0;  // vertices with four neighbours, of all the result's vertices
    int irregular = 0;         // the result's vertices with other than four neighbours
    int singular = 0;          // singular vertices of the cross field
};

// The share of the polygons' vertices that have exactly four neighbours
// along polygon edges.
double FourEdgeShare(const std::vector<std::vector<int>>& polygons, int* irregular = nullptr) {
    std::map<int, std::set<int>> links;
    for (const std::vector<int>& p : polygons)
        for (size_t k = 0; k < p.size(); ++k) {
            links[p[k]].insert(p[(k + 1) % p.size()]);
            links[p[(k + 1) % p.size()]].insert(p[k]);
        }
    int regular = 0;
    for (const auto& [v, l] : links) regular += l.size() == 4;
    if (irregular) *irregular = int(links.size()) - regular;
    return links.empty() ? 0 : double(regular) / double(links.size());
}

// The whole run from the triangles to the quad mesh, as the pipeline
// chains it (a surface far finer than the wanted quads need worked on in a
// coarser copy), on a surface in its own units, and the figures of its
// result.
Result Retopologise(const Shape& shape, int wanted, std::unique_ptr<comms::PolyMesh>* result = nullptr) {
    testing_support::TempUserDataFolder userData;
    RetopoInputMesh surface;
    for (const cVec3& p : shape.positions) surface.mesh.positions.Add(p);
    for (const auto& t : shape.triangles)
        for (int v : t) surface.mesh.indices.Add(v);
    auto engine = std::make_unique<CrossFieldQuadrangulator>();
    BuildEngineMesh(*engine, surface, shapes::WorkingScale(surface, wanted), true, wanted);
    for (CrossFieldFace& f : engine->faces) f.density = 1.0f;
    RunCrossFieldStages(*engine, {}, 0, wanted, false);
    std::unique_ptr<comms::PolyMesh> quads(engine->ExtractQuadMesh(comms::cMat4::UniformScaling(1), true));
    coverage::Triangles input;
    input.positions = shape.positions;
    input.triangles = shape.triangles;
    const std::vector<cVec3> positions(quads->positions.begin(), quads->positions.end());
    const std::vector<std::vector<int>> polygons = fixture::Polygons(*quads);
    Result r;
    r.figures = coverage::Measure(input, positions, polygons);
    const float diagonal = coverage::Diagonal(input);
    const coverage::TriangleGrid grid(input, diagonal / 64);
    for (const cVec3& p : positions) r.farthestCorner = std::max(r.farthestCorner, grid.Distance(p, diagonal) / diagonal);
    r.fourEdgeShare = FourEdgeShare(polygons, &r.irregular);
    r.singular = engine->singularVertices.count;
    if (result) *result = std::move(quads);
    return r;
}

struct Case {
    const char* name;
    Shape (*shape)();
    int wanted;
};

const Case kCases[] = {
    {"UV sphere 32 x 16", [] { return UvSphere(32, 16, 20); }, 1000},
    {"UV sphere 64 x 32", [] { return UvSphere(64, 32, 20); }, 1000},
    {"UV sphere 128 x 64", [] { return UvSphere(128, 64, 47); }, 3000},
    {"UV sphere 32 x 16 as written, seam and poles repeated", [] { return WrittenUvSphere(32, 16, 20); }, 1000},
    {"UV sphere 64 x 32 as written, seam and poles repeated", [] { return WrittenUvSphere(64, 32, 20); }, 2000},
    {"ellipsoid", [] { return Scaled(UvSphere(96, 48, 1), cVec3(44, 31, 23)); }, 1000},
    {"torus knot", [] { return shapes::TorusKnot(360, 18); }, 1500},
    {"bumpy sphere", [] { return shapes::BumpySphere(96, 48); }, 1500},
    {"two spheres and a torus",
     [] {
         return Parts({UvSphere(48, 24, 15), Moved(UvSphere(48, 24, 10), cVec3(40, 0, 0)),
                       Torus(cVec3(0, 40, 0), 14, 5)});
     },
     1500},
};

TEST(RetopoCoverage, ResultCoversTheModelAtTheWantedCountWithoutFolds) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const coverage::Figures f = Retopologise(c.shape(), c.wanted).figures;
        EXPECT_NEAR(f.faces, c.wanted, c.wanted * 0.15);
        EXPECT_LT(f.inputToResult, 0.01f);
        EXPECT_LT(f.resultToInput, 0.01f);
        EXPECT_EQ(f.folded, 0);
    }
}

// A model in millimetres, in metres or in kilometres of a file's units is
// the same model: the unit-size sphere (diameter 1), as made here and as a
// modelling tool writes it, and its copies a thousand times smaller and
// larger give the same quad mesh, scaled.
TEST(RetopoCoverage, SameResultAtEveryScale) {
    const int wanted = 1000;
    const std::pair<const char*, Shape (*)(float)> spheres[] = {
        {"UV sphere 32 x 16", [](float r) { return UvSphere(32, 16, r); }},
        {"UV sphere 32 x 16 as written", [](float r) { return WrittenUvSphere(32, 16, r); }},
    };
    for (const auto& [name, sphere] : spheres) {
        Result atOne;
        for (float scale : {1.0f, 0.001f, 1000.0f}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(scale));
            const Result r = Retopologise(sphere(0.5f * scale), wanted);
            EXPECT_NEAR(r.figures.faces, wanted, wanted * 0.15);
            EXPECT_LT(r.figures.inputToResult, 0.01f);
            EXPECT_LT(r.figures.resultToInput, 0.01f);
            EXPECT_EQ(r.figures.folded, 0);
            if (scale == 1.0f) {
                atOne = r;
                continue;
            }
            EXPECT_NEAR(r.figures.faces, atOne.figures.faces, atOne.figures.faces * 0.02);
            EXPECT_NEAR(r.fourEdgeShare, atOne.fourEdgeShare, 0.02);
        }
    }
}

// The quads' corners lie on the model given, not on a smoothed copy of it,
// which sinks below a coarse sphere's facets by 0.7 % of the diagonal on a
// 32 x 16 sphere. (Corners merged or moved by the clean-up of the quad
// mesh may leave the surface by a little, well under that.)
TEST(RetopoCoverage, CornersLieOnTheModel) {
    const Case cases[] = {
        {"UV sphere 32 x 16", [] { return UvSphere(32, 16, 20); }, 1000},
        {"UV sphere 32 x 16 as written", [] { return WrittenUvSphere(32, 16, 20); }, 1000},
        {"UV sphere 64 x 32", [] { return UvSphere(64, 32, 20); }, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Retopologise(c.shape(), c.wanted);
        EXPECT_LT(r.farthestCorner, 0.004f);
        EXPECT_LT(r.figures.inputToResult, 0.007f);
        EXPECT_LT(r.figures.resultToInput, 0.007f);
    }
}

// The quads of a model far finer than they are fitted to it, not only
// cornered on it: on a fine sphere the corners stand a little outside it
// (it bulges above the quads' middles) and the middles sink by less than a
// quad of that size with its corners on the sphere would.
TEST(RetopoCoverage, QuadsOfAFineModelAreFittedToIt) {
    constexpr float kRadius = 47;
    std::unique_ptr<comms::PolyMesh> quads;
    Retopologise(UvSphere(250, 201, kRadius), 1000, &quads);
    ASSERT_TRUE(quads);
    std::vector<float> lift;
    for (const cVec3& p : quads->positions) lift.push_back(p.Length() - kRadius);
    std::sort(lift.begin(), lift.end());
    ASSERT_FALSE(lift.empty());
    EXPECT_GT(lift[lift.size() / 2], 0.0f);  // most corners outside
    float worstSink = 0, worstBulge = 0;
    for (const std::vector<int>& p : fixture::Polygons(*quads)) {
        if (p.size() != 4) continue;
        cVec3 centre(0, 0, 0);
        for (int v : p) centre += quads->positions[v] * 0.25f;
        // The bulge above the middle of a quad whose corners lie on the
        // sphere: its half diagonal's sagitta.
        const float half = 0.5f * std::max(quads->positions[p[0]].Distance(quads->positions[p[2]]),
                                           quads->positions[p[1]].Distance(quads->positions[p[3]]));
        worstBulge = std::max(worstBulge, kRadius - std::sqrt(kRadius * kRadius - half * half));
        worstSink = std::max(worstSink, kRadius - centre.Length());
    }
    EXPECT_GT(worstBulge, 0.0f);
    EXPECT_LT(worstSink, 0.75f * worstBulge);
    EXPECT_LT(lift.back(), worstBulge);  // and no corner stands out farther than that
}

// Rough and smooth models alike come out as a regular grid: nearly every
// vertex of the result has four edges.
TEST(RetopoCoverage, FourEdgeVerticesOnRoughModels) {
    const Case cases[] = {
        {"rocky sphere", [] { return shapes::RockySphere(160, 80); }, 2000},
        {"rock of hard noise, sharp creases", [] { return shapes::HardNoiseRock(240, 120); }, 2000},
        {"bumpy sphere", [] { return shapes::BumpySphere(160, 80); }, 2000},
        {"Suzanne-like head, remeshed", [] { return shapes::Head(48); }, 2000},
        {"UV sphere 64 x 32", [] { return UvSphere(64, 32, 1); }, 2000},
        {"UV sphere 64 x 32 as written", [] { return WrittenUvSphere(64, 32, 1); }, 2000},
        {"UV sphere 250 x 201, fine", [] { return UvSphere(250, 201, 47); }, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Retopologise(c.shape(), c.wanted);
        std::printf("%s: %d faces, four-edge vertices %.1f %% (%d irregular; %d singular points of the field)\n",
                    c.name, r.figures.faces, 100 * r.fourEdgeShare, r.irregular, r.singular);
        EXPECT_NEAR(r.figures.faces, c.wanted, c.wanted * 0.15);
        EXPECT_EQ(r.figures.folded, 0);
        EXPECT_GE(r.fourEdgeShare, 0.98);
    }
}

}  // namespace
}  // namespace retopo
