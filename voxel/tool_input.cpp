#include "voxel/tool_input.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/inputquery.h"
#include "ClassEngine/baseclass.h"
#include "comms/core/input.h"
#include "ui/option_values.h"
#include "paint/stroke_state.h"
#include "scene/paint_scene.h"
#include "voxel/brush_callbacks.h"
#include "voxel/extension.h"
#include "voxel/volume.h"
#include "voxel/volume_pick.h"
#include "voxel/vox_tree.h"
#include "voxel/voxel_frame.h"
#include "voxel/voxel_tool.h"

namespace voxel {

float LockedBrushPlane[4] = {0, 0, 0, 0};
SphereStencilEntry SphereStencils[8][512];
int SphereStencilCounts[8] = {0, 0, 0, 0, 0, 0, 0, 0};

namespace {
constexpr int kEnterKey = 13;
constexpr int kStopKeyA = 0, kStopKeyB = 50;
}  // namespace

// ---------------------------------------------------------------------------
// Keys

bool NoModifierKeysDown() { return !app::IsAltPressed() && !app::IsCtrlPressed() && !app::IsShiftPressed(); }

bool EnterPressedAlone() { return app::IsKeyPressed(kEnterKey) && NoModifierKeysDown(); }

bool PollStopKeys() {
    comms::cInput::Acquire();
    return comms::GetKeyIndexState(kStopKeyA) || comms::GetKeyIndexState(kStopKeyB);
}

int ModifierState() {
    if (!app::IsCtrlPressed()) return 0;
    return app::IsShiftPressed() ? 2 : 1;
}

// ---------------------------------------------------------------------------
// The stroke state of the voxel brushes, cleared while no stroke is active.

void ClearVoxelStrokeState() {
    for (float& f : LockedBrushPlane) f = 0;
    MirroredPassCount = 0;
}

// ---------------------------------------------------------------------------
// The brush-plane projection of mode 4

void VoxelSculptTool::ProjectToBrushPlane(comms::cVec3* point) {
    if (!point || CurrentVoxMode != 4 || !CurrentVolume) return;
    paint::StrokeState& s = paint::Stroke;
    const comms::cVec3 saved = s.PenNormal, n = s.PenNormal;
    comms::cVec3 p = *point;
    CurrentVolume->WorldToVolume(p);
    comms::cVec3 d = n;
    CurrentVolume->WorldDirToVolume(d);
    CurrentVolume->PickSurface(p, d, false);
    const float offset = IsActionInverted() ? CurrentVolume->planeMin : CurrentVolume->planeMax;
    *point = *point - n * (point->Dot(n) + offset);
    s.PenNormal = saved;
}

// ---------------------------------------------------------------------------
// Mode lists

void MergeExtensionsIntoList(Enumerator& list, bool voxelList, bool surfaceList, bool kindFlag) {
    DynArray<std::string*> names;
    DynArray<int> ids;
    const int n = list.OwnCount();
    for (int i = 0; i < n; ++i) {
        names.Add(new std::string(list.GetName(i) ? list.GetName(i) : ""));
        ids.Add(list.GetValue(i));
    }
    for (int i = 0; i < VoxelExtensionCount(); ++i) {
        VoxelExtension* e = VoxelExtensionAt(i);
        if (!e) continue;
        if (e->NeedsUncachedSurface() == kindFlag) continue;
        if (e->IsBetaTool() && !ui::opt::ShowBetaTools) continue;
        if (e->IsAttachedToMode(CurrentVoxMode)) continue;
        int anchor = -1;
        if (e->InVoxelList() && voxelList) anchor = e->VoxelListAnchor();
        if (e->InSurfaceList() && surfaceList) anchor = e->SurfaceListAnchor();
        if (anchor == -1) continue;
        for (int k = 0; k < ids.Count(); ++k) {
            if (ids[k] != anchor) continue;
            const char* text = *e->Caption.c_str() ? e->Caption.c_str() : e->GetName();
            names.Insert(k + 1, new std::string(text ? text : ""));
            ids.Insert(k + 1, e->ModeId);
            break;
        }
    }
    list.Clear();
    for (int k = 0; k < ids.Count(); ++k) {
        list.Add(names[k]->c_str(), ids[k]);
        delete names[k];
    }
}

// ---------------------------------------------------------------------------
// Layer-tree branches

VoxTreeBranch* NewBranchWithUniqueName(VoxTreeBranch* branch, bool ownName, const char* base) {
    if (!branch || !base) return nullptr;
    VoxTreeBranch* parent = branch->ParentBranch();
    const std::string source = (ownName || !parent ? branch : parent)->Name.c_str();
    const size_t cut = source.find(base);
    const std::string prefix = cut == std::string::npos ? source : source.substr(0, cut);
    std::string name;
    for (int n = 0;; ++n) {
        char tail[600];
        std::snprintf(tail, sizeof tail, "%s%03d", base, n);
        name = prefix + tail;
        if (IsNameFree(&VoxLayerTree, name.c_str())) break;
    }
    auto* created = new VoxTreeBranch();
    created->Name.Set(name.c_str());
    return created;
}

void RefreshBranchesFromVolumes(VoxTreeBranch* branch) {
    if (!branch) return;
    if (VolumeObject* v = branch->volume) {
        if (!branch->Instance) branch->SetBranchTransform(v->volumeToWorld);
        branch->InCache = IsCachedVolume(v);
        branch->CacheName.Set(v->cachePath);
    } else {
        branch->SetBranchTransform(comms::cMat4::Identity);
    }
    for (int i = 0; i < branch->ChildObjects.Count(); ++i)
        RefreshBranchesFromVolumes(static_cast<VoxTreeBranch*>(branch->ChildObjects[i]));
}

// ---------------------------------------------------------------------------
// Small helpers

void BuildSphereStencils() {
    if (SphereStencilCounts[0] > 0) return;
    for (int pz = 0; pz < 2; ++pz)
        for (int py = 0; py < 2; ++py)
            for (int px = 0; px < 2; ++px) {
                const int t = 4 * pz + 2 * py + px;
                int& count = SphereStencilCounts[t];
                for (int z = -3; z <= 4; ++z)
                    for (int y = -3; y <= 4; ++y)
                        for (int x = -3; x <= 4; ++x) {
                            const int d = (2 * x - px) * (2 * x - px) + (2 * y - py) * (2 * y - py) +
                                          (2 * z - pz) * (2 * z - pz);
                            if (d >= 12) continue;
                            SphereStencils[t][count++] =
                                SphereStencilEntry{int8_t(x), int8_t(y), int8_t(z), int8_t(12 - d)};
                        }
            }
}

void PixelRectAround(float x, float y, int out[4]) {
    out[0] = int(x) - 2, out[1] = int(y) - 2, out[2] = 5, out[3] = 5;
}

int32_t PositionHash16(float x, float y, float z, float d) {
    const float s = 1000 * d, a = x * s, b = y * s, c = z * s;
    const float h = a + b + 1.9386f + 1.3179f * c + 1.56f * a * b + 2.432f * b * c + 2.112f * a * c;
    return int32_t(int64_t(h)) & 0xFFFF;
}

void SaveVoxelToolSets() { GetVoxelTool().SaveToolSets(); }

bool HasVoxelContent() {
    if (!CurrentVolume) return false;
    if (VolumeList.Count() > 1) return true;
    VolumeObject::CellTable::Iterator it;
    CurrentVolume->cells.Begin(it);
    while (auto* node = CurrentVolume->cells.NextNode(it)) {
        const VoxelCell* cell = node->value;
        if (!cell) continue;
        if ((cell->flags & kCellInside) || (cell->mesh && cell->mesh->vertices.Count() > 0)) return true;
    }
    return false;
}

bool IsSceneEmpty() {
    if (scene::AppScene.Faces.Count() != 0 || scene::AppScene.Vertices.Count() != 0) return false;
    for (int i = 0; i < VolumeList.Count(); ++i) {
        VolumeObject* v = VolumeList[i];
        if (!v) continue;
        VolumeObject::CellTable::Iterator it;
        v->cells.Begin(it);
        while (auto* node = v->cells.NextNode(it))
            if (node->value && node->value->mesh && node->value->mesh->indices.Count() > 0) return false;
    }
    return true;
}

}  // namespace voxel
