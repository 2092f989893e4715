// One cage drag frame of a free-form shape: a smooth sphere of about 200
// points recorded to a level of about 3,000 vertices, one lattice point of
// its 3 x 3 x 3 cage moved, the deformed surface rebuilt.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "comms/io/polymesh.h"
#include "tests/support/temp_files.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/placers.h"

using comms::cVec3;

namespace {

// Builds a sphere as OBJ text, loads it as a free-form shape from a temporary folder, and times
// moving one cage handle and rebuilding the surface. The text lists one pole, nv - 1 rings of nu
// points and the other pole, joined by triangles at the poles and quads between rings; 16 by 13
// gives 2 + 12 * 16 = 194 points.
std::string SphereObj(int nu, int nv) {
    std::string s;
    char line[96];
    auto vertex = [&](float x, float y, float z) {
        std::snprintf(line, sizeof line, "v %f %f %f\n", x, y, z);
        s += line;
    };
    vertex(0, 1, 0);
    for (int j = 1; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const float t = 3.14159265f * j / nv, p = 2 * 3.14159265f * i / nu;
            vertex(std::sin(t) * std::cos(p), std::cos(t), std::sin(t) * std::sin(p));
        }
    vertex(0, -1, 0);
    // OBJ numbers vertices from 1 and the first pole takes that number, so ring 1 starts at 2. The
    // modulo closes a ring: with nu = 16, at(1, 16) is 2 again.
    auto at = [&](int j, int i) { return 2 + (j - 1) * nu + (i % nu); };
    const int last = 2 + (nv - 1) * nu;
    for (int i = 0; i < nu; ++i) {
        std::snprintf(line, sizeof line, "f 1 %d %d\n", at(1, i + 1), at(1, i));
        s += line;
        std::snprintf(line, sizeof line, "f %d %d %d\n", last, at(nv - 1, i), at(nv - 1, i + 1));
        s += line;
    }
    for (int j = 1; j < nv - 1; ++j)
        for (int i = 0; i < nu; ++i) {
            std::snprintf(line, sizeof line, "f %d %d %d %d\n", at(j, i), at(j, i + 1), at(j + 1, i + 1), at(j + 1, i));
            s += line;
        }
    return s;
}

void BM_CageDragFrame(benchmark::State& state) {
    const std::string root = testing_support::MakeTempDir("quil_ffbench_");
    testing_support::PutFile(root, "Blob/Surface.obj", SphereObj(16, 13));
    testing_support::PutFile(root, "Blob/Cage.txt", "3 3 3");
    voxel::FreeFormPlacer p;
    p.Smooth = 1;
    const cVec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    if (!p.LoadShape((root + "/Blob/Surface.obj").c_str(), -1, -1, -1)) {
        state.SkipWithError("the surface did not load");
        return;
    }
    p.SetBox(cVec3(0, 0, 0), X, Y, Z, 50, 50, 50);
    // Indexing item 22 needs at least 23 handles, which the 27 points of a 3 x 3 x 3 cage provide.
    voxel::BoundSpherePrim* h = p.pointHandles.items[22];
    h->DragState = 1;
    float step = 0.5f;
    for (auto _ : state) {
        h->Pos = h->Pos + cVec3(step, 0, 0);
        // Flipping the sign makes the handle swing between two positions, so the shape does not
        // drift further out as the iteration count grows.
        step = -step;
        p.SetBox(cVec3(0, 0, 0), X, Y, Z, 50, 50, 50);
        // Uses the result so that the optimiser cannot treat the rebuild as dead work.
        benchmark::DoNotOptimize(p.Subdivided()->positions.items);
    }
    state.counters["vertices"] = float(p.Subdivided()->positions.count);
    testing_support::RemoveTree(root);
}
BENCHMARK(BM_CageDragFrame)->Unit(benchmark::kMillisecond);

}  // namespace
