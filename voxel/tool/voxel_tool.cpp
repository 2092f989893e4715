// The voxel tool's program-wide state and the upkeep of its settings: the
// settings file, the flatten-flow curve, the primitive buttons, the reset of
// its members, the axial-clone transforms, the gizmo frame and the cloth
// reset.
#include "voxel/tool/voxel_tool.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "ClassEngine/dstring.h"
#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"

#include "comms/core/cio.h"
#include "comms/render/mesh.h"
#include "comms/io/polymesh.h"
#include "ui/kit/widget_tree.h"
#include "voxel/brush/cloth.h"
#include "voxel/brush/surface_brushes.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/tool/param_commands.h"
#include "voxel/settings/extension.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "ClassEngine/diskfile.h"
#include "platform/win32/diskfile.h"

namespace voxel {

int CurrentVoxMode = 0;
int CurrentVoxSubMode = 0;
bool DrawOnPlane = false;
int NumAxialClones = 4;
comms::cVec3 AxialAxisStart{0, 0, 0}, AxialAxisEnd{0, 1, 0};
bool ClickToPickObject = true;
DynArray<VolumeObject*> CloneTargetVolumes;
VoxelGizmoFrame GizmoFrame;
VoxTreeBranch* LastSurfacePickBranch = nullptr;
ui::One2DCurve FlattenFlowCurve;

ClassArray<BasePrim> PrimitiveList;
int CurrentPrimitiveIndex = 0;
std::string CustomPrimitiveModel;
ClassPtr<BasePrim> CurrentPrimitive;

ClothRecord ClothState;
PlacementMesh MergeObject;

int VoxelToolMode() { return CurrentVoxMode; }

void ResetVoxelToolMode() {
    CurrentVoxMode = 0;
    CurrentVoxSubMode = 0;
    CurrentVoxExtension = nullptr;
}

int VoxelToolSubMode() {
    const int mode = CurrentVoxExtension && CurrentVoxExtension->EmulatedMode() != -1
                         ? CurrentVoxExtension->EmulatedMode()
                         : CurrentVoxMode;
    // The extrude family's direction choice (6 "InitialVertexNormal" works
    // along the saved normals); mode 52 keeps its own.
    if (mode == 50 || mode == 51) return ExtrudeDir;
    if (mode == 52) return ExtrudeDirMode52;
    if (mode == 16) return TRN_MODE;
    return 0;
}

bool IsCloneTargetVolume(const VolumeObject* volume) {
    for (int i = 0; i < CloneTargetVolumes.Count(); ++i)
        if (CloneTargetVolumes[i] == volume) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Primitives

void BasePrim::GetPresetKey(comms::cStr& out) {
    out.Set("prm_");
    out.Append(GetClassName());
}

void ReturnPrimitiveToList(ClassPtr<BasePrim>& holder, ClassArray<BasePrim>& list) {
    BasePrim* held = holder.object;
    if (!held) return;
    for (int i = 0; i < list.Count(); ++i) {
        BasePrim* entry = list[i];
        if (!entry || std::strcmp(entry->GetPrimitiveName(), held->GetPrimitiveName()) != 0) continue;
        // The two change places: the entry goes into the holder, the held
        // primitive into the list.
        holder.object = entry;
        entry->SetParentRecursive(&holder);
        list.Values[i] = held;
        held->SetParentRecursive(&list);
        break;
    }
    holder.ResetMembers(&holder);
}

// ---------------------------------------------------------------------------
// The tool object

namespace {

constexpr const char* kToolSetsFile = "ToolsPresets/VoxelToolSets.xml";
constexpr const char* kButtonPrefix = "$VoxelSculptTool::";  // 18 characters
constexpr size_t kButtonPrefixLength = 18;
constexpr size_t kShortestButtonName = 23;
// A valid flatten-flow curve has at most this many points.
constexpr int kMaxFlowCurvePoints = 16;

void SetStraightFlowCurve(float y0, float y1) {
    FlattenFlowCurve.Points.ResetMembers(&FlattenFlowCurve.Points);
    FlattenFlowCurve.AddPoint(0, y0, ui::kCurvePointFixedX);
    FlattenFlowCurve.AddPoint(1, y1, ui::kCurvePointFixedX);
    FlattenFlowCurve.Rebuild();
}

// The settings file as this run last wrote it: the tool is put away and
// taken up again at every scene load, and each time its settings were
// written out and read back. While the file on disk is the one written
// (same file, size and change time), a save of the same bytes writes
// nothing and a load takes the kept bytes instead of the disk's. An edit of
// the file by anyone else changes its stamp, and the disk is read again.
// The stamp of the settings file: not found unless a plain file is there.
diskfile::PathStamp StampOfFile(const std::string& path) {
    diskfile::PathStamp f = diskfile::StampOfSystemPath(path.empty() ? path : win32::DiskPath(path.c_str()));
    if (!S_ISREG(f.mode)) f = {};
    return f;
}

struct WrittenSettings {
    std::string path;  // empty: nothing kept
    std::string text;
    diskfile::PathStamp stamp;
    // The tree the kept bytes parse into, once a take-up has parsed them:
    // the tool is taken up again at every scene load and reads the same
    // bytes each time. Reading members leaves the tree as it is. Only a
    // tree that parsed whole is kept; new bytes drop it.
    std::unique_ptr<XmlNode> parsed;

    void Keep(std::string bytes) {
        if (bytes != text) parsed.reset();
        text = std::move(bytes);
    }
    const XmlNode* Parsed() {
        if (!parsed) {
            auto tree = std::make_unique<XmlNode>();
            if (tree->Parse(text.c_str()) == -1) return nullptr;
            parsed = std::move(tree);
        }
        return parsed.get();
    }

    bool StillOnDisk(const std::string& p) const {
        if (path.empty() || p != path) return false;
        const diskfile::PathStamp now = StampOfFile(p);
        return now.found && now == stamp && now.size == int64_t(text.size());
    }
};

WrittenSettings& LastWrittenSettings() {
    static WrittenSettings written;
    return written;
}

}  // namespace

// The tool's settings are the user's: they are written into the user data
// folder (the program's own folder may not be writable, and what one session
// saved there would reach every user). Before the first save a copy beside
// the program, if one ships, gives the defaults.
std::string VoxelToolSetsFile(bool forWriting) {
    const std::string user = app::UserDataPath(kToolSetsFile);
    struct stat info {};
    if (forWriting || user.empty() || ::stat(win32::DiskPath(user.c_str()).c_str(), &info) == 0) return user;
    return comms::cIO::FullPath(kToolSetsFile).text;
}

void VoxelSculptTool::SaveToolSets() {
    SavingAllMembers = 1;
    const std::string path = VoxelToolSetsFile(true);
    XmlNode tree;
    SaveToXml(&tree, this, nullptr);
    DString text;
    tree.Write(text, 0);
    WrittenSettings& written = LastWrittenSettings();
    const bool same = written.StillOnDisk(path) && written.text == text.TextOr("");
    if (!same) {
        written.path.clear();
        if (SaveXmlFile(path.c_str()) && !path.empty()) {
            written.Keep(text.TextOr(""));
            written.stamp = StampOfFile(path);
            if (written.stamp.found) written.path = path;
        }
    }
    SavingAllMembers = 0;
}

void VoxelSculptTool::LoadToolSets() {
    SavingAllMembers = 1;
    FlattenFlowCurve.Points.ResetMembers(&FlattenFlowCurve.Points);
    ReturnPrimitiveToList(SHandler.FreeForm, SHandler.FreeFormList);
    const std::string path = VoxelToolSetsFile(false);
    WrittenSettings& written = LastWrittenSettings();
    if (written.StillOnDisk(path)) {
        // The members are set from the bytes as a read of the file would,
        // which leaves the name of the XML file being read as "unknown".
        if (const XmlNode* tree = written.Parsed()) {
            CurrentXmlFile().Assign("unknown");
            ErrorCollector silent;
            LoadFromXml(const_cast<XmlNode*>(tree), this, &silent, nullptr);
        }
    } else {
        LoadXmlFile(path.c_str());
    }
    const int n = FlattenFlowCurve.PointCount();
    if (n == 0 || n > kMaxFlowCurvePoints) SetStraightFlowCurve(0, 1);
    PickedPanelItem = nullptr;
    SavingAllMembers = 0;
}

void VoxelSculptTool::ResetFlowCurve() {
    float y0 = 0, y1 = 1;
    FlattenFlowDefaults(CurrentVoxMode, y0, y1);
    SetStraightFlowCurve(y0, y1);
}

void VoxelSculptTool::OnPrimitiveButton() {
    ui::BaseWidget* widget = ui::GetCurrentWidget();
    const std::string name = widget ? widget->Name : std::string();
    if (name.size() < kShortestButtonName) return;
    const char* key = name.c_str() + kButtonPrefixLength;
    int index = 0;
    for (; index < PrimitiveList.Count(); ++index) {
        BasePrim* p = PrimitiveList[index];
        if (!p) continue;
        comms::cStr presetKey;
        p->GetPresetKey(presetKey);
        if (std::strcmp(presetKey.c_str(), key) == 0) break;
    }
    CurrentPrimitiveIndex = index;
}

void VoxelSculptTool::ResetMembers(void* obj) {
    ReturnPrimitiveToList(CurrentPrimitive, PrimitiveList);
    BaseClass::ResetMembers(obj);
    ClickToPickObject = true;
}

void VoxelSculptTool::GetAxialCloneTransforms(DynArray<comms::cMat4>& out, bool relative) {
    const int n = NumAxialClones;
    if (n <= 0 || !CurrentVolume) return;
    comms::cMat4 m = CurrentVolume->volumeToWorld;
    comms::cVec3 axis = AxialAxisEnd - AxialAxisStart;
    const float length = axis.Length();
    if (length > 0) axis *= 1.0f / length;
    const comms::cMat4 step = comms::cMat4::RotationAround(AxialAxisStart, axis, 360.0f / float(n));
    for (int k = 0; k < n; ++k) {
        out.Add(relative ? m * CurrentVolume->worldToVolume : m);
        m = m * step;
    }
}

// ---------------------------------------------------------------------------
// The region of the last edit

comms::cBounds LastEditBounds = comms::cBounds::Empty();

void RecordEditBounds(VolumeObject& volume) {
    comms::cBounds box = comms::cBounds::Empty();
    bool found = false;
    const float half = float(volume.cellEdge) * 0.5f;
    VolumeObject::CellTable::Iterator it;
    volume.cells.Begin(it);
    for (int n = volume.cells.NextIndex(it); n >= 0; n = volume.cells.NextIndex(it)) {
        VolumeObject::CellTable::Node* node = volume.cells.NodeAt(n);
        VoxelCell* c = node ? node->value : nullptr;
        if (!c || !(c->flags & kCellChanged)) continue;
        if (c->mesh && c->mesh->vertices.Count() > 0) {
            const VolumeBox& b = c->mesh->bounds;
            for (int k = 0; k < 8; ++k) {
                comms::cVec3 p(k & 1 ? b.max[0] : b.min[0], k & 2 ? b.max[1] : b.min[1], k & 4 ? b.max[2] : b.min[2]);
                volume.VolumeToWorld(p);
                box.Extend(p);
            }
        } else {
            comms::cVec3 p(float(int32_t(node->key.k1) * volume.cellEdge) + half,
                           float(int32_t(node->key.k2) * volume.cellEdge) + half,
                           float(int32_t(node->key.k3) * volume.cellEdge) + half);
            volume.VolumeToWorld(p);
            box.Extend(p);
        }
        found = true;
    }
    if (!found) return;
    LastEditBounds = box;
    VoxelSceneBounds.Extend(box.min);
    VoxelSceneBounds.Extend(box.max);
}

// ---------------------------------------------------------------------------
// Gizmo frame and cloth reset

void UpdateGizmoFrame() {
    if (!CurrentVolume || (CurrentVoxMode != 21 && CurrentVoxMode != 22)) return;
    VoxTreeBranch* b = CurrentVoxTreeBranch();
    if (!b) return;
    if (!b->GizmoCenrtified) {
        comms::cVec3 sum(0, 0, 0);
        int count = 0;
        VolumeObject::CellTable::Iterator it;
        CurrentVolume->cells.Begin(it);
        for (int n = CurrentVolume->cells.NextIndex(it); n >= 0; n = CurrentVolume->cells.NextIndex(it)) {
            VolumeObject::CellTable::Node* node = CurrentVolume->cells.NodeAt(n);
            if (!node->value || !(node->value->flags & kCellInside)) continue;
            comms::cVec3 centre(float(int32_t(node->key.k1)) * 8 + 4, float(int32_t(node->key.k2)) * 8 + 4,
                                float(int32_t(node->key.k3)) * 8 + 4);
            CurrentVolume->VolumeToWorld(centre);
            sum += centre;
            ++count;
        }
        b->GizmoCenter = count > 0 ? sum * (1.0f / float(count)) : comms::cVec3(0, 0, 0);
        b->GizmoCenrtified = true;
    }
    if (!b->GizmoDirected) {
        comms::cVec3* axes[3] = {&b->GizmoX, &b->GizmoY, &b->GizmoZ};
        for (int a = 0; a < 3; ++a) {
            // A unit axis turned by the branch transform is that matrix row.
            comms::cVec3 v(b->transform.At(a, 0), b->transform.At(a, 1), b->transform.At(a, 2));
            const float length = v.Length();
            if (length > 0) v *= 1.0f / length;
            *axes[a] = v;
        }
        b->GizmoDirected = true;
    }
    GizmoFrame.pivot = b->GizmoCenter;
    GizmoFrame.axisX = b->GizmoX;
    GizmoFrame.axisY = b->GizmoY;
    GizmoFrame.axisZ = b->GizmoZ;
}

void ResetCloth() {
    comms::PolyMesh* mesh = ClothState.mesh;
    if (!mesh) return;
    const int n = mesh->positions.count < ClothState.startPositions.count ? mesh->positions.count
                                                                          : ClothState.startPositions.count;
    for (int i = 0; i < n; ++i) mesh->positions[i] = ClothState.startPositions[i] - GizmoFrame.pivot;
    if (MergeObject.mesh) {
        if (comms::StaticMesh* preview = BuildPreviewMeshLarge(*MergeObject.mesh)) {
            delete MergeObject.preview;
            MergeObject.preview = preview;
        }
        MeshProjectedAreas(*MergeObject.mesh, MergeObject.projectedAreas);
    }
    ResetTransformState();
    ClothState.mesh = nullptr;
}

}  // namespace voxel
