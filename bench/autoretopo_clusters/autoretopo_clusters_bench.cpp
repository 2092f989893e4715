// The cluster quadrangulation on an intermediate mesh of about 300,000
// triangles (a ball of radius 110 voxels, the size the default budget gives):
// set-up, the time of one relaxation cycle, the cycles until the coverage is
// stable, and the whole build; and the hole filling of a mesh of a million
// triangles with holes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>
#include <cmath>
#include <memory>

#include "comms/core/half.h"
#include "comms/io/polymesh.h"
#include "retopo/auto/quad_mesher.h"

namespace {

// Vertex 0 is the north pole, then come latitudes - 1 rings and last the south pole. The triangle
// count is 2 * longitudes * (latitudes - 1): 550 by 274 gives 300,300, and 1000 by 501 gives
// 1,000,000.
void Sphere(comms::PolyMesh& m, int longitudes, int latitudes, float r) {
    m.positions.Add(comms::cVec3(0, 0, r));
    for (int j = 1; j < latitudes; ++j) {
        const float t = 3.14159265f * float(j) / float(latitudes);
        for (int i = 0; i < longitudes; ++i) {
            const float a = 6.2831853f * (float(i) + 0.5f) / float(longitudes);
            m.positions.Add(comms::cVec3(r * std::sin(t) * std::cos(a), r * std::sin(t) * std::sin(a), r * std::cos(t)));
        }
    }
    const int south = m.positions.Add(comms::cVec3(0, 0, -r));
    // Rings count from 1 because the pole takes index 0. The remainder closes the seam: at(1,
    // longitudes) is at(1, 0), vertex 1.
    auto at = [&](int j, int i) { return 1 + (j - 1) * longitudes + (i % longitudes); };
    auto tri = [&](int a, int b, int c) {
        // A triangle takes four records, its header and three corners; BM_CloseMeshHoles relies on
        // this when it steps by 4.
        m.AddHeader(3, 0, 0);
        m.AddCorner(a);
        m.AddCorner(b);
        m.AddCorner(c);
    };
    for (int i = 0; i < longitudes; ++i) tri(0, at(1, i), at(1, i + 1));
    for (int j = 1; j + 1 < latitudes; ++j)
        for (int i = 0; i < longitudes; ++i) {
            tri(at(j, i), at(j + 1, i), at(j + 1, i + 1));
            tri(at(j, i), at(j + 1, i + 1), at(j, i + 1));
        }
    // The ring corners are taken in reverse order so that the south cap faces outward like the
    // rest of the sphere.
    for (int i = 0; i < longitudes; ++i) tri(south, at(latitudes - 1, i + 1), at(latitudes - 1, i));
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_ClusterQuadrangulation(benchmark::State& state) {
    comms::PolyMesh source;
    Sphere(source, 550, 274, 110.0f);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The seed and the global coverage counter are reset for each iteration, so that no state
        // left by an earlier run changes the number of cycles.
        comms::RandomSeed(100);
        retopo::QuadCoverageCounter = 0;
        retopo::QuadMesher mesher;
        mesher.SetSourceMesh(source);
        mesher.SmoothFaceNormals(31);
        mesher.PlaceSeeds(16);
        mesher.GrowClusters();
        const double setUp = Seconds(start);
        int cycles = 0;
        double cycleTime = 0;
        comms::PolyMesh out;
        for (;;) {
            const auto c = std::chrono::steady_clock::now();
            mesher.RelaxClusters();
            mesher.GrowClusters();
            ++cycles;
            cycleTime += Seconds(c);
            const int u = mesher.UnclusteredFaces();
            // Counts consecutive cycles that leave no face unclustered; the loop ends at two in a
            // row, or after 400 cycles. With 5, 0, 3, 0, 0 faces left over, the counter goes 0, 1,
            // 0, 1, 2 and the fifth cycle is the last.
            retopo::QuadCoverageCounter = u > 0 ? 0 : retopo::QuadCoverageCounter + 1;
            if (retopo::QuadCoverageCounter >= 2 || cycles >= 400) break;
        }
        const auto b = std::chrono::steady_clock::now();
        retopo::CoarseLayout layout;
        // The first call receives the empty layout and the second takes it along with the mesh, so
        // their order matters.
        mesher.BuildRepairedCoarseMesh(out, layout);
        mesher.FinishCoarseMesh(out, layout, false, false);
        const double build = Seconds(b);
        state.counters["faces_in"] = double(mesher.faces.size());
        state.counters["setup_s"] = setUp;
        state.counters["cycles"] = cycles;
        // The loop above runs at least once, so cycles is never zero here.
        state.counters["per_cycle_s"] = cycleTime / cycles;
        state.counters["build_s"] = build;
        // Read before the statistics below, so their cost stays out of the total.
        state.counters["total_s"] = Seconds(start);
        // Quad share, vertices whose valence is not 4, and the mean distance
        // of the output vertices to the input sphere.
        int polygons = 0, quads = 0;
        std::vector<std::vector<int>> neighbours(size_t(out.positions.count));
        // A polygon is stored as a header whose a is the corner count, followed by that many
        // corners. The step is therefore count + 1, five records for a quad.
        for (int h = 0; h < out.polygons.count; h += out.polygons[h].a + 1) {
            const int n = out.polygons[h].a;
            ++polygons;
            quads += n == 4;
            for (int k = 0; k < n; ++k) {
                const int a = out.polygons[h + 1 + k].a, b = out.polygons[h + 1 + (k + 1) % n].a;
                // Links go in both directions, and duplicates are skipped because two polygons
                // sharing an edge would otherwise count the same neighbour twice.
                for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}})
                    if (std::find(neighbours[size_t(x)].begin(), neighbours[size_t(x)].end(), y) ==
                        neighbours[size_t(x)].end())
                        neighbours[size_t(x)].push_back(y);
            }
        }
        int irregular = 0;
        double distance = 0;
        for (int v = 0; v < out.positions.count; ++v) {
            // A vertex that no polygon uses has no neighbours and so counts as irregular too.
            irregular += neighbours[size_t(v)].size() != 4;
            // Measured against the ideal radius rather than the input triangles; the absolute
            // value stops vertices inside and outside the sphere from cancelling out.
            distance += std::fabs(out.positions[v].Length() - 110.0f);
        }
        state.counters["polygons_out"] = polygons;
        state.counters["quad_share"] = polygons ? double(quads) / polygons : 0;
        state.counters["irregular_vertices"] = irregular;
        state.counters["mean_distance"] = out.positions.count ? distance / out.positions.count : 0;
        state.counters["clusters"] = double(mesher.clusters.size());
    }
}
BENCHMARK(BM_ClusterQuadrangulation)->Unit(benchmark::kSecond)->Iterations(1);

void BM_CloseMeshHoles(benchmark::State& state) {
    comms::PolyMesh source;
    Sphere(source, 1000, 501, 300.0f);
    // Holes: every 997th triangle left out.
    comms::PolyMesh holed;
    // The full vertex list is kept, so the corner indices of the remaining triangles stay valid.
    holed.positions.Copy(source.positions);
    int polygon = 0;
    // Triangles 5, 1002, 1999 and so on are dropped, 1004 of the million, which leaves 998,996.
    for (int h = 0; h < source.polygons.count; h += 4, ++polygon)
        if (polygon % 997 != 5)
            for (int k = 0; k < 4; ++k) holed.polygons.Add(source.polygons[h + k]);
    for (auto _ : state) {
        state.PauseTiming();
        // The hole filling changes its mesh, so each iteration gets a fresh copy with the holes
        // still open, made while the clock is paused.
        comms::PolyMesh m;
        m.positions.Copy(holed.positions);
        m.polygons.Copy(holed.polygons);
        state.ResumeTiming();
        retopo::CloseMeshHoles(m, false, 1000000);
        benchmark::DoNotOptimize(m.polygons.count);
    }
    // Four records per triangle turn the record count back into triangles.
    state.counters["triangles"] = double(holed.polygons.count / 4);
}
BENCHMARK(BM_CloseMeshHoles)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
