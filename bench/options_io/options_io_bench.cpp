// Writing and reading the option files with many remembered folders and panel
// group states, as after every confirmed file dialog and every page switch.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "ui/options/app_options.h"
#include "ui/options/folder_states.h"

namespace {

struct OptionsFolder {
    OptionsFolder() {
        char pattern[] = "/tmp/quil_bench_options_XXXXXX";
        root = mkdtemp(pattern);
        comms::cIO::Init();
        app::SetUserDataFolderForTesting(root.c_str());
        std::filesystem::create_directories(root + "/Temp");
        std::ofstream(root + "/Temp/resettheme6.dat") << "done";  // no first-start theme reset
        ui::Options().RegisterMembers();
        ui::Options().InitOptions();
        ui::FolderStates().ResetMembers(&ui::FolderStates());
        ui::SliderStates().ResetMembers(&ui::SliderStates());
        for (int i = 0; i < 200; ++i) {
            const std::string n = std::to_string(i);
            ui::SetRememberedFolder(("KEY" + n).c_str(), (root + "/art/folder" + n + "/").c_str());
            ui::GetSliderState(("*Group" + n).c_str(), false).State = i % 2 == 0;
        }
    }
    ~OptionsFolder() {
        app::SetUserDataFolderForTesting("");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root;
};

// As after a confirmed dialog: one remembered folder changed each time, so
// "Options.xml" is written while the other files hold what they held.
void SaveAllOptions(benchmark::State& state) {
    OptionsFolder folder;
    int n = 0;
    for (auto _ : state) {
        ui::SetRememberedFolder("LOADTEX", (folder.root + "/chosen" + std::to_string(n++) + "/").c_str());
        benchmark::DoNotOptimize(ui::Options().SaveAllOptions(true, true, true));
    }
}
BENCHMARK(SaveAllOptions)->Unit(benchmark::kMillisecond);

// Every file written: a theme change touches them all.
void SaveAllOptionsEveryFileChanged(benchmark::State& state) {
    OptionsFolder folder;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const ui::OptionFile& f : ui::kOptionFiles) std::filesystem::remove(folder.root + "/" + f.name);
        std::filesystem::remove(folder.root + "/Options_Hidden.xml");
        ui::SetRememberedFolder("LOADTEX", (folder.root + "/chosen" + std::to_string(n++) + "/").c_str());
        state.ResumeTiming();
        benchmark::DoNotOptimize(ui::Options().SaveAllOptions(true, true, true));
    }
}
BENCHMARK(SaveAllOptionsEveryFileChanged)->Unit(benchmark::kMillisecond);
void InitOptions(benchmark::State& state) {
    OptionsFolder folder;
    ui::Options().SaveAllOptions(true, true, true);
    for (auto _ : state) {
        ui::Options().InitOptions();
        benchmark::DoNotOptimize(ui::FolderStates().Count());
    }
    if (ui::FolderStates().Count() != 200 || ui::SliderStates().Count() != 200)
        state.SkipWithError("the remembered states did not come back");
}
BENCHMARK(InitOptions)->Unit(benchmark::kMillisecond);

}  // namespace
