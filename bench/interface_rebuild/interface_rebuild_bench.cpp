// One full rebuild of the interface skeleton with the shipped tool registry:
// BuildMainInterface, then the room tabs and the menu bar (CreateTopMenu),
// then the sweep that deletes the widgets of the previous build.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/startup/app_main.h"
#include "paint/tools/register_tools.h"
#include "ui/menus/main_interface.h"
#include "ui/kit/widget_tree.h"

namespace {

void BM_InterfaceRebuild(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "quil_bench_interface";
    fs::create_directories(folder);
    app::SetUserDataFolderForTesting(folder.string().c_str());
    paint::RegisterAllTools();
    const float rect[4] = {0, 0, 1920, 1080};
    ui::CreateWidgetRoots(rect);
    ui::SetViewRect({0, 0, 1920, 1080});
    ui::BuildMainInterface();
    for (auto _ : state) {
        ui::BuildMainInterface();
        ui::TopBarHash() = -1;
        ui::CreateTopMenu();
        ui::GlobalProcessWidgets();
    }
    ui::ClearTopLevelWidgets();
    app::SetUserDataFolderForTesting("");
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_InterfaceRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
