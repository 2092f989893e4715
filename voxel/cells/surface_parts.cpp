// The connected pieces of a surface-mode volume: their labels, the copy of
// one piece into another volume, and the "Decompose" command that gives
// every piece a layer of its own.
#include <cstring>

#include "voxel/tool/area_dab.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/layers/layer_commands.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/cells/surface_parts.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// Splits a surface into its connected pieces and gives each a layer of its own. DecomposeSurface
// checks the current volume, then DecomposeVolumeSurface assigns vertex ids, labels the pieces
// through those ids and writes the undo step. For each piece it clones a space and lets
// CopySurfacePiece fill it with the cells the piece touches. Triangles of other pieces are
// collapsed in the copy and the meshes compacted afterwards.
bool InPiece(const ComponentTable& labels, uint32_t id, int piece) {
    // A negative piece number accepts every vertex, which makes CopySurfacePiece copy the whole
    // surface.
    if (piece < 0) return true;
    const ComponentEntry* label = labels.Get(StoredVertexId(id));
    return label && label->component == piece;
}

void CopyMeshArrays(const CellMesh& from, CellMesh& to) {
    from.vertices.CopyTo(to.vertices);
    from.indices.CopyTo(to.indices);
    from.vertexIds.CopyTo(to.vertexIds);
    // The arrays of the old layers are freed before the list, because they can no longer be
    // reached once it is gone.
    for (int l = 0; l < to.layers.Count(); ++l) to.layers[l].FreeArrays();
    to.layers.Free();
    for (int l = 0; l < from.layers.Count(); ++l) {
        const CellMeshLayer& src = from.layers[l];
        // The new entry carries only the key; its arrays are then filled by copying, so the two
        // meshes share none.
        CellMeshLayer entry{};
        entry.Key = src.Key;
        CellMeshLayer& dst = to.layers[to.layers.AddValues(entry, 1)];
        src.Colors.CopyTo(dst.Colors);
        src.Specular.CopyTo(dst.Specular);
    }
}

}  // namespace

int LabelSurfacePieces(VolumeObject& volume, ComponentTable& labels) {
    SurfaceEditMesh mesh;
    mesh.BuildWholeVolume(volume);
    return mesh.LabelComponents(labels, false);
}

void CopySurfacePiece(VolumeObject& source, VolumeObject& target, const ComponentTable& labels, bool backup,
                      int piece) {
    ForEachVolumeCell(source, [&](VoxelCell* from, int32_t x, int32_t y, int32_t z) {
        VoxelCell* to = target.GetCell(x, y, z, true, backup);
        if (!to) return;
        // Takes the two low flag bits from the source and keeps the target's others: 1101 and 0010
        // in binary give 1110. Flags and uniform are copied even for a cell that the piece does
        // not touch.
        to->flags = uint8_t((to->flags & ~3) | (from->flags & 3));
        to->uniform = from->uniform;
        const CellMesh* mesh = from->mesh;
        if (!mesh || mesh->vertexIds.Count() == 0) return;
        const int n = mesh->vertices.Count();
        // Every vertex needs its id for the label look-up, so a mesh with too few ids is not
        // copied.
        if (mesh->vertexIds.Count() < n) return;
        const int corners = mesh->indices.Count() / 3 * 3;
        bool found = false;
        for (int t = 0; t < corners && !found; t += 3) {
            const int a = mesh->indices[t];
            // One corner is enough to place a triangle, since its corners are connected and belong
            // to the same piece.
            found = a < n && InPiece(labels, mesh->vertexIds[a], piece);
        }
        if (!found) return;
        if (from->samples) {
            if (!to->samples) to->samples = target.AllocSampleBlock();
            std::memcpy(to->samples, from->samples, sizeof(uint16_t) * kSamplesPerEdge * kSamplesPerEdge * kSamplesPerEdge);
            to->samplesPerEdge = from->samplesPerEdge;
        }
        to->EnsureMesh();
        CopyMeshArrays(*mesh, *to->mesh);
        CellMesh& copy = *to->mesh;
        for (int t = 0; t + 2 < copy.indices.Count(); t += 3) {
            const int a = copy.indices[t];
            if (a < n && InPiece(labels, copy.vertexIds[a], piece)) continue;
            // A foreign triangle is collapsed to 0, 0, 0 instead of removed, so the vertex, id and
            // layer arrays still match by index.
            copy.indices[t] = copy.indices[t + 1] = copy.indices[t + 2] = 0;
        }
        target.MarkCellChanged(x, y, z, true, false);
    });
    target.color = source.color;
    target.cellEdge = source.cellEdge;
    target.cellEdgeLog2 = source.cellEdgeLog2;
    target.SetTransform(source.volumeToWorld);
    target.surfaceMode = source.surfaceMode;
}

int DecomposeVolumeSurface(VolumeObject& volume, VoxTreeBranch* branch) {
    volume.DropSurfaceCache();
    volume.surfaceMode = 1;
    // Fetches each cell for editing before the ids are assigned, so the undo step written below
    // has their earlier state.
    ForEachVolumeCell(volume, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { volume.GetCell(x, y, z, false, true); });
    // The ids must exist before the labelling, as the labels are looked up by them.
    volume.AssignVertexIds();
    ComponentTable labels(kEditTableBuckets);
    const int pieces = LabelSurfacePieces(volume, labels);
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    int made = 0;
    VoxTreeBranch* after = branch;
    for (int i = 0; i < pieces && after; ++i) {
        VoxTreeBranch* layer = CloneSpace(after, false);
        // Cloning from the last made layer chains the new ones one after another. A failed clone
        // ends the loop, and the layers already made stay and are counted.
        if (!layer || !layer->volume) break;
        VolumeObject& target = *layer->volume;
        CopySurfacePiece(volume, target, labels, false, i);
        ForEachVolumeCell(target, [](VoxelCell* cell, int32_t, int32_t, int32_t) { CompactCellMesh(cell); });
        target.changedMark = 1;
        target.octreeRebuild = 1;
        after = layer;
        ++made;
    }
    volume.changedMark = 1;
    return made;
}

void DecomposeSurface() {
    VolumeObject* volume = CurrentVolume;
    if (!volume) return;
    // A cached volume is refused with a warning before its mode is tested; one not in surface mode
    // is left alone silently.
    if (IsCachedVolume(volume)) {
        ShowProxyWarning();
        return;
    }
    if (!volume->surfaceMode) return;
    DecomposeVolumeSurface(*volume, FindBranchOfVolume(&VoxLayerTree, volume));
}

VolumeObject* CloneLayerSpace(VoxTreeBranch* branch) {
    VoxTreeBranch* layer = CloneSpace(branch, false);
    return layer ? layer->volume : nullptr;
}

}  // namespace voxel
