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

#include <algorithm>
#include <array>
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

// What an unwrap is judged by: triangles turned over in the plane (the
// disc's triangles run counter-clockwise from above, so a conformal map
// keeps them all one way round), and how far each corner's angle in the
// plane is from its angle on the surface, in radians.
struct Quality {
    int flipped = 0;
    double meanAngleError = 0, maxAngleError = 0;
};

double Angle(double ax, double ay, double az, double bx, double by, double bz) {
    const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), ax * bx + ay * by + az * bz);
}

Quality Measure(const Disc& d, const std::vector<std::array<double, 2>>& uv) {
    Quality q;
    int positive = 0, negative = 0, corners = 0;
    for (size_t t = 0; t + 2 < d.triangles.size(); t += 3) {
        const int v[3] = {d.triangles[t], d.triangles[t + 1], d.triangles[t + 2]};
        const auto &a = uv[size_t(v[0])], &b = uv[size_t(v[1])], &c = uv[size_t(v[2])];
        const double area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        (area > 0 ? positive : negative) += 1;
        for (int k = 0; k < 3; ++k) {
            const comms::cVec3 &p = d.points[size_t(v[k])], &p1 = d.points[size_t(v[(k + 1) % 3])],
                               &p2 = d.points[size_t(v[(k + 2) % 3])];
            const double surface = Angle(p1.x - p.x, p1.y - p.y, p1.z - p.z, p2.x - p.x, p2.y - p.y, p2.z - p.z);
            const auto &u = uv[size_t(v[k])], &u1 = uv[size_t(v[(k + 1) % 3])], &u2 = uv[size_t(v[(k + 2) % 3])];
            const double plane = Angle(u1[0] - u[0], u1[1] - u[1], 0, u2[0] - u[0], u2[1] - u[1], 0);
            const double e = std::fabs(plane - surface);
            q.meanAngleError += e;
            q.maxAngleError = std::max(q.maxAngleError, e);
            ++corners;
        }
    }
    // A mirrored map is as good as the map: the minority way round is turned over.
    q.flipped = std::min(positive, negative);
    q.meanAngleError /= std::max(corners, 1);
    return q;
}

// The mean angle error a conformal map of the dome may show: the cap is
// not developable, so a little is unavoidable (about 0.0003 radians here,
// ours and CGAL's alike).
constexpr double kMeanAngleErrorBound = 0.005;

Quality OurQuality(const Disc& d, bool angleFlattening, bool& solved) {
    retopo::UnwrapCluster chart;
    FillChart(chart, d);
    solved = chart.UnwrapConformal(angleFlattening);
    std::vector<std::array<double, 2>> uv(d.points.size());
    // Each chart vertex names the disc point it was made from.
    for (const retopo::ChartVertex& v : chart.vertices)
        if (v.sourceVertex >= 0 && size_t(v.sourceVertex) < uv.size()) uv[size_t(v.sourceVertex)] = {v.uv.x, v.uv.y};
    return Measure(d, uv);
}

// Checked before timing: the unwrap solves, turns no triangle over and
// keeps the angles.
bool CheckQuality(benchmark::State& state, const Quality& q, bool solved) {
    state.counters["flipped"] = q.flipped;
    state.counters["mean_angle_error"] = q.meanAngleError;
    state.counters["max_angle_error"] = q.maxAngleError;
    if (!solved || q.flipped > 0 || !(q.meanAngleError < kMeanAngleErrorBound)) {
        state.SkipWithError(!solved        ? "the unwrap failed"
                            : q.flipped > 0 ? "the unwrap turned triangles over"
                                            : "the unwrap distorts the angles too much");
        return false;
    }
    return true;
}

void Ours(benchmark::State& state, const Disc& d, bool angleFlattening, const char* name) {
    {
        bool solved = false;
        const Quality q = OurQuality(d, angleFlattening, solved);
        if (!CheckQuality(state, q, solved)) return;
    }
    bench_support::SectionClock clock;
    int failed = 0;
    for (auto _ : state) {
        retopo::UnwrapCluster chart;
        FillChart(chart, d);
        clock.Start();
        if (!chart.UnwrapConformal(angleFlattening)) ++failed;
        clock.Stop();
        benchmark::DoNotOptimize(chart.vertices[0].uv);
    }
    state.counters["failed"] = failed;
    state.counters["triangles"] = double(d.triangles.size() / 3);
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
    {
        // The peer's map judged as ours is, and ours held to within a
        // little of it.
        auto uvmap = mesh.add_property_map<VertexIndex, Kernel::Point_2>("v:uv").first;
        using Border = SMP::Two_vertices_parameterizer_3<Mesh>;
        const bool solved = SMP::parameterize(mesh, SMP::LSCM_parameterizer_3<Mesh, Border>(), border, uvmap) == SMP::OK;
        std::vector<std::array<double, 2>> uv(d.points.size());
        for (size_t i = 0; i < vs.size(); ++i) uv[i] = {uvmap[vs[i]].x(), uvmap[vs[i]].y()};
        mesh.remove_property_map(uvmap);
        const Quality peer = Measure(d, uv);
        if (!CheckQuality(state, peer, solved)) return;
        bool oursSolved = false;
        const Quality ours = OurQuality(d, false, oursSolved);
        state.counters["ours_mean_angle_error"] = ours.meanAngleError;
        if (!(ours.meanAngleError <= peer.meanAngleError * 1.1 + 1e-4))
            return state.SkipWithError("our conformal map distorts the angles more than CGAL's");
    }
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
