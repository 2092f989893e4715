// The guided automatic retopology (import, dense areas, guide strokes, the
// run) and the merge of its result into the paint model.

#include "voxel/layers/retopo_wizard.h"

#include <cmath>
#include <string>
#include <memory>

#include "ClassEngine/bitarray.h"
#include "comms/core/str.h"
#include "comms/render/render.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "paint/tools/length_units.h"
#include "paint/tools/tool_registry.h"
#include "retopo/auto/mesh_cleanup.h"
#include "retopo/auto/quad_mesher.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/tool/retopo_room_tool.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "voxel/tool/spatial.h"
#include "voxel/layers/model_preview.h"
#include "voxel/settings/param_records.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "paint/pens/selection_shapes.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

int AfterRetopologyChoice = -1;
bool RetopoWizardRunning = false;
bool SavedPenDepthLimit = false;

namespace {

// The run blocks the interface: its end is said in the hint line, with what
// it gave.
void ReportRetopologyResult() {
    const int faces = retopo::RetopoMeshFaceCount();
    const char* key = faces > 0 ? "AutoRetopologyDone" : "AutoRetopologyEmpty";
    // The count goes in place of "%d"; the text is never a format.
    std::string text = ui::GetLocalizedText(key);
    if (const size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(faces));
    ui::ShowTimedHint(text.c_str(), 6000);
}

}  // namespace

bool RetopoWizardSwitchesModes() { return RetopoWizardRunning; }

float RetopoImportScale(float intermediateKFaces, float projectedAreaSum) {
    if (!(projectedAreaSum > 0)) return 1.0f;
    const float s = std::sqrt(1000.0f * intermediateKFaces / projectedAreaSum);
    return std::isfinite(s) && s > 0 ? s : 1.0f;
}

bool AutoRetopoFromFile(const char* path) {
    if (!path || !*path) return false;
    // The tile's run hands its result over as it is: no merge left over from
    // a menu run of the layer.
    AfterRetopologyChoice = -1;
    scene::AppScene.Clear(false);
    std::unique_ptr<comms::PolyMesh> mesh(comms::cMeshIO::LoadMesh(path));
    if (!mesh) return false;
    retopo::CloseMeshHoles(*mesh, true, 10000000);
    QuadranParams2& params = EdgeLoopQuadParams();
    if (ui::ShowModalDialog(" ", "EgeLoopQuadParams", ui::DialogButtonsOkCancel, 0, &params) != 1) return false;
    float areas[3] = {0, 0, 0};
    MeshProjectedAreas(*mesh, areas);
    const float s = RetopoImportScale(params.IntermediateKFaces, 2.0f * (areas[0] + areas[1] + areas[2]));
    const comms::cStr name = comms::cStr(path).GetFileName();
    VoxTreeBranch* branch = VoxLayerTree.AddChildVolume(comms::cMat4::Identity, name.c_str());
    if (!branch || !branch->volume) return false;
    VolumeObject* volume = branch->volume;
    volume->SetTransform(comms::cMat4::Identity);
    CurrentVolume = volume;
    volume->MergeTransformedMesh(*mesh, comms::cMat4::ScalingXYZ(s, s, s), 0, false, false, false, 2, -1);
    volume->RefreshSurface();
    FrameVolume(*volume);
    paint::GeneralPen::SceneScale = s;
    // The voxelised model is quadrangulated by the method the application
    // option chooses, as the layer menu's run is.
    if (ui::opt::EdgeLoopFriendlyQuadrangulation)
        MarkDenseAreasStep();
    else
        RunClusterQuadrangulation(volume, nullptr, -1);
    return true;
}

void MarkDenseAreasStep() {
    paint::ActivateToolByName(paint::kVoxelToolName);
    RetopoWizardRunning = true;
    GetVoxelTool().SelectMode(53, true);
    SavedPenDepthLimit = paint::EnableFarPlane;
    paint::EnableFarPlane = false;
    ui::ShowModelessDialog("MarkDenseAreas", "RetopoWizard", &DenseAreaParams(), nullptr, DrawGuideStrokesStep, 0);
    RetopoWizardRunning = false;
}

void DrawGuideStrokesStep(int button) {
    if (button == 1) {
        paint::ActivateToolByName("RetopoTool");
        retopo::SetRetopoToolMode(12);
        ui::ShowModelessDialog("DrawGuideStrokes", "RetopoWizard", nullptr, nullptr, FinishAutoRetopology, 0);
    }
    paint::EnableFarPlane = SavedPenDepthLimit;
}

void FinishAutoRetopology(int button) {
    if (button != 1) return;
    const QuadranParams2& params = EdgeLoopQuadParams();
    // The run's progress box draws and presents frames of its own.
    ui::RunOutsideRenderedFrame([&] {
        retopo::RunAutoRetopology(params.IntermediateKFaces, params.ApproxPolycount,
                                  DenseAreaParams().DensityModulator, params.AdditionalSmoothing);
    });
    paint::ActivateToolByName("RetopoTool");
    retopo::FrameRetopoMesh();
    if (AfterRetopologyChoice != -1)
        if (VoxTreeBranch* branch = CurrentVoxTreeBranch()) branch->MergeRetopoIntoPaint(AfterRetopologyChoice);
    if (!CurrentVolume || !CurrentVolume->surfaceMode) GetVoxelTool().SelectMode(0, true);
    ReportRetopologyResult();
}

void VoxTreeBranch::MergeRetopoIntoPaint(int choice) {
    SetCurrentBranch(this, false);
    // Only the current volume stays shown while the retopology mesh is
    // merged; every volume and branch gets its flag back afterwards.
    InstanceList instances;
    VoxLayerTree.CollectInstances(instances, false, true);
    DynArray<uint8_t> volumeShown, branchShown;
    for (const VolumeInstance& e : instances) {
        volumeShown.Add(e.volume ? e.volume->visible : 0);
        branchShown.Add(e.branch ? uint8_t(e.branch->Visible) : 0);
    }
    for (const VolumeInstance& e : instances) {
        const bool keep = e.volume && e.volume == CurrentVolume;
        if (e.volume) e.volume->visible = keep;
        if (e.branch) e.branch->Visible = keep;
    }
    // The paint model's objects and faces are hidden so that the merge
    // takes only the retopology mesh.
    scene::PaintScene& paintScene = scene::AppScene;
    const int subObjects = paintScene.SubObjects.Count();
    DynArray<uint8_t> subObjectShown;
    for (int i = 0; i < subObjects; ++i) {
        scene::OneSubObject* o = paintScene.SubObjects[i];
        subObjectShown.Add(o && o->Visible);
        if (o) o->Visible = false;
    }
    const int faces = paintScene.Faces.NValues;
    BitArray faceShown;
    for (int i = 0; i < faces; ++i) {
        faceShown.Set(i, paintScene.Faces[i].Visible != 0);
        paintScene.Faces[i].Visible = 0;
    }
    // The merge writes the selected retopology faces only; the user's
    // switch comes back afterwards.
    retopo::RetopoTool& retopology = retopo::GlobalRetopoTool();
    retopology.OverrideMergeSelectedOnly(true);
    retopology.MergeIntoScene(choice);
    retopology.RestoreMergeSelectedOnly();
    for (int i = 0; i < instances.NValues; ++i) {
        if (instances[i].volume) instances[i].volume->visible = volumeShown[i];
        if (instances[i].branch) instances[i].branch->Visible = branchShown[i] != 0;
    }
    for (int i = 0; i < subObjects && i < paintScene.SubObjects.Count(); ++i)
        if (scene::OneSubObject* o = paintScene.SubObjects[i]) o->Visible = subObjectShown[i] != 0;
    for (int i = 0; i < faces && i < paintScene.Faces.NValues; ++i) paintScene.Faces[i].Visible = faceShown.Test(i);
    paintScene.ChangeMark = 1;
    paint::ActivateToolByName("StdPen");
}

}  // namespace voxel
