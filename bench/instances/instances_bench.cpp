// The walk of the layer tree that builds the instance list, which rendering,
// picking and most whole-scene commands ask for every frame: 200 branches,
// 20 groups of ten, every fourth branch an instance of its group's first
// volume.

#include <benchmark/benchmark.h>

#include "voxel/layers/vox_tree.h"

using namespace voxel;

namespace {

struct Tree {
    Tree() {
        for (int g = 0; g < 20; ++g) {
            auto* group = new VoxTreeBranch();
            group->Level = 1;
            VoxLayerTree.ChildObjects.Add(group);
            VolumeObject* shared = nullptr;
            for (int i = 0; i < 10; ++i) {
                auto* b = new VoxTreeBranch();
                b->Level = 2;
                if (i % 4 == 3) {
                    b->volume = shared;
                    b->Instance = true;
                    b->SetBranchTransform(comms::cMat4::TranslationXYZ(float(i), 0, 0));
                } else {
                    b->volume = new VolumeObject();
                    VolumeList.Add(b->volume);
                    if (!shared) shared = b->volume;
                }
                group->ChildObjects.Add(b);
            }
        }
    }
    ~Tree() {
        VoxLayerTree.ChildObjects.ResetMembers(&VoxLayerTree.ChildObjects);
        VolumeList.ResetMembers(&VolumeList);
    }
};

void BM_CollectInstances200(benchmark::State& state) {
    Tree tree;
    InstanceList list;
    for (auto _ : state) {
        list.NValues = 0;
        benchmark::DoNotOptimize(VoxLayerTree.CollectInstances(list, true, false));
    }
    state.counters["entries"] = double(list.Count());
}
BENCHMARK(BM_CollectInstances200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
