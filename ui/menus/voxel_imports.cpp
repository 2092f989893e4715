// The imports into the voxel room: a model (or a relief made from pictures)
// handed to the voxel tool's merge mode, and the simple imports that place,
// scale and apply it in one step.
#include "ui/menus/voxel_imports.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/slider_range.h"
#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "comms/core/log.h"
#include "comms/io/polymesh.h"
#include "paint/tools/tool_registry.h"
#include "retopo/auto/mesh_cleanup.h"
#include "scene/model/paint_scene.h"
#include "ui/options/app_options.h"
#include "ui/menus/file_menu.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/tool/area_dab.h"
#include "voxel/layers/merge_files.h"
#include "voxel/layers/model_preview.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/tool/tool_services.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

using comms::cBounds;
using comms::cMat4;
using comms::cVec3;

// Compared with the scene's DisplayScale by plain inequality, without a tolerance, so the
// slightest difference makes the imports place a model by the scene instead of fitting it.
float ReferenceSceneScale = 1.0f;
float TinyModelImportScale = 1.0f;

namespace {

constexpr int kEnter = 13;

FloatSliderRange g_weightRange{0.0f, 1.0f, 0.5f, 1.0f, 0};
// Shared by the six texture fields of ImAsMeshParam, so a change here alters the filter of all of
// them.
char g_pictureFilter[] = "load:*.tga;*.bmp;*.png;*.jpg;*.tif;*.tiff";

cMat4 Identity() {
    cMat4 m;
    m.SetIdentity();
    return m;
}

// Raises a flag for a scope and puts the previous value back.
struct RaisedFlag {
    explicit RaisedFlag(bool& f) : flag(f), saved(f) { flag = true; }
    // Restoring the saved value instead of writing false lets scopes over the same flag nest, and
    // it also covers the early returns taken when no model was loaded.
    ~RaisedFlag() { flag = saved; }
    bool& flag;
    bool saved;
};

// Run before a placement is written, so that the reset cannot undo a matrix meant for the new
// model.
void EnterVoxelRoom() {
    paint::ActivateToolByName("VOX_SCULPT_TOOL");
    voxel::ResetMergeTransforms();
}

// The current volume when it can take the import, else a new one.
voxel::VolumeObject* ReuseOrAddVolume() {
    // IsReusableVolume accepts null, so a missing current volume simply leads to a new one.
    if (IsReusableVolume(voxel::CurrentVolume)) return voxel::CurrentVolume;
    return voxel::GetVoxelTool().AddNewVolume();
}

// The voxel tool in its merge mode with the model the user picks (or the
// dropped file); the model, null when none was loaded.
comms::PolyMesh* RunMergeDialog() {
    voxel::VoxelSculptTool& tool = voxel::GetVoxelTool();
    tool.ProcessInput();
    // Mode 31 is the merge mode, and it has to be selected before a mesh is handed over.
    tool.SelectMode(31, true);
    // A copy of the text, not a kept pointer, because MergeMeshPath is overwritten below. It is
    // written back after the opening, so neither a dropped file's path nor one set by the dialog
    // stays behind.
    const std::string saved = voxel::MergeMeshPath.c_str();
    if (!PendingVoxelImportFile.empty()) voxel::MergeMeshPath.Set(PendingVoxelImportFile.c_str());
    voxel::OpenMeshForMerge(tool);
    voxel::MergeMeshPath.Set(saved.c_str());
    return voxel::CurrentMergeObject();
}

void SetMergeMatrices(const cMat4& m) { voxel::GetVoxelTool().CHandler.CP.placement[3] = m; }

// The scene's own placement when its scale is not the reference scale,
// else the fit of the model's bounds with the factor k.
void PlaceBySceneOrBounds(const comms::PolyMesh& mesh, float k) {
    const scene::PaintScene& s = scene::AppScene;
    SetMergeMatrices(Identity());
    // In a scene with its own scale the model has to line up with what is already there, so k and
    // the bounds play no part and TinyModelImportScale keeps its value.
    if (s.DisplayScale != ReferenceSceneScale) {
        SetMergeMatrices(ScenePlacementMatrix(s.DisplayScale, s.ModelShift));
        return;
    }
    bool tiny = false;
    const cMat4 m = FitByBoundsMatrix(MeshBounds(mesh), k, &tiny);
    // Judged on the box before k is applied: a diagonal of 0.4 gives 1000, one of exactly 0.5
    // gives 1.
    TinyModelImportScale = tiny ? 1000.0f : 1.0f;
    Options().SaveAllOptions(false, true, true);
    SetMergeMatrices(m);
}

// Confirms the merge through the tool's own key handler, so the placement and the merge flags must
// be set before this call.
void Apply() { voxel::GetVoxelTool().OnKeyDown(kEnter); }

// Integer division: 40,000 entries give 10,000, and fewer than four give 0. The callers derive
// their clean-up arguments from it.
int PolygonListQuarter(const comms::PolyMesh& mesh) { return mesh.polygons.count / 4; }

bool SimpleImport(bool surface) {
    RaisedFlag simple(voxel::SimpleImportActive);
    EnterVoxelRoom();
    voxel::VolumeObject* volume = ReuseOrAddVolume();
    // The branch below is looked up as the current one, so it is changed only when the import
    // really goes into the current volume.
    if (!surface && volume && volume == voxel::CurrentVolume) {
        volume->surfaceMode = 0;
        if (voxel::VoxTreeBranch* branch = voxel::CurrentVoxTreeBranch()) branch->VoxSurf = false;
    }
    comms::PolyMesh* mesh = RunMergeDialog();
    // Cleared after the dialog and before the null check, so values left by an earlier import do
    // not linger even when nothing was loaded.
    voxel::MergeWithoutVoxelizing = false;
    voxel::MergeAsSkin = false;
    if (!mesh) return true;
    const int n = PolygonListQuarter(*mesh);
    // With 40,000 polygon entries n is 10,000: the first pass gets 10, the second 100 for a solid
    // and 20 for a surface.
    retopo::CleanUpMeshFirstPass(*mesh, n / 1000);
    const int root = int(std::sqrt(double(n)));
    retopo::CleanUpMeshSecondPass(*mesh, surface ? int(std::sqrt(double(n)) / 5) : root);
    // Counted after both clean-up passes, so the fit factor follows the mesh that is really
    // merged.
    const int vertices = mesh->positions.count;
    if (surface) {
        PlaceBySceneOrBounds(*mesh, SurfaceFitFactor(vertices, voxel::MeshSurfaceArea(*mesh)));
        voxel::MergeToSeparateInstances = false;
        voxel::MergeToSeparateVolumes = false;
        voxel::MergeWithoutVoxelizing = true;
    } else {
        float areas[3];
        voxel::MeshProjectedAreas(*mesh, areas);
        PlaceBySceneOrBounds(*mesh, SolidFitFactor(vertices, areas));
    }
    Apply();
    // Comes after Apply, because the Enter key has to reach the tool while it is still in the
    // merge mode. 41 ends a surface import, 5 a solid one.
    voxel::GetVoxelTool().SelectMode(surface ? 41 : 5, true);
    app::Frame().rebuildRequest = true;
    return true;
}

// Skips nulls and lists a volume once, at its first place in the tree. Without this, the cell sum
// of the vertex-painting import could count a volume twice and the repair import could request its
// polygon count twice.
std::vector<voxel::VolumeObject*> TreeVolumes() {
    DynArray<voxel::VolumeObject*> list;
    voxel::CollectVolumes(&voxel::VoxLayerTree, list);
    std::vector<voxel::VolumeObject*> out;
    for (voxel::VolumeObject* v : list)
        if (v && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    return out;
}

}  // namespace

QUIL_MEMBERS(ImAsMeshParam)
AddMember<_str>(&TopTexture, "TopTexture", "class", sizeof(_str), g_pictureFilter);
AddMember<_str>(&TopBumpTexture, "TopBumpTexture", "class", sizeof(_str), g_pictureFilter);
QUIL_DELIMITER("D");
AddMember<_str>(&BottomTexture, "BottomTexture", "class", sizeof(_str), g_pictureFilter);
AddMember<_str>(&BottomBumpTexture, "BottomBumpTexture", "class", sizeof(_str), g_pictureFilter);
QUIL_DELIMITER("D");
AddMember<_str>(&StrencilTexture, "StrencilTexture", "class", sizeof(_str), g_pictureFilter);
AddMember<_str>(&BottomStrencilTexture, "BottomStrencilTexture", "class", sizeof(_str), g_pictureFilter);
// Added by hand to attach the slider range; the three floats below are registered without one.
AddMember<CtrlFSlider>(&TopBottomWeight, "TopBottomWeight", "float", sizeof(float), &g_weightRange);
QUIL_DELIMITER("D");
QUIL_MEMBER(_float, TaperAngle);
QUIL_MEMBER(_float, BasicThickness);
QUIL_MEMBER(_float, BumpThickness);
QUIL_MEMBERS_END

ImAsMeshParam& ImageAsMeshSettings() {
    // The dialog edits this one object in place, so the entries of one run are there again at the
    // next.
    static ImAsMeshParam* params = new ImAsMeshParam();  // kept until exit
    return *params;
}

bool IsReusableVolume(const voxel::VolumeObject* v) {
    // An empty volume that was moved or scaled is refused, since the import would then be subject
    // to that transform. The null test must stay first.
    return v && v->TriangleCount() == 0 && v->volumeToWorld.ApproxEqual(Identity(), 1e-6f);
}

// The left factor acts first: with s = 2 and c = (1, 0, 0) the point (3, 0, 0) goes to (4, 0, 0).
// Swapping the factors would give 5.
cMat4 ScenePlacementMatrix(float s, const cVec3& c) { return cMat4::Translation(-c) * cMat4::UniformScaling(s); }

cMat4 FitByBoundsMatrix(const cBounds& box, float k, bool* tiny) {
    const cVec3 d = box.max - box.min;
    // Empty bounds show as a maximum below the minimum. A flat box with a zero side is not empty
    // and is still centred.
    const bool empty = d.x < 0 || d.y < 0 || d.z < 0;
    if (tiny) *tiny = !empty && d.Length() < 0.5f;
    cVec3 offset(0, 0, 0);
    if (!empty) {
        const cVec3 centre = (box.min + box.max) * 0.5f;
        // Each axis decides alone: a box from 10 to 14 shifts by -12, while one from -1 to 5 holds
        // zero and stays, although its centre is 2. A side lying exactly on zero also stays.
        for (int axis = 0; axis < 3; ++axis)
            if (box.min[axis] > 0 || box.max[axis] < 0) offset[axis] = -centre[axis];
    }
    // Keeps a useless factor out of the matrix; a mesh without vertices, for example, gets 0 from
    // SolidFitFactor and is left at its own size.
    if (!std::isfinite(k) || k <= 0) k = 1.0f;
    return cMat4::Translation(offset) * cMat4::UniformScaling(k);
}

// Scaling by k multiplies areas by k squared, so this brings the projected areas to about four
// square units per vertex: 10,000 vertices and areas summing to 399.9 give 10. The 0.1 prevents a
// division by zero.
float SolidFitFactor(int vertices, const float a[3]) {
    return std::sqrt(4.0f * float(vertices) / (std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2]) + 0.1f));
}

// Aims at two square units of surface per vertex: 5,000 vertices on an area of 100 give a factor
// of 10.
float SurfaceFitFactor(int vertices, float area) {
    // A model without area keeps its size.
    return area > 0 ? std::sqrt(2.0f * float(vertices) / area) : 1.0f;
}

float RepairFitFactor(int vertices, bool shell, float area, const float a[3]) {
    const float v = float(std::max(vertices, 100000));
    // A shell is measured by its surface alone, a solid by its projections alone. A shell of area
    // 333 with 2,000 vertices has h = 100 and counts as 100,000 vertices, which gives about 63.2.
    const float h = shell ? 0.3f * area + 0.1f : std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2]) + 0.1f;
    return std::sqrt(4.0f * v / h);
}

// Takes in positions that no polygon uses, so one stray vertex widens the box and can change the
// centring.
cBounds MeshBounds(const comms::PolyMesh& mesh) {
    cBounds b = cBounds::Empty();
    for (const cVec3& p : mesh.positions) b.Extend(p);
    return b;
}

// Leaves the model in the merge mode for the user to place and confirm; nothing is applied here. A
// current volume is kept whatever it holds, and the transforms are reset only when there is none.
bool ImportForVoxelizing() {
    paint::ActivateToolByName("VOX_SCULPT_TOOL");
    if (!voxel::CurrentVolume) {
        voxel::ResetMergeTransforms();
        voxel::GetVoxelTool().AddNewVolume();
    }
    RunMergeDialog();
    app::Frame().rebuildRequest = true;
    return true;
}

bool SimpleImportForVoxelizing() { return SimpleImport(false); }

bool SimpleImportForSurfaceVoxelizing() { return SimpleImport(true); }

bool ImportMeshForRepair(bool volume, bool cleanUp, bool shell, bool keepPolycount) {
    (void)keepPolycount;
    RaisedFlag simple(voxel::SimpleImportActive);
    EnterVoxelRoom();
    voxel::VolumeObject* target = ReuseOrAddVolume();
    if (target && !voxel::InSurfaceMode(target)) target->EnterSurfaceMode();
    voxel::VoxelSculptTool& tool = voxel::GetVoxelTool();
    const int finalMode = volume ? 5 : 41;
    tool.SelectMode(finalMode, true);
    comms::PolyMesh* mesh = RunMergeDialog();
    voxel::MergeWithoutVoxelizing = false;
    voxel::MergeAsSkin = false;
    if (!mesh) return true;
    // The floor keeps the clean-up argument at 30 or more, where the simple imports can pass 0 for
    // a small model.
    const int n = std::max(PolygonListQuarter(*mesh), 30000);
    if (cleanUp) retopo::CleanUpMeshFirstPass(*mesh, n / 1000);
    float areas[3];
    voxel::MeshProjectedAreas(*mesh, areas);
    PlaceBySceneOrBounds(*mesh, RepairFitFactor(mesh->positions.count, shell, voxel::MeshSurfaceArea(*mesh), areas));

    // Taken before Apply, so that the loop after it can tell which volumes the merge added or
    // changed.
    std::vector<std::pair<voxel::VolumeObject*, int32_t>> before;
    for (voxel::VolumeObject* v : TreeVolumes()) before.emplace_back(v, v->TriangleCount());
    voxel::MergeToSeparateVolumes = false;
    {
        // Raised for the merge alone; the inner block ends before the polygon counts are
        // requested.
        RaisedFlag simpleMode(app::Flags().simpleVoxelMode);
        Apply();
    }
    for (voxel::VolumeObject* v : TreeVolumes()) {
        // The pointers noted earlier are only compared, not followed, so an entry whose volume the
        // merge removed is never touched.
        auto was = std::find_if(before.begin(), before.end(), [v](const auto& e) { return e.first == v; });
        if (was != before.end() && was->second == v->TriangleCount()) continue;
        if (volume) v->RequestPolycount(true, shell);
    }
    // Selected again because RunMergeDialog moved the tool to mode 31 after the first call.
    tool.SelectMode(finalMode, true);
    app::Frame().rebuildRequest = true;
    return true;
}

bool ImportForRepair(bool voxels, bool cleanUp, bool shell, bool option0, bool) {
    // In the simple mode only the choice between voxels and surface counts; the other arguments
    // are ignored.
    if (app::Flags().simpleVoxelMode) return voxels ? SimpleImportForVoxelizing() : SimpleImportForSurfaceVoxelizing();
    return ImportMeshForRepair(voxels, cleanUp, shell, option0);
}

bool ImportForRepairAsVoxels() { return SimpleImportForVoxelizing(); }

bool ImportForRepairPlain() { return SimpleImportForSurfaceVoxelizing(); }

bool ImportForVertexPainting() {
    EnterVoxelRoom();
    // Adds a volume even when the current one is empty, unlike the simple and repair imports.
    voxel::GetVoxelTool().AddNewVolume();
    const scene::PaintScene& s = scene::AppScene;
    SetMergeMatrices(ScenePlacementMatrix(s.DisplayScale, s.ModelShift));
    comms::PolyMesh* mesh = RunMergeDialog();
    voxel::MergeWithoutVoxelizing = true;
    if (!mesh) return true;
    int64_t cells = 0;
    for (voxel::VolumeObject* v : TreeVolumes()) cells += v->cells.NodesInUse();
    // Rescales only when no volume holds cells and the scene is at the reference scale; otherwise
    // the scene placement set before the dialog stands, so the model matches what exists.
    if (cells == 0 && s.DisplayScale == ReferenceSceneScale) {
        const float area = voxel::MeshSurfaceArea(*mesh);
        const int vertices = mesh->positions.count;
        // One square unit per vertex: 10,000 vertices on an area of 100 give a factor of 10. The
        // model is not centred here.
        if (vertices > 0 && area > 0) SetMergeMatrices(cMat4::UniformScaling(std::sqrt(float(vertices) / area)));
    }
    Apply();
    voxel::GetVoxelTool().SelectMode(41, true);
    app::Frame().rebuildRequest = true;
    return true;
}

bool MergeGameVoxelReference() {
    PrepareGameSampleFolder();
    app::Flags().vertexPaintImportEnabled = true;
    app::Flags().simpleVoxelMode = true;
    ImportForVertexPainting();
    app::Flags().simpleVoxelMode = false;
    return true;
}

bool ImportImageAsMesh() {
    ImAsMeshParam& p = ImageAsMeshSettings();
    if (DialogButtonsOkCancel.empty()) InitDialogButtonSets();
    // Any answer but 1 leaves without building a mesh.
    if (ShowModalDialog("ImageAsMesh_HINT", " ", DialogButtonsOkCancel, 0, &p) != 1) return true;
    // An empty bottom stencil takes the top one, so both sides are cut alike. This is written into
    // the shared settings.
    if (p.BottomStrencilTexture.c_str()[0] == 0) p.BottomStrencilTexture.Set(p.StrencilTexture.c_str());
    comms::PolyMesh* mesh = voxel::BuildImageReliefMesh(
        p.TopTexture.c_str(), p.TopBumpTexture.c_str(), p.BottomTexture.c_str(), p.BottomBumpTexture.c_str(),
        p.StrencilTexture.c_str(), p.BottomStrencilTexture.c_str(), p.BasicThickness, p.BumpThickness, p.TaperAngle,
        p.TopBottomWeight);
    if (!mesh) {
        comms::LogMessage("The pictures give no relief to import.");
        return true;
    }
    paint::ActivateToolByName("VOX_SCULPT_TOOL");
    if (!voxel::CurrentVolume) {
        voxel::ResetMergeTransforms();
        voxel::GetVoxelTool().AddNewVolume();
    }
    voxel::VoxelSculptTool& tool = voxel::GetVoxelTool();
    tool.ProcessInput();
    tool.SelectMode(31, true);
    voxel::SetMergeObject(mesh, cVec3(0, 0, 0));
    voxel::MergeWithoutVoxelizing = true;
    // Asks the tool what it holds after the hand-over. The relief then keeps its own size and
    // waits in the merge mode, as no Apply follows.
    if (voxel::CurrentMergeObject()) {
        SetMergeMatrices(Identity());
        app::Frame().rebuildRequest = true;
    }
    return true;
}

}  // namespace ui
