// Unwrapping one chart: a dome-shaped disc of triangles (a square grid
// pulled onto the unit disc and lifted into a cap), single-threaded.
// - AbfLscm/20k: angle-based flattening, then the conformal map, on about
//   20,000 triangles (target 1 s).
// - Lscm/20k, Lscm/100k: the conformal map from the 3D angles alone on
//   about 20,000 and 100,000 triangles (target 2 s for the larger).
// Where CGAL is installed, its LSCM parameterizer (two fixed border
// vertices, Eigen's sparse solver) runs on the same discs; its "ours/peer"
// is the ratio to our conformal map alone on the same disc. CGAL has no
// angle-based flattening in front of its LSCM, so the full unwrap prints
// its time without a ratio.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#ifdef QUIL_HAVE_CGAL
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_parameterization/LSCM_parameterizer_3.h>
#include <CGAL/Surface_mesh_parameterization/Two_vertices_parameterizer_3.h>
#include <CGAL/Surface_mesh_parameterization/parameterize.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#endif

#include "bench/side_by_side.h"
#include "retopo/uv/abf/unwrap_chart.h"

namespace {

struct Disc {
    std::vector<comms::cVec3> points;
    std::vector<int> triangles;  // three per triangle, counter-clockwise from above
};

// n x n quads, two triangles each.
Disc MakeDisc(int n) {
    Disc d;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = 2.0 * i / n - 1, y = 2.0 * j / n - 1;
            // The square onto the disc, then onto a cap of the unit sphere.
            const double u = x * std::sqrt(1 - y * y / 2), v = y * std::sqrt(1 - x * x / 2);
            const double r2 = std::min(1.0, u * u + v * v);
            d.points.emplace_back(float(u), float(v), float(0.6 * std::sqrt(1.0 - 0.5 * r2)));
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, e = a + n + 1;
            for (int k : {a, b, c, a, c, e}) d.triangles.push_back(k);
        }
    return d;
}

const Disc& Disc20k() {
    static const Disc d = MakeDisc(100);  // 20,000 triangles
    return d;
}
const Disc& Disc100k() {
    static const Disc d = MakeDisc(224);  // 100,352 triangles
    return d;
}

void FillChart(retopo::UnwrapCluster& chart, const Disc& d) {
    const int nt = int(d.triangles.size() / 3);
    chart.Allocate(int(d.points.size()), nt);
    for (int i = 0; i < int(d.points.size()); ++i)
        chart.SetVertex(i, d.points[size_t(i)].x, d.points[size_t(i)].y, d.points[size_t(i)].z, i, 0, 0);
    for (int t = 0; t < nt; ++t)
        chart.SetFace(t, d.triangles[size_t(3 * t)], d.triangles[size_t(3 * t + 1)], d.triangles[size_t(3 * t + 2)], t);
    chart.Prepare();
}

void Ours(benchmark::State& state, const Disc& d, bool angleFlattening, const char* name) {
    bench_support::SectionClock clock;
    int failed = 0, steps = 0;
    for (auto _ : state) {
        retopo::UnwrapCluster chart;
        FillChart(chart, d);
        clock.Start();
        if (!chart.UnwrapConformal(angleFlattening)) ++failed;
        clock.Stop();
        steps = retopo::LastFlattenSteps();
        benchmark::DoNotOptimize(chart.vertices[0].uv);
    }
    state.counters["failed"] = failed;
    state.counters["triangles"] = double(d.triangles.size() / 3);
    if (angleFlattening) state.counters["newton_steps"] = steps;
    bench_support::RecordOurs(state, name, clock.Total(), double(state.iterations()));
}

void BM_AbfLscm_20k(benchmark::State& state) { Ours(state, Disc20k(), true, "AbfLscm20k"); }
void BM_Lscm_20k(benchmark::State& state) { Ours(state, Disc20k(), false, "Lscm20k"); }
void BM_Lscm_100k(benchmark::State& state) { Ours(state, Disc100k(), false, "Lscm100k"); }

BENCHMARK(BM_AbfLscm_20k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Lscm_20k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Lscm_100k)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef QUIL_HAVE_CGAL
using Kernel = CGAL::Simple_cartesian<double>;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
using VertexIndex = Mesh::Vertex_index;
using HalfedgeIndex = Mesh::Halfedge_index;
namespace SMP = CGAL::Surface_mesh_parameterization;

void Peer(benchmark::State& state, const Disc& d, const char* name) {
    Mesh mesh;
    std::vector<VertexIndex> vs;
    for (const comms::cVec3& p : d.points) vs.push_back(mesh.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    for (size_t t = 0; t + 2 < d.triangles.size(); t += 3)
        mesh.add_face(vs[size_t(d.triangles[t])], vs[size_t(d.triangles[t + 1])], vs[size_t(d.triangles[t + 2])]);
    const HalfedgeIndex border = CGAL::Polygon_mesh_processing::longest_border(mesh).first;
    bench_support::SectionClock clock;
    int failed = 0;
    for (auto _ : state) {
        auto uvmap = mesh.add_property_map<VertexIndex, Kernel::Point_2>("v:uv").first;
        clock.Start();
        using Border = SMP::Two_vertices_parameterizer_3<Mesh>;
        using Parameterizer = SMP::LSCM_parameterizer_3<Mesh, Border>;
        if (SMP::parameterize(mesh, Parameterizer(), border, uvmap) != SMP::OK) ++failed;
        clock.Stop();
        mesh.remove_property_map(uvmap);
    }
    state.counters["failed"] = failed;
    bench_support::ComparePeer(state, name, clock.Total(), double(state.iterations()));
}

void BM_CgalLscm_20k(benchmark::State& state) { Peer(state, Disc20k(), "Lscm20k"); }
void BM_CgalLscm_100k(benchmark::State& state) { Peer(state, Disc100k(), "Lscm100k"); }

BENCHMARK(BM_CgalLscm_20k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CgalLscm_100k)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace
