// One frame of a handle scheme (Process: the drag step, hover picking and
// both draw passes through the Direct3D back end on the stand-in device) for
// the box placer's 28 handles and a free-form cage of 200 handles, the
// pointer moving over them.

#include <benchmark/benchmark.h>

#include "app/input/input_queries.h"
#include "bench/render_bench_device.h"
#include "comms/core/cio.h"
#include "comms/render/lifetime.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/placers.h"

using namespace voxel;
using comms::cVec3;

namespace {

// A 5 x 5 x 5 lattice of points and 75 of its edges.
void FillCage(WidgetsScheme& s) {
    BaseDrawingPrim* points[125];
    for (int i = 0; i < 125; ++i) {
        auto* p = new BoundSpherePrim();
        p->Pos = cVec3(float(i % 5) * 20 - 40, float(i / 5 % 5) * 20 - 40, float(i / 25) * 20 - 40);
        points[i] = p;
        s.AddHandle(p);
    }
    for (int i = 0, added = 0; added < 75; ++i) {
        if (i % 5 == 4) continue;
        BaseDrawingPrim* from = points[i % 125];
        BaseDrawingPrim* to = points[(i + 1) % 125];
        if (added % 3 == 0) {
            auto* l = new ActiveLineConnector();
            l->From = from, l->To = to;
            s.AddHandle(l);
        } else {
            auto* l = new PassiveLineConnector();
            l->From = from, l->To = to;
            s.AddHandle(l);
        }
        ++added;
    }
}

void RunScheme(benchmark::State& state, WidgetsScheme& scheme, int expected) {
    render_bench::BenchDevice bench;
    if (!bench.ok()) {
        state.SkipWithError("no device");
        return;
    }
    const std::string saved = comms::cIO::GetProgramFolder().text;
    comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(QUIL_BENCH_DATA_DIR).text);
    comms::cRender::SetRenderer(&bench.renderer);
    comms::RegisterVertexFormats();
    d3d9::Control().quiet = true;
    comms::cViewer camera;
    const float viewport[4] = {0, 0, 640, 480};
    camera.SetLookAt(cVec3(120, 90, 200), cVec3(0, 0, 0), 60, viewport, 0.1f, 2000);
    comms::cRender::SetCurrentCamera(&camera);
    {
        scheme.PrepareHandles();
        if (scheme.handles.Count() != expected) state.SkipWithError("wrong handle count");
        float x = 100;
        for (auto _ : state) {
            app::SetCursorOverride(true, x, 240);
            scheme.Process();
            x = x < 540 ? x + 3 : 100;
        }
        state.counters["handles"] = float(scheme.handles.Count());
    }
    app::SetCursorOverride(false, 0, 0);
    comms::cRender::SetCurrentCamera(nullptr);
    d3d9::Control().quiet = false;
    comms::cRender::SetRenderer(nullptr);
    comms::cIO::DefaultSource()->SetFolder(saved.c_str());
}

// The box placer itself: its 28 handles laid out on a box of half extents 50.
void BM_BoxPlacer28(benchmark::State& state) {
    CubePlacer box;
    RunScheme(state, box, CubePlacer::kHandleCount);
}
void BM_Cage200(benchmark::State& state) {
    WidgetsScheme cage;
    FillCage(cage);
    RunScheme(state, cage, 200);
}

}  // namespace

BENCHMARK(BM_BoxPlacer28)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cage200)->Unit(benchmark::kMicrosecond);
