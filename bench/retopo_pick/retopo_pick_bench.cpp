// The per-frame work of the retopology and UV tools on a mesh of about
// 200,000 quads (448 x 448, UVs at the positions, symmetric about x = 0):
// - HoverPick: the pick under the cursor through the face box tree
//   (target 0.5 ms); BuildFaceTree: the tree itself, for reference.
// - BuildUVViewMeshes: the stretch-coloured faces and the edge lines of the
//   UV view (target 150 ms).
// - BuildMirrorVerts: the mirror partner of every vertex (target 100 ms).

#include <benchmark/benchmark.h>

#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/retopo_pick.h"
#include "retopo/uv/uv_view.h"
#include "ui/options/draw2d.h"

namespace {

constexpr int kSide = 448;

retopo::ClusteredMesh& Mesh() {
    static retopo::ClusteredMesh* mesh = [] {
        auto* m = new retopo::ClusteredMesh;
        m->RetopoMode = true;
        const float h = kSide / 2.0f;
        for (int j = 0; j <= kSide; ++j)
            for (int i = 0; i <= kSide; ++i) {
                const int v = m->AddVertex(comms::cVec3(float(i) - h, float(j) - h, 0), comms::cVec3(0, 0, 1));
                m->UVVerts.Add(retopo::UVVertex{v, 0, float(i) / kSide, float(j) / kSide});
            }
        int ring[4];
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) {
                const int a = j * (kSide + 1) + i;
                ring[0] = a, ring[1] = a + 1, ring[2] = a + kSide + 2, ring[3] = a + kSide + 1;
                const int f = m->Faces.Add(retopo::ClusteredFace());
                m->SetFaceVerts(f, ring, 4);
                m->SetFaceUVs(f, ring, 4);
            }
        m->RebuildConnectivity();
        m->UpdateNormals(true);
        m->UpdateVisibleVerts();
        m->BuildFaceTree();
        return m;
    }();
    return *mesh;
}

comms::cViewer& Camera() {
    static comms::cViewer camera;
    static bool set = false;
    if (!set) {
        const float v[4] = {0, 0, 1280, 1024};
        camera.SetLookAt(comms::cVec3(0, 0, 40), comms::cVec3(0, 0, 0), 60, v, 0.1f, 1000);
        comms::cRender::SetCurrentCamera(&camera);
        set = true;
    }
    return camera;
}

void HoverPick(benchmark::State& state) {
    retopo::ClusteredMesh& m = Mesh();
    Camera();
    paint::PenRadius = 0.2f;
    // Window points over the mesh (y down from the top).
    const float top = ui::ScreenRect()[3];
    const int y = int(top) - 500;
    int x = 600, hits = 0;
    for (auto _ : state) {
        x = x == 600 ? 680 : 600;  // the pointer moves between frames
        const retopo::RetopoPick p = retopo::PickRetopoElement(m, x, y, true, true, true, false, -1);
        hits += p.HitFace >= 0;
        benchmark::DoNotOptimize(p);
    }
    state.counters["hit%"] = 100.0 * hits / double(state.iterations());
}
BENCHMARK(HoverPick)->Unit(benchmark::kMicrosecond);

void BuildFaceTree(benchmark::State& state) {
    retopo::ClusteredMesh& m = Mesh();
    for (auto _ : state) m.BuildFaceTree();
}
BENCHMARK(BuildFaceTree)->Unit(benchmark::kMillisecond);

void BuildUVViewMeshes(benchmark::State& state) {
    retopo::ClusteredMesh& m = Mesh();
    for (auto _ : state) retopo::BuildUVViewMeshes(m);
}
BENCHMARK(BuildUVViewMeshes)->Unit(benchmark::kMillisecond);

void BuildMirrorVerts(benchmark::State& state) {
    retopo::ClusteredMesh& m = Mesh();
    paint::SymmetryFlags = 1;
    for (auto _ : state) {
        m.SymmetryStamp = -1;  // as after an edit
        m.BuildMirrorVerts(true);
    }
    state.counters["match%"] = m.SymmetryMatch;
    paint::SymmetryFlags = 0;
}
BENCHMARK(BuildMirrorVerts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
