// The pen state kept per tool: leaving the voxel tool's mode writes its tool
// preset, entering one applies it back, on every tool and voxel-mode switch.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "paint/pens/pen_shape.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/option_values.h"
#include "ui/options/presets.h"
#include "voxel/tool/voxel_tool.h"

namespace {

// Points the application's user data at a temporary folder and makes the voxel tool and a basic
// pen current, so presets are written and read away from the user's own. The destructor undoes the
// pen and the folder setting before deleting the files.
struct PresetFolder {
    PresetFolder() {
        char pattern[] = "/tmp/quil_bench_presets_XXXXXX";
        // mkdtemp fills in the X's in place, hence the writable array.
        root = mkdtemp(pattern);
        comms::cIO::Init();
        app::SetUserDataFolderForTesting(root.c_str());
        paint::RegisterTool(&voxel::GetVoxelTool(), paint::kVoxelToolName);
        paint::ActivateToolByName(paint::kVoxelToolName);
        paint::CurrentPen = &pen;
    }
    ~PresetFolder() {
        paint::CurrentPen = nullptr;
        app::SetUserDataFolderForTesting("");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root;
    paint::BasicPenShape pen;
};

void BM_SaveAndApplyVoxelModePreset(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the tool is registered only once.
    static PresetFolder folder;
    int i = 0;
    for (auto _ : state) {
        // The radius runs from 5 to 14, so consecutive saves hold different values.
        ui::opt::GeneralPen.PenRadius = 5.0f + float(i++ % 10);
        ui::SaveToolPreset("VOXTOOL_#03");
        ui::ApplyToolPreset("VOXTOOL_#03");
    }
}
BENCHMARK(BM_SaveAndApplyVoxelModePreset)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
