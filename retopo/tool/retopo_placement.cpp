// Geometry brought into the retopology mesh (the import dialog, clones and
// extrusions of the selection, each ending in a placement under the gizmo),
// the edge commands of the edge mode that wrap one mesh operation, the
// sharp-edge selection, and the baking of the retopology mesh.
#include <cmath>
#include <cstdio>
#include <string>

#include "ClassEngine/members.h"
#include "ClassEngine/slider_range.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "paint/bake/bake_tool.h"
#include "paint/tools/tool_registry.h"
#include "platform/win32/keyboard.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/mesh/bake_records.h"
#include "retopo/tool/retopo_room_tool.h"
#include "retopo/uv/uv_commands.h"
#include "retopo/uv/uv_dialog_records.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/options/option_values.h"
#include "ui/options/user_folders.h"

namespace retopo {

using comms::cVec3;

comms::cMat4 LastExtrudeAxes;

namespace {

cVec3 Unit(const cVec3& v) {
    const float len = v.Length();
    return len > 1e-12f && std::isfinite(len) ? v * (1.0f / len) : cVec3(0, 0, 0);
}

}  // namespace

bool ImportRetopoMesh() {
    GlobalRetopoTool().ImportRawMesh();
    return false;
}

void QuietRetopoMeshImport() {
    RetopoTool& tool = GlobalRetopoTool();
    tool.QuietImport = true;
    tool.ImportRawMesh();
    tool.QuietImport = false;
}

void RetopoTool::ImportRawMesh() {
    paint::ActivateToolByName("RetopoTool");
    std::string path;
    if (!RunMeshOpenDialog(&path)) return;
    PushRetopoUndo(0);
    ImportMeshFileToRetopo(path.c_str());
    if (QuietImport) {
        // The quiet import takes the model where it stands, as Enter over
        // the gizmo would, and asks nothing on the way.
        const bool asked = PlacementQuestions;
        PlacementQuestions = false;
        if (PendingImportMesh) FinishPlacement();
        PlacementQuestions = asked;
        FrameRetopoMesh();
    } else {
        ui::ShowTimedHint(ui::GetLocalizedText("MERGEOBJ_KEY_HINT"), 4000);
    }
}

void RetopoTool::TransformSelection() {
    PushRetopoUndo(0);
    BeginSelectionPlacement(nullptr);
}

void RetopoTool::CloneSelection() {
    const std::string path = ui::MakeUserDataPath("Temp/temp_clone.obj");
    MirrorSelection(Mesh);
    comms::PolyMesh mesh;
    Mesh.ExportSelectedToMesh(mesh, 0, path.c_str());
    comms::cMeshIO::SaveMesh(&mesh, path.c_str());
    ImportMeshFileToRetopo(path.c_str());
}

void RetopoTool::ExtrudeFree(bool place) {
    PushRetopoUndo(0);
    ExtrudeFaces(Mesh);
    RebuildFaceIndex();
    if (place) BeginSelectionPlacement(nullptr);
}

void RetopoTool::ExtrudeAlongNormal() {
    cVec3 sum(0, 0, 0);
    for (int f : Mesh.SelFaces)
        if (uint32_t(f) < uint32_t(Mesh.Faces.NValues)) sum += Mesh.Faces[f].Normal;
    const cVec3 n = Unit(sum);
    if (!(n.Length() > 0)) return;
    ExtrudeFree(false);
    // A normal along the view has no cross product with it: the camera's up
    // vector, then any axis off the normal, takes the view's place.
    cVec3 a = Unit(cVec3::Cross(n, paint::Stroke.ViewDir));
    if (!(a.Length() > 0)) a = Unit(cVec3::Cross(n, paint::Stroke.ViewUp));
    if (!(a.Length() > 0)) a = Unit(cVec3::Cross(n, std::fabs(n.x) < 0.9f ? cVec3(1, 0, 0) : cVec3(0, 1, 0)));
    const cVec3 b = Unit(cVec3::Cross(a, n));
    comms::cMat4 axes;
    axes.SetIdentity();
    const cVec3 rows[3] = {a, n, b};
    for (int r = 0; r < 3; ++r) {
        axes.At(r, 0) = rows[r].x;
        axes.At(r, 1) = rows[r].y;
        axes.At(r, 2) = rows[r].z;
        axes.At(r, 3) = 0;
    }
    LastExtrudeAxes = axes;
    BeginSelectionPlacement(&axes);
}

void RetopoTool::SpinEdges() {
    PushRetopoUndo(0);
    MirrorSelection(Mesh);
    retopo::SpinEdges(Mesh, 0);
    RebuildFaceIndex();
}

void RetopoTool::SpinEdgesBack() {
    PushRetopoUndo(0);
    retopo::SpinEdges(Mesh, 1);
    RebuildFaceIndex();
}

void RetopoTool::BevelEdges() { Bevel(Mesh); }

bool AskSharpEdges(ClusteredMesh& m) {
    EnterAngle& record = SharpEdgeAngleParams();
    static const char* const kButtons[] = {"Ok", "Cancel"};
    if (ui::ShowModalDialogKeys("SelSharp_HINT", "", kButtons, 2, 0, &record, nullptr, nullptr, 0) != 1) return false;
    SelectSharpEdges(m, record.CreaseAngle, record.OnlyCurrentGroup, record.OnlyCurrentUVSet);
    return true;
}

void RetopoTool::SelectSharpEdgesCommand() { AskSharpEdges(Mesh); }

void UV_map_Tool::MarkSharpEdgesAsSeams() {
    EnterAngle& record = SharpEdgeAngleParams();
    static const char* const kButtons[] = {"Ok", "Cancel"};
    if (ui::ShowModalDialogKeys("SelSharp_HINT", "", kButtons, 2, 0, &record, nullptr, nullptr, 0) != 1) return;
    // The selection's undo step also takes the seams back.
    SelectSharpEdges(Mesh, record.CreaseAngle, record.OnlyCurrentGroup, record.OnlyCurrentUVSet);
    for (const IntPair& e : Mesh.SelEdges) Mesh.SeamEdges.Replace(EdgeKey(e.a, e.b), 1);
    Mesh.SelEdges.NValues = 0;
    RebuildFaceIndex();
    Mesh.Changed = true;
}

void RetopoTool::BakeTexture() {
    if (Mesh.UVVerts.NValues == 0) {
        ui::ShowModalDialog("BAKING_REQUIRES_UV_SET", "", ui::DialogButtonsOk, 0);
        return;
    }
    comms::PolyMesh mesh;
    if (MergeSelectedOnly)
        Mesh.ExportSelectedToMesh(mesh, 0, nullptr);
    else
        Mesh.ExportShownToMesh(mesh, 0, nullptr, -1);
    const std::string path = ui::MakeUserDataPath("Temp\\BakeRetopoMesh.obj");
    SaveRetopoModelFile(mesh, path);
    // The room's bake tool lives as long as the program.
    static paint::BakeTextureTool* bake = new paint::BakeTextureTool;
    bake->Run(path.c_str());
}

void EditBakingParameters() {
    RetopoTool& tool = GlobalRetopoTool();
    const bool drawWires = tool.Mesh.DrawWires;
    RunScanDepthDialog();
    tool.Mesh.DrawWires = drawWires;
}

}  // namespace retopo
