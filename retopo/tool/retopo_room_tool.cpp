/*
 * Switches the retopology room between its work modes, tells the shared UV tool code what each
 * mode picks and previews, and saves and loads the mesh with its drawn strokes. One static tool
 * holds the state, and the free functions at the end reach it through GlobalRetopoTool. Mode
 * changes write UV_WorkMode, while the pick and preview answers ask GetWorkMode. Scene chunks and
 * store files carry the same content, mesh first and strokes second, and both are read back
 * through ReadToolState.
 */
#include "retopo/tool/retopo_room_tool.h"

#include <cmath>

#include "ClassEngine/binstream.h"
#include "app/input/input_queries.h"
#include "comms/core/log.h"
#include "comms/core/math.h"
#include "paint/pens/colour_ops.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/mesh_state.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_globals.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/file/scene_files.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/widget_tree.h"
#include "voxel/core/volume.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/layers/vox_tree.h"

namespace retopo {

// Must stay in step with the entries of GetModeList once its three starred headings are skipped:
// "TopToolAddQuads" is position 3 there, and ModeListOrder[3] is mode 4. Each mode from 1 to 17
// appears once, so GetModeIndex can search it backwards.
const int ModeListOrder[17] = {3, 13, 17, 4, 14, 15, 12, 7, 5, 9, 10, 8, 6, 11, 1, 2, 16};
// Modes 15, 16 and 17 are absent, so CycleMode neither reaches them nor moves away from them.
const int ModeCycleTable[14] = {3, 13, 4, 14, 12, 7, 5, 9, 10, 8, 6, 11, 1, 2};

namespace {

// The room's focus box, the last answer of GetFocusBounds.
float FocusBox[6] = {0, 0, 0, 0, 0, 0};

// A value in [-range, range] from the program's uniform generator.
float RandomSpread(float range) {
    const int n = comms::RandomIntInRange(0, 32768);
    // 16384 is the middle of the drawn range and maps to 0; with a range of 360, a draw of 24576
    // gives 180.
    return float(n - 16384) * range / 16384.0f;
}

// 256 more chart colours of random hue around a middle saturation and value.
void ExtendPalette() {
    for (int i = 0; i < 256; ++i) {
        // Saturation falls between 0.4 and 1.0 and value between 120 and 200, which keeps the
        // charts clear of grey and of black.
        float hsv[3] = {RandomSpread(360.0f), 0.7f + RandomSpread(0.3f), 160.0f + RandomSpread(40.0f)};
        float rgb[3];
        paint::HsvToRgb(hsv, rgb);
        // The colour is packed with a fourth component of 0, then its top byte is set to 255.
        ChartColors.Add(paint::PackColor(rgb[0], rgb[1], rgb[2], 0.0f) | 0xFF000000u);
    }
}

}  // namespace

QUIL_MEMBERS(RetopoTool)
QUIL_MEMBERS_END

RetopoTool::RetopoTool() {
    active = false;
    SecondFlag = true;
    Mesh.RetopoMode = true;
    Mesh.DrawWires = true;
    DrawsScene = true;
    UV_WorkMode = 3;
    // TweakAuto alone makes modes 6 and 13 pick vertices, edges and faces, so the specific
    // switches can start off.
    TweakAuto = true;
    TweakVerts = TweakFaces = TweakEdges = TweakEdgeLoops = TweakEdgeRings = false;
    SoftSplines = true;
}

RetopoTool& GlobalRetopoTool() {
    // Built on first use at start-up and destroyed at exit with the mesh.
    static RetopoTool tool;
    return tool;
}

void RegisterRetopoTool() { paint::RegisterTool(&GlobalRetopoTool(), "RetopoTool"); }

// ---------------------------------------------------------------------------
// Framework answers

void RetopoTool::OnActivate() {
    // A mesh that has faces is kept as it stands on entry; a faceless one is cleared and the
    // palette gets its extra colours.
    if (Mesh.Faces.Count() == 0) {
        Mesh.Clear();
        ExtendPalette();
    }
    Mesh.Changed = true;
    active = true;
}

void RetopoTool::OnDeactivate() {
    if (PreviewWidget) PreviewWidget->MarkDead();
    PreviewWidget = nullptr;
    // This tool's UV preview too goes with it, as the UV tool's does: kept
    // hidden at the retopology room's place, it would become the UV room's
    // preview there, over that room's tool column.
    ClosePreviewWindow();
    scene::AppScene.AuxMeshes.Clear();
    active = false;
}

paint::ToolIcon RetopoTool::GetIcon() {
    paint::ToolIcon icon = BasicTool::GetIcon();
    icon.index = 23;
    return icon;
}

bool RetopoTool::BuildOptionsPanel(ui::BaseWidget*) {
    // The tool declares no panel members: its modes and commands reach the
    // user through the mode and command bars and the pen panel.
    ModeMenuWidget = nullptr;
    return false;
}

int RetopoTool::GetPenPanelState() { return paint::SymmetryFlags + UV_WorkMode + int(uvBrush); }

int RetopoTool::GetMenuState() {
    // The six uv flags make a number from 0 to 63. Multiplied by 256 it stays clear of the lower
    // part, which reaches at most 72 for the listed modes (mode 12 with all three tweak switches
    // on).
    const int uv = int(uvFaces) + 2 * int(uvEdges) + 4 * int(uvVerts) + 8 * int(uvBrush) + 16 * int(uvBody) +
                   32 * int(uvTweak);
    return UV_WorkMode + 4 * int(TweakEdges) + 8 * int(TweakFaces) + 16 * int(TweakVerts) +
           32 * int(UV_WorkMode == 12) + 256 * uv;
}

void RetopoTool::GetObjectTransform(comms::cMat4* out) {
    if (out) *out = comms::cMat4::Identity;
}

void RetopoTool::GetFocusBounds(float out[6]) {
    // Starts inverted, so the first volume sets it and later ones widen it: x extents of -10 to 0
    // and 5 to 20 give -10 to 20.
    voxel::VolumeBox box = voxel::VolumeBox::Empty();
    DynArray<voxel::VolumeObject*> volumes;
    voxel::CollectVolumes(&voxel::VoxLayerTree, volumes);
    for (voxel::VolumeObject* v : volumes) {
        if (!v) continue;
        const voxel::VolumeBox b = v->GetMeshWorldBounds();
        for (int k = 0; k < 3; ++k) {
            box.min[k] = std::min(box.min[k], b.min[k]);
            box.max[k] = std::max(box.max[k], b.max[k]);
        }
    }
    // Still inverted means no volume contributed a box; a cube from -100 to 100 then gives the
    // view something to focus on.
    if (box.min[0] > box.max[0] || box.min[1] > box.max[1])
        for (int k = 0; k < 3; ++k) {
            box.min[k] = -100.0f;
            box.max[k] = 100.0f;
        }
    for (int k = 0; k < 3; ++k) {
        FocusBox[k] = box.min[k];
        FocusBox[k + 3] = box.max[k];
    }
    if (out)
        for (int k = 0; k < 6; ++k) out[k] = FocusBox[k];
}

// ---------------------------------------------------------------------------
// Modes

Enumerator* RetopoTool::GetModeList() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("RETOPOMODES");
    // The list lives in the registry under its name, so it is filled on the first request and
    // reused afterwards.
    if (e->GetCount() == 0) {
        static const char* const kEntries[20] = {
            "*Basic",           "TopToolAddPolygones",    "TopToolSelectAndOperate", "SelPath",
            "TopToolAddQuads",  "TopToolAddPoints",       "TopToolAddCaps",          "TopToolDrawStrokes",
            "TopToolTweakWithBrush", "*Tweak",            "TopToolDeletePolygones",  "TopToolDeleteEdges",
            "TopToolCollapseEdges",  "TopToolSplitEdges", "TopToolTweakVerts",       "TopToolSlideEdges",
            "*UV",              "TopToolMarkSeams",       "TopToolMarkEdgeLoops",    "UV_Path"};
        for (int i = 0; i < 20; ++i) e->Add(kEntries[i], i);
    }
    return e;
}

int RetopoTool::SetMode(int i) {
    // Runs before the checks, so the overlay goes even when the index is refused or the mode stays
    // the same.
    FreeOverlayMesh();
    if (i < 0 || i > 16) return 0;
    if (UV_WorkMode == ModeListOrder[i]) return 0;
    UV_WorkMode = ModeListOrder[i];
    if (paint::GetActiveTool() == this) paint::RebuildToolPanel();
    return 0;
}

int RetopoTool::GetModeIndex() {
    for (int i = 0; i < 17; ++i)
        if (ModeListOrder[i] == UV_WorkMode) return i;
    return 0;
}

bool RetopoTool::CycleMode(int step) {
    for (int i = 0; i < 14; ++i) {
        if (ModeCycleTable[i] != UV_WorkMode) continue;
        // The remainder of a negative number is negative in C++, hence the added 14: step -1 from
        // place 0 gives 13, mode 2, and step 1 from place 13 gives 0, mode 3.
        const int next = ((i + step) % 14 + 14) % 14;
        UV_WorkMode = ModeCycleTable[next];
        if (paint::GetActiveTool() == this) paint::RebuildToolPanel();
        // Leaving the loop is needed: with step 1, the next pass would find the mode just stored
        // and move it on again.
        break;
    }
    return true;
}

bool RetopoTool::PicksEdges() {
    const int m = GetWorkMode();
    switch (m) {
        case 1: case 2: case 3: case 4: case 8: case 9: case 10: case 11: case 17: return true;
        case 6: case 13: return TweakEdges || TweakEdgeLoops || TweakEdgeRings || TweakAuto;
        default: return false;
    }
}

bool RetopoTool::PicksVertices() {
    const int m = GetWorkMode();
    if (m == 3 || m == 12 || m == 14) return true;
    return (m == 6 || m == 13) && (TweakVerts || TweakAuto);
}

bool RetopoTool::PicksFaces() {
    const int m = GetWorkMode();
    if (m < 3 || m == 5) return true;
    // In mode 3 faces become pickable once the pending chain holds at least two entries; until
    // then vertices and edges are picked.
    if (m == 3) return PendingChain.NValues > 1;
    return (m == 6 || m == 13) && (TweakFaces || TweakAuto || TweakAutoPicked);
}

bool RetopoTool::PreviewsEdgeRing() {
    const int m = GetWorkMode();
    if (m == 8) return true;
    if (m == 6 || m == 9) return TweakEdgeRings;
    // The key is read at the moment of the call, so the answer can change while the mode stays the
    // same.
    if (m == 10) return TweakEdgeLoops || app::IsCtrlPressed();
    return false;
}

bool RetopoTool::PreviewsEdgeLoop() {
    const int m = GetWorkMode();
    if (m == 2) return true;
    if (m == 1) return app::IsShiftPressed();
    if (m == 6) return TweakEdgeLoops;
    // Not exclusive with the ring preview: in mode 9 with TweakEdgeRings on and Ctrl held, both
    // answers are true.
    if (m == 9 || m == 11) return TweakEdgeLoops || app::IsCtrlPressed();
    return false;
}

bool RetopoTool::KeepsSelection() {
    const int m = GetWorkMode();
    return m == 13 || m == 17;
}

bool RetopoTool::UsesBrush() {
    const int m = GetWorkMode();
    return m == 13 || m < 3;
}

// ---------------------------------------------------------------------------
// State

void RetopoTool::GetStoreKind(_str* kind, _str* extension) {
    if (kind) kind->string.Assign("Retopo");
    if (extension) extension->string.Assign("mesh");
}

void RetopoTool::SaveStoreFile(const char* path) {
    if (!path) return;
    MemoryBinStream stream;
    WriteSceneChunk(&stream);
    stream.SaveAs(path);
}

bool RetopoTool::LoadStoreFile(const char* path) {
    if (!path) return false;
    MemoryBinStream stream;
    stream.Open(path);
    if (stream.Size() == 0) {
        comms::LogMessage("Retopo store file %s: nothing to read\n", path);
        return false;
    }
    stream.SetReadPos(0);
    // Checked before the undo step is pushed, so an unreadable file leaves both the current mesh
    // and the undo list alone.
    if (!RetopoMeshStateReadable(stream)) {
        comms::LogMessage("Retopo store file %s: not a mesh record that can be read\n", path);
        return false;
    }
    PushRetopoUndo(0);
    return ReadToolState(stream);
}

void RetopoTool::WriteSceneChunk(BinStream* stream) {
    if (!stream) return;
    // ReadToolState reads in this same order; a change here needs the same change there.
    WriteRetopoMeshState(Mesh, *stream);
    Strokes.Write(*stream);
}

void RetopoTool::ReadSceneChunk(BinStream* stream) {
    if (stream) ReadToolState(*stream);
}

bool RetopoTool::ReadToolState(BinStream& stream) {
    if (!ReadRetopoMeshState(Mesh, stream, false)) {
        // A damaged record leaves an empty mesh rather than a half-read one,
        // even while a model is being opened.
        comms::LogMessage("RetopoTool: the retopology mesh record was refused; the mesh is cleared\n");
        const bool retopo = Mesh.RetopoMode;
        // The flag is lowered just for Clear and then put back, so the emptied mesh is still the
        // retopology mesh.
        Mesh.RetopoMode = false;
        Mesh.Clear();
        Mesh.RetopoMode = retopo;
        ClearStrokes();
        Mesh.Changed = true;
        return false;
    }
    const int strokesBefore = Strokes.StrokeList.Count();
    bool sound = true;
    if (!Strokes.Read(stream)) {
        // Strokes read before the damage are dropped with it.
        while (Strokes.StrokeList.Count() > strokesBefore) Strokes.StrokeList.RemoveMember(Strokes.StrokeList.Count() - 1);
        // A failed stroke read still counts as sound when the stream is used up, as for a record
        // that ends right after the mesh. Otherwise the answer is false, yet the mesh that was
        // read is kept.
        sound = stream.ReadPos() >= stream.Size();
    }
    if (Mesh.RetopoMode) Mesh.ValidateTopology(false);
    // Follows the validation, so that the index is built from the mesh as validated.
    RebuildFaceIndex();
    Mesh.Changed = true;
    return sound;
}

// ---------------------------------------------------------------------------
// What the rest of the program asks of the retopology tool

UV_map_Tool* GetRetopoTool() { return &GlobalRetopoTool(); }

ClusteredMesh* RetopoMesh() { return &GlobalRetopoTool().Mesh; }

int RetopoToolMode() { return GlobalRetopoTool().UV_WorkMode; }

bool RetopoAddsPolygons() { return GlobalRetopoTool().UV_WorkMode == 3; }

// Takes a work mode, not a list position: 13 here selects what SetMode(1) does. The number is
// stored as given, so callers must pass a real mode.
void SetRetopoToolMode(int mode) {
    RetopoTool& tool = GlobalRetopoTool();
    if (tool.UV_WorkMode == mode) return;
    tool.UV_WorkMode = mode;
    if (paint::GetActiveTool() == &tool) paint::RebuildToolPanel();
}

bool RetopoMeshIsEmpty() {
    const RetopoTool& tool = GlobalRetopoTool();
    const ClusteredMesh& m = tool.Mesh;
    // Freed vertices keep their slots in Positions, so 10 positions with 10 free ones count as
    // none. A pending import or a selection under transformation also makes the mesh count as not
    // empty.
    return m.Faces.Count() == 0 && m.Positions.Count() - m.FreeVerts.Count() <= 0 && m.LoosePoints.Count() == 0 &&
           tool.Strokes.StrokeList.Count() == 0 && !tool.PendingImportMesh && !tool.TransformingSelection;
}

void FrameRetopoMesh() {
    const ClusteredMesh& m = GlobalRetopoTool().Mesh;
    comms::cBounds box = comms::cBounds::Empty();
    for (int f = 0; f < m.Faces.Count(); ++f) {
        if (!m.Faces[f].Shown) continue;
        int entries = 0;
        ForEachRingEntry(m.FaceVerts, f, [&](int v) {
            // The first entry of a face's ring is not taken as a corner: of the entries 7, 4, 9, 2
            // just 4, 9 and 2 are looked up. Indices outside Positions are passed over.
            if (entries++ > 0 && v >= 0 && v < m.Positions.Count()) box.Extend(m.Positions[v]);
        });
    }
    // With no shown face, the box handed over is still the empty one.
    scene::FrameWorldBox(box);
}

int RetopoMeshFaceCount() { return GlobalRetopoTool().Mesh.Faces.Count(); }

}  // namespace retopo
