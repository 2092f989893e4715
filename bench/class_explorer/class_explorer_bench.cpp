// Rebuilding the Class Explorer's rows for an object shown as 1,000 rows: an
// open list of 999 closed elements under the root panel.
#include <benchmark/benchmark.h>

#include "comms/class/class_list.h"
#include "comms/class/members.h"
#include "comms/widgets/class_explorer.h"
#include "comms/widgets/widget.h"

using namespace comms;

namespace {

class BenchElem : public cClass {
public:
    int32_t V = 0;
    float F = 0;
    BenchElem() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(BenchElem, "BenchElem")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        RegisterValueMember<_cInt>(this, V, "V", "V");
        RegisterValueMember<_cFloat>(this, F, "F", "F");
    }
};

class BenchDoc : public cClass {
public:
    cClassList<BenchElem> Items;
    BenchDoc() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(BenchDoc, "BenchDoc")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        RegisterObjectMember(this, Items, "Items", "Items");
    }
};

void RebuildRows1000(benchmark::State& state) {
    BenchDoc doc;
    for (int i = 0; i < 997; ++i) doc.Items.Add(new BenchElem);
    doc.Items.ExplorerFlags |= 1;
    BindObject("Bench", &doc, "");
    ToggleClassExplorer();
    auto* e = cClassExplorer::GetExplorer();
    int rows = 0;
    for (auto _ : state) {
        e->RebuildRows();
        rows = e->RowType.count;
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = rows;
    ToggleClassExplorer();
    ClearWidgets();
    GetClassBindings().Free();
}
BENCHMARK(RebuildRows1000)->Unit(benchmark::kMillisecond);

}  // namespace
