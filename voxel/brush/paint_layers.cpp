// The voxel side of the paint layer commands: the colour layers of the cell
// meshes follow what the paint model does to its layers.
#include <algorithm>
#include <cmath>

#include "paint/strokes/packed_colour.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/layers/volume_layers.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// A linear search by key, so an absent layer and an empty layer list both give false; the entry's
// arrays may still be empty or shorter than the vertex count.
bool HasEntry(const CellMesh& mesh, int32_t key) {
    for (int i = 0; i < mesh.layers.Count(); ++i)
        if (mesh.layers[i].Key == key) return true;
    return false;
}

// Every volume but the companions that keep the hidden parts of others.
bool IsRegularVolume(const VolumeObject* v) {
    // The whole list is scanned because the link runs from the owner to its companion and the
    // companion itself is not asked; empty slots are skipped.
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeList[i] && VolumeList[i]->hiddenCompanion == v) return false;
    return true;
}

// f(volume, cell, x, y, z) for every cell of every listed volume whose mesh
// has an entry for the key (any layers when key is kAnyLayer); with
// regularSurfaceOnly only regular volumes in surface mode take part. The
// cell handed over was fetched with backup, so that undo keeps its old state.
constexpr int32_t kAnyLayer = -0x7FFFFFFF;
template <class F>
void ForEachPaintedCell(int32_t key, bool regularSurfaceOnly, F&& f) {
    for (int i = 0; i < VolumeList.Count(); ++i) {
        VolumeObject* volume = VolumeList[i];
        if (!volume) continue;
        if (regularSurfaceOnly && (!volume->surfaceMode || !IsRegularVolume(volume))) continue;
        // Only coordinates are kept from the walk. The cell is fetched again afterwards, so f
        // works on the mesh GetCell returns and never on a pointer remembered from the walk.
        DynArray<CellKey> keys;
        ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
            if (!cell->mesh || cell->mesh->VertexCount() == 0) return;
            if (key == kAnyLayer ? cell->mesh->layers.Count() == 0 : !HasEntry(*cell->mesh, key)) return;
            keys.Add(CellKey{x, y, z});
        });
        // Backup copies are made outside the table walk.
        for (const CellKey& k : keys) {
            VoxelCell* cell = volume->GetCell(k.x, k.y, k.z, false, true);
            if (cell && cell->mesh && cell->mesh->VertexCount() > 0) f(*volume, *cell->mesh, k);
        }
    }
}

uint8_t Alpha(uint32_t c) { return uint8_t(c >> 24); }

// The volumes keep paint layers of their own only while they are shown in
// the paint room with the beta tools on.
bool VolumesCarryLayers() { return ui::ShowVoxelsInPaintRoom && ui::opt::ShowBetaTools; }

// The clamp comes before the shift because only eight bits fit: an alpha of 300 would otherwise
// end up as 44 instead of 255.
uint32_t WithAlpha(uint32_t c, uint32_t a) { return (c & 0x00FFFFFFu) | (std::min(a, 255u) << 24); }

}  // namespace

void DeleteUnfrozenPartsOnVolumes(int layerId) {
    const bool colour = ui::opt::EnableChannels[1], specular = ui::opt::EnableChannels[3];
    ForEachPaintedCell(layerId, true, [&](VolumeObject& volume, CellMesh& mesh, const CellKey& k) {
        CellMeshLayer* e = mesh.FindLayer(layerId);
        if (!e) return;
        const int n = mesh.VertexCount();
        for (int j = 0; j < n; ++j) {
            // The freeze value becomes the share of paint that stays: 0 removes it, 32768 gives
            // 0.5 and turns an alpha of 200 into 100.
            const float v = float(mesh.vertices[j].freeze) / 65536.0f;
            if (colour && j < e->Colors.Count()) {
                uint32_t& c = e->Colors[j];
                if (layerId != 0) {
                    c = WithAlpha(c, uint32_t(float(Alpha(c)) * v));
                } else {
                    // Layer 0 fades towards opaque mid grey instead of becoming transparent. At v
                    // = 0.5 a channel of 200 becomes 200 * 0.5 + 128 * 0.5 = 164, while alpha
                    // moves towards 255.
                    float f[4];
                    paint::UnpackColor(c, f);
                    const float grey[4] = {128, 128, 128, 255};
                    for (int i = 0; i < 4; ++i) f[i] = f[i] * v + grey[i] * (1 - v);
                    c = paint::PackColor(f);
                }
            }
            // Specular fades towards zero in all four components, for layer 0 as well. The count
            // is checked separately because the two arrays of an entry can differ in length.
            if (specular && j < e->Specular.Count()) {
                float f[4];
                paint::UnpackColor(e->Specular[j], f);
                for (float& x : f) x *= v;
                e->Specular[j] = paint::PackColor(f);
            }
        }
        mesh.CompositeLayers();
        volume.MarkCellChanged(k.x, k.y, k.z, true, false);
    });
}

void DuplicateLayerOnVolumes(int sourceLayerId, int targetLayerId) {
    // Source and target would be the same entry, so there is nothing to copy.
    if (sourceLayerId == targetLayerId) return;
    ForEachPaintedCell(sourceLayerId, true, [&](VolumeObject&, CellMesh& mesh, const CellKey&) {
        CellMeshLayer* target = mesh.GetLayer(targetLayerId);
        // GetLayer may grow the entry list: find the source after it.
        CellMeshLayer* source = mesh.FindLayer(sourceLayerId);
        if (!target || !source) return;
        // The copy replaces what the target held in this cell. Cells without a source entry are
        // not visited, so a target entry there keeps its paint.
        source->Colors.CopyTo(target->Colors);
        source->Specular.CopyTo(target->Specular);
        CellMeshLayer::FitToVertexCount(mesh, *target);
        mesh.CompositeLayers();
    });
}

// Bakes the alpha of the linked layer into the layer's own alpha and dissolves the link. The mask
// layer itself is only read.
void ApplyLayerMaskOnVolumes(int layerId) {
    scene::PaintScene& s = scene::AppScene;
    s.RebuildLayerIndex();
    scene::OneLayerInfo* layer = s.GetLayerById(layerId);
    const int mask = layer->LinkedLayer;
    if (mask == -1) return;
    const bool inverse = layer->InverseLinkage;
    // The mask id and the inverse flag are read first. With the link cleared, a second call stops
    // at the check above and cannot multiply the mask in twice.
    layer->LinkedLayer = -1;
    const int key = layer->LayerID;
    ForEachPaintedCell(key, true, [&](VolumeObject&, CellMesh& mesh, const CellKey&) {
        CellMeshLayer* L = mesh.FindLayer(key);
        if (!L) return;
        // K and L point into mesh.layers, so they hold only while no entry is added or removed;
        // the removal below comes after their last use.
        const CellMeshLayer* K = nullptr;
        for (int i = 0; i < mesh.layers.Count(); ++i)
            if (mesh.layers[i].Key == mask) K = &mesh.layers[i];
        bool remove;
        if (K) {
            bool kept = false;
            for (int j = 0; j < L->Colors.Count(); ++j) {
                // Vertices beyond the end of the mask's array count as unmasked paint of alpha 0.
                // A mask alpha of 51 gives m = 0.2 and takes a layer alpha of 200 to 40, or to 160
                // when inverse.
                float m = j < K->Colors.Count() ? float(Alpha(K->Colors[j])) / 255.0f : 0.0f;
                if (inverse) m = 1 - m;
                uint32_t& c = L->Colors[j];
                if (m < 1) c = WithAlpha(c, uint32_t(m * float(Alpha(c))));
                kept = kept || Alpha(c) != 0;
            }
            // A layer left without a single visible vertex in this cell loses its entry, which
            // includes an entry whose colour array is empty.
            remove = !kept;
        } else {
            // A cell without the mask's entry acts as a mask of alpha 0 throughout: the layer
            // vanishes there, or stays unchanged when inverse.
            remove = !inverse;
        }
        if (remove) mesh.RemoveLayer(key);
        mesh.CompositeLayers();
    });
}

void MergeLayerDownOnVolumes(int layerId) {
    // Layer 0 is the base and has nothing to merge into; negative ids are not paint layers here,
    // -1 being the composited result.
    if (layerId <= 0) return;
    scene::PaintScene& s = scene::AppScene;
    int at = -1;
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (s.Layers[i] && s.Layers[i]->LayerID == layerId) at = i;
    if (at < 0 || !s.Layers[at]->Visible) return;
    int below = -1;
    // Hidden layers are stepped over, so the target is the nearest visible layer with a lower
    // index and not necessarily the direct neighbour.
    for (int i = at - 1; i >= 0 && below < 0; --i)
        if (s.Layers[i] && s.Layers[i]->Visible) below = i;
    if (below < 0) return;
    const int lowerId = s.Layers[below]->LayerID;
    // The lower layer may be masked by the very layer that is about to disappear. Its mask is
    // baked in while the entries of layerId still exist.
    if (s.Layers[below]->LinkedLayer == layerId) ApplyLayerMaskOnVolumes(lowerId);
    // Both blends are applied before the merge, since the loop below mixes by alpha alone and
    // looks at no blend settings.
    ApplyLayerBlendToVolumes(layerId);
    ApplyLayerBlendToVolumes(lowerId);
    ForEachPaintedCell(layerId, false, [&](VolumeObject&, CellMesh& mesh, const CellKey&) {
        // GetLayer can add the lower entry and move the list, so both pointers are looked up only
        // after it.
        if (!mesh.GetLayer(lowerId)) return;
        CellMeshLayer* Q = mesh.FindLayer(layerId);
        CellMeshLayer* B = mesh.FindLayer(lowerId);
        if (!Q || !B) return;
        const int n = std::min(Q->Colors.Count(), B->Colors.Count());
        for (int j = 0; j < n; ++j) {
            float q[4], b[4];
            paint::UnpackColor(Q->Colors[j], q);
            paint::UnpackColor(B->Colors[j], b);
            const float aq = q[3] / 255.0f, ab = b[3] / 255.0f;
            // Upper over lower with straight alpha. For aq = ab = 0.5, w is 0.25 and sum 0.75, so
            // channels of 200 over 100 give (100 + 25) / 0.75, about 167, and alpha about 191.
            const float w = (1 - aq) * ab, sum = aq + w;
            // Both vertices are fully transparent: the lower colour stays and the division by zero
            // is avoided.
            if (!(sum > 0)) continue;
            for (int i = 0; i < 4; ++i) b[i] = (q[i] * aq + b[i] * w) / sum;
            // The loop above also averaged the alpha slot, so it is overwritten here with the
            // combined coverage.
            b[3] = std::min(sum, 1.0f) * 255.0f;
            B->Colors[j] = paint::PackColor(b);
        }
        mesh.RemoveLayer(layerId);
    });
}

void FlattenLayersOnVolumes() {
    ApplyLayerBlendToVolumes(0);
    ForEachPaintedCell(kAnyLayer, false, [&](VolumeObject&, CellMesh& mesh, const CellKey&) {
        // The base entry is requested first because creating it can move the list and leave R
        // dangling.
        CellMeshLayer* B = mesh.GetLayer(0);
        CellMeshLayer* R = mesh.FindLayer(-1);
        if (!B || !R) return;
        // The composited colours under key -1 become the base layer. They are copied before the
        // other layers go.
        R->Colors.CopyTo(B->Colors);
        CellMeshLayer::FitToVertexCount(mesh, *B);
        // Runs backwards so that a removal does not shift entries still to be visited.
        for (int i = mesh.layers.Count() - 1; i >= 0; --i) {
            const int32_t key = mesh.layers[i].Key;
            if (key != 0 && key != -1) mesh.RemoveLayer(key);
        }
    });
}

bool DeleteLayerOnVolumes(int layerId, bool withUndo) {
    bool changed = false;
    ForEachPaintedCell(layerId, false, [&](VolumeObject& volume, CellMesh& mesh, const CellKey& k) {
        // The result entry stays whatever its key.
        for (int i = mesh.layers.Count() - 1; i >= 1; --i) {
            if (mesh.layers[i].Key != layerId) continue;
            // The arrays are freed while index i still names this entry; after RemoveAt it names
            // another one or none.
            mesh.layers[i].FreeArrays();
            mesh.layers.RemoveAt(i);
            changed = true;
        }
        mesh.SyncColorLayers();
        volume.MarkCellChanged(k.x, k.y, k.z, true, false);
    });
    // One undo step covers all volumes. It is written after the walk, when each touched cell has
    // been backed up, and is left out when no entry was removed.
    if (changed && withUndo) WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    return changed;
}

void FreezeVolumesByLayerOpacity(int layerId, bool inverse) {
    if (!VolumesCarryLayers()) return;
    // The voxel tool's freeze from a layer: shown surface-mode volumes only,
    // the cells that hold the layer backed up first.
    GetVoxelTool().FreezeSurfaceFromLayer(layerId, inverse);
}

void RecompositeVolumesForLayer(int layerId) {
    // The index is rebuilt even when the volumes are not shown and the function returns right
    // after.
    scene::AppScene.RebuildLayerIndex();
    if (!ui::ShowVoxelsInPaintRoom) return;
    InstanceList instances;
    VoxLayerTree.CollectInstances(instances, false, false);
    DynArray<VolumeObject*> done;
    for (int i = 0; i < instances.Count(); ++i) {
        VolumeObject* volume = instances[i].volume;
        if (!volume) continue;
        bool seen = false;
        // Several instances can share one volume; each volume is composited just once.
        for (VolumeObject* d : done) seen = seen || d == volume;
        if (seen) continue;
        done.Add(volume);
        ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
            CellMesh* mesh = cell->mesh;
            if (!mesh || mesh->layers.Count() == 0) return;
            // A layerId of -1 selects every cell that has layers, whichever they are.
            if (layerId != -1 && !HasEntry(*mesh, layerId)) return;
            mesh->CompositeLayers();
            volume->MarkCellChanged(x, y, z, true, false);
        });
    }
}

}  // namespace voxel
