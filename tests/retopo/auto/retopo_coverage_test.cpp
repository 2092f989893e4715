// The automatic retopology judged by what a user sees: the result covers
// the model it was made from, has about the wanted number of faces and no
// face folded over, on spheres of several tessellations and on shapes the
// stages were not tuned on.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "comms/io/polymesh.h"
#include "retopo/auto/cross_field_engine.h"
#include "retopo/auto/edge_loop_retopology.h"
#include "retopo/auto/retopo_input_mesh.h"
#include "tests/retopo/auto/cross_field_fixture.h"
#include "tests/retopo/auto/poly_fixture.h"
#include "tests/retopo/auto/surface_coverage_fixture.h"
#include "tests/support/sphere_obj.h"
#include "tests/support/user_data_folder.h"

namespace retopo {
namespace {

using comms::cVec3;
constexpr float kPi = 3.14159265f;

struct Shape {
    std::vector<cVec3> positions;
    std::vector<std::array<int, 3>> triangles;
    int Add(const cVec3& p) {
        positions.push_back(p);
        return int(positions.size()) - 1;
    }
};

// A UV sphere with one vertex per pole (z the pole axis).
Shape UvSphere(int segments, int rings, float radius) {
    voxel::ExtractedMesh m;
    fixture::UvSphere(m, segments, rings, radius);
    Shape s;
    s.positions.assign(m.positions.begin(), m.positions.end());
    for (int t = 0; t + 2 < m.indices.count; t += 3)
        s.triangles.push_back({m.indices[t], m.indices[t + 1], m.indices[t + 2]});
    return s;
}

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

// A tube of the given radius round a closed curve, rings x sides cells.
template <class Curve>
Shape Tube(const Curve& curve, int rings, int sides, float tube) {
    Shape s;
    for (int i = 0; i < rings; ++i) {
        const float t = 2 * kPi * float(i) / float(rings), dt = 1e-3f;
        const cVec3 p = curve(t), tangent = (curve(t + dt) - curve(t - dt)).Normalized();
        cVec3 n = cVec3::Cross(tangent, cVec3(0, 0, 1));
        if (n.LengthSq() < 1e-4f) n = cVec3::Cross(tangent, cVec3(1, 0, 0));
        n.Normalize();
        const cVec3 b = cVec3::Cross(tangent, n);
        for (int j = 0; j < sides; ++j) {
            const float a = 2 * kPi * float(j) / float(sides);
            s.Add(p + (n * std::cos(a) + b * std::sin(a)) * tube);
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const int a = i * sides + j, b = ((i + 1) % rings) * sides + j;
            const int c = ((i + 1) % rings) * sides + (j + 1) % sides, d = i * sides + (j + 1) % sides;
            s.triangles.push_back({a, b, c});
            s.triangles.push_back({a, c, d});
        }
    return s;
}

Shape TorusKnot() {
    return Tube(
        [](float t) {
            const float r = 2 + std::cos(3 * t);
            return cVec3(r * std::cos(2 * t), r * std::sin(2 * t), -std::sin(3 * t)) * 12.0f;
        },
        360, 18, 4.0f);
}

Shape Torus(const cVec3& centre, float big, float small) {
    return Tube([&](float t) { return centre + cVec3(std::cos(t), std::sin(t), 0) * big; }, 96, 32, small);
}

// Every vertex moved along its direction from the centre by f(direction).
template <class Radius>
Shape Displaced(Shape s, const Radius& radius) {
    for (cVec3& p : s.positions) p = p.Normalized() * radius(p.Normalized());
    return s;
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

struct Run {
    coverage::Figures figures;
    double seconds = 0;
};

// The whole run from the triangles to the quad mesh, as the pipeline
// chains it, and the figures of its result.
coverage::Figures Retopologise(const Shape& shape, int wanted) {
    testing_support::TempUserDataFolder userData;
    RetopoInputMesh surface;
    for (const cVec3& p : shape.positions) surface.mesh.positions.Add(p);
    for (const auto& t : shape.triangles)
        for (int v : t) surface.mesh.indices.Add(v);
    auto engine = std::make_unique<CrossFieldQuadrangulator>();
    BuildEngineMesh(*engine, surface);
    for (CrossFieldFace& f : engine->faces) f.density = 1.0f;
    RunCrossFieldStages(*engine, {}, 0, wanted, false);
    std::unique_ptr<comms::PolyMesh> quads(engine->ExtractQuadMesh(comms::cMat4::UniformScaling(1), true));
    coverage::Triangles input;
    input.positions = shape.positions;
    input.triangles = shape.triangles;
    const std::vector<cVec3> positions(quads->positions.begin(), quads->positions.end());
    return coverage::Measure(input, positions, fixture::Polygons(*quads));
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
    {"torus knot", TorusKnot, 1500},
    {"bumpy sphere",
     [] {
         return Displaced(UvSphere(96, 48, 30), [](const cVec3& d) {
             return 30 * (1 + 0.08f * std::sin(7 * d.x) * std::sin(7 * d.y) * std::sin(7 * d.z));
         });
     },
     1500},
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
        const coverage::Figures f = Retopologise(c.shape(), c.wanted);
        EXPECT_NEAR(f.faces, c.wanted, c.wanted * 0.15);
        EXPECT_LT(f.inputToResult, 0.01f);
        EXPECT_LT(f.resultToInput, 0.01f);
        EXPECT_EQ(f.folded, 0);
    }
}

}  // namespace
}  // namespace retopo
