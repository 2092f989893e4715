// Mirroring a volume in its own space, and the flip's undo record ("VFLI"),
// which is its own inverse.
#include <utility>
#include <vector>

#include "ClassEngine/binstream.h"
#include "comms/core/log.h"
#include "scene/file/undo_store.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// Mirrors a volume about the zero planes of its own space, both what the cells hold and the tables
// that name cells by coordinate. Flip rewrites samples and meshes in place while it collects the
// cells with their new keys, then refills the cell table and the octree, and last turns the cell
// range and the side tables. Flipping the same axes twice gives the old layout back, so the undo
// step needs only flags and an id and replays through the same method.
constexpr uint32_t kFlipTag = MakeFourCC("VFLI");

// Cell c covers c to c + 1, so its mirror image covers -c - 1 to -c: cell 0 becomes -1 and cell 3
// becomes -4. Applied twice it gives c again.
int32_t Mirror(int32_t c, bool flip) { return flip ? -c - 1 : c; }

void MirrorSamples(uint16_t* s, bool fx, bool fy, bool fz) {
    // Sample 0 and sample n - 1 of a flipped axis trade places, so reading from s itself would
    // pick up values already overwritten.
    uint16_t copy[kSamplesPerCell];
    for (int i = 0; i < kSamplesPerCell; ++i) copy[i] = s[i];
    constexpr int n = kSamplesPerEdge;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int from = (fx ? n - 1 - x : x) + n * ((fy ? n - 1 - y : y) + n * (fz ? n - 1 - z : z));
                s[x + n * (y + n * z)] = copy[from];
            }
}

void MirrorVertices(PtrDynArray<CellVertex>& vs, bool fx, bool fy, bool fz) {
    const bool f[3] = {fx, fy, fz};
    for (int i = 0; i < vs.Count(); ++i) {
        CellVertex& v = vs[i];
        for (int a = 0; a < 3; ++a)
            if (f[a]) {
                // The sign changes about zero, not about the cell's middle, which agrees with the
                // mirrored keys: a point inside cell 0 lands inside cell -1.
                v.position[a] = -v.position[a];
                v.normal[a] = -v.normal[a];
            }
        MirrorEdgeCode(v.edgeCode, fx, fy, fz);
    }
}

void SwapWinding(PtrDynArray<uint16_t>& indices) {
    // One mirrored axis turns triangles inside out; making (0, 1, 2) into (0, 2, 1) turns them
    // back. Two mirrored axes amount to a rotation, so Flip asks for this only with one or three.
    for (int t = 0; t + 2 < indices.Count(); t += 3) std::swap(indices[t + 1], indices[t + 2]);
}

}  // namespace

void VolumeObject::Flip(bool fx, bool fy, bool fz) {
    if (!fx && !fy && !fz) return;
    const bool odd = (int(fx) + int(fy) + int(fz)) % 2 == 1;
    struct Moved {
        CellKey key;
        VoxelCell* cell;
    };
    std::vector<Moved> moved;
    ForEachVolumeCell(*this, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        if (c->samples) MirrorSamples(c->samples, fx, fy, fz);
        // The backup is turned together with the live cell, or it would hold the old orientation
        // under the new key.
        for (VoxelCell* part : {c, c->backup}) {
            if (!part || !part->mesh) continue;
            MirrorVertices(part->mesh->vertices, fx, fy, fz);
            MirrorVertices(part->mesh->baseVertices, fx, fy, fz);
            if (odd) SwapWinding(part->mesh->indices);
        }
        if (c->backup && c->backup->samples) MirrorSamples(c->backup->samples, fx, fy, fz);
        MarkCellChanged(x, y, z, false, false);
        moved.push_back({{Mirror(x, fx), Mirror(y, fy), Mirror(z, fz)}, c});
    });
    // The table is emptied before anything goes back in, because a mirrored key can equal that of
    // a cell not yet moved, as with 0 and -1. Until then the pointers live in moved.
    cells.Clear();
    for (const Moved& m : moved) {
        cells.Add(KeyOf(m.key.x, m.key.y, m.key.z), m.cell);
        VolumeBox box = VolumeBox::Empty();
        if (m.cell->mesh) {
            m.cell->UpdateMeshBounds(m.cell->mesh->vertices);
            box = m.cell->mesh->bounds;
        }
        octree.SetNode(0, m.key.x, m.key.y, m.key.z, box);
        MarkCellChanged(m.key.x, m.key.y, m.key.z, false, false);
    }
    const bool f[3] = {fx, fy, fz};
    for (int a = 0; a < 3; ++a)
        if (f[a] && minCell[a] <= maxCell[a]) {
            // The ends trade places: 0 to 3 becomes -4 to -1. An empty range, its minimum above
            // its maximum, stays as it is.
            const int32_t lo = -maxCell[a] - 1, hi = -minCell[a] - 1;
            minCell[a] = lo, maxCell[a] = hi;
        }
    // The tables that name cells by their coordinates follow them.
    for (int i = 0; i < backedUpCells.Count(); ++i) {
        CellKey& k = backedUpCells[i];
        k = {Mirror(k.x, fx), Mirror(k.y, fy), Mirror(k.z, fz)};
    }
    for (int i = 0; i < pendingRegion.Count(); ++i) {
        PendingRegionEntry& e = pendingRegion[i];
        e.x = Mirror(e.x, fx), e.y = Mirror(e.y, fy), e.z = Mirror(e.z, fz);
    }
    // Both the key and the value of a link are cell coordinates, so both are mirrored, from a copy
    // taken before the table is cleared.
    std::vector<std::pair<CellKey, CellKey>> links;
    {
        decltype(cellLinks)::Iterator it;
        cellLinks.Begin(it);
        for (int n = cellLinks.NextIndex(it); n >= 0; n = cellLinks.NextIndex(it)) {
            const auto* node = cellLinks.NodeAt(n);
            links.push_back({{int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3)}, node->value});
        }
    }
    cellLinks.Clear();
    for (const auto& l : links) {
        const CellKey a{Mirror(l.first.x, fx), Mirror(l.first.y, fy), Mirror(l.first.z, fz)};
        const CellKey b{Mirror(l.second.x, fx), Mirror(l.second.y, fy), Mirror(l.second.z, fz)};
        cellLinks.Add(KeyOf(a.x, a.y, a.z), b);
    }
    cellSetChanged = 1;
}

// ---------------------------------------------------------------------------
// The flip's undo record: three flag bytes and the volume's id. Applying it
// flips that volume again and stores the same record for redo.

namespace {

class VoxFlipUndo final : public scene::BasicUndoMaker {
public:
    uint32_t GetTag() override { return kFlipTag; }
    void Apply(BinStream& in) override {
        // Three flag bytes and a four-byte id make 7; a shorter record changes nothing.
        if (in.Size() - in.ReadPos() < 7) {
            comms::LogMessage("Flip undo step cut short\n");
            return;
        }
        const bool fx = in.ReadBYTE() != 0, fy = in.ReadBYTE() != 0, fz = in.ReadBYTE() != 0;
        const int32_t id = in.ReadDWORD();
        VolumeObject* v = nullptr;
        for (int i = 0; i < VolumeList.Count() && !v; ++i)
            if (VolumeList[i] && VolumeList[i]->volumeId == id) v = VolumeList[i];
        if (!v) return;
        MakeVolumeCurrent(v);
        // The push is given only the flags, so the volume is made current ahead of it.
        PushVoxelFlipUndo(fx, fy, fz);
        v->Flip(fx, fy, fz);
    }
};

}  // namespace

scene::BasicUndoMaker* NewVoxFlipUndo() { return new VoxFlipUndo(); }

}  // namespace voxel
