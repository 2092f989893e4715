/*
 * Lets the user pick a pair of faces, runs the pairing walk from it, and copies paint across the
 * resulting pairs by command or by pen. Clicks and loaded data both fill the seed pairs and then
 * start the walk. The picks, pairs and settings live in the one state that Symm() returns, which
 * the registered panel members point into as well. Drawing also drives the pen: RenderScene runs
 * the pen copy step while the pen paints. Store files and scene chunks hold the face count and the
 * seeds, and the pairing is worked out again on loading.
 */
#include "retopo/tool/topo_symm_tool.h"

#include <algorithm>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/render/batches.h"
#include "paint/fill/fill_members.h"
#include "paint/tools/mask_commands.h"
#include "paint/tools/store_files.h"
#include "paint/tools/std_pen_tool.h"
#include "paint/tools/tool_registry.h"
#include "retopo/tool/symmetry_cache.h"
#include "scene/file/paint_undo.h"
#include "scene/file/scene_files.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/localized_text.h"
#include "ui/panels/panels.h"
#include "ui/options/text_draw.h"
#include "voxel/brush/tool_input.h"

namespace retopo {

using comms::cVec3;
using scene::PaintScene;

// Created on the first call and not destroyed at exit, so the member addresses handed out at
// registration stay valid for the life of the program.
SymmState& Symm() {
    static SymmState* state = new SymmState();
    return *state;
}

namespace {

// The name of the work-mode list, filled on first use.
const char* WorkModeList() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("SCWORKMODE");
    // The count test keeps the two names from being added again when the members are registered
    // another time.
    if (e->GetCount() == 0) {
        e->AddName("SC_MARK_POLY");
        e->AddName("SC_PEN_COPY");
    }
    return "SCWORKMODE";
}

void Command(TopoSymmTool* tool, const char* name, void (TopoSymmTool::*f)()) {
    if (auto* command = _method<TopoSymmTool>::Make(f)) {
        paint::fillreg::NextFlags(false);
        tool->RegisterMember(tool, command, tool, name, nullptr, tool->GetClassName(), 0, -1);
    }
}

// The corner positions of a face in display units, the ring closed.
void FacePolyline(const PaintScene& s, int face, DynArray<cVec3>& out) {
    out.NValues = 0;
    DynArray<int> ring;
    FaceRing(s, face, ring);
    // Negative ring entries are left out, which joins their neighbours directly. A full quad gives
    // five points and so four lines, the last one back to the start.
    for (int v : ring)
        if (v >= 0) out.Add(s.Vertices[v].Position * s.DisplayScale);
}

void HighlightFace(const PaintScene& s, int face, uint32_t colour) {
    if (face < 0 || face >= s.Faces.NValues) return;
    DynArray<cVec3> points;
    FacePolyline(s, face, points);
    // Lines queued earlier are drawn out first, while their own depth setting still holds; the
    // second flush does the same for this outline. The depth test stays off afterwards, so a
    // caller that needs it has to turn it on again.
    comms::RenderSystem::FlushAll();
    comms::RenderSystem::SetDepthTest(false);
    for (int k = 1; k < points.NValues; ++k) comms::RenderSystem::QueueWorldLine(points[k - 1], points[k], colour, colour);
    comms::RenderSystem::FlushAll();
}

// Only queues the lines: the caller chooses the depth setting and flushes.
void DrawFaceOutline(const PaintScene& s, int face, uint32_t colour) {
    if (face < 0 || face >= s.Faces.NValues) return;
    DynArray<cVec3> points;
    FacePolyline(s, face, points);
    for (int k = 1; k < points.NValues; ++k) comms::RenderSystem::QueueWorldLine(points[k - 1], points[k], colour, colour);
}

bool PickValid(const PaintScene& s) { return s.PenHit.Hit != 0; }

int FaceUnderPointer(const PaintScene& s) {
    const int f = s.PenHit.Face;
    // A stored hit may lie outside the present face range; -1 then makes PickFace and the hover
    // drawing do nothing.
    return f >= 0 && f < s.Faces.NValues ? f : -1;
}

}  // namespace

QUIL_MEMBERS(TopoSymmTool)
    paint::fillreg::PrepareHandlers();
    paint::fillreg::NextFlags(true);
    AddIndexMember(&Symm().WorkMode, "SCWorkMode", WorkModeList());
    Command(this, "CopyRedToBlue", &TopoSymmTool::CopyRedToBlue);
    Command(this, "CopyBlueToRed", &TopoSymmTool::CopyBlueToRed);
    Command(this, "FlipLayer", &TopoSymmTool::FlipLayer);
    paint::fillreg::NextFlags(true);
    AddMember<_bool>(&Symm().CopyFreeze, "CopyFreeze", "bool", sizeof(bool));
    paint::fillreg::NextFlags(false);
    ::RegisterMember<Delimiter>(this, &panelSeparator, "D", nullptr);
    paint::RegisterStoreMembers(this, "STORE_SYMM", &TopoSymmTool::StoreSymm, "RESTORE_SYMM",
                                &TopoSymmTool::RestoreSymm, "SymmState");
QUIL_MEMBERS_END

namespace {

// A copy across the application's scene as one undo step.
void CopyWithUndo(bool fromBlue, bool oneWay) {
    // Without a pairing nothing is copied, and no empty undo step is pushed either.
    if (Symm().RedFaces.NValues == 0) return;
    CopyAcross(scene::AppScene, fromBlue, oneWay);
    scene::PushSurfaceUndo(true);
}

}  // namespace

void TopoSymmTool::CopyRedToBlue() { CopyWithUndo(false, true); }
void TopoSymmTool::CopyBlueToRed() { CopyWithUndo(true, true); }
void TopoSymmTool::FlipLayer() { CopyWithUndo(false, false); }
void TopoSymmTool::StoreSymm() { paint::StoreToolData(this); }
void TopoSymmTool::RestoreSymm() { paint::RestoreToolData(this); }

paint::ToolIcon TopoSymmTool::GetIcon() {
    paint::ToolIcon icon = paint::GetDefaultToolIcon();
    icon.index = 7;
    return icon;
}

bool TopoSymmTool::BuildOptionsPanel(ui::BaseWidget* panel) { return ui::BuildToolParamsPanel(panel, "SYMM_TOOL", this); }

bool TopoSymmTool::IsListed() { return scene::AppScene.Vertices.NValues > 0; }

// Rebuilds the face origin map from the present scene and arms picking with the first face. Seeds
// and pairs from earlier use are kept.
void TopoSymmTool::OnActivate() {
    SymmState& st = Symm();
    st.FaceOriginMap.NValues = 0;
    BuildFaceOriginMap(scene::AppScene, st.FaceOriginMap);
    st.PickStage = 1;
    active = true;
}

// Emptying RedFaces is what switches the symmetry off: the copy commands, the pen step and
// TopoSymmetryReady all test it. The seed pairs stay, so Enter can run the walk from them again.
void TopoSymmTool::ResetState() {
    SymmState& st = Symm();
    st.RedFaces.NValues = st.BlueFaces.NValues = 0;
    st.FaceOriginMap.NValues = 0;
    st.SideTable.Clear();
}

void TopoSymmTool::PickFace(PaintScene& s, int face, bool secondary) {
    SymmState& st = Symm();
    if (st.WorkMode != kSymmMarkPoly || st.PickStage == 0 || face < 0) return;
    if (st.SeedPairs.NValues == 0) st.SeedPairs.Add(SymmSeed{});
    SymmSeed& seed = st.SeedPairs[0];
    // Stage 1 with the left button sets First, and the right button sets the opposite one; in
    // stage 2 the roles are swapped. Only the seed at index 0 is edited, so further seeds from a
    // loaded file remain. The walk runs after each pick, and the stage then alternates whichever
    // button was used.
    const bool first = (st.PickStage == 1) != secondary;
    (first ? seed.First : seed.Second) = face;
    RunPairingWalk(s);
    st.PickStage = st.PickStage == 1 ? 2 : 1;
}

bool TopoSymmTool::OnLeftButtonDown() {
    PaintScene& s = scene::AppScene;
    // The input test keeps a click meant for a panel from picking the face behind it.
    if (PickValid(s) && !app::IsUiCapturingInput()) PickFace(s, FaceUnderPointer(s), false);
    return false;
}

bool TopoSymmTool::OnRightButtonDown() {
    PaintScene& s = scene::AppScene;
    if (PickValid(s) && !app::IsUiCapturingInput()) PickFace(s, FaceUnderPointer(s), true);
    return false;
}

bool TopoSymmTool::OnKeyDown(int key) {
    // Escape sets stage 0, which ends picking and the hover highlight until the tool is activated
    // again. Enter repeats the walk from the present seeds. With a modifier held, both keys are
    // left unhandled.
    if (key == 27 && voxel::NoModifierKeysDown()) {
        Symm().PickStage = 0;
        return true;
    }
    if (key == 13 && voxel::NoModifierKeysDown()) {
        RunPairingWalk(scene::AppScene);
        return true;
    }
    return false;
}

// The drawing order follows the depth setting: highlights without the depth test, side outlines
// with it, then the mirrored point and the pen step. The hover colour shows which face the left
// button would set next.
void TopoSymmTool::RenderScene() {
    BasicTool::RenderScene();
    PaintScene& s = scene::AppScene;
    SymmState& st = Symm();
    const bool valid = PickValid(s);
    const int under = FaceUnderPointer(s);
    if (st.PickStage != 0 && valid && under >= 0) {
        HighlightFace(s, under, st.PickStage == 1 ? 0xAFFF0000u : 0xAF0000FFu);
        if (st.WorkMode == kSymmMarkPoly) {
            const char* text = ui::GetLocalizedText(st.PickStage == 1 ? "PICK_FACE1" : "PICK_FACE2");
            float pointer[2] = {0, 0}, at[2] = {0, 0};
            app::GetCursorPos2D(pointer);
            app::CursorPos2DToClient(pointer, at);  // the text drawer counts from the top
            // Half the text width centres the line on the pointer: at 300 with a text 120 wide it
            // starts at 240.
            const int x = int(at[0]) - ui::GetTextWidth(text) / 2;
            int limit = 10000;  // one line: a wrap width of 0 would set every letter on a line of its own
            ui::DrawTextEx(x, int(at[1]) - 40, text, 12, 0xFFFFFFFFu, &limit, 0, 0, true);
            app::RestoreDefaultRenderState();
        }
    }
    for (const SymmSeed& p : st.SeedPairs) {
        HighlightFace(s, p.First, 0xFFFF0000u);
        HighlightFace(s, p.Second, 0xFF0000FFu);
    }
    // HighlightFace has left the depth test off. The outlines need it so that the surface hides
    // those behind it, and they are flushed before it goes off again.
    comms::RenderSystem::SetDepthTest(true);
    UniHash<int, int>::Iterator it;
    st.SideTable.Begin(it);
    while (auto* node = st.SideTable.NextNode(it))
        DrawFaceOutline(s, node->key, node->value == 1 ? 0xFF0000FFu : 0xFFFF0000u);
    comms::RenderSystem::FlushAll();
    comms::RenderSystem::SetDepthTest(false);
    if (valid && under >= 0) {
        cVec3 point, normal;
        // Only the point is used, so the normal passed in is a mere filler. Nothing is drawn when
        // the face has no partner or its corners are coplanar.
        if (MirrorPickPoint(s, s.PenHit.Point, cVec3(0, 0, 1), under, &point, &normal))
            app::DrawDebugSphere(point.x, point.y, point.z, 1.0f, 0xFF00FF00u, false);
    }
    // One pen step per drawn frame, for as long as the pen paints.
    if (st.WorkMode == kSymmPenCopy && valid && paint::PenToolPaintsNow() && !app::IsUiCapturingInput())
        PenCopyStep(s);
}

// ---- store file and scene chunk

void TopoSymmTool::GetStoreKind(_str* kind, _str* extension) {
    if (kind) kind->Set("SymmState");
    if (extension) extension->Set("symm");
}

void TopoSymmTool::SaveStoreFile(const char* path) { SaveSymmStateFile(path, scene::AppScene.Faces.NValues); }
bool TopoSymmTool::LoadStoreFile(const char* path) { return LoadSymmStateFile(scene::AppScene, path); }

void TopoSymmTool::WriteSceneChunk(BinStream* stream) {
    // While a scene file is being handled, its own scene supplies the face count; otherwise the
    // application's scene does.
    const PaintScene* s = scene::SceneFileScene ? scene::SceneFileScene : &scene::AppScene;
    if (stream) WriteSymmChunk(*stream, s->Faces.NValues);
}

void TopoSymmTool::ReadSceneChunk(BinStream* stream) {
    PaintScene* s = scene::SceneFileScene ? scene::SceneFileScene : &scene::AppScene;
    if (stream) ReadSymmChunk(*s, *stream, chunkEnd);
}

namespace {

void WritePairs(BinStream& out, int faceCount) {
    const SymmState& st = Symm();
    // Layout: face count, pair count, then two 4-byte face indices per pair. Two pairs take 4 + 4
    // + 16 = 24 bytes, and a store file puts its 4-byte tag in front, which makes 28. An index of
    // -1 is written as 0xFFFFFFFF and read back as -1.
    out.WriteDWORD(faceCount);
    out.WriteDWORD(st.SeedPairs.NValues);
    for (const SymmSeed& p : st.SeedPairs) {
        out.WriteDWORD(p.First);
        out.WriteDWORD(p.Second);
    }
}

// Reads N and the pairs after the face count; bytes: what the stream holds
// from here. The pairs replace the seeds and the walk runs.
bool ReadPairs(PaintScene& s, BinStream& in, int64_t bytes, const char* what) {
    if (bytes < 4) {
        hooks::Log("%s: the pair count is missing", what);
        return false;
    }
    const uint32_t n = in.ReadDWORD();
    // Each pair takes 8 bytes after the 4 of the count: 20 bytes hold (20 - 4) / 8 = 2 pairs, so
    // an announced 5 is cut to 2. This keeps a damaged count from reserving or reading beyond the
    // data.
    const int64_t held = (bytes - 4) / 8;
    if (int64_t(n) > held) hooks::Log("%s: %u pairs announced, %lld present; the rest is left out", what, n, (long long)held);
    const int64_t count = std::min<int64_t>(n, held);
    SymmState& st = Symm();
    // The old seeds are dropped only here, after the count has been read, so data refused earlier
    // leaves the present symmetry as it was.
    st.SeedPairs.NValues = 0;
    st.SeedPairs.Reserve(int(count));
    const int faces = s.Faces.NValues;
    // An index outside the model becomes -1 instead of dropping the pair, so the other face and
    // the order of the seeds are kept.
    auto face = [&](uint32_t v) { return int32_t(v) >= 0 && int32_t(v) < faces ? int(int32_t(v)) : -1; };
    for (int64_t i = 0; i < count; ++i) {
        SymmSeed p;
        p.First = face(in.ReadDWORD());
        p.Second = face(in.ReadDWORD());
        st.SeedPairs.Add(p);
    }
    RunPairingWalk(s);
    return true;
}

}  // namespace

bool SaveSymmStateFile(const char* path, int faceCount) {
    if (!path) return false;
    MemoryBinStream out;
    out.WriteDWORD(int(kSymmTag));
    WritePairs(out, faceCount);
    out.SaveAs(path);
    return true;
}

bool LoadSymmStateFile(PaintScene& s, const char* path) {
    if (!path) return false;
    MemoryBinStream in;
    in.Open(path);
    const int size = in.Size();
    in.SetReadPos(0);
    // Eight bytes cover the tag and the face count read below; the pair count is checked in
    // ReadPairs.
    if (size < 8) {
        hooks::Log("Symmetry file \"%s\": too short or missing", path);
        return false;
    }
    if (in.ReadDWORD() != kSymmTag) {
        hooks::Log("Symmetry file \"%s\": not a symmetry file", path);
        return false;
    }
    const uint32_t count = in.ReadDWORD();
    // Face indices mean something only on the model they were saved from, so another face count
    // refuses the file before any state changes. An equal count is the only check made of the
    // model.
    if (count != uint32_t(s.Faces.NValues)) {
        hooks::Log("Symmetry file \"%s\": made for %u faces, the model has %d", path, count, s.Faces.NValues);
        return false;
    }
    return ReadPairs(s, in, size - 8, "Symmetry file");
}

void WriteSymmChunk(BinStream& stream, int faceCount) { WritePairs(stream, faceCount); }

bool ReadSymmChunk(PaintScene& s, BinStream& stream, int end) {
    const int start = stream.ReadPos();
    // A negative end means that the chunk reaches to the end of the stream. The remaining length
    // is measured from the present read position, so the stream has to stand at the face count.
    const int64_t bytes = int64_t(end >= 0 ? end : stream.Size()) - start;
    if (bytes < 4) return false;
    const uint32_t count = stream.ReadDWORD();
    if (count != uint32_t(s.Faces.NValues)) {
        hooks::Log("Symmetry chunk for %u faces, the model has %d: skipped", count, s.Faces.NValues);
        return false;
    }
    return ReadPairs(s, stream, bytes - 4, "Symmetry chunk");
}

// ---- the tool and the services of other rooms

TopoSymmTool& GetTopoSymmTool() {
    static TopoSymmTool* tool = new TopoSymmTool();
    return *tool;
}

void RegisterTopoSymmTool() { paint::RegisterTool(&GetTopoSymmTool(), "TopoSymmTool"); }

// Frees the vertex frames alone; seeds, pairs and face lists stay usable.
void DiscardSymmetryCache() { Symm().VertexFrames.Free(); }

bool TopoSymmetryReady() { return Symm().RedFaces.NValues > 0; }

void MirrorCurrentLayer(int pairList, bool exchange) {
    // An exchange ignores pairList. Otherwise 1 copies from blue to red and any other value from
    // red to blue, each as one undo step.
    if (exchange)
        CopyWithUndo(false, false);
    else
        CopyWithUndo(pairList == 1, true);
}

void TopoSymmPenCopyStep() { PenCopyStep(scene::AppScene); }

// Takes the frame once, at the first corner of the face under the pointer. When that face has no
// usable partner the rows keep their former values, so the result has to be tested.
bool TopoSymmFrame::Prepare() {
    MirrorMap map;
    if (!map.BuildForFaceUnderPointer(scene::AppScene)) return false;
    const comms::cMat3 f = map.MapFrame(map.FaceOrigin);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rows[r][c] = f.m[3 * r + c];
    return true;
}

// Hands back the rows stored by the last successful Prepare, which therefore has to come first;
// the point passed in is not used.
comms::cMat3 TopoSymmFrame::LocalLinearMap(const comms::cVec3&) const {
    // The mapping is linear between the two faces: its frame is the same at
    // every point.
    comms::cMat3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[3 * r + c] = rows[r][c];
    return m;
}

}  // namespace retopo
