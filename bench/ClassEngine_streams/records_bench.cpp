// 10,000 small binary object records written and read back (the undo and scene
// records of nested objects and container elements).

#include <benchmark/benchmark.h>

#include "ClassEngine/binstream.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace {

class Small : public BaseClass {
    QUIL_REFLECTED(Small)
    int id = 0;
    float weight = 0;
    bool visible = false;
    _str name;
    int unused = 0;  // stays at its reset value: left out of the record
};

// Holds the small objects in a container, so one write or read of a batch goes through all the
// nested records.
class Batch : public BaseClass {
    QUIL_REFLECTED(Batch)
    ClassArray<Small> items;
};

}  // namespace

QUIL_MEMBERS(Small)
QUIL_MEMBER(_int, id);
QUIL_MEMBER(_float, weight);
QUIL_MEMBER(_bool, visible);
QUIL_STR_MEMBER(name);
QUIL_MEMBER(_int, unused);
QUIL_MEMBERS_END

QUIL_MEMBERS(Batch)
QUIL_OBJECT_MEMBER(items);
QUIL_MEMBERS_END

namespace {

void Fill(Batch& batch) {
    GetTypeHandler<Small>();
    for (int i = 0; i < 10000; ++i) {
        Small* s = new Small;
        // Item 0 keeps id, weight and visible at their initial values, so only its name differs;
        // item 3 gets weight 1.5 and visible true.
        s->id = i;
        s->weight = static_cast<float>(i) * 0.5f;
        s->visible = (i & 1) != 0;
        s->name.Set("layer item");
        batch.items.Add(s);
    }
}

void BM_Write10000Records(benchmark::State& state) {
    Batch batch;
    Fill(batch);
    for (auto _ : state) {
        // A fresh stream for each pass keeps the size to one batch and includes the stream's
        // growth in the time.
        MemoryBinStream m;
        batch.WriteBinary(&batch, nullptr, &m, nullptr, nullptr);
        benchmark::DoNotOptimize(m.Data());
        // Overwritten on each pass, not summed, so it reports the bytes of a single batch.
        state.counters["bytes"] = m.Size();
    }
}
BENCHMARK(BM_Write10000Records)->Unit(benchmark::kMillisecond);

void BM_Read10000Records(benchmark::State& state) {
    Batch batch;
    Fill(batch);
    MemoryBinStream m;
    // Written once outside the timed loop, so only reading is measured.
    batch.WriteBinary(&batch, nullptr, &m, nullptr, nullptr);
    for (auto _ : state) {
        // Built and destroyed inside the loop, so the time includes creating and tearing down the
        // batch.
        Batch back;
        // Every pass reads the same stream, so it has to go back to the start first.
        m.SetReadPos(0);
        back.ReadBinary(&back, nullptr, &m, nullptr);
        // Checks the item count only; field values are not compared.
        if (back.items.Count() != 10000) state.SkipWithError("short read");
    }
}
BENCHMARK(BM_Read10000Records)->Unit(benchmark::kMillisecond);

}  // namespace
