#include "retopo/uv/uv_map_tool.h"

#include <cstdio>
#include <cstring>

#include "ClassEngine/binstream.h"
#include "ClassEngine/members.h"
#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/core/log.h"
#include "comms/io/polymesh.h"
#include "comms/render/mesh.h"
#include "paint/tools/store_files.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/mesh_state.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/uv/uv_commands.h"
#include "retopo/uv/uv_globals.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panels.h"

namespace retopo {

int CtrlToolMode = 8;
int ShiftToolMode = 9;
int CtrlShiftToolMode = 3;

namespace {

UV_map_Tool* RememberedTool = nullptr;

// The name of the work-mode list, filled on first use.
const char* WorkModes() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("UVWORKMODE");
    if (e->GetCount() == 0) {
        e->AddName("MARK_CLUSTERS");
        e->AddName("MARK_EDGES");
        e->AddName("MARK_LOOPS");
    }
    return "UVWORKMODE";
}

void Command(UV_map_Tool* tool, const char* name, void (UV_map_Tool::*f)()) {
    if (auto* command = _method<UV_map_Tool>::Make(f))
        tool->RegisterMember(tool, command, tool, name, nullptr, tool->GetClassName(), 0, -1);
}

}  // namespace

QUIL_MEMBERS(UV_map_Tool)
EnumeratorRegistry::GetOrCreate("UV");
// Bound by offset, so every instance (the retopology tool, a tool made
// from the class) edits its own mode, not the first instance's.
QUIL_INDEX_MEMBER(UV_WorkMode, WorkModes());
Command(this, "ClearClusters", &UV_map_Tool::ClearClustersCommand);
Command(this, "ClearEdges", &UV_map_Tool::ClearEdgesCommand);
Command(this, "AutoEdges", &UV_map_Tool::AutoEdgesCommand);
Command(this, "ApplyUV", &UV_map_Tool::ApplyUVCommand);
// Shown while faces are selected (member mask 2).
SetPendingStatic();
::RegisterMember<Delimiter>(this, &GlobalDelimiter(), "OverSelected", nullptr, 2);
::RegisterMember<Delimiter>(this, &PanelDelimiter, "D");
::RegisterMember<Delimiter>(this, &PanelDelimiter, "2");
Command(this, "STORE_UV", &UV_map_Tool::StoreUVCommand);
Command(this, "RESTORE_UV", &UV_map_Tool::RestoreUVCommand);
// The list of recent "UV" store files, bound to the pick every tool with
// store files shares: choosing a file there loads it into the tool.
SetPendingStatic();
RegisterMember(this, GetTypeHandler<_index>(), &paint::RecentStoreFilePick(), "", EnumeratorRegistry::GetOrCreate("UV"),
               GetClassName(), 0, -1);
QUIL_MEMBERS_END

UV_map_Tool::UV_map_Tool() {
    RegisterMembers();
    Mesh.DrawWires = true;
    Mesh.RetopoMode = false;
    GrowChartColors(256);
}

UV_map_Tool::~UV_map_Tool() {
    PreviewJob.Join();
    if (RememberedTool == this) RememberedTool = nullptr;
    FreeOverlayMesh();
}

void UV_map_Tool::ProcessInput() {
    PreviewJob.Adopt();
    // The symmetry caches follow the mesh and the symmetry settings; the
    // partner map is rebuilt only when its stamp changed.
    Mesh.CheckStateStamp();
    Mesh.BuildMirrorVerts(false);
    RunFrameHook();
}

// ---------------------------------------------------------------------------
// Queries

float UV_map_Tool::TextureAspect() {
    const scene::PaintScene& s = scene::AppScene;
    const int set = Mesh.CurUVSet;
    if (IgnoreAspect || set < 0 || set >= s.UVSets.Count() || !s.UVSets[set]) return 1.0f;
    const scene::RTUVSet& uv = *s.UVSets[set];
    return uv.TexSizeX > 0 ? float(uv.TexSizeY) / float(uv.TexSizeX) : 1.0f;
}


int UV_map_Tool::GetWorkMode() {
    if (UV_WorkMode != 14) return UV_WorkMode;
    const bool ctrl = app::IsCtrlPressed(), shift = app::IsShiftPressed();
    if (ctrl && shift) return CtrlShiftToolMode;
    if (ctrl) return CtrlToolMode;
    if (shift) return ShiftToolMode;
    return 14;
}

// ---------------------------------------------------------------------------
// Drawn strokes

void UV_map_Tool::PickUpStrokeEnd(const comms::cVec3& point) {
    scene::DrawnStrokeSet& set = Strokes;
    if (set.StrokeDragActive) return;
    // No option gates the pick-up: the Ctrl press of the stroke mode asks
    // for it exactly when a stroke is to be continued.
    ClassArray<scene::OneDrawnStroke>& list = set.StrokeList;
    const int count = list.Count();
    for (int i = 0; i < count && i < list.Count(); ++i) {
        scene::OneDrawnStroke* s = list[i];
        if (!s || s->Points.Count() == 0) continue;
        bool atStart;
        if (ScreenDistance(s->Points[0].Position, point) < 8.0f)
            atStart = true;
        else if (ScreenDistance(s->Points[s->Points.Count() - 1].Position, point) < 8.0f)
            atStart = false;
        else
            continue;
        std::swap(list.Values[i], list.Values[list.Count() - 1]);
        s->DrawAtFront = atStart;
        s->Finished = false;
        set.NextPointStartsStroke = false;
    }
}

void UV_map_Tool::DropPickedStroke() {
    scene::DrawnStrokeSet& set = Strokes;
    if (set.PickedStroke >= 0 && set.PickedStroke < set.StrokeList.Count())
        set.StrokeList.RemoveMember(set.PickedStroke);
    set.PickedStroke = -1;
}

void UV_map_Tool::ClearStrokes() { Strokes.StrokeList.ResetMembers(&Strokes.StrokeList); }

// ---------------------------------------------------------------------------
// Hooks

void UV_map_Tool::OnActivate() {
    active = true;
    scene::PaintScene& s = scene::AppScene;
    if (Mesh.Faces.Count() == 0 || app::IsCtrlPressed()) {
        Mesh.Clear();
        BuildFromPaintScene(Mesh, s, true);
    } else {
        const int n = std::min(Mesh.Positions.Count(), s.Vertices.Count());
        for (int i = 0; i < n; ++i) Mesh.Positions[i] = s.Vertices[i].Position * s.DisplayScale;
    }
    Mesh.Changed = true;
    MeshFromScene = true;
    SceneTopology = SceneTopologyOf(s);
    RememberScenePositions();
}

void UV_map_Tool::RememberScenePositions() {
    const scene::PaintScene& s = scene::AppScene;
    ScenePositions.NValues = 0;
    for (int i = 0; i < s.Vertices.Count(); ++i) ScenePositions.Add(s.Vertices[i].Position * s.DisplayScale);
}

void UV_map_Tool::FollowScenePositions() {
    const scene::PaintScene& s = scene::AppScene;
    const int n = std::min({Mesh.Positions.Count(), s.Vertices.Count(), ScenePositions.Count()});
    for (int i = 0; i < n; ++i) {
        const comms::cVec3 now = s.Vertices[i].Position * s.DisplayScale;
        if (now.x == ScenePositions[i].x && now.y == ScenePositions[i].y && now.z == ScenePositions[i].z) continue;
        Mesh.Positions[i] = now;
        ScenePositions[i] = now;
    }
}

void UV_map_Tool::OnSceneMeshesCreated() {
    Mesh.Changed = true;
    if (!MeshFromScene) return;
    scene::PaintScene& s = scene::AppScene;
    const uint64_t topology = SceneTopologyOf(s);
    if (MeshWritingScene == &Mesh) {
        SceneTopology = topology;
        RememberScenePositions();
        return;
    }
    // The same faces with vertices moved (a sculpt undone): the wire takes
    // the scene's new places, only where the scene moved them.
    if (topology == SceneTopology) {
        FollowScenePositions();
        return;
    }
    // An undo, merge or import replaced the scene's faces: the mesh would
    // otherwise point at corners and vertices that are no longer there.
    BuildFromPaintScene(Mesh, s, true);
    SceneTopology = topology;
    RememberScenePositions();
}

void UV_map_Tool::OnDeactivate() {
    active = false;
    // The preview belongs to the UV modes of this tool: it goes with it.
    ClosePreviewWindow();
    MeshFromScene = false;
    FollowPlacementGizmo();
    FreeOverlayMesh();
    DropIdleGizmo();
}

bool UV_map_Tool::OnRightDoubleClick() { return OnMiddleDoubleClick(); }

bool UV_map_Tool::BuildOptionsPanel(ui::BaseWidget* panel) {
    return ui::BuildToolParamsPanel(panel, "UVMAP_TOOL", this);
}

void UV_map_Tool::GetStoreKind(_str* kind, _str* extension) {
    if (kind) kind->string.Assign("UV");
    if (extension) extension->string.Assign("uv");
}

void UV_map_Tool::SaveStoreFile(const char* path) {
    if (!path) return;
    MemoryBinStream stream;
    WriteRetopoMeshState(Mesh, stream);
    Strokes.Write(stream);
    stream.SaveAs(path);
}

bool UV_map_Tool::LoadStoreFile(const char* path) {
    if (!path) return false;
    MemoryBinStream stream;
    stream.Open(path);
    if (stream.Size() == 0) {
        comms::LogMessage("UV store file %s: nothing to read\n", path);
        return false;
    }
    stream.SetReadPos(0);
    if (!RetopoMeshStateReadable(stream)) {
        comms::LogMessage("UV store file %s: not a mesh record that can be read\n", path);
        return false;
    }
    // The mesh as it was stays one undo away; a retopology mesh with faces
    // receives the stored mesh and strokes beside its own.
    PushRetopoUndo(0);
    if (!ReadRetopoMeshState(Mesh, stream, false)) return false;
    Strokes.Read(stream);
    RebuildFaceIndex();
    return true;
}

void UV_map_Tool::WriteSceneChunk(BinStream* stream) {
    if (stream) WriteRetopoMeshState(Mesh, *stream);
}

void UV_map_Tool::ReadSceneChunk(BinStream* stream) {
    if (!stream) return;
    if (!ReadRetopoMeshState(Mesh, *stream, false)) return;
    RebuildFaceIndex();
    if (Mesh.RetopoMode) Mesh.ValidateTopology(false);
}

// ---------------------------------------------------------------------------
// Commands of the panel

void UV_map_Tool::ClearClustersCommand() { ClearUVClusters(*this); }
void UV_map_Tool::ClearEdgesCommand() { ClearUVSeams(*this); }
void UV_map_Tool::AutoEdgesCommand() { AutoUVSeams(*this); }
void UV_map_Tool::ApplyUVCommand() { Mesh.ApplyUVSetsToScene(1, 0, 0); }

Enumerator* UV_map_Tool::GetCommandList() { return UVCommandList(*this, false); }
void UV_map_Tool::RunCommand(int i) { RunUVCommandCode(*this, UVCommandCode(i, false)); }

// "STORE_UV" and "RESTORE_UV": the layout goes to and comes from a "UV" store
// file (GetStoreKind), chosen in the store folder's dialogs.
void UV_map_Tool::StoreUVCommand() { paint::StoreToolData(this); }
void UV_map_Tool::RestoreUVCommand() { paint::RestoreToolData(this); }

// ---------------------------------------------------------------------------
// The tool in use

UV_map_Tool& GlobalUVMapTool() {
    // Built on first use at start-up and destroyed at exit with the mesh.
    static UV_map_Tool tool;
    return tool;
}

UV_map_Tool* GetUVMapTool() {
    if (auto* active = dynamic_cast<UV_map_Tool*>(paint::GetActiveTool())) {
        RememberedTool = active;
        return active;
    }
    if (RememberedTool) return RememberedTool;
    return GetRetopoTool();
}

void ForgetRememberedUVTool() { RememberedTool = nullptr; }

void RegisterUVMapTool() { paint::RegisterTool(&GlobalUVMapTool(), "uv_mapper_tool"); }

ClusteredMesh* UVToolMesh() {
    UV_map_Tool& tool = GlobalUVMapTool();
    return tool.MeshFromScene ? &tool.Mesh : nullptr;
}

int UvToolMode() { return GetUVMapTool()->UV_WorkMode; }

void InitClusteredFace(ClusteredFace& face) {
    face.Shown = true;
    face.Group = GetUVMapTool()->Mesh.CurGroup;
    face.UVSet = 0;
}

void RebuildUVToolMeshFromScene() {
    UV_map_Tool& tool = GlobalUVMapTool();
    if (!tool.MeshFromScene) return;
    BuildFromPaintScene(tool.Mesh, scene::AppScene, true);
    tool.SceneTopology = SceneTopologyOf(scene::AppScene);
    tool.RememberScenePositions();
}

const ClusteredMesh* MeshWritingScene = nullptr;

uint64_t SceneTopologyOf(const scene::PaintScene& s) {
    uint64_t h = 1469598103934665603ull;
    for (uint64_t n : {uint64_t(s.Faces.Count()), uint64_t(s.Corners.Count()), uint64_t(s.Vertices.Count()),
                       uint64_t(s.PolygonCorners.NodesInUse()), uint64_t(s.FaceCorners.NodesInUse())})
        h = (h ^ n) * 1099511628211ull;
    return h;
}


// ---------------------------------------------------------------------------
// Drawing in the 3D view

void DrawFaceOutline(const ClusteredMesh& mesh, int face, uint32_t colour) {
    const float d = GetUVMapTool()->RetopoExtrusion;
    auto lifted = [&](int v) {
        const comms::cVec3 n = v >= 0 && v < mesh.Normals.Count() ? mesh.Normals[v] : comms::cVec3(0, 0, 0);
        return mesh.PositionOf(v) + n * d;
    };
    UniHash<int, int>::Iterator it;
    mesh.FaceVerts.BeginKey(face, it);
    const int* previous = mesh.FaceVerts.NextValue(it);
    if (!previous) return;
    int p = *previous;
    while (const int* v = mesh.FaceVerts.NextValue(it)) {
        app::DrawLine3D(lifted(p), lifted(*v), colour, colour);
        p = *v;
    }
}

void DrawVertexMarker(const ClusteredMesh& mesh, int vertex, uint32_t colour) {
    if (vertex < 0 || vertex >= mesh.Positions.Count()) return;
    const float d = GetUVMapTool()->RetopoExtrusion;
    const comms::cVec3 n = vertex < mesh.Normals.Count() ? mesh.Normals[vertex] : comms::cVec3(0, 0, 0);
    const comms::cVec3 p = mesh.Positions[vertex] + n * d;
    app::DrawDebugMarker(p.x, p.y, p.z, 4.0f, colour);
}

}  // namespace retopo
