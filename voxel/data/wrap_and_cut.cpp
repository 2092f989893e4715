// Layer operations of the voxel tool: the wrap mode's live deformation and
// its application (copies merged into the volume or made instance layers),
// the direction cut that removes the undercuts seen along a direction, the
// combination of one layer into another, and the two space changes of the
// layer menu.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "app/input/input_queries.h"
#include "ClassEngine/dstring.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/xmlnode.h"
#include "retopo/mesh/undo_groups.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

constexpr int kLeftButton = 1;

cVec3 Pos(const CellVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

cVec3 Unit(const cVec3& v) {
    const float len = v.Length();
    return len > 0 && std::isfinite(len) ? v * (1.0f / len) : cVec3(0, 0, 0);
}

// The two pivot points (world space) of the axis gizmo the wrap mode shows:
// the preview bends about the axis the user sees and drags, not about the
// frame the transform modes keep for their box.
void GizmoPivots(cVec3& first, cVec3& second) {
    const StrightHandlers& gizmo = GetVoxelTool().SHandler;
    first = gizmo.PivotPt1;
    second = gizmo.PivotPt2;
}

uint32_t Hash16(const cVec3& p) {
    const float f[3] = {p.x, p.y, p.z};
    const auto* b = reinterpret_cast<const uint8_t*>(f);
    uint32_t h = 0;
    for (int i = 0; i < 12; ++i) h = (h * 31u + b[i]) & 0xFFFFu;
    return h;
}

// The branch that shows the volume as its own.
VoxTreeBranch* OwnerBranch(VolumeObject* v) { return v ? FindBranchOfVolume(&VoxLayerTree, v) : nullptr; }


// The world deformation of a volume-space vertex and its normal.
void DeformVertex(const WrapToolParams& w, const VolumeObject& v, const CellVertex& rest, CellVertex& out) {
    cVec3 p = Pos(rest);
    v.VolumeToWorld(p);
    cVec3 n(rest.normal[0], rest.normal[1], rest.normal[2]);
    v.VolumeVectorToWorld(n);
    n = Unit(n);
    cVec3 t1 = cVec3::Cross(n, cVec3(1, 0, 0));
    if (t1.LengthSq() < 0.01f) t1 = cVec3::Cross(n, cVec3(0, 1, 0));
    t1 = Unit(t1);
    const cVec3 t2 = cVec3::Cross(n, t1);
    const cVec3 d0 = w.WrapPoint(p.x, p.y, p.z);
    const cVec3 a = p + t1 * 0.01f, b = p + t2 * 0.01f;
    const cVec3 d1 = w.WrapPoint(a.x, a.y, a.z) - d0, d2 = w.WrapPoint(b.x, b.y, b.z) - d0;
    cVec3 q = d0;
    v.WorldToVolume(q);
    cVec3 m = cVec3::Cross(d1, d2);
    v.WorldVectorToVolume(m);
    m = Unit(m);
    out.position[0] = q.x, out.position[1] = q.y, out.position[2] = q.z;
    out.normal[0] = m.x, out.normal[1] = m.y, out.normal[2] = m.z;
}

// Every cell mesh of the volume deformed from its rest copy.
void DeformVolume(const WrapToolParams& w, VolumeObject& v) {
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        CellMesh* m = cell->mesh;
        if (!m || m->vertices.Count() == 0) return;
        if (m->baseVertices.Count() != m->vertices.Count()) m->vertices.CopyTo(m->baseVertices);
        for (int i = 0; i < m->vertices.Count(); ++i) DeformVertex(w, v, m->baseVertices[i], m->vertices[i]);
        v.MarkCellChanged(x, y, z, true, false);
    });
}

// The preview's bend taken off one volume: its cell meshes back at the rest
// positions the preview kept. The bend is preview, not data: an apply takes
// the bent triangles first and then puts the rest back before the cells are
// emptied, so that the cells' backups (and the undo step written from them)
// hold the volume as it was before the wrap.
void RestoreRestVertices(VolumeObject& v) {
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        CellMesh* m = cell->mesh;
        if (!m || m->baseVertices.Count() == 0) return;
        if (m->baseVertices.Count() == m->vertices.Count()) {
            m->baseVertices.CopyTo(m->vertices);
            v.MarkCellChanged(x, y, z, true, false);
        }
        m->baseVertices.Free();
    });
}

// The wrap merged into one volume and, recursively, its child layers: every
// copy transform carried into the volume's own space (the copies are
// transforms of the parent volume into the world).
void MergeWrapCopies(VolumeObject& v, const cMat4& parentToWorld, const DynArray<cMat4>& copies) {
    cMat4 worldToParent;
    if (!cMat4::Invert(parentToWorld, worldToParent)) return;
    TriangleSoup soup;
    for (int i = 0; i < copies.Count(); ++i) {
        const cMat4 m = v.volumeToWorld * worldToParent * copies[i] * v.worldToVolume;
        AddCellTriangles(soup, v, &m);
    }
    RestoreRestVertices(v);
    v.ClearAllCells();
    VoxelizeTriangleSoup(&v, soup, 0, false);
    VoxTreeBranch* branch = OwnerBranch(&v);
    if (!branch) return;
    for (int i = 0; i < branch->ChildObjects.Count(); ++i) {
        VoxTreeBranch* c = branch->ChildObjects[i];
        if (c && c->volume && !c->Instance && c->volume != &v) MergeWrapCopies(*c->volume, parentToWorld, copies);
    }
}

// The key of everything the preview depends on: the settings' stored text
// (the sum of (position + 1) x byte), the gizmo's pivots, the record's
// counter and the volumes' change counter.
int32_t PreviewChangeKey(WrapToolParams& w) {
    XmlNode node;
    w.SaveToXml(&node, &w, nullptr);
    DString text;
    node.Write(text, 0);
    uint32_t key = 0;
    const char* s = text.TextOr("");
    for (uint32_t i = 0; s[i]; ++i) key += (i + 1) * uint32_t(uint8_t(s[i]));
    cVec3 first, second;
    GizmoPivots(first, second);
    key += Hash16(first) + Hash16(second) + uint32_t(w.ChangeCounter) + uint32_t(VoxelChangeCounter);
    return int32_t(key);
}

}  // namespace

void AddCellTriangles(TriangleSoup& soup, VolumeObject& v, const cMat4* m) {
    // Cell triangles wind counter-clockwise seen from outside: the set takes
    // them reversed, and reversed once more through a mirroring matrix.
    const bool mirror = m && MatrixMirrors(*m);
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        const CellMesh* mesh = cell->mesh;
        if (!mesh) return;
        const int n = mesh->vertices.Count();
        for (int t = 0; t + 2 < mesh->indices.Count(); t += 3) {
            const int a = mesh->indices[t], b = mesh->indices[t + 1], c = mesh->indices[t + 2];
            if (a >= n || b >= n || c >= n) continue;
            cVec3 p[3] = {Pos(mesh->vertices[a]), Pos(mesh->vertices[b]), Pos(mesh->vertices[c])};
            if (m)
                for (cVec3& q : p) q = PointThroughMatrix(*m, q);
            if (mirror)
                soup.Add(p[0], p[1], p[2]);
            else
                soup.Add(p[0], p[2], p[1]);
        }
    });
}

// ---------------------------------------------------------------------------
// The wrap

void WrapToolParams::Apply(VolumeObject* volume) {
    if (!volume) return;
    WaitForSurfaceJob();
    // 1.
    DynArray<cMat4> copies;
    VolumeObject* current = CurrentVolume;
    CurrentVolume = volume;
    BuildInstances(volume, copies);
    CurrentVolume = current;
    if (copies.Count() == 0) return;
    const cMat4 placement = volume->volumeToWorld;
    if (MergeToSeparateInstances) {
        // 2. The volume re-voxelised from its own surface, one instance per
        // further copy.
        TriangleSoup soup;
        AddCellTriangles(soup, *volume, nullptr);
        RestoreRestVertices(*volume);
        volume->ClearAllCells();
        VoxelizeTriangleSoup(volume, soup, 0, false);
        WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
        volume->RefreshSurface();
        // Each new instance is placed at its copy transform: the layer's
        // inverse undoes the layer's own placement.
        for (int i = 1; i < copies.Count(); ++i) {
            VoxTreeBranch* layer = OwnerBranch(volume);
            if (!layer) break;
            layer->Duplicate(false, nullptr, true, false, layer->inverse * copies[i], false, false, true);
        }
        CommitVolumeBackups();
        MakeVolumeCurrent(current);
        return;
    }
    // 3. Every copy merged into the volume, and into its child layers.
    MergeWrapCopies(*volume, placement, copies);
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    CommitVolumeBackups();
}

void WrapToolParams::UpdatePreview(VolumeObject* volume, bool checkForChanges, bool recompute) {
    if (!volume) return;
    // 1. The change key.
    if (checkForChanges) {
        if (app::IsKeyPressed(kLeftButton) && !PreviewImmediately) return;
        if (PreviewChangeKey(*this) != ChangeKey) {
            if (WrapSegments < 1) WrapSegments = 1;
            UpdatePreview(volume, false, true);
            // Taken after the preview, whose own redraw requests would
            // otherwise count as a change at every call.
            ChangeKey = PreviewChangeKey(*this);
        }
        return;
    }
    // 2. The user's surface edits go into the samples; the preview's own
    // bending (which sets no pending mark) is never baked, or every update
    // would bend the bent surface again.
    if (volume->surfaceMode && volume->surfaceEditPending) volume->RebuildSamplesFromSurface();
    // 3. The frame from the gizmo and the volume's rest vertices.
    if (recompute) {
        volume->RefreshSurface();
        cVec3 first, second;
        GizmoPivots(first, second);
        double sum[3] = {0, 0, 0};
        long count = 0;
        ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            CellMesh* m = cell->mesh;
            if (!m || m->vertices.Count() == 0) return;
            if (m->baseVertices.Count() != m->vertices.Count()) m->vertices.CopyTo(m->baseVertices);
            for (int i = 0; i < m->baseVertices.Count(); ++i) {
                const float* p = m->baseVertices[i].position;
                sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
                ++count;
            }
        });
        cVec3 c = first + cVec3(0, 1, 0);
        if (count > 0) {
            c = cVec3(float(sum[0] / count), float(sum[1] / count), float(sum[2] / count));
            volume->VolumeToWorld(c);
        }
        Origin = first;
        c = c - Origin;
        const cVec3 sides[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        cVec3 side = sides[0];
        float best = -200000000.0f;
        for (const cVec3& d : sides)
            if (d.Dot(c) > best) best = d.Dot(c), side = d;
        AxisW = Unit(second - Origin);
        AxisU = cVec3::Cross(AxisW, side);
        if (AxisU.Length() == 0) AxisU = cVec3::Cross(AxisW, cVec3(0, 1, 0));
        if (AxisU.Length() == 0) AxisU = cVec3::Cross(AxisW, cVec3(0, 0, 1));
        AxisU = Unit(AxisU);
        AxisV = Unit(cVec3::Cross(AxisW, AxisU));
        const cVec3 along = WrapType != 0 ? AxisW : AxisU;
        float lo = FLT_MAX, hi = -FLT_MAX;
        ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            const CellMesh* m = cell->mesh;
            if (!m) return;
            for (int i = 0; i < m->baseVertices.Count(); ++i) {
                cVec3 p = Pos(m->baseVertices[i]);
                volume->VolumeToWorld(p);
                const float t = (p - Origin).Dot(along);
                lo = std::min(lo, t), hi = std::max(hi, t);
            }
        });
        if (lo > hi) return;
        const float margin = (hi - lo) * SelfOverlap / 200.0f;
        ExtentMin = lo + margin;
        ExtentMax = hi - margin;
    }
    // 4.
    if (ExtentMax > ExtentMin) DeformVolume(*this, *volume);
    // 5. The shown child layers follow with the same frame.
    if (VoxTreeBranch* branch = OwnerBranch(volume))
        for (int i = 0; i < branch->ChildObjects.Count(); ++i) {
            VoxTreeBranch* c = branch->ChildObjects[i];
            if (c && c->volume && !c->Instance && c->Visible && c->volume != volume)
                UpdatePreview(c->volume, false, false);
        }
}

// Leaving the wrap mode without applying: the preview bent the cell meshes in
// place, and in surface mode those vertices are the volume's data, so they go
// back to the rest positions the preview kept. The same for the shown child
// layers that followed the preview.
void FinishWrap(VolumeObject* volume) {
    if (!volume) return;
    ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        CellMesh* m = cell->mesh;
        if (!m || m->baseVertices.Count() == 0) return;
        if (m->baseVertices.Count() == m->vertices.Count()) {
            m->baseVertices.CopyTo(m->vertices);
            volume->MarkCellChanged(x, y, z, true, false);
        }
        m->baseVertices.Free();
    });
    if (VoxTreeBranch* branch = OwnerBranch(volume))
        for (int i = 0; i < branch->ChildObjects.Count(); ++i) {
            VoxTreeBranch* c = branch->ChildObjects[i];
            if (c && c->volume && !c->Instance && c->volume != volume) FinishWrap(c->volume);
        }
}

void ApplyWrap(VolumeObject* volume) { GetVoxelTool().WrapParams.Apply(volume); }
void RebuildInstanceCopies(VolumeObject* volume) { GetVoxelTool().WrapParams.UpdatePreview(volume, true, true); }

// ---------------------------------------------------------------------------
// Combining layers and the direction cut

bool VoxTreeBranch::CombineInto(VoxTreeBranch* target) {
    if (!target || target == this || !volume || !target->volume || volume == target->volume) return false;
    VolumeObject& t = *target->volume;
    if (t.surfaceMode || t.inCache || volume->inCache) {
        hooks::Log("Combine: \"%s\" cannot be combined into a volume in surface mode or in the cache",
                   Name.c_str() ? Name.c_str() : "");
        return false;
    }
    // The source's triangles through its placement into the target's lattice.
    const cMat4& place = Instance ? transform : volume->volumeToWorld;
    const cMat4& back = target->Instance ? target->inverse : t.worldToVolume;
    const cMat4 m = place * back;
    TriangleSoup soup;
    AddCellTriangles(soup, *volume, &m);
    VoxelizeTriangleSoup(&t, soup, 2, false);
    HandChildren(this, target);
    removed = true;
    SetCurrentBranch(target, false);
    return true;
}

void VolumeObject::ApplyDirectionCut(const cVec3& direction) {
    VoxTreeBranch* branch = OwnerBranch(this);
    if (!branch) return;
    WaitForSurfaceJob();
    // 1.
    branch->BackupAllCells();
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    // 2. The extent of the surface along the direction.
    float lo = FLT_MAX, hi = -FLT_MAX;
    ForEachVolumeCell(*this, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i) {
            const float t = Pos(cell->mesh->vertices[i]).Dot(direction);
            lo = std::min(lo, t), hi = std::max(hi, t);
        }
    });
    if (!(hi > lo)) {
        CommitVolumeBackups();
        return;
    }
    // 3. A copy of the layer, after a step of its own like every layer
    // copy: the marker below groups the four steps of the cut (this one,
    // the one after the backup and the two fills). The tool stays in its
    // mode (a copy made by the layer command goes on to the Transform tool).
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    VoxTreeBranch* copy = branch->Duplicate(false, nullptr, false, false, cMat4::Identity, false, true, true);
    if (!copy || !copy->volume) {
        CommitVolumeBackups();
        return;
    }
    // 4. Each side filled to its plane: this volume from below, the copy
    // from above.
    FillToPlane(direction * lo, direction, 1.0f, false);
    RefreshSurface();
    copy->volume->FillToPlane(direction * hi, direction * -1.0f, 1.0f, false);
    copy->volume->RefreshSurface();
    // 5. What both keep.
    copy->CombineInto(branch);
    // 6.
    CommitVolumeBackups();
    retopo::PushUndoMarker(4);
}

// ---------------------------------------------------------------------------
// Space changes

namespace {

void ChangeBranchSpace(VoxTreeBranch& branch, bool uniform) {
    // 1.
    if (branch.volume) SetCurrentBranch(&branch, false);
    const cMat4 before = branch.inverse;
    VolumeObject* v = branch.volume;
    if (!v) return;
    // 2.
    BringVolumeToSpace(v, uniform);
    // 3. The other branches of the volume keep their copies in place.
    const cMat4 change = v->volumeToWorld * before;
    DynArray<VoxTreeBranch*> branches;
    CollectBranchesOfVolume(&VoxLayerTree, v, branches);
    for (int i = 0; i < branches.Count(); ++i)
        if (branches[i] != &branch) branches[i]->SetBranchTransform(change * branches[i]->transform);
}

}  // namespace

void VoxTreeBranch::ToUniformSpace() { ChangeBranchSpace(*this, true); }
void VoxTreeBranch::ToGlobalSpace() { ChangeBranchSpace(*this, false); }

}  // namespace voxel
