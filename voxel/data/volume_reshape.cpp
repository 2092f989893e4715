// Whole volumes reshaped from their own surface: the axial copies made
// real, the surface moved along its normals (extrusion and hulls), the
// cavities closed and the volume resampled to a triangle count.
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "ClassEngine/hooks.h"
#include "paint/tools/progress_box.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/cells/cell_walk.h"
#include "voxel/tool/param_commands.h"
#include "voxel/tool/ruler.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

// The k-th turn about the tool's axis (k = 0 .. n - 1), in world space.
std::vector<cMat4> AxialTurns(int n) {
    std::vector<cMat4> out;
    if (n <= 0) return out;
    cVec3 axis = AxialAxisEnd - AxialAxisStart;
    const float length = axis.Length();
    if (length > 0) axis *= 1.0f / length;
    const cMat4 step = cMat4::RotationAround(AxialAxisStart, axis, 360.0f / float(n));
    cMat4 m = cMat4::Identity;
    for (int k = 0; k < n; ++k) {
        out.push_back(m);
        m = m * step;
    }
    return out;
}

// The volume refilled from its surface and all its turned copies, then
// the same for the child layers that own a volume.
void MergeAxialIntoSamples(VolumeObject& v, const std::vector<cMat4>& turns) {
    TriangleSoup soup;
    for (const cMat4& r : turns) {
        const cMat4 m = v.volumeToWorld * r * v.worldToVolume;
        AddCellTriangles(soup, v, &m);
    }
    if (soup.Count() > 0) {
        v.ClearAllCells();
        VoxelizeTriangleSoup(&v, soup, 0, false);
    }
    if (VoxTreeBranch* b = FindBranchOfVolume(&VoxLayerTree, &v))
        for (int i = 0; i < b->ChildObjects.Count(); ++i) {
            VoxTreeBranch* c = b->ChildObjects[i];
            if (c && c->volume && !c->Instance && c->volume != &v) MergeAxialIntoSamples(*c->volume, turns);
        }
}

cVec3 Pos(const CellVertex& v) { return cVec3(v.position[0], v.position[1], v.position[2]); }

}  // namespace

void VoxelSculptTool::MergeAxialCopies(VolumeObject* volume) {
    // A copy count of 0 gives no copies: the volume stays as it is.
    const std::vector<cMat4> turns = AxialTurns(NumAxialClones);
    if (!volume || turns.empty()) return;
    if (MergeAxialAsInstances) {
        VoxTreeBranch* b = FindBranchOfVolume(&VoxLayerTree, volume);
        if (!b) return;
        WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
        // Copy k shows the volume through its placement and the k-th turn;
        // copy 0 is the volume itself.
        for (size_t k = 1; k < turns.size(); ++k)
            b->Duplicate(false, nullptr, true, false, turns[k], false, false, false);
        CommitVolumeBackups();
        return;
    }
    MergeAxialIntoSamples(*volume, turns);
}

void ApplyAxialCopies() {
    if (!CurrentVolume) return;
    WaitForSurfaceJob();
    GetVoxelTool().MergeAxialCopies(CurrentVolume);
    if (!MergeAxialAsInstances) WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
}

// ---------------------------------------------------------------------------
// Extrusion, hulls and cavities

namespace {

// A stored normal this long or longer marks a vertex (a frozen one) that
// offsets of the surface leave in place.
constexpr float kPinnedNormalLength = 1.995f;

bool MovableVertex(const CellVertex& v) {
    const float* n = v.normal;
    return FastSqrtFromBits(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) < kPinnedNormalLength;
}

// A surface-mode volume offset in place: every vertex not pinned moves by
// distance against its normal; the cells touched are backed up first.
void OffsetCellMeshes(VolumeObject& v, float distance) {
    std::vector<CellKey> keys;
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        const CellMesh* m = cell->mesh;
        if (!m) return;
        for (int i = 0; i < m->vertices.Count(); ++i)
            if (MovableVertex(m->vertices[i])) {
                keys.push_back({x, y, z});
                return;
            }
    });
    if (keys.empty()) return;
    CellTriSet set;
    set.volume = &v;
    for (const CellKey& k : keys) {
        VoxelCell* cell = v.GetCell(k.x, k.y, k.z, false, true);
        if (!cell || !cell->mesh) continue;
        v.MarkCellChanged(k.x, k.y, k.z, true, false);
        set.AddCell(&v, k.x, k.y, k.z, cell);
        CellMesh& m = *cell->mesh;
        if (m.baseVertices.Count() != m.vertices.Count()) {
            m.baseVertices.Free();
            for (int i = 0; i < m.vertices.Count(); ++i) m.baseVertices.Add(m.vertices[i]);
        }
        for (int i = 0; i < m.vertices.Count(); ++i) {
            CellVertex& cv = m.vertices[i];
            if (!MovableVertex(cv)) continue;
            cVec3 n(cv.normal[0], cv.normal[1], cv.normal[2]);
            const float length = n.Length();
            if (!(length > 0)) continue;
            const cVec3 p = Pos(cv) - n * (distance / length);
            cv.position[0] = p.x, cv.position[1] = p.y, cv.position[2] = p.z;
        }
    }
    if (set.Count() == 0) return;
    RecomputeCellNormals(set, true);
    WeldCellBorders(set);
    v.octreeRebuild = 1;
    v.surfaceEditPending = 1;
}

}  // namespace

void VolumeObject::ExtrudeSurface(float distance, int kind, bool clearFirst) {
    // A surface-mode volume keeps its cell meshes: its vertices move, and
    // nothing is voxelised (the kind and clearing belong to the samples).
    if (InSurfaceMode(this)) {
        if (distance != 0) OffsetCellMeshes(*this, distance);
        return;
    }
    if (distance == 0 && !clearFirst) return;
    // Each corner moves against its stored normal (the normals point into
    // the solid); the moved triangles are filled in by kind.
    TriangleSoup soup;
    ForEachVolumeCell(*this, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        const CellMesh* mesh = cell->mesh;
        if (!mesh) return;
        const int n = mesh->vertices.Count();
        auto moved = [&](int i) {
            const CellVertex& v = mesh->vertices[i];
            return Pos(v) - cVec3(v.normal[0], v.normal[1], v.normal[2]) * distance;
        };
        for (int t = 0; t + 2 < mesh->indices.Count(); t += 3) {
            const int a = mesh->indices[t], b = mesh->indices[t + 1], c = mesh->indices[t + 2];
            if (a >= n || b >= n || c >= n) continue;
            soup.Add(moved(a), moved(c), moved(b));
        }
    });
    if (soup.Count() == 0) return;
    if (clearFirst) ClearAllCells();
    VoxelizeTriangleSoup(this, soup, kind, false);
}

int VolumeObject::CloseCavities() {
    paint::ShowProgressText("ExtractingHulls", 0, 0);
    ExtractedMesh mesh;
    ExtractSurfaceMesh(mesh);
    const int nt = mesh.indices.count / 3;
    auto corner = [&](int t, int k) { return mesh.indices[3 * t + k] & kCornerIndexMask; };
    // Directed edge -> triangle, so that a triangle finds the one across
    // each of its edges.
    std::unordered_map<uint64_t, int> across;
    across.reserve(size_t(nt) * 3);
    auto key = [](int a, int b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); };
    for (int t = 0; t < nt; ++t)
        for (int k = 0; k < 3; ++k) across[key(corner(t, k), corner(t, (k + 1) % 3))] = t;
    std::vector<uint8_t> seen(size_t(nt), 0);
    std::vector<int> shell, stack;
    int filled = 0;
    for (int start = 0; start < nt; ++start) {
        if (seen[size_t(start)]) continue;
        shell.clear();
        stack.assign(1, start);
        seen[size_t(start)] = 1;
        while (!stack.empty()) {
            const int t = stack.back();
            stack.pop_back();
            shell.push_back(t);
            for (int k = 0; k < 3; ++k) {
                const auto it = across.find(key(corner(t, (k + 1) % 3), corner(t, k)));
                if (it != across.end() && !seen[size_t(it->second)]) {
                    seen[size_t(it->second)] = 1;
                    stack.push_back(it->second);
                }
            }
        }
        // Twice the enclosed volume, from the x terms alone.
        double v = 0;
        for (const int t : shell) {
            const cVec3 p0 = mesh.positions[corner(t, 0)], p1 = mesh.positions[corner(t, 1)],
                        p2 = mesh.positions[corner(t, 2)];
            const cVec3 n = cVec3::Cross(p1 - p0, p2 - p0);
            v += double((p0.x + p1.x + p2.x) / 3.0f) * double(n.x);
        }
        if (!(v < 0)) continue;
        // A cavity: its triangles face into it, the winding the fill takes
        // for the region to add.
        TriangleSoup soup;
        for (const int t : shell) {
            cVec3 p[3] = {mesh.positions[corner(t, 0)], mesh.positions[corner(t, 1)], mesh.positions[corner(t, 2)]};
            for (cVec3& q : p) WorldToVolume(q);
            soup.Add(p[0], p[1], p[2]);
        }
        char caption[64];
        std::snprintf(caption, sizeof caption, "FillingHole #%d", filled);
        paint::ShowProgress(0, 0, caption);
        hooks::Log("%s", caption);
        VoxelizeTriangleSoup(this, soup, 3, false);
        ++filled;
    }
    return filled;
}

void OffsetVolumeSurface(VolumeObject& volume, float distance, int kind, bool clearFirst) {
    volume.ExtrudeSurface(distance, kind, clearFirst);
}

void MakeVoxelHull(VolumeObject& volume, int layers) {
    // The erosion keeps the matter within `layers` voxels of the outside and
    // empties the rest.
    if (layers > 0) volume.ErodeAll(layers);
}

void CloseVolumeHoles(VolumeObject& volume) { volume.CloseCavities(); }

}  // namespace voxel
