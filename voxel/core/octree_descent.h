#pragma once
// Descent through a volume's octree levels: the level-0 nodes (cells) whose
// boxes pass a test on every level above them.

#include <utility>

#include "comms/render/batches.h"
#include "scene/draw/scene_render.h"
#include "voxel/core/volume.h"

namespace voxel {

// Collects into out the cells whose boxes, and the boxes of every node above
// them, pass test. nonEmptyOnly skips the nodes below the top level whose box
// is empty (maximum below minimum). The boxes of the level debugLevel are
// drawn (-1 none).
template <class Test>
void DescendOctree(VolumeObject& volume, Test&& test, bool nonEmptyOnly, int debugLevel, DynArray<CellKey>& out) {
    out.NValues = 0;
    VolumeOctree& tree = volume.octree;
    int levels = tree.levelCount < tree.levels.Count() ? tree.levelCount : tree.levels.Count();
    if (levels <= 0) return;
    DynArray<CellKey> next;
    {
        ABOcTreeLevel* top = tree.levels[levels - 1];
        UniHash<UniKey3, VolumeBox>::Iterator it;
        top->nodes.Begin(it);
        while (auto* node = top->nodes.NextNode(it))
            if (test(node->value))
                out.Add(CellKey{int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3)});
    }
    for (int level = levels - 2; level >= 0; --level) {
        ABOcTreeLevel* table = tree.levels[level];
        next.NValues = 0;
        const bool draw = level == debugLevel;
        for (int n = 0; n < out.Count(); ++n) {
            const CellKey parent = out[n];
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    for (int k = 0; k < 2; ++k) {
                        const CellKey child{WrapAdd(WrapAdd(parent.x, parent.x), i),
                                            WrapAdd(WrapAdd(parent.y, parent.y), j),
                                            WrapAdd(WrapAdd(parent.z, parent.z), k)};
                        const VolumeBox* box = table->nodes.Get(KeyOf(child.x, child.y, child.z));
                        if (!box || (nonEmptyOnly && !box->NonEmpty()) || !test(*box)) continue;
                        next.Add(child);
                        if (draw)
                            scene::DrawBoundingBox(comms::cBounds(comms::cVec3(box->min[0], box->min[1], box->min[2]),
                                                                  comms::cVec3(box->max[0], box->max[1], box->max[2])));
                    }
        }
        if (draw) comms::RenderSystem::FlushAll();
        std::swap(out.Values, next.Values);
        std::swap(out.NValues, next.NValues);
        std::swap(out.MaxValues, next.MaxValues);
    }
}

}  // namespace voxel
