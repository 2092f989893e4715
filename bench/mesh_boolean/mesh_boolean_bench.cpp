// The union of two crossing meshes of about 200,000 triangles each, by the
// program's mesh boolean and, side by side where CGAL is installed, by its
// corefinement (corefine_and_compute_union on surface meshes with exact
// predicates), per union: two finely split boxes (the second one moved off
// the first one's planes, and also turned), and two spheres (closed
// latitude-longitude meshes, the second one turned and moved off the first
// one's axes); and, each as a union and as a difference (BM_Difference and
// its peers), two geodesic spheres, a head-like blob and a box, a torus
// and a capped cylinder; and the union of a box and a prism of 2000 sides
// standing flush on its top. The "failed" counter counts the booleans given
// up. Before the timing, the program's result is checked: closed, with the
// volume it should have, and (with CGAL) free of crossing triangle pairs.
// Manifold (the npm package manifold-3d, WebAssembly, one thread, in node) is
// the second peer where scripts/setup --peers installed it: the operands go to
// it in a file, and its own timing of the operation (its operands' building
// timed apart) is the iteration's time.
//
// Operands made elsewhere (bench/peers/soundness_table.py has Blender make
// them) come in through QUIL_BENCH_OPERANDS, a file in the format Manifold's
// script reads, with QUIL_BENCH_OPERATION (union, difference or
// intersection): BM_FileCheck prints the checks of our result ("SOUND"
// lines: open edges, volume, crossing pairs by CGAL, and those of the
// operands, of CGAL's result and of a result mesh named by
// QUIL_BENCH_PEER_RESULT in the same format), BM_FileOurs and BM_FileCgal
// time one boolean each after one untimed run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <map>
#include <initializer_list>
#include <set>
#include <vector>

#ifdef QUIL_HAVE_CGAL
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#endif

#include "bench/side_by_side.h"
#include "comms/io/polymesh.h"
#include "scene/mesh/mesh_tools.h"
#include "tests/scene/mesh/boolean_operands.h"
#include "voxel/extensions/csg_work.h"

namespace {

using comms::cVec3;

constexpr int kSegments = 448, kRings = 224;  // 2 x 448 x 223 = 199,808 triangles

// A sphere of radius r about c: kRings bands of kSegments (the poles single
// vertices), turned by `turn` about z, triangles wound outward.
void Sphere(comms::PolyMesh& m, const cVec3& c, float r, float turn) {
    const double pi = 3.14159265358979323846;
    m.positions.Add(c + cVec3(0, 0, r));
    for (int i = 1; i < kRings; ++i) {
        const double theta = pi * i / kRings;
        for (int j = 0; j < kSegments; ++j) {
            const double phi = 2 * pi * j / kSegments + turn;
            m.positions.Add(c + cVec3(float(r * std::sin(theta) * std::cos(phi)), float(r * std::sin(theta) * std::sin(phi)),
                                      float(r * std::cos(theta))));
        }
    }
    const int south = m.positions.Add(c + cVec3(0, 0, -r));
    auto at = [](int ring, int j) { return 1 + (ring - 1) * kSegments + (j % kSegments); };
    auto triangle = [&](int a, int b, int d) {
        m.AddHeader(3, 0, 0);
        m.AddCorner(a), m.AddCorner(b), m.AddCorner(d);
    };
    for (int j = 0; j < kSegments; ++j) triangle(0, at(1, j), at(1, j + 1));
    for (int i = 1; i + 1 < kRings; ++i)
        for (int j = 0; j < kSegments; ++j) {
            triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    for (int j = 0; j < kSegments; ++j) triangle(south, at(kRings - 1, j + 1), at(kRings - 1, j));
    comms::MeshObjectInfo object;
    m.objects.Add(object);
    m.materials.Add(comms::cMeshMaterial());
}

// A box from lo to hi of n x n quads a face, two triangles each, wound
// outward, turned by `turn` about the axis (1, 2, 3) through its centre.
void Box(comms::PolyMesh& m, const cVec3& lo, const cVec3& hi, int n, float turn) {
    const cVec3 centre = (lo + hi) * 0.5f;
    cVec3 axis(1, 2, 3);
    axis.Normalize();
    const float c = std::cos(turn), s = std::sin(turn);
    auto turned = [&](const cVec3& p) {
        const cVec3 v = p - centre;
        const cVec3 along = axis * axis.Dot(v);
        const cVec3 across = v - along;
        return centre + along + across * c + cVec3::Cross(axis, v) * s;
    };
    // The lattice points of the surface, each once, so that the faces meet.
    std::map<std::array<int, 3>, int> points;
    auto point = [&](std::array<int, 3> q) {
        auto [it, added] = points.emplace(q, m.positions.count);
        if (added) {
            cVec3 p;
            for (int k = 0; k < 3; ++k) (&p.x)[k] = lo[k] + (hi[k] - lo[k]) * float(q[size_t(k)]) / float(n);
            m.positions.Add(turned(p));
        }
        return it->second;
    };
    auto triangle = [&](int a, int b, int d) {
        m.AddHeader(3, 0, 0);
        m.AddCorner(a), m.AddCorner(b), m.AddCorner(d);
    };
    for (int face = 0; face < 6; ++face) {
        const int axisOf = face / 2, side = face % 2, a1 = (axisOf + 1) % 3, a2 = (axisOf + 2) % 3;
        auto at = [&](int u, int w) {
            std::array<int, 3> q;
            q[size_t(axisOf)] = side ? n : 0, q[size_t(a1)] = u, q[size_t(a2)] = w;
            return point(q);
        };
        for (int w = 0; w < n; ++w)
            for (int u = 0; u < n; ++u) {
                const int a = at(u, w), b = at(u + 1, w), d = at(u + 1, w + 1), e = at(u, w + 1);
                if (side)
                    triangle(a, b, d), triangle(a, d, e);
                else
                    triangle(a, d, b), triangle(a, e, d);
            }
    }
    m.objects.Add(comms::MeshObjectInfo());
    m.materials.Add(comms::cMeshMaterial());
}

constexpr int kFlushSides = 2000;

struct Operands {
    comms::PolyMesh a, b;
};

void FromOperand(comms::PolyMesh& m, const boolean_operands::Mesh& o) {
    for (const auto& q : o.points) m.positions.Add(cVec3(q[0], q[1], q[2]));
    for (const auto& t : o.triangles) {
        m.AddHeader(3, 0, 0);
        for (int c : t) m.AddCorner(c);
    }
    m.objects.Add(comms::MeshObjectInfo());
    m.materials.Add(comms::cMeshMaterial());
}

constexpr int kKindCount = 11;

// 0: boxes moved apart, 1: boxes turned, 2: spheres, 3: a sphere and a
// box of two triangles a face, which its curve of cut crosses many times;
// then the boolean tests' shapes, finer, each pair once united and once
// the second taken from the first: 4, 5 two geodesic spheres of 81,920
// triangles, the second moved off the first one's centre; 6, 7 the
// head-like blob (327,680 triangles) and a box of two triangles a face
// over its cheek; 8, 9 a torus (199,800 triangles) and a capped cylinder
// of 256 sides standing through its tube; 10 a prism of 2000 sides standing
// flush on a box's top (its bottom cap lies in the box's plane) united with
// the box, whose top face the prism's foot cuts at 2000 points.
const Operands& TheOperands(int kind) {
    static Operands operands[kKindCount];
    static bool made[kKindCount] = {};
    Operands& o = operands[kind];
    if (!made[kind]) {
        made[kind] = true;
        constexpr int kQuads = 129;  // 6 x 2 x 129 x 129 = 199,692 triangles
        if (kind < 2) {
            Box(o.a, cVec3(0, 0, 0), cVec3(2, 2, 2), kQuads, 0);
            Box(o.b, cVec3(0.7f, 0.61f, 0.53f), cVec3(2.7f, 2.61f, 2.53f), kQuads, kind == 1 ? 0.3f : 0.0f);
        } else if (kind == 2) {
            Sphere(o.a, cVec3(0, 0, 0), 1.0f, 0.0f);
            Sphere(o.b, cVec3(0.83f, 0.21f, 0.13f), 0.9f, 0.37f);
        } else if (kind == 3) {
            Sphere(o.a, cVec3(0, 0, 0), 1.0f, 0.0f);
            Box(o.b, cVec3(0.3f, -0.4f, -0.35f), cVec3(1.4f, 0.45f, 0.5f), 1, 0.2f);
        } else if (kind < 6) {
            FromOperand(o.a, boolean_operands::GeodesicSphere(6, 0, 0, 0, 1.0));
            FromOperand(o.b, boolean_operands::GeodesicSphere(6, 0.71, 0.23, 0.17, 0.85));
        } else if (kind < 8) {
            FromOperand(o.a, boolean_operands::Blob(7));
            FromOperand(o.b, boolean_operands::Box(0.1, -0.2, -0.15, 0.6, 0.25, 0.3));
        } else if (kind < 10) {
            FromOperand(o.a, boolean_operands::Torus(0, 0, 0, 0.35, 0.12, 540, 185));
            FromOperand(o.b, boolean_operands::Cylinder(256, 0.33, 0.02, 0.08, -0.3, 0.32, 0.05));
        } else {
            FromOperand(o.a, boolean_operands::Box(0, 0, -0.5, 1, 1, 0));
            FromOperand(o.b, boolean_operands::Cylinder(kFlushSides, 0.5, 0.45, 0.3, 0, 0.5, 0.1));
        }
    }
    return o;
}

const char* const kKinds[kKindCount] = {"boxes",         "turned boxes",      "spheres",
                                        "sphere and box", "geodesic spheres",  "geodesic spheres",
                                        "head and box",   "head and box",      "torus and cylinder",
                                        "torus and cylinder", "prism flush on box"};

// The boolean of each kind: 0 the union, 1 the first minus the second.
int ModeOf(int kind) { return kind >= 4 && kind % 2 == 1 ? 1 : 0; }
const char* ModeName(int kind) { return ModeOf(kind) ? "difference" : "union"; }

int Triangles(const comms::PolyMesh& m) {
    int n = 0;
    for (int h = 0; h < m.polygons.count; h += m.polygons[h].a + 1) ++n;
    return n;
}

// Edges of the result not matched by one running the other way: 0 for a
// closed, consistently wound result.
int OpenEdges(const comms::PolyMesh& m) {
    std::map<std::pair<int, int>, int> directed;
    for (int h = 0; h < m.polygons.count; h += m.polygons[h].a + 1) {
        const int n = m.polygons[h].a;
        for (int k = 0; k < n; ++k) ++directed[{m.polygons[h + 1 + k].a, m.polygons[h + 1 + (k + 1) % n].a}];
    }
    int open = 0;
    for (const auto& [e, count] : directed) {
        const auto back = directed.find({e.second, e.first});
        if (count != 1 || back == directed.end() || back->second != 1) ++open;
    }
    return open;
}

double Volume(const comms::PolyMesh& m) {
    double v = 0;
    for (int h = 0; h < m.polygons.count; h += m.polygons[h].a + 1) {
        const cVec3 a = m.positions[m.polygons[h + 1].a];
        for (int k = 2; k < m.polygons[h].a; ++k)
            v += double(a.Dot(cVec3::Cross(m.positions[m.polygons[h + k].a], m.positions[m.polygons[h + k + 1].a]))) / 6.0;
    }
    return v;
}

// The volume the result must have: the boxes' union's exactly (the overlap of
// the two is 1.3 x 1.39 x 1.47); for the others the
// one CGAL's corefinement gives (BM_PeerCgalCorefineUnion and
// BM_PeerCgalCorefineDifference, written here so that the check holds
// without CGAL too); the flush prism's the box's 0.5 and the prism's
// cross-section times its height 0.5.
const double kVolume[kKindCount] = {16.0 - 1.3 * 1.39 * 1.47, 13.3026, 5.94558, 4.52542,
                                    5.41261,  2.84052, 0.501522, 0.400272, 0.10745, 0.0949852,
                                    0.5 + 0.5 * boolean_operands::PrismArea(kFlushSides, 0.3)};

#ifdef QUIL_HAVE_CGAL
// The triangle pairs of the mesh that cross, by CGAL's exact predicates.
long SelfCrossings(const comms::PolyMesh& m);
#endif

// The boolean is closed, holds the volume it should and (where CGAL is
// installed) crosses itself nowhere, or the benchmark stops with the reason.
bool BooleanIsRight(benchmark::State& state, int kind, const Operands& o) {
    comms::PolyMesh result;
    if (!scene::BuildBoolean(result, o.a, o.b, ModeOf(kind))) {
        state.SkipWithError("the boolean failed");
        return false;
    }
    if (OpenEdges(result) != 0) {
        state.SkipWithError("the boolean has open edges");
        return false;
    }
    if (std::fabs(Volume(result) - kVolume[kind]) > 1e-3 * kVolume[kind]) {
        std::printf("%s %s: volume %.9g, wanted %.9g\n", kKinds[kind], ModeName(kind), Volume(result), kVolume[kind]);
        state.SkipWithError("the boolean's volume is off by more than 0.1 %");
        return false;
    }
#ifdef QUIL_HAVE_CGAL
    if (const long crossings = SelfCrossings(result)) {
        std::printf("%s %s: %ld self-intersecting triangle pairs\n", kKinds[kind], ModeName(kind), crossings);
        state.SkipWithError("the boolean's result crosses itself");
        return false;
    }
#endif
    return true;
}

void BM_Union(benchmark::State& state) {
    const int kind = int(state.range(0));
    const Operands& o = TheOperands(kind);
    if (!BooleanIsRight(state, kind, o)) return;
    bench_support::SectionClock clock;
    int triangles = 0, failed = 0, open = 0;
    double volume = 0;
    for (auto _ : state) {
        comms::PolyMesh result;
        clock.Start();
        failed += !scene::BuildBoolean(result, o.a, o.b, ModeOf(kind));
        clock.Stop();
        triangles = Triangles(result);
        state.PauseTiming();
        open += OpenEdges(result);
        volume = Volume(result);
        state.ResumeTiming();
    }
    state.counters["open edges"] = open;
    state.counters["volume"] = volume;
    state.counters["operands"] = Triangles(o.a) + Triangles(o.b);
    state.counters["triangles"] = triangles;
    state.counters["failed"] = failed;
    state.SetLabel(kKinds[kind]);
    bench_support::RecordOurs(state, kKinds[kind], clock.Total(), double(state.iterations()));
}

#ifdef QUIL_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

SurfaceMesh ToSurfaceMesh(const comms::PolyMesh& m) {
    SurfaceMesh out;
    std::vector<SurfaceMesh::Vertex_index> v;
    for (const cVec3& p : m.positions) v.push_back(out.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    for (int h = 0; h < m.polygons.count; h += m.polygons[h].a + 1)
        out.add_face(v[size_t(m.polygons[h + 1].a)], v[size_t(m.polygons[h + 2].a)], v[size_t(m.polygons[h + 3].a)]);
    return out;
}

long SelfCrossings(const comms::PolyMesh& m) {
    const SurfaceMesh s = ToSurfaceMesh(m);
    std::vector<std::pair<SurfaceMesh::Face_index, SurfaceMesh::Face_index>> pairs;
    CGAL::Polygon_mesh_processing::self_intersections(s, std::back_inserter(pairs));
    return long(pairs.size());
}

void BM_PeerCgalCorefineUnion(benchmark::State& state) {
    const int kind = int(state.range(0));
    const Operands& o = TheOperands(kind);
    bench_support::SectionClock clock;
    size_t triangles = 0;
    int failed = 0;
    double volume = 0;
    for (auto _ : state) {
        // The corefinement changes both operands: fresh copies each time.
        state.PauseTiming();
        SurfaceMesh a = ToSurfaceMesh(o.a), b = ToSurfaceMesh(o.b), result;
        state.ResumeTiming();
        clock.Start();
        failed += ModeOf(kind) ? !CGAL::Polygon_mesh_processing::corefine_and_compute_difference(a, b, result)
                               : !CGAL::Polygon_mesh_processing::corefine_and_compute_union(a, b, result);
        clock.Stop();
        triangles = result.number_of_faces();
        volume = CGAL::to_double(CGAL::Polygon_mesh_processing::volume(result));
    }
    state.counters["volume"] = volume;
    state.counters["triangles"] = double(triangles);
    state.counters["failed"] = failed;
    state.SetLabel(kKinds[kind]);
    bench_support::ComparePeer(state, kKinds[kind], clock.Total(), double(state.iterations()));
}
#endif

// Manifold through node: the script bench/peers/manifold_boolean.mjs, run
// once per iteration; its printed time of the operation is the iteration's.
void WriteOperand(std::FILE* f, const comms::PolyMesh& m) {
    const uint32_t vertices = uint32_t(m.positions.count), triangles = uint32_t(Triangles(m));
    std::fwrite(&vertices, 4, 1, f);
    std::fwrite(&triangles, 4, 1, f);
    for (const cVec3& p : m.positions) std::fwrite(&p.x, 4, 3, f);
    for (int h = 0; h < m.polygons.count; h += m.polygons[h].a + 1) {
        const uint32_t t[3] = {uint32_t(m.polygons[h + 1].a), uint32_t(m.polygons[h + 2].a), uint32_t(m.polygons[h + 3].a)};
        std::fwrite(t, 4, 3, f);
    }
}

void BM_PeerManifoldUnion(benchmark::State& state) {
    const int kind = int(state.range(0));
    const Operands& o = TheOperands(kind);
    char path[] = "/tmp/quil_manifold_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file for the operands");
        return;
    }
    std::FILE* f = ::fdopen(fd, "wb");
    WriteOperand(f, o.a);
    WriteOperand(f, o.b);
    std::fclose(f);
    const std::string command =
        std::string("node '") + QUIL_MANIFOLD_SCRIPT + "' '" + path + "' " + ModeName(kind) + " 1 2>&1";
    double seconds = 0, volume = 0, construct = 0;
    int triangles = 0;
    std::string failure;
    for (auto _ : state) {
        std::FILE* run = ::popen(command.c_str(), "r");
        char line[512] = {};
        double ms = -1, cms = 0, v = 0;
        int tri = 0;
        std::string said;
        while (run && std::fgets(line, sizeof line, run)) {
            said += line;
            std::sscanf(line, "ms %lf construct_ms %lf volume %lf triangles %d", &ms, &cms, &v, &tri);
        }
        const int status = run ? ::pclose(run) : -1;
        if (status != 0 || ms < 0) {
            failure = said.empty() ? "node did not run" : said.substr(0, 200);
            state.SetIterationTime(1e-9);
            continue;
        }
        state.SetIterationTime(ms / 1000.0);
        seconds += ms / 1000.0, construct += cms / 1000.0, volume = v, triangles = tri;
    }
    std::remove(path);
    if (!failure.empty()) {
        state.SkipWithError(("manifold-3d did not answer: " + failure).c_str());
        return;
    }
    // The peer's answer is checked as ours is: the result's volume.
    if (std::fabs(volume - kVolume[kind]) > 1e-3 * kVolume[kind]) {
        state.SkipWithError("Manifold's result volume is off by more than 0.1 %");
        return;
    }
    state.counters["volume"] = volume;
    state.counters["triangles"] = triangles;
    state.counters["construct_ms"] = 1000.0 * construct / double(state.iterations());
    state.SetLabel(kKinds[kind]);
    bench_support::ComparePeer(state, kKinds[kind], seconds, double(state.iterations()));
}

// One cut triangle as the retriangulation sees it: its three corners and a
// closed cut of m segments around a circle inside it, like a box face that
// a fine mesh crosses. Checked first: the 2 m + 1 triangles a triangulation
// of these points has, each cut segment on two of them.
void FillCutFace(voxel::FaceTriangulator& tri, int m) {
    const int64_t s = voxel::kCsgScale;
    tri.Clear();
    tri.AddPoint(0, 0, 0);
    tri.AddPoint(0, s, 1);
    tri.AddPoint(s, 0, 2);
    tri.AddConstraint(0, 1, true);
    tri.AddConstraint(1, 2, true);
    tri.AddConstraint(2, 0, true);
    const double pi = 3.14159265358979323846, r = 0.2 * double(s), c = 0.3 * double(s);
    for (int i = 0; i < m; ++i)
        tri.AddPoint(int64_t(c + r * std::cos(2 * pi * i / m)), int64_t(c + r * std::sin(2 * pi * i / m)), 3 + i);
    for (int i = 0; i < m; ++i) tri.AddConstraint(3 + i, 3 + (i + 1) % m, false);
}

bool CutFaceIsRight(const voxel::FaceTriangulator& tri, int m) {
    if (tri.output.size() != size_t(3 * (2 * m + 1))) return false;
    std::map<std::pair<int, int>, int> uses;
    for (size_t t = 0; t + 2 < tri.output.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            const int a = tri.output[t + size_t(k)], b = tri.output[t + size_t(k + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    for (int i = 0; i < m; ++i) {
        const int a = 3 + i, b = 3 + (i + 1) % m;
        if (uses[{std::min(a, b), std::max(a, b)}] != 2) return false;
    }
    return true;
}

void BM_CutFace(benchmark::State& state) {
    const int m = int(state.range(0));
    voxel::FaceTriangulator tri;
    FillCutFace(tri, m);
    tri.Triangulate();
    if (!CutFaceIsRight(tri, m)) {
        state.SkipWithError("the cut face is not triangulated right");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        FillCutFace(tri, m);
        state.ResumeTiming();
        tri.Triangulate();
    }
    state.counters["segments"] = m;
}

// ---- operands from a file

// One mesh of the operands file: uint32 vertex count, uint32 triangle count,
// float32 x, y, z per vertex, uint32 corners per triangle. Counts are held
// against the bytes left before anything is read.
bool ReadOperand(std::FILE* f, comms::PolyMesh& m, long& left) {
    uint32_t counts[2];
    if (left < 8 || std::fread(counts, 4, 2, f) != 2) return false;
    left -= 8;
    const uint64_t need = uint64_t(counts[0]) * 12 + uint64_t(counts[1]) * 12;
    if (counts[0] == 0 || counts[1] == 0 || need > uint64_t(left)) return false;
    std::vector<float> p(size_t(counts[0]) * 3);
    std::vector<uint32_t> t(size_t(counts[1]) * 3);
    if (std::fread(p.data(), 4, p.size(), f) != p.size() || std::fread(t.data(), 4, t.size(), f) != t.size()) return false;
    left -= long(need);
    for (size_t i = 0; i < p.size(); i += 3) {
        if (!std::isfinite(p[i]) || !std::isfinite(p[i + 1]) || !std::isfinite(p[i + 2])) return false;
        m.positions.Add(cVec3(p[i], p[i + 1], p[i + 2]));
    }
    for (size_t i = 0; i < t.size(); i += 3) {
        if (t[i] >= counts[0] || t[i + 1] >= counts[0] || t[i + 2] >= counts[0]) return false;
        m.AddHeader(3, 0, 0);
        m.AddCorner(int(t[i])), m.AddCorner(int(t[i + 1])), m.AddCorner(int(t[i + 2]));
    }
    m.objects.Add(comms::MeshObjectInfo());
    m.materials.Add(comms::cMeshMaterial());
    return true;
}

// Reads the meshes from the file at path, in order; false on any fault.
bool ReadMeshes(const char* path, std::initializer_list<comms::PolyMesh*> meshes) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    long left = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    bool ok = true;
    for (comms::PolyMesh* m : meshes) ok = ok && ReadOperand(f, *m, left);
    std::fclose(f);
    return ok;
}

int FileMode() {
    const char* op = std::getenv("QUIL_BENCH_OPERATION");
    if (!op || !std::strcmp(op, "union")) return 0;
    if (!std::strcmp(op, "difference")) return 1;
    return 2;
}

const Operands* FileOperands() {
    static Operands operands;
    static const bool read = ReadMeshes(std::getenv("QUIL_BENCH_OPERANDS"), {&operands.a, &operands.b});
    return read ? &operands : nullptr;
}

// The volume of the closed mesh, each tetrahedron's triple product in
// double (the corners are floats) and the sum in long double.
long double PreciseVolume(const comms::PolyMesh& m) {
    long double v = 0;
    for (int h = 0; h < m.polygons.count; h += m.polygons[h].a + 1) {
        const cVec3 a = m.positions[m.polygons[h + 1].a];
        for (int k = 2; k < m.polygons[h].a; ++k) {
            const cVec3 b = m.positions[m.polygons[h + k].a], c = m.positions[m.polygons[h + k + 1].a];
            const double cx = double(b.y) * c.z - double(b.z) * c.y, cy = double(b.z) * c.x - double(b.x) * c.z,
                         cz = double(b.x) * c.y - double(b.y) * c.x;
            v += (long double)(a.x * cx) + (long double)(a.y * cy) + (long double)(a.z * cz);
        }
    }
    return v / 6;
}

// Result triangles that lie in no axis plane of the operands: for operands
// of axis-aligned faces, a triangle moved off the face it came from.
int OffAxisPlanes(const comms::PolyMesh& result, const Operands& o) {
    std::set<float> values[3];
    for (const comms::PolyMesh* m : {&o.a, &o.b})
        for (const cVec3& p : m->positions)
            for (int k = 0; k < 3; ++k) values[k].insert((&p.x)[k]);
    int off = 0;
    for (int h = 0; h < result.polygons.count; h += result.polygons[h].a + 1) {
        const int n = result.polygons[h].a;
        bool on = false;
        for (int k = 0; k < 3 && !on; ++k) {
            const float c = (&result.positions[result.polygons[h + 1].a].x)[k];
            bool flat = values[k].count(c) > 0;
            for (int i = 2; i <= n && flat; ++i) flat = (&result.positions[result.polygons[h + i].a].x)[k] == c;
            on = flat;
        }
        off += !on;
    }
    return off;
}

#ifdef QUIL_HAVE_CGAL
using ExactKernel = CGAL::Exact_predicates_exact_constructions_kernel;
using ExactMesh = CGAL::Surface_mesh<ExactKernel::Point_3>;

ExactMesh ToExactMesh(const comms::PolyMesh& m) {
    ExactMesh out;
    std::vector<ExactMesh::Vertex_index> v;
    for (const cVec3& p : m.positions) v.push_back(out.add_vertex(ExactKernel::Point_3(p.x, p.y, p.z)));
    for (int h = 0; h < m.polygons.count; h += m.polygons[h].a + 1)
        out.add_face(v[size_t(m.polygons[h + 1].a)], v[size_t(m.polygons[h + 2].a)], v[size_t(m.polygons[h + 3].a)]);
    return out;
}
#endif

void BM_FileCheck(benchmark::State& state) {
    const Operands* o = FileOperands();
    if (!o) return state.SkipWithError("QUIL_BENCH_OPERANDS names no readable operands file");
    comms::PolyMesh result;
    const bool built = scene::BuildBoolean(result, o->a, o->b, FileMode());
    for (auto _ : state) {
    }
    std::printf("SOUND ours_built %d\n", built ? 1 : 0);
    std::printf("SOUND ours_triangles %d\n", Triangles(result));
    std::printf("SOUND ours_open_edges %d\n", OpenEdges(result));
    std::printf("SOUND ours_volume %.17Lg\n", PreciseVolume(result));
    std::printf("SOUND ours_off_axis_plane_triangles %d\n", OffAxisPlanes(result, *o));
#ifdef QUIL_HAVE_CGAL
    std::printf("SOUND ours_crossings %ld\n", SelfCrossings(result));
    std::fflush(stdout);
    std::printf("SOUND a_crossings %ld\n", SelfCrossings(o->a));
    std::printf("SOUND b_crossings %ld\n", SelfCrossings(o->b));
    {
        // The judge: CGAL's corefinement with exact constructions, whose
        // result and volume are exact.
        ExactMesh a = ToExactMesh(o->a), b = ToExactMesh(o->b), r;
        const int mode = FileMode();
        namespace PMP = CGAL::Polygon_mesh_processing;
        const bool ok = mode == 0   ? PMP::corefine_and_compute_union(a, b, r)
                        : mode == 1 ? PMP::corefine_and_compute_difference(a, b, r)
                                    : PMP::corefine_and_compute_intersection(a, b, r);
        std::printf("SOUND cgal_built %d\n", ok ? 1 : 0);
        if (ok) {
            std::printf("SOUND cgal_volume %.17g\n", CGAL::to_double(PMP::volume(r)));
            // The same result with its corners rounded to float, as any
            // float mesh must hold it: how near a float result can come.
            comms::PolyMesh rounded;
            std::map<ExactMesh::Vertex_index, int> index;
            for (ExactMesh::Vertex_index v : r.vertices()) {
                const ExactKernel::Point_3& q = r.point(v);
                index[v] = rounded.positions.Add(cVec3(float(CGAL::to_double(q.x())), float(CGAL::to_double(q.y())),
                                                       float(CGAL::to_double(q.z()))));
            }
            for (ExactMesh::Face_index f : r.faces()) {
                rounded.AddHeader(3, 0, 0);
                for (ExactMesh::Vertex_index v : CGAL::vertices_around_face(r.halfedge(f), r)) rounded.AddCorner(index[v]);
            }
            std::printf("SOUND cgal_float_volume %.17Lg\n", PreciseVolume(rounded));
            std::vector<std::pair<ExactMesh::Face_index, ExactMesh::Face_index>> pairs;
            PMP::self_intersections(r, std::back_inserter(pairs));
            std::printf("SOUND cgal_crossings %ld\n", long(pairs.size()));
            std::printf("SOUND cgal_triangles %ld\n", long(r.number_of_faces()));
        }
        std::fflush(stdout);
    }
    if (const char* peer = std::getenv("QUIL_BENCH_PEER_RESULT")) {
        comms::PolyMesh m;
        if (ReadMeshes(peer, {&m})) {
            std::printf("SOUND manifold_crossings %ld\n", SelfCrossings(m));
            std::printf("SOUND manifold_open_edges %d\n", OpenEdges(m));
            std::printf("SOUND manifold_volume %.17Lg\n", PreciseVolume(m));
        }
    }
#endif
    std::fflush(stdout);
}

void BM_FileOurs(benchmark::State& state) {
    const Operands* o = FileOperands();
    if (!o) return state.SkipWithError("QUIL_BENCH_OPERANDS names no readable operands file");
    {
        comms::PolyMesh warm;
        if (!scene::BuildBoolean(warm, o->a, o->b, FileMode())) return state.SkipWithError("the boolean failed");
    }
    for (auto _ : state) {
        comms::PolyMesh result;
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = scene::BuildBoolean(result, o->a, o->b, FileMode());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (!ok) return state.SkipWithError("the boolean failed");
    }
}

#ifdef QUIL_HAVE_CGAL
void BM_FileCgal(benchmark::State& state) {
    const Operands* o = FileOperands();
    if (!o) return state.SkipWithError("QUIL_BENCH_OPERANDS names no readable operands file");
    namespace PMP = CGAL::Polygon_mesh_processing;
    const int mode = FileMode();
    auto run = [&](double* seconds) {
        SurfaceMesh a = ToSurfaceMesh(o->a), b = ToSurfaceMesh(o->b), r;
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = mode == 0   ? PMP::corefine_and_compute_union(a, b, r)
                        : mode == 1 ? PMP::corefine_and_compute_difference(a, b, r)
                                    : PMP::corefine_and_compute_intersection(a, b, r);
        if (seconds) *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return ok;
    };
    if (!run(nullptr)) return state.SkipWithError("CGAL's corefinement failed");
    for (auto _ : state) {
        double seconds = 0;
        if (!run(&seconds)) return state.SkipWithError("CGAL's corefinement failed");
        state.SetIterationTime(seconds);
    }
}
#endif

// Each pair of operands by the program, then by the peer.
void Register() {
    for (int kind = 0; kind < kKindCount; ++kind) {
        const bool difference = ModeOf(kind) == 1;
        benchmark::RegisterBenchmark(difference ? "BM_Difference" : "BM_Union", BM_Union)->Arg(kind)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#ifdef QUIL_HAVE_CGAL
        benchmark::RegisterBenchmark(difference ? "BM_PeerCgalCorefineDifference" : "BM_PeerCgalCorefineUnion",
                                     BM_PeerCgalCorefineUnion)
            ->Arg(kind)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
#endif
        benchmark::RegisterBenchmark(difference ? "BM_PeerManifoldDifference" : "BM_PeerManifoldUnion",
                                     BM_PeerManifoldUnion)
            ->Arg(kind)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
    }
}
const int registered = (Register(), 0);

// The file's cases only where a file is named.
void RegisterFileCases() {
    if (!std::getenv("QUIL_BENCH_OPERANDS")) return;
    benchmark::RegisterBenchmark("BM_FileCheck", BM_FileCheck)->Iterations(1);
    // More timed runs on request (QUIL_BENCH_ITERATIONS), for a profile of
    // the warm boolean.
    const char* iterations = std::getenv("QUIL_BENCH_ITERATIONS");
    benchmark::RegisterBenchmark("BM_FileOurs", BM_FileOurs)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(iterations ? std::max(1, std::atoi(iterations)) : 1);
#ifdef QUIL_HAVE_CGAL
    benchmark::RegisterBenchmark("BM_FileCgal", BM_FileCgal)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
#endif
}
const int fileCases = (RegisterFileCases(), 0);
BENCHMARK(BM_CutFace)->Arg(250)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
