// The per-frame step of the voxel benchmark: the scene is cleared, the voxel
// tool activated and the brush path sculpted; frames 161 to 260 are timed,
// and the run ends with one line in "Benchmark.log".
#include <cstdio>
#include <string>

#include "app/startup/app_main.h"
#include "comms/core/automation.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "ui/options/user_folders.h"
#include "ui/options/text_draw.h"
#include "voxel/core/surface_dab.h"
#include "voxel/render/benchmark_path.h"
#include "voxel/render/surface_frame.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/render/voxel_frame.h"

namespace voxel {

namespace {

struct BenchmarkTiming {
    int measuredFrames = 0;
    uint32_t startTick = 0;
    float result = 0;  // frames per second; kept from the last run
};
BenchmarkTiming& Timing() {
    static BenchmarkTiming timing;
    return timing;
}

constexpr int kClearFrame = 0, kToolFrame = 100, kStrokeFrame = 150, kTimedFrame = 160, kEndFrame = 260;

void AppendBenchmarkLog(const char* name, float result) {
    const char* folder = app::GetUserDataFolder();
    if (!folder || !*folder) return;
    FILE* f = ui::OpenFile((std::string(folder) + "/Benchmark.log").c_str(), "a");
    if (!f) return;
    std::fprintf(f, "%-45s Avg FPS:%.01f\n", name, double(result));
    ui::CloseFile(f);
}

}  // namespace

void VoxelBenchmarkStep() {
    comms::AutomationState& a = comms::Automation();
    if (!a.runningBenchmark) return;
    // The benchmark's name chooses the device path: its CUDA flag becomes the
    // voxel tool's "UseCUDA" setting for the run.
    UseCUDA = a.cudaFlag != 0;
    BenchmarkTiming& timing = Timing();
    char caption[128];
    std::snprintf(caption, sizeof caption, "%s, result:%.01f", a.benchmarkName.c_str(), double(timing.result));
    ui::DrawText12(20, 20, caption, 0xFFFFFFFFu);
    FullRedraw = 1;

    const int frame = a.frameCounter;
    if (frame == kClearFrame) {
        scene::AppScene.Clear(false);
        FullRedraw = 1;
    } else if (frame == kToolFrame) {
        paint::ActivateToolByName("VOX_SCULPT_TOOL");
    } else if (frame == kStrokeFrame) {
        ++VoxelChangeCounter;
    }
    // Frame 150 and those before it only count.
    if (frame > kStrokeFrame) {
        paint::PenRadius = a.penRadius;
        VoxelBenchmarkKind = a.runningBenchmark;
        VoxelBenchmarkRadius = a.penRadius;
        BenchmarkBrushPathStep(float(frame));
        if (frame == kTimedFrame) {
            timing.measuredFrames = 0;
            timing.startTick = app::Ticks();
        } else if (frame > kTimedFrame) {
            ++timing.measuredFrames;
            const float frameTime = float(app::Ticks() - timing.startTick) / float(timing.measuredFrames);
            if (frameTime > 0) {
                timing.result = 1000.0f / frameTime;
                comms::cWinMain_AutomationFrame("FrameTime", frameTime / 1000.0f);
            }
        }
        if (frame >= kEndFrame) {
            comms::cWinMain_AutomationEndBenchmark();
            a.runningBenchmark = 0;
            a.frameCounter = 0;
            timing.measuredFrames = 0;
            VoxelBenchmarkKind = 0;
            AppendBenchmarkLog(a.benchmarkName.c_str(), timing.result);
            return;
        }
    }
    ++a.frameCounter;
}

}  // namespace voxel
