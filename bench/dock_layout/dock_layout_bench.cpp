// Reading a page's layout and rebuilding the docked tree: 50 panels in ten
// headers over two areas, written once, read and applied per iteration.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/startup/app_main.h"
#include "ui/options/dock_layout.h"
#include "ui/kit/docking.h"
#include "ui/kit/frames.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panels.h"
#include "ui/kit/widget_tree.h"

namespace {

struct Page {
    Page() {
        char pattern[] = "/tmp/quil_dock_bench_XXXXXX";
        if (const char* made = mkdtemp(pattern)) dir = made;
        app::SetUserDataFolderForTesting(dir.c_str());
        const float rect[4] = {0, 0, 1600, 1000};
        ui::CreateWidgetRoots(rect);
        root = new ui::DockSpace;
        root->Width = 1600;
        root->Height = 1000;
        ui::AddTopLevelWidget(root);
        ui::DockRoot() = root;
        main = new ui::BaseWidget;
        ui::AddTopLevelWidget(main);
        ui::MainWindowWidget() = main;
        ui::SetCurrentRoomIndex(1);
        for (int a = 0; a < 2; ++a) {
            auto* area = root->AddChild(new ui::DockSpace);
            area->Width = 400;
            area->Height = 1000;
            for (int h = 0; h < 5; ++h) {
                auto* header = new ui::DockableHeader;
                header->Width = 400;
                header->Height = 200;
                area->AddChild(header);
                for (int p = 0; p < 5; ++p)
                    header->AddChild(new ui::FrameWidget)->Name = "Panel" + std::to_string(a * 25 + h * 5 + p);
                header->ActiveTab = header->Children.back()->Name;
            }
        }
        root->AddChild(new ui::DockSpace);
        ui::SaveDockPage();
    }
    ~Page() {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    std::string dir;
    ui::DockSpace* root = nullptr;
    ui::BaseWidget* main = nullptr;
};

void BM_LoadDockPage(benchmark::State& state) {
    static Page page;
    for (auto _ : state) {
        ui::LoadDockPage();
        ui::DestroyDeadWidgets();
    }
}
BENCHMARK(BM_LoadDockPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
