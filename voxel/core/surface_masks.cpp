// Hiding and freezing of surface-mode vertices: the mask rule of a cell-mesh
// vertex, the voxel tool's per-object commands and the volume's freeze
// clearing and dab finishing. A vertex's normal carries its freeze amount in
// its length, 1 + mask / 65535 after these commands.
#include <cmath>
#include <cstring>

#include "comms/core/math.h"
#include "paint/tools/tool_registry.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/frame_input.h"
#include "voxel/core/surface_dab.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// Changes the freeze value of surface vertices and keeps the length of their normals in step with
// it. One 16-bit number serves two purposes: 1 means hidden, while other values are freeze amounts
// up to 65535. The commands pick volumes, walk their meshed cells and change vertices either
// lazily, touching only cells with a matching vertex, or eagerly in all of them. SetMaskValue
// depends on the active tool mode and may store something other than it was given, so callers work
// out the length from the stored value.
constexpr uint16_t kHidden = 1;
constexpr uint16_t kFullyFrozen = 65535;

void SetNormalLength(CellVertex& v, float length) {
    // Normalising first makes the result independent of the old length, so repeated commands do
    // not add up.
    comms::cVec3 n(v.normal[0], v.normal[1], v.normal[2]);
    n.Normalize();
    n *= length;
    v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
}
inline float FreezeLength(uint16_t mask) { return 1 + float(mask) / 65535.0f; }

// The volumes a selector names: -1 every volume, -2 - i the volume at i.
template <class F>
void ForSelectedVolumes(int selector, F&& f) {
    if (selector == -1) {
        for (int i = 0; i < VolumeList.Count(); ++i)
            if (VolumeObject* v = VolumeList[i]) f(*v);
        return;
    }
    // Selector -2 gives index 0 and -5 gives 3, while zero and positive selectors give a negative
    // index and choose nothing. The 64-bit arithmetic keeps the most negative int from
    // overflowing.
    const int64_t index = -2 - int64_t(selector);
    if (index >= 0 && index < VolumeList.Count())
        if (VolumeObject* v = VolumeList[int(index)]) f(*v);
}

// Every cell of the volume whose mesh has vertices, in cell-table order.
template <class F>
void ForMeshedCells(VolumeObject& volume, F&& f) {
    VolumeObject::CellTable::Iterator it;
    volume.cells.Begin(it);
    while (auto* node = volume.cells.NextNode(it)) {
        VoxelCell* cell = node->value;
        if (!cell || !cell->mesh || cell->mesh->vertices.Count() == 0) continue;
        f(cell, int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3));
    }
}

// The lazy form: the cell is backed up and marked at its first vertex that
// passes the test, before that vertex changes.
template <class Test, class Change>
void ChangeVerticesLazily(VolumeObject& volume, Test&& test, Change&& change) {
    ForMeshedCells(volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        bool touched = false;
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i) {
            // The backup copy keeps the live mesh, so the record stays put.
            CellVertex& v = cell->mesh->vertices[i];
            if (!test(v)) continue;
            // The backup has to precede the first change, otherwise it would already hold the new
            // state. Cells without a matching vertex are neither backed up nor marked.
            if (!touched) {
                volume.GetCell(x, y, z, false, true);
                volume.MarkCellChanged(x, y, z, true, false);
                touched = true;
            }
            change(v);
        }
    });
}

// The eager form: every meshed cell backed up (when asked) before it
// changes, and marked afterwards.
template <class Change>
void ChangeEveryCell(VolumeObject& volume, bool backup, Change&& change) {
    ForMeshedCells(volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (backup) volume.GetCell(x, y, z, false, true);
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i) change(cell->mesh->vertices[i]);
        // Marked without checking whether a vertex really changed, unlike in the lazy form.
        volume.MarkCellChanged(x, y, z, true, false);
    });
}

bool ShownInSurfaceMode(const VolumeObject& v) { return v.visible && v.surfaceMode; }

}  // namespace

void CellVertex::SetMaskValue(int value) {
    // Binary while the paint hide tool marks or the voxel tool is in mode 54.
    if (paint::HideMaskMode == 0 && !RetopoGuideDabs) {
        // An amount of 1 would read as hidden, so it is stored as 0.
        if (value == kHidden) value = 0;
        // A hidden vertex ignores freeze amounts in this mode; the hide commands therefore write
        // the field directly.
        if (freeze == kHidden) return;
        freeze = uint16_t(value < 0 ? 0 : value > 65535 ? 65535 : value);
    } else if (value != int(freeze)) {
        // In the binary modes an amount of 1 or more hides the vertex, so 65535 is stored as 1,
        // and 0 or less shows it. A value equal to the stored one is left as it is.
        freeze = value >= 1 ? kHidden : 0;
    }
}

// ---------------------------------------------------------------------------

void VoxelSculptTool::UnhideSurfaceVertices(int selector) {
    ForSelectedVolumes(selector, [](VolumeObject& volume) {
        if (!ShownInSurfaceMode(volume)) return;
        ChangeVerticesLazily(
            volume, [](const CellVertex& v) { return v.freeze == kHidden; },
            [](CellVertex& v) {
                // Assigned directly, because SetMaskValue outside the binary modes would leave a
                // hidden vertex hidden.
                v.freeze = 0;
                SetNormalLength(v, 1);
            });
    });
}

void VoxelSculptTool::HideSurfaceVertices(int selector) {
    ForSelectedVolumes(selector, [](VolumeObject& volume) {
        if (!ShownInSurfaceMode(volume)) return;
        ChangeVerticesLazily(
            volume, [](const CellVertex& v) { return v.freeze != kHidden; },
            [](CellVertex& v) {
                // Assigned directly, because SetMaskValue outside the binary modes turns 1 into 0.
                // The earlier freeze amount is overwritten, so unhiding later yields an unfrozen
                // vertex.
                v.freeze = kHidden;
                SetNormalLength(v, 1);
            });
    });
}

void VoxelSculptTool::FreezeSurfaceVertices(int selector) {
    ForSelectedVolumes(selector, [](VolumeObject& volume) {
        if (!ShownInSurfaceMode(volume)) return;
        ChangeVerticesLazily(
            volume, [](const CellVertex& v) { return v.freeze != kFullyFrozen; },
            [](CellVertex& v) {
                v.SetMaskValue(kFullyFrozen);
                SetNormalLength(v, 2);
            });
    });
}

void VoxelSculptTool::UnfreezeSurfaceVertices() {
    ForSelectedVolumes(-1, [](VolumeObject& volume) {
        // Unlike the neighbouring commands this one asks only for visibility, so meshed cells of
        // volumes outside surface mode are handled too.
        if (!volume.visible) return;
        ChangeVerticesLazily(
            volume, [](const CellVertex& v) { return v.freeze != 0; },
            [](CellVertex& v) {
                v.SetMaskValue(0);
                SetNormalLength(v, 1);
            });
    });
}

void VoxelSculptTool::InvertSurfaceFreeze(bool backup) {
    ForSelectedVolumes(-1, [backup](VolumeObject& volume) {
        if (!ShownInSurfaceMode(volume)) return;
        ChangeEveryCell(volume, backup, [](CellVertex& v) {
            if (v.freeze == kHidden) return;
            v.SetMaskValue(65535 - int(v.freeze));
            // The length comes from the stored value, not the requested one: 65534 inverts to 1,
            // which SetMaskValue stores as 0 outside the binary modes, and the length then has to
            // be 1.
            SetNormalLength(v, FreezeLength(v.freeze));
        });
    });
}

void VoxelSculptTool::FreezeSurfaceFromLayer(int layer, bool invert) {
    ForSelectedVolumes(-1, [layer, invert](VolumeObject& volume) {
        if (!ShownInSurfaceMode(volume)) return;
        ForMeshedCells(volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
            CellMesh* mesh = cell->mesh;
            const CellMeshLayer* entry = mesh->FindLayer(layer);
            if (entry) volume.GetCell(x, y, z, false, true);
            bool changed = false;
            for (int j = 0; j < mesh->vertices.Count(); ++j) {
                int amount;
                if (entry) {
                    // Vertices beyond the end of the layer's colour list count as fully
                    // transparent.
                    const uint32_t c = j < entry->Colors.Count() ? entry->Colors[j] : 0u;
                    // The amount is the alpha times 256, so 128 gives 32768. Alpha 255 is handled
                    // apart because it would give only 65280 and miss the full freeze.
                    amount = c >= 0xff000000u ? 65535 : int((c >> 24) << 8);
                    if (invert) amount = 65535 - amount;
                } else {
                    // A cell without this layer is treated as transparent throughout: free, or
                    // fully frozen when inverted.
                    amount = invert ? 65535 : 0;
                }
                CellVertex& v = mesh->vertices[j];
                if (int(v.freeze) == amount) continue;
                v.SetMaskValue(amount);
                SetNormalLength(v, FreezeLength(v.freeze));
                changed = true;
            }
            if (changed) volume.MarkCellChanged(x, y, z, true, false);
        });
    });
}

void VoxelSculptTool::InvertHiddenSurfaceVertices(bool backup) {
    ForSelectedVolumes(-1, [backup](VolumeObject& volume) {
        if (!ShownInSurfaceMode(volume)) return;
        ChangeEveryCell(volume, backup, [](CellVertex& v) {
            // Every value other than hidden becomes hidden, partial freezes included, so inverting
            // twice brings back the visibility but not the amounts.
            v.freeze = v.freeze == kHidden ? 0 : kHidden;
            SetNormalLength(v, 1);
        });
    });
}

// ---------------------------------------------------------------------------

void VolumeObject::ClearSurfaceFreeze() {
    ForMeshedCells(*this, [this](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        const CellMesh* mesh = cell->mesh;
        bool frozen = false;
        for (int i = 0; i < mesh->vertices.Count() && !frozen; ++i) {
            const CellVertex& v = mesh->vertices[i];
            const float len2 = v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2];
            // Unit normals come back from the fast normalisation a little
            // off; a freeze shows as a clearly longer normal.
            frozen = v.freeze != 0 || len2 > 1.0001f;
        }
        if (!frozen) return;
        // The cell is fetched again for its backup, and the changes go to the returned cell, not
        // to the one the scan looked at.
        VoxelCell* live = GetCell(x, y, z, false, true);
        if (!live || !live->mesh) return;
        for (int i = 0; i < live->mesh->vertices.Count(); ++i) {
            CellVertex& v = live->mesh->vertices[i];
            // Skipped explicitly, since in the binary modes SetMaskValue(0) would show a hidden
            // vertex again.
            if (v.freeze == kHidden) continue;
            v.SetMaskValue(0);
            SetNormalLength(v, 1);
        }
        MarkCellChanged(x, y, z, true, false);
    });
}

// Resets the normals of whole cells, including vertices the dab never gathered, to unit length;
// the freeze fields are not touched. Cells are marked even if they no longer exist or have no
// mesh, with the first flag off when re-extraction is asked for. The patch is emptied last because
// the loop walks its cell set.
void VolumeObject::FinishDabPatch(SurfaceDabPatch& patch, bool reextract) {
    UniHash<UniKey3, uint32_t>::Iterator it;
    patch.cells.Begin(it);
    while (auto* node = patch.cells.NextNode(it)) {
        const int32_t x = int32_t(node->key.k1), y = int32_t(node->key.k2), z = int32_t(node->key.k3);
        if (VoxelCell* cell = FindCell(x, y, z))
            if (cell->mesh)
                for (int i = 0; i < cell->mesh->vertices.Count(); ++i) SetNormalLength(cell->mesh->vertices[i], 1);
        MarkCellChanged(x, y, z, !reextract, false);
    }
    patch.Clear();
}

}  // namespace voxel
