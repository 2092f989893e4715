// Reading a scene's volume record of 100,000 cells with samples, and
// applying a voxel undo step of 20,000 backed-up cells (the forward step it
// writes included), with the undo files in a scratch data folder.

#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "ClassEngine/binstream.h"
#include "app/startup/app_main.h"
#include "scene/file/undo_store.h"
#include "voxel/data/volume_records.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

using namespace voxel;

namespace {

// Both benchmarks build their volume with SampledVolume, which also registers it in the global
// volume list, the layer tree and the current-volume pointers. One benchmark reads a stream held
// in memory again and again; the other goes through undo files on disk. ScratchData is the first
// local in each, so its destructor deletes the folder after the other locals are gone. Clear
// empties the globals, and setup inside the loops runs with the timer paused.
struct ScratchData {
    ScratchData() {
        char name[] = "/tmp/quil_bench_record_XXXXXX";
        if (const char* p = mkdtemp(name)) path = p;
        app::SetUserDataFolderForTesting(path.c_str());
    }
    ~ScratchData() {
        app::SetUserDataFolderForTesting("");
        // An empty path means that mkdtemp failed and no folder was made, so there is nothing to
        // delete.
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;
};

// Cells in a slab 100 wide, each with a smooth ramp of samples.
VolumeObject* SampledVolume(int count) {
    auto* v = new VolumeObject();
    VolumeList.Add(v);
    for (int n = 0; n < count; ++n) {
        // Cells fill x first, then y, then z: n = 12345 lands in cell (45, 23, 1).
        VoxelCell* c = v->GetCell(n % 100, (n / 100) % 100, n / 10000, true);
        c->EnsureSamples(kAllocateSamples | kFillSamples, false);
        for (int i = 0; i < kSamplesPerCell; ++i) c->samples[i] = uint16_t(20000 + (i % 81) * 300 + n % 7);
        c->CompactIfUniform(false, false);
    }
    auto* b = new VoxTreeBranch();
    b->volume = v;
    b->VobID = v->volumeId;
    VoxLayerTree.ChildObjects.Add(b);
    CurrentVolume = CurrentVolumeAlt = v;
    return v;
}

void Clear() {
    VoxLayerTree.ChildObjects.ResetMembers(&VoxLayerTree.ChildObjects);
    VolumeList.ResetMembers(&VolumeList);
    CurrentVolume = CurrentVolumeAlt = nullptr;
}

void BM_ReadRecords100k(benchmark::State& state) {
    ScratchData data;
    MemoryBinStream record;
    WriteVolumeRecords(SampledVolume(100000), record, nullptr, false, false);
    state.counters["MB"] = double(record.Size()) / 1e6;
    for (auto _ : state) {
        state.PauseTiming();
        // The first pass drops the volume that was written, later passes what the previous read
        // left, so no read adds to an older scene.
        Clear();
        record.SetReadPos(0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ReadVolumeRecords(nullptr, record, false, nullptr));
    }
    Clear();
}
BENCHMARK(BM_ReadRecords100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoApply20k(benchmark::State& state) {
    ScratchData data;
    scene::UndoStore() = scene::UndoStoreState{};
    VolumeObject* v = SampledVolume(20000);
    std::unique_ptr<scene::BasicUndoMaker> maker(NewVolumeUndo());
    for (auto _ : state) {
        state.PauseTiming();
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
            // The backup has to be taken before the sample changes, so that the undo step holds
            // the old value.
            v->GetCell(x, y, z, false, true);
            c->samples[0] = uint16_t(c->samples[0] + 1);
        });
        WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
        // The cursor stands one past the step just written; the leading DWORD is consumed before
        // Apply gets the stream.
        FILE_ReadBinStream in(scene::UndoStepFileName(scene::UndoStore().cursor - 1).c_str());
        in.ReadDWORD();
        state.ResumeTiming();
        maker->Apply(in);
    }
    Clear();
    scene::UndoStore() = scene::UndoStoreState{};
}
BENCHMARK(BM_UndoApply20k)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
