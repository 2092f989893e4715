// Opening meshes as merge objects and merging the volume layers of other
// scene files into the current scene.
#include "voxel/layers/merge_files.h"

#include <chrono>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "io/exchange/mesh_codec_lists.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/options/texture_files.h"
#include "ui/options/user_folders.h"
#include "ui/kit/modal_dialog.h"
#include "ui/commands/pen_interface.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "retopo/auto/quad_mesher.h"
#include "voxel/brush/cloth.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/area_dab.h"
#include "voxel/tool/command_services.h"
#include "voxel/brush/placement_mesh.h"
#include "voxel/brush/tool_input.h"
#include "voxel/data/volume_records.h"
#include "voxel/layers/layer_panel.h"
#include "voxel/layers/model_preview.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// Brings outside geometry into the voxel room, either as one merge object to be placed or as whole
// volume layers of a scene file. OpenMeshForMerge picks the route by the file's extension: a mesh
// goes through LoadMeshForMerge into the placement mesh, while a scene file replaces an empty
// scene or is loaded into a temporary one and merged. MergeSceneVolumes loads beside the existing
// volumes, then settles ids and scale. Both merging loads hold a MergeLoad, whose flag
// SceneLoading reports.
_str MergeMeshPath;

namespace {

// Raised while a scene file is loaded into a temporary scene to be merged:
// the voxel tool's release of work then keeps the volumes and the layer tree.
bool KeepVolumesWhileLoading = false;

// Compares the last three characters in lower case, so "A.QX" counts too. The cast to unsigned
// char is needed because tolower is undefined for negative values, which bytes above 127 may have
// as char.
bool IsSceneFile(const std::string& path) {
    if (path.size() < 3) return false;
    std::string tail = path.substr(path.size() - 3);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".qx";
}

// Keeps the trailing separator: "a/b.obj" gives "a/", and a bare file name gives an empty string.
std::string FolderOf(const std::string& path) {
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// Volumes without a single inside cell do not count, so a scene of freshly added, blank volumes is
// still empty.
bool SceneIsEmpty() {
    if (scene::AppScene.Faces.Count() > 0) return false;
    for (int i = 0; i < VolumeList.Count(); ++i) {
        bool material = false;
        ForEachVolumeCell(*VolumeList[i], [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            if (cell->flags & kCellInside) material = true;
        });
        if (material) return false;
    }
    return true;
}

// Looks at the upper 3x3 part alone; a placement that was moved but neither turned nor scaled
// still passes.
bool IsIdentityAxes(const comms::cMat4& m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(m.m[r * 4 + c] - (r == c ? 1.0f : 0.0f)) > 1e-6f) return false;
    return true;
}

// The scene's file flags raised for the duration of a load that keeps the
// current volumes.
struct MergeLoad {
    // Tied to scope so that the flag is lowered on every way out of the load.
    MergeLoad() { SetSceneMergeFlags(true); }
    ~MergeLoad() { SetSceneMergeFlags(false); }
};

}  // namespace

bool LoadMeshForMerge(VoxelSculptTool& tool, const char* path, bool toSceneUnits) {
    FreePlacementMesh();
    if (!path || !*path) return false;
    comms::PolyMesh* mesh = comms::cMeshIO::LoadMesh(path);
    if (!mesh) return false;
    scene::TellModelFileDamage(path);
    const float sceneScale = scene::AppScene.DisplayScale;
    if (toSceneUnits && std::isfinite(sceneScale) && sceneScale != 1.0f) {
        const comms::cMat4& P = tool.CHandler.CP.placement[3];
        comms::cVec4 up;
        P.Transform4(up, comms::cVec4(0, 1, 0, 0));
        // The up direction has w = 0, which keeps the translation out, so u is the placement's
        // scale along Y. A collapsed placement gives 0 and is skipped before the division below.
        const float u = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
        if (u > 0) {
            const comms::cVec4 origin = P.TransformPoint(comms::cVec3(0, 0, 0));
            // Recovers the shift from the placement's origin. With scale 2 and shift (1,0,0) a
            // matching placement has its origin at (-2,0,0), so o = (1,0,0) and the positions stay
            // as they are. An identity placement gives u = 1 instead, and x = 3 becomes 3 x 2 - 1
            // x 2 = 4.
            const comms::cVec3 o = comms::cVec3(origin.x, origin.y, origin.z) * (-1.0f / u);
            const comms::cVec3 shift = scene::AppScene.ModelShift;
            if (std::fabs(u - sceneScale) > 0.001f || (o - shift).Length() > 0.0001f)
                for (comms::cVec3& v : mesh->positions) v = v * sceneScale - shift * sceneScale;
        }
        Placement.state = 2;
    }
    SetPlacementMesh(mesh, true);
    return true;
}

// The matrix is reset before the load and the gizmo state after it, whether or not the sample
// could be read.
void ResetMergePlane(VoxelSculptTool& tool) {
    tool.CHandler.CP.placement[3] = comms::cMat4::Identity;
    LoadMeshForMerge(tool, "Samples/planeGridFall.obj", false);
    ResetTransformState();
}

// Keeps the positions in the file's own units; MergeMeshFile is the variant that converts them to
// the scene's.
bool LoadMergeObject(const char* path) { return LoadMeshForMerge(GetVoxelTool(), path, false); }

// Puts the scene scale into the placement matrix rather than into the positions. A placement
// already turned or scaled is left alone, so a second call does not scale again.
void FitMergeObjectToSceneScale(VoxelSculptTool& tool) {
    const float scale = scene::AppScene.DisplayScale;
    if (IsIdentityAxes(tool.CHandler.CP.placement[3]) && scale != 1.0f && std::isfinite(scale) && scale > 0) {
        tool.CHandler.CP.placement[3] = comms::cMat4::UniformScaling(scale);
        tool.CHandler.CP.Pos = scene::AppScene.ModelShift;
    }
}

bool MergeMeshFile(const char* path, bool) { return LoadMeshForMerge(GetVoxelTool(), path, true); }

bool MergeObjectLoaded() { return MergeObject.mesh != nullptr; }

bool MergeObjectHasPoints() { return MergeObject.mesh && MergeObject.mesh->positions.count > 0; }

comms::PolyMesh* CurrentMergeObject() { return MergeObject.mesh; }

void DeleteMergeObject(bool rebuildLists) {
    FreePlacementMesh();
    Placement.present = false;
    if (rebuildLists) RebuildPrimitiveLists();
}

void VoxelSculptTool::ResetClothPlane() { ResetMergePlane(*this); }

void SetSceneMergeFlags(bool raised) { KeepVolumesWhileLoading = raised; }

bool SceneLoading() { return KeepVolumesWhileLoading; }

// Names are matched exactly and any nonzero value switches the option on. An unknown name is
// logged and changes nothing.
void SetMergeOption(const char* name, int value) {
    if (!name) return;
    const bool on = value != 0;
    const std::string member = name;
    if (member == "MergeToSeparateVolumes") MergeToSeparateVolumes = on;
    else if (member == "MergeToSeparateInstances") MergeToSeparateInstances = on;
    else if (member == "RespectNegativeVolumes") RespectNegativeVolumes = on;
    else if (member == "MergeAsSkin") MergeAsSkin = on;
    else if (member == "MergeWithoutVoxelizing") MergeWithoutVoxelizing = on;
    else comms::LogMessage("Unknown voxel merge option %s ignored.", name);
}

void ResetMergeTransforms() {
    VoxelTransforms.first = comms::cMat4::Identity;
    VoxelTransforms.second = comms::cMat4::Identity;
    VoxelTransforms.third = comms::cMat4::Identity;
}

// Edits the given mesh in place: with centre (10,0,0) a point at x = 12 moves to x = 2.
void SetMergeObject(comms::PolyMesh* mesh, const comms::cVec3& centre) {
    if (!mesh) return;
    // The placement puts the object at the centre, so the object itself is
    // kept about its own origin.
    if (centre.x != 0 || centre.y != 0 || centre.z != 0)
        for (comms::cVec3& p : mesh->positions) p = p - centre;
    SetPlacementMesh(mesh, true);
}

void OpenMergeDialog() { OpenMeshForMerge(GetVoxelTool()); }

// The holes are closed in the merge object itself, which is then set again so that its preview is
// built from the changed polygons.
void VoxelSculptTool::CloseMergeMesh() {
    comms::PolyMesh* mesh = MergeObject.mesh;
    if (!mesh) return;
    retopo::CloseMeshHoles(*mesh, true, 1000000);
    SetPlacementMesh(mesh, true);
}


void OpenMeshForMerge(VoxelSculptTool& tool) {
    char extensions[2048] = {};
    app::AppendReadableMeshExtensions(extensions, sizeof extensions, "", ",");
    std::string filter = std::string(extensions) + ",qx files";
    char patterns[4096] = {};
    app::AppendReadableMeshExtensions(patterns, sizeof patterns, "*.", ";");
    std::string patternList = std::string(patterns) + ";*.qx";
    std::string path = MergeMeshPath.c_str();
    // A preset path skips the dialog. It is not cleared here, so later calls use it again until it
    // is changed.
    if (path.empty()) {
        // The dialog opens where the last model was taken from; the shipped
        // samples the first time.
        static char folder[ui::kFolderBufferSize] = "Samples\\";
        ui::OpenFileDialog dialog;
        dialog.SetFilter(filter.c_str(), patternList.c_str());
        ui::GetRememberedFolder(ui::kOpenObjFolderKey, folder);
        if (!ui::RunFileDialogRemembered(dialog, folder)) return;
        path = dialog.GetFileName() ? dialog.GetFileName() : "";
        if (path.empty()) return;
    }
    // Also done for a preset path, so the next dialog starts in that folder.
    ui::SetRememberedFolder(ui::kOpenObjFolderKey, FolderOf(path).c_str());
    if (!IsSceneFile(path)) {
        // Set before the file is read, so the mode stays 1 even when the load fails; by then the
        // previous merge object is gone as well.
        MergeMode = 1;
        if (!LoadMergeObject(path.c_str())) {
            comms::LogMessage("The model file %s could not be read; nothing to merge.", path.c_str());
            return;
        }
        FitMergeObjectToSceneScale(tool);
        return;
    }
    // Replaced only when nothing would be lost: no paint data (faces or
    // vertices), no cell triangles, and no volume holding material whose
    // surface is not built yet; otherwise the file is merged in.
    if (IsSceneEmpty() && SceneIsEmpty()) {
        if (!scene::LoadSceneFile(scene::AppScene, path.c_str())) scene::CurrentSceneName.Set("");
        scene::ShowSceneLoadLosses();
        return;
    }
    // Declared before the temporary scene: locals are destroyed in reverse order, so that scene is
    // released while the flag is still raised.
    MergeLoad flags;
    auto temporary = std::make_unique<scene::PaintScene>();
    // What a damaged file still held is merged too, and its losses told.
    scene::LoadSceneFile(*temporary, path.c_str());
    // Tests whether the file was opened, not the load's result, so that a partly read file is
    // still merged.
    if (scene::LastSceneLoad().opened) scene::AppScene.MergeFrom(*temporary);
    scene::ShowSceneLoadLosses();
}

bool MergeSceneVolumes(VoxTreeBranch*, const char* path) {
    if (!path || !*path) return false;
    auto temporary = std::make_unique<scene::PaintScene>();
    bool loaded = false;
    InstanceList before;
    {
        MergeLoad flags;
        VoxLayerTree.CollectInstances(before, false, true);
        // Move the existing ids out of the way of the file's.
        const uint32_t tick = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count());
        // These snapshots are taken before the load and are the means of telling old branches and
        // volumes from the file's afterwards.
        DynArray<VoxTreeBranch*> existing;
        CollectBranches(&VoxLayerTree, existing);
        DynArray<VolumeObject*> existingVolumes;
        for (int i = 0; i < VolumeList.Count(); ++i) existingVolumes.Add(VolumeList[i]);
        // Volumes and branches move by the same tick, so a branch's VobID still matches its
        // volume: with a tick of 1000, id 5 becomes 1005 in both. Unsigned addition wraps, where
        // signed overflow would be undefined.
        for (VolumeObject* v : existingVolumes) v->volumeId = int32_t(uint32_t(v->volumeId) + tick);
        for (VoxTreeBranch* b : existing) b->VobID = int32_t(uint32_t(b->VobID) + tick);
        loaded = scene::LoadSceneFile(*temporary, path);
        if (!loaded) comms::LogMessage("The scene file %s could not be merged.", path);
        // New volumes whose ids meet an existing one are renumbered.
        for (int i = 0; i < VolumeList.Count(); ++i) {
            VolumeObject* v = VolumeList[i];
            bool old = false;
            // Compared by pointer, since ids may coincide at this point.
            for (VolumeObject* e : existingVolumes) old = old || e == v;
            if (old) continue;
            // Checks against the whole list, so two new volumes sharing an id are separated too.
            // The new volume is the one renumbered; existing ones keep their shifted ids.
            for (int j = 0; j < VolumeList.Count(); ++j)
                if (j != i && VolumeList[j]->volumeId == v->volumeId) {
                    v->volumeId = FreshVolumeId(v->volumeId);
                    break;
                }
        }
        // Must follow the loop above, as volume ids are final only now.
        RefreshVobIds(&VoxLayerTree);
        const float loadedScale = temporary->DisplayScale;
        const float currentScale = scene::AppScene.DisplayScale;
        // The correction divides by the loaded scale, so zero, negative and non-finite values are
        // kept out here.
        if (loaded && std::isfinite(loadedScale) && loadedScale > 0 && std::fabs(loadedScale - currentScale) > 0.001f) {
            static const char* const kButtons[2] = {"Scale", "Don't_scale"};
            if (ui::ShowModalDialogKeys(" ", "Scene_has_different_scale", kButtons, 2, 0, nullptr, nullptr, nullptr,
                                        0) == 1) {
                // Read from left to right: undo the file's scale, add its shift, take off the
                // current shift, apply the current scale. With file scale 2 and shift 1, current
                // scale 10 and shift 0, x = 4 goes 2, 3, 30.
                const comms::cMat4 correction =
                    comms::cMat4::UniformScaling(1.0f / loadedScale) * comms::cMat4::Translation(temporary->ModelShift) *
                    comms::cMat4::Translation(-scene::AppScene.ModelShift) * comms::cMat4::UniformScaling(currentScale);
                // Collected anew because the tree now also holds the file's branches; the root and
                // the old ones are passed over below.
                DynArray<VoxTreeBranch*> all;
                CollectBranches(&VoxLayerTree, all);
                for (VoxTreeBranch* b : all) {
                    if (b == &VoxLayerTree) continue;
                    bool old = false;
                    for (VoxTreeBranch* e : existing) old = old || e == b;
                    if (old) continue;
                    const comms::cMat4 m = b->transform * correction;
                    b->SetBranchTransform(m);
                    // An instance moves its branch alone; the volume's own transform is written
                    // from a branch that is not an instance.
                    if (!b->Instance && b->volume) b->volume->SetTransform(m);
                }
            }
        }
    }
    // Done after a failed load too, because the existing ids have changed by then.
    InvalidateLayerPanel();
    return loaded;
}

// Remembers its folder under a different key from OpenMeshForMerge, so the two dialogs do not move
// each other's starting place. The merge result is not passed on; MergeSceneVolumes logs a failure
// itself.
void AskAndMergeSceneVolumes(VoxTreeBranch* branch) {
    static char folder[ui::kFolderBufferSize] = "UserData\\";
    ui::ExpandUserDataPath(folder);
    ui::OpenFileDialog dialog;
    dialog.SetFilter("qx files", "*.qx");
    dialog.SetDefaultExtension("qx");
    ui::GetRememberedFolder(ui::kSaveMeshFolderKey, folder);
    if (!ui::RunFileDialogRemembered(dialog, folder)) return;
    const std::string path = dialog.GetFileName() ? dialog.GetFileName() : "";
    if (path.empty()) return;
    ui::SetRememberedFolder(ui::kSaveMeshFolderKey, FolderOf(path).c_str());
    MergeSceneVolumes(branch, path.c_str());
}

}  // namespace voxel
