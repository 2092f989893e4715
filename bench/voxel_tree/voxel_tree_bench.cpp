// Two whole-volume operations of the layer tree: a copy of a layer with its
// cells (200,000 cells, one in four with a sample block) and taking over the
// result of the background surface job (50,000 marked cells with samples),
// the latter with its undo step written to a scratch data folder.

#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "app/startup/app_main.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

using namespace voxel;

namespace {

comms::cMat4 Identity() {
    comms::cMat4 m;
    m.SetIdentity();
    return m;
}

// 200,000 cells in a 100 x 100 x 20 slab, every fourth with samples.
void FillVolume(VolumeObject& v, int count, int sampledEvery) {
    // The count alone ends the z loop: a layer holds 10,000 cells, so 200,000 cells fill 20 layers
    // and 50,000 fill 5.
    int n = 0;
    for (int z = 0; n < count; ++z)
        for (int y = 0; y < 100 && n < count; ++y)
            for (int x = 0; x < 100 && n < count; ++x, ++n) {
                VoxelCell* c = v.GetCell(x, y, z, true);
                c->uniform = 0x9000;
                // The outside bit is cleared as the inside bit is set, so a cell never carries
                // both.
                c->flags = uint8_t((c->flags & ~kCellOutside) | kCellInside);
                if (n % sampledEvery != 0) continue;
                c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                // Sample 0 becomes 0 and sample 7 becomes 217, so the block holds differing values
                // when CompactIfUniform looks at it.
                for (int i = 0; i < kSamplesPerCell; i += 7) c->samples[i] = uint16_t(i * 31);
                c->CompactIfUniform(false, false);
            }
}

struct ScratchData {
    ScratchData() {
        // mkdtemp replaces the X's in this array, so it must be writable. On failure it returns
        // null and path stays empty, which makes the destructor skip the removal.
        char name[] = "/tmp/quil_bench_tree_XXXXXX";
        if (const char* p = mkdtemp(name)) path = p;
        app::SetUserDataFolderForTesting(path.c_str());
    }
    ~ScratchData() {
        app::SetUserDataFolderForTesting("");
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;
};

void BM_DuplicateWithCells200k(benchmark::State& state) {
    auto* source = new VolumeObject();
    VolumeList.Add(source);
    FillVolume(*source, 200000, 4);
    auto* branch = new VoxTreeBranch();
    branch->volume = source;
    branch->Level = 1;
    VoxLayerTree.ChildObjects.Add(branch);
    for (auto _ : state) {
        VoxTreeBranch* copy = branch->Duplicate(false, nullptr, false, false, Identity(), false, true, false);
        state.PauseTiming();
        benchmark::DoNotOptimize(copy);
        // The source branch is entry 0, so the copy is entry 1, and its volume is the last in the
        // list. Both are taken out untimed, so each iteration duplicates from the same state.
        VoxLayerTree.ChildObjects.RemoveMember(1);
        VolumeList.RemoveMember(VolumeList.Count() - 1);
        CurrentVolume = source;
        state.ResumeTiming();
    }
    VoxLayerTree.ChildObjects.ResetMembers(&VoxLayerTree.ChildObjects);
    VolumeList.ResetMembers(&VolumeList);
    CurrentVolume = CurrentVolumeAlt = nullptr;
}
BENCHMARK(BM_DuplicateWithCells200k)->Unit(benchmark::kMillisecond)->Iterations(10);

// withUndo 0: the copy alone (voxel undo switched off).
void BM_ApplyResult50k(benchmark::State& state) {
    // Declared first, so the scratch folder is removed last, after the volumes are reset at the
    // end.
    ScratchData data;
    VoxelUndoSuspended = state.range(0) == 0;
    auto* source = new VolumeObject();
    VolumeList.Add(source);
    FillVolume(*source, 50000, 8);
    for (auto _ : state) {
        state.PauseTiming();
        auto* target = new VolumeObject();
        // Every target cell gets samples and, below, the mark, while the source has samples in one
        // cell of eight.
        FillVolume(*target, 50000, 1);
        ForEachVolumeCell(*target, [](VoxelCell* c, int32_t, int32_t, int32_t) { c->flags |= kCellMark; });
        SurfaceVoxelJob& job = SurfaceJob;
        job.source = source;
        job.target = target;
        // The global job is put by hand into the state of a finished run, so ApplyResult is timed
        // without the job's own computation.
        job.running = 1;
        job.done = 1;
        CurrentVolume = source;
        state.ResumeTiming();
        job.ApplyResult();
        state.PauseTiming();
        // A cleanup thread left by ApplyResult is joined outside the timing, before the next
        // iteration fills the same global job again.
        if (job.cleanup) comms::ThreadJoin(&job.cleanup);
        job.cleanupOpen = 0;
        state.ResumeTiming();
    }
    VolumeList.ResetMembers(&VolumeList);
    CurrentVolume = CurrentVolumeAlt = nullptr;
    // The flag is global, so the run with argument 0 must not leave undo switched off.
    VoxelUndoSuspended = false;
}
BENCHMARK(BM_ApplyResult50k)->ArgName("withUndo")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
