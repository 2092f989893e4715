// Engine XML: parsing and reading a 1 MiB document into a record, and saving
// a record with 10,000 list elements through the default filter.

#include <benchmark/benchmark.h>

#include "comms/class/class_list.h"
#include "comms/class/members.h"
#include "comms/class/records.h"
#include "comms/class/registration.h"
#include "comms/class/xml.h"

namespace {

class BenchHolder : public comms::cClass {
public:
    comms::cClassList<comms::cSpline_Node> Nodes;
    comms::cStr Name;
    BenchHolder() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(BenchHolder, "BenchHolder")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        comms::RegisterObjectMember(this, Nodes, "Nodes", "Nodes");
        comms::RegisterValueMember<comms::_cStr>(this, Name, "Name", "Name");
    }
};

void Fill(BenchHolder& h, int count, bool changed) {
    comms::cSpline new_node_registration;  // registers the node class
    for (int i = 0; i < count; ++i) {
        comms::cSpline_Node* n = new comms::cSpline_Node;
        if (changed) {
            n->CV0 = comms::cVec3(float(i), -1.25f * float(i), 3.5f);
            n->EP = comms::cVec3(0.5f * float(i), 2.0f, float(i % 97));
            n->CV1 = comms::cVec3(-float(i), 1.0f, 0.125f);
        }
        h.Nodes.Add(n);
    }
}

void BM_ParseAndRead1MiB(benchmark::State& state) {
    BenchHolder source;
    source.Name = "bench <document>";
    // About 143 bytes per changed node: 7,340 nodes give 1 MiB.
    Fill(source, 7340, true);
    comms::NamedBuffer buffer;
    source.SaveToBuffer(buffer);
    state.counters["bytes"] = double(buffer.Size());
    for (auto _ : state) {
        BenchHolder target;
        benchmark::DoNotOptimize(target.LoadXmlBuffer(buffer));
        if (target.Nodes.Count() != 7340) state.SkipWithError("wrong element count");
    }
}
BENCHMARK(BM_ParseAndRead1MiB)->Unit(benchmark::kMillisecond);

void BM_SaveToBuffer10000Elements(benchmark::State& state) {
    BenchHolder source;
    Fill(source, 10000, false);
    // A tenth of them changed, the rest dropped by the default filter.
    for (int i = 0; i < 10000; i += 10) source.Nodes[i]->EP.x = float(i);
    comms::NamedBuffer buffer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(source.SaveToBuffer(buffer));
    }
    state.counters["bytes"] = double(buffer.Size());
}
BENCHMARK(BM_SaveToBuffer10000Elements)->Unit(benchmark::kMillisecond);

}  // namespace
