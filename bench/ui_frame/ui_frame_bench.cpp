/*
 * Times two parts of the interface's per-frame work: a pass over a large widget tree, and text
 * lookups by key. The tree pass arranges the children, hit-tests one point and sends a click event
 * to each row, whose callback lands in a shared counter. The lookup fills the current language's
 * table, rebuilds the indexes and then asks for keys it holds. Both rely on process-wide interface
 * state, so each clears what it put there when it ends.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/widget_tree.h"

namespace {

using ui::BaseWidget;

// A widget whose click handler counts.
struct Counter {
    int hits = 0;
    bool Hit() {
        ++hits;
        return false;
    }
};

// 5,000 widgets: 50 auto-sized panels of 100 rows, each row with one pooled
// click record.
struct Interface {
    BaseWidget* root = nullptr;
    // Borrowed pointers into the tree; they dangle once the top-level widgets are cleared.
    std::vector<BaseWidget*> rows;
    Counter counter;

    Interface() {
        ui::SetViewRect({0, 0, 1920, 1080});
        root = new BaseWidget;
        root->Width = 1920;
        root->Height = 1080;
        ui::AddTopLevelWidget(root);
        for (int p = 0; p < 50; ++p) {
            BaseWidget* panel = root->AddChild(new BaseWidget);
            // Ten panels across and five down. A panel's rows fill 180 x 200 units, so the 190 x
            // 210 pitch keeps neighbours apart.
            panel->X = float(p % 10) * 190;
            panel->Y = float(p / 10) * 210;
            panel->Flags = ui::kFlagAutoWidth | ui::kFlagAutoHeight;
            for (int r = 0; r < 100; ++r) {
                BaseWidget* row = panel->AddChild(new BaseWidget);
                row->Y = float(r) * 2;
                row->Width = 180;
                row->Height = 2;
                // The callback keeps the address of the counter member, so an Interface must stay
                // where it was built while events are sent.
                row->SetCallback(ui::kEventLeftDown, ui::NewCallback(&counter, &Counter::Hit));
                rows.push_back(row);
            }
        }
    }
    ~Interface() { ui::ClearTopLevelWidgets(); }
};

void BM_UiFrame(benchmark::State& state) {
    Interface ui;
    std::vector<BaseWidget*> hits;
    for (auto _ : state) {
        // The root has no parent to place it, so its screen position is set by hand before the
        // children are arranged from it.
        ui.root->ScreenX = ui.root->X;
        ui.root->ScreenY = ui.root->Y;
        ui.root->ArrangeChildren();
        hits.clear();
        // The point lies in the panel at (380, 210), on its row 45, which spans y = 300 to 302.
        ui::HitTestWidgets(500, 300, hits);
        for (BaseWidget* w : ui.rows) w->SendEvent(ui::kEventLeftDown);
        benchmark::DoNotOptimize(hits.data());
    }
    // The 51 are the 50 panels and the root, giving 5,051 in all.
    state.counters["widgets"] = double(ui.rows.size() + 51);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ui.rows.size()));
}
BENCHMARK(BM_UiFrame)->Unit(benchmark::kMicrosecond);

// One lookup of a key the current language holds, among 3,000 entries.
void BM_LocalizedTextHit(benchmark::State& state) {
    ui::ResetTextTables();
    ClonesArray<ui::TextItem>& table = ui::CurrentTextTable();
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "MENU_ITEM_%d_HINT", i);
        keys.push_back(key);
        auto* item = new ui::TextItem;
        item->ID.Set(key);
        item->Text.Set("A menu item's hint");
        table.Add(item);
    }
    // Needed after the entries are added, so that the lookups below go through indexes that
    // include them.
    ui::RebuildTextIndexes();
    size_t i = 0;
    // 7 and 3,000 share no factor, so the stride visits each key once before any repeats; the
    // first one asked for is number 7.
    for (auto _ : state) benchmark::DoNotOptimize(ui::GetLocalizedText(keys[(i += 7) % keys.size()].c_str()));
    state.SetItemsProcessed(int64_t(state.iterations()));
    ui::ResetTextTables();
}
BENCHMARK(BM_LocalizedTextHit);

}  // namespace

BENCHMARK_MAIN();
