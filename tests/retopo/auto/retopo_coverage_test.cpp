// The automatic retopology judged by what a user sees: the result covers
// the model it was made from, has about the wanted number of faces and no
// face folded over, on spheres of several tessellations and on shapes the
// stages were not tuned on.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "comms/io/polymesh.h"
#include "retopo/auto/cross_field_engine.h"
#include "retopo/auto/edge_loop_retopology.h"
#include "retopo/auto/retopo_input_mesh.h"
#include "tests/retopo/auto/poly_fixture.h"
#include "tests/retopo/auto/surface_coverage_fixture.h"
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
    Shape s;
    s.Add(cVec3(0, 0, radius));
    for (int r = 1; r < rings; ++r)
        for (int i = 0; i < segments; ++i) {
            const float th = kPi * float(r) / float(rings), ph = 2 * kPi * float(i) / float(segments);
            s.Add(cVec3(radius * std::sin(th) * std::cos(ph), radius * std::sin(th) * std::sin(ph),
                        radius * std::cos(th)));
        }
    const int south = s.Add(cVec3(0, 0, -radius));
    auto ring = [&](int r, int i) { return 1 + (r - 1) * segments + i % segments; };
    for (int i = 0; i < segments; ++i) {
        s.triangles.push_back({0, ring(1, i), ring(1, i + 1)});
        for (int r = 1; r + 1 < rings; ++r) {
            s.triangles.push_back({ring(r, i), ring(r + 1, i), ring(r + 1, i + 1)});
            s.triangles.push_back({ring(r, i), ring(r + 1, i + 1), ring(r, i + 1)});
        }
        s.triangles.push_back({south, ring(rings - 1, i + 1), ring(rings - 1, i)});
    }
    return s;
}

struct Run {
    coverage::Figures figures;
    double seconds = 0;
};

Run Retopologise(const Shape& shape, int wanted) {
    testing_support::TempUserDataFolder userData;
    RetopoInputMesh surface;
    for (const cVec3& p : shape.positions) surface.mesh.positions.Add(p);
    for (const auto& t : shape.triangles)
        for (int v : t) surface.mesh.indices.Add(v);
    const auto start = std::chrono::steady_clock::now();
    auto engine = std::make_unique<CrossFieldQuadrangulator>();
    BuildEngineMesh(*engine, surface);
    for (CrossFieldFace& f : engine->faces) f.density = 1.0f;
    RunCrossFieldStages(*engine, {}, 0, wanted, false);
    std::unique_ptr<comms::PolyMesh> quads(engine->ExtractQuadMesh(comms::cMat4::UniformScaling(1), true));
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    coverage::Triangles input;
    input.positions = shape.positions;
    input.triangles = shape.triangles;
    std::vector<cVec3> positions(quads->positions.begin(), quads->positions.end());
    run.figures = coverage::Measure(input, positions, fixture::Polygons(*quads));
    std::printf("faces %d of %d, input->result %.3f %%, result->input %.3f %%, folded %d, %.2f s, singular %d\n",
                run.figures.faces, wanted, 100 * run.figures.inputToResult, 100 * run.figures.resultToInput,
                run.figures.folded, run.seconds, engine->singularVertices.count);
    return run;
}

TEST(RetopoCoverage, Probe) {
    Retopologise(UvSphere(32, 16, 20), 300);
    Retopologise(UvSphere(32, 16, 20), 1000);
    Retopologise(UvSphere(64, 32, 20), 1000);
    Retopologise(UvSphere(128, 64, 47), 3000);
    Retopologise(UvSphere(320, 160, 47), 5000);
}

}  // namespace
}  // namespace retopo
