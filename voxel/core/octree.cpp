// The box hierarchy of a volume's cell meshes: level 0 one box per cell,
// each higher level one box per 2 x 2 x 2 nodes below.
#include "voxel/core/volume.h"

namespace voxel {

// Keeps a bottom-up hierarchy of bounding boxes current. Storing a box through SetNode also marks
// its parent in the same level's parentMarks, and Update walks the levels upward, turning each
// mark into a box merged from up to eight children. That box is stored through SetNode again, so a
// change climbs one level per round. Cell boxes have to be in level 0 before the climb, so a
// requested rebuild runs first.
void ABOcTreeLevel::SetBucketCounts(uint32_t n) {
    if (!nodes.HasBuckets()) nodes.Rehash(int(n));
    if (!parentMarks.HasBuckets()) parentMarks.Rehash(int(n));
}

VolumeOctree::VolumeOctree() {
    for (int i = 0; i < kLevels; ++i) {
        auto* level = new ABOcTreeLevel();
        levels.Add(level);
        // A level has an eighth of the nodes below it, hence three bits fewer per level: 524288,
        // 65536, 8192, then 1024, which the next line raises to 2048.
        uint32_t n = 524288u >> (3 * i);
        level->SetBucketCounts(n > 2048u ? n : 2048u);
    }
}

void VolumeOctree::SetNode(int level, int32_t x, int32_t y, int32_t z, const VolumeBox& box) {
    if (level < 0 || level >= levels.Count()) return;
    ABOcTreeLevel* l = levels[level];
    // Arithmetic shifts: floor division by 2, so node -1 has parent -1.
    l->parentMarks.Replace(KeyOf(x >> 1, y >> 1, z >> 1), 1u);
    l->nodes.Replace(KeyOf(x, y, z), box);
}

void VolumeOctree::Update(VolumeObject& volume) {
    if (volume.octreeRebuild) {
        volume.octreeRebuild = 0;
        VolumeObject::CellTable::Iterator it;
        volume.cells.Begin(it);
        for (int i = volume.cells.NextIndex(it); i >= 0; i = volume.cells.NextIndex(it)) {
            VolumeObject::CellTable::Node* node = volume.cells.NodeAt(i);
            VoxelCell* cell = node->value;
            if (!cell || !cell->mesh || cell->mesh->vertices.Count() == 0) continue;
            cell->UpdateMeshBounds(cell->mesh->vertices);
            SetNode(0, int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), cell->mesh->bounds);
        }
    }
    const int count = levelCount < levels.Count() ? levelCount : levels.Count();
    for (int i = 1; i < count; ++i) {
        ABOcTreeLevel* below = levels[i - 1];
        UniHash<UniKey3, uint32_t>::Iterator it;
        below->parentMarks.Begin(it);
        for (int m = below->parentMarks.NextIndex(it); m >= 0; m = below->parentMarks.NextIndex(it)) {
            const UniKey3 key = below->parentMarks.NodeAt(m)->key;
            const int32_t x = int32_t(key.k1), y = int32_t(key.k2), z = int32_t(key.k3);
            VolumeBox box = VolumeBox::Empty();
            for (int j = 0; j < 2; ++j)
                for (int k = 0; k < 2; ++k)
                    for (int l = 0; l < 2; ++l) {
                        // Unsigned doubling wraps, so negative nodes work too: parent -1 reaches
                        // children -2 and -1, the inverse of the shift in SetNode.
                        const UniKey3 child(key.k1 * 2u + uint32_t(j), key.k2 * 2u + uint32_t(k),
                                            key.k3 * 2u + uint32_t(l));
                        if (const VolumeBox* b = below->nodes.Get(child)) box.Grow(*b);
                    }
            // The new mark goes into level i's own table, not the one being iterated, and drives
            // the next round.
            if (box.NonEmpty()) SetNode(i, x, y, z, box);
        }
        below->parentMarks.Clear();
    }
    // No round consumes the marks of the top level, so they are dropped here.
    if (count > 0) levels[count - 1]->parentMarks.Clear();
}

void VolumeOctree::ClearOctreeLevels() {
    for (int i = 0; i < levels.Count(); ++i) {
        levels[i]->nodes.Clear();
        levels[i]->parentMarks.Clear();
    }
}

}  // namespace voxel
