// The still renderer's rays: one lit, shadowed draw of a volume of about
// 500,000 triangles into the accumulation at 1280 x 720, and the work of a
// ray apart from the scene draw (a 16 x 16 view with nothing to draw).
// Needs a display (Xvfb with Mesa's software rasteriser).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "comms/core/cio.h"
#include "comms/core/winmain.h"
#include "comms/render/batches.h"
#include "comms/render/gl/render_gl.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "platform/win32/window.h"
#include "ui/options/option_values.h"
#include "voxel/core/volume.h"
#include "voxel/render/progressive_render.h"
#include "voxel/render/render_accumulator.h"
#include "voxel/render/shader_library.h"
#include "voxel/render/shader_params.h"
#include "voxel/settings/render_params.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"
#include "../voxel_ball.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// The volumes (and their buffers) go while the renderer still lives.
void Teardown() {
    // The tree and the list are emptied of the volume, and the current-volume pointer is set to
    // null so that nothing still points at it.
    voxel::VoxLayerTree.ChildObjects.ResetMembers(&voxel::VoxLayerTree.ChildObjects);
    voxel::VolumeList.ResetMembers(&voxel::VolumeList);
    voxel::CurrentVolume = nullptr;
    voxel::RenderAccumulatorInstance().Release();
}

// Sets up the window, the renderer and the ball once for all the benchmarks here. ok turns true
// only on the constructor's last line, so after any early return the benchmarks skip themselves
// instead of drawing without a context.
struct Scene {
    bool ok = false;
    comms::cViewer camera;
    voxel::VolumeObject* volume = nullptr;
    int triangles = 0;

    Scene() {
        if (!std::getenv("DISPLAY")) return;
        // mkdtemp writes the chosen name over the six X's, so the template must be a writable
        // array.
        char dir[] = "/tmp/quil_rays_XXXXXX";
        if (!mkdtemp(dir)) return;
        setenv("QUIL_FILES_PATH", dir, 1);
        comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(QUIL_APP_DIR).text);
        comms::cIO::SetWriteFolder("");
        if (!win32::CreateMainWindow("Quillom", win32::CW_USEDEFAULT, win32::CW_USEDEFAULT, kWidth, kHeight,
                                     comms::cWinMain_WndProc) ||
            !comms::cRender::CreateRenderer(0))
            return;
        // Registered only once a renderer exists. Exit handlers run before the destructors of
        // statics that were complete at the time of this call. The Scene itself is never deleted,
        // so no destructor of its own could do this work.
        std::atexit(Teardown);
        comms::RenderSystem::ResetForNewRenderer();
        const comms::cBounds2 full{0, 0, float(kWidth), float(kHeight)};
        comms::cRender::GetRenderer()->SetViewport(&full);
        ui::opt::ShowGrid = false;
        // A ball of radius 115 lattice units: about 500,000 triangles.
        volume = new voxel::VolumeObject();
        const float r = 115;
        // (115 + 3) / 8 = 14.75 rounds up to 15, so the loops visit cells -15 to 14 on each axis.
        // At 8 units a cell that spans -120 to 120, the whole ball with a little room.
        const int reach = int(std::ceil((r + 3) / 8));
        for (int cz = -reach; cz < reach; ++cz)
            for (int cy = -reach; cy < reach; ++cy)
                for (int cx = -reach; cx < reach; ++cx) {
                    voxel_bench::FillBallCell(*volume, cx, cy, cz, r);
                    volume->MarkCellChanged(cx, cy, cz, false, false);
                }
        // The volume is entered in the list, in the layer tree and as the current volume; Teardown
        // undoes all three.
        voxel::VolumeList.Add(volume);
        auto* branch = new voxel::VoxTreeBranch();
        branch->volume = volume;
        branch->Level = 1;
        voxel::VoxLayerTree.ChildObjects.Add(branch);
        voxel::CurrentVolume = volume;
        volume->shaderParams.Load("mcubes");
        volume->RefreshSurface(true);
        // Counted after the refresh, since the cells filled above were only marked as changed
        // until then.
        triangles = volume->TriangleCount();
        Look(kWidth, kHeight);
        // One untimed draw, so that work done only on a first draw does not fall into the first
        // measurement.
        volume->DrawSurface();
        comms::RenderSystem::FlushAll();
        ok = true;
    }
    // The camera stands 420 from the centre, so the ball lies between depths 305 and 535, well
    // inside the 1 to 2000 range. The current camera is set by address, which stays valid because
    // the Scene is never deleted.
    void Look(int w, int h) {
        const float viewport[4] = {0, 0, float(w), float(h)};
        camera.SetLookAt(comms::cVec3(0, 0, 420), comms::cVec3(0, 0, 0), 40.0f, viewport, 1.0f, 2000.0f);
        comms::cRender::SetCurrentCamera(&camera);
        comms::RenderSystem::SetupVPTM();
    }
};

// Built on the first call and kept until exit. A setup that failed is not tried again: each later
// caller sees the same ok.
Scene& TheScene() {
    static Scene* s = new Scene();
    return *s;
}

// CPU time of all the threads of the process together, without time spent waiting, so it can run
// slower or faster than the wall clock.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_RaysOnAHalfMillionTriangleVolume(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no display or no context");
        return;
    }
    // The view and the current volume are shared by the benchmarks, and the one without a scene
    // changes both, so they are set here and not taken as found.
    s.Look(kWidth, kHeight);
    voxel::CurrentVolume = s.volume;
    voxel::RenderAccumulator& acc = voxel::RenderAccumulatorInstance();
    voxel::RenderParamsInstance()._32bitRendering = 1;  // every ray draws the scene
    // Reset once before the loop and not within it, so the rays of all rounds add to the same
    // accumulation.
    acc.Reset();
    int64_t rays = 0;
    for (auto _ : state) {
        voxel::ProgressiveRender(acc, 4, true, true);
        // Waits until the GL has carried out the commands; without it the time could cover little
        // more than queueing them.
        glFinish();
        // Must match the ray count passed to ProgressiveRender above, or the rates come out wrong.
        rays += 4;
    }
    state.SetItemsProcessed(rays);
    state.counters["rays_per_s"] = benchmark::Counter(double(rays), benchmark::Counter::kIsRate);
    state.counters["triangles"] = double(s.triangles);
}
BENCHMARK(BM_RaysOnAHalfMillionTriangleVolume)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The same volume drawn once as the voxel room draws it, for comparison.
void BM_PlainFrameOfTheVolume(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no display or no context");
        return;
    }
    s.Look(kWidth, kHeight);
    for (auto _ : state) {
        s.volume->DrawSurface();
        comms::RenderSystem::FlushAll();
        glFinish();
    }
}
BENCHMARK(BM_PlainFrameOfTheVolume)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RayOverheadWithoutTheScene(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no display or no context");
        return;
    }
    s.Look(16, 16);
    voxel::CurrentVolume = nullptr;  // nothing to draw: the ray's own work alone
    voxel::RenderAccumulator& acc = voxel::RenderAccumulatorInstance();
    // Released before and after the loop, so the 16 x 16 view and the 1280 x 720 view do not work
    // on each other's accumulation.
    acc.Release();
    const double cpu0 = CpuSeconds();
    int64_t rays = 0;
    for (auto _ : state) {
        voxel::ProgressiveRender(acc, 10, true, true);
        glFinish();
        rays += 10;
    }
    // Seconds to milliseconds, shared among the rays: 0.5 s over 1000 rays is 0.5 ms each. The
    // divisor is at least 1, so a run without rays does not divide by zero.
    state.counters["cpu_ms_per_ray"] = (CpuSeconds() - cpu0) * 1000.0 / double(rays > 0 ? rays : 1);
    // The volume and the full-size view come back for whatever runs next.
    voxel::CurrentVolume = s.volume;
    acc.Release();
    s.Look(kWidth, kHeight);
}
BENCHMARK(BM_RayOverheadWithoutTheScene)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
