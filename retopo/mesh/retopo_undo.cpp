#include "retopo/mesh/retopo_undo.h"

#include <cstring>
#include <utility>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "comms/core/log.h"
#include "retopo/mesh/mesh_state.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/file/undo_store.h"
#include "voxel/primitives/geometric_prims.h"

namespace retopo {

using comms::cVec3;

namespace {

constexpr uint32_t kRetopoStepTag = MakeFourCC("CLMS");
constexpr uint32_t kTransformerStepTag = MakeFourCC("TRUN");

void WriteList(BinStream& s, const DynArray<int>& list) {
    s.WriteDWORD(list.NValues);
    if (list.NValues) s.Write(list.Values, 4 * list.NValues);
}

// A list whose count fits in the bytes left; false (out untouched) when not.
bool ReadList(BinStream& s, DynArray<int>& out) {
    if (s.Size() - s.ReadPos() < 4) return false;
    const int n = int(s.ReadDWORD());
    if (n < 0 || int64_t(n) * 4 > int64_t(s.Size()) - s.ReadPos()) return false;
    out.NValues = 0;
    out.Reserve(n);
    for (int i = 0; i < n; ++i) out.Add(int(s.ReadDWORD()));
    return true;
}

void WriteFloats(BinStream& s, const float* f, int n) {
    for (int i = 0; i < n; ++i) {
        int32_t v;
        std::memcpy(&v, f + i, 4);
        s.WriteDWORD(v);
    }
}

void ReadFloats(BinStream& s, float* f, int n) {
    for (int i = 0; i < n; ++i) {
        const int32_t v = int32_t(s.ReadDWORD());
        std::memcpy(f + i, &v, 4);
    }
}

// The upkeep after the mesh was read back.
void AfterRead(ClusteredMesh& mesh) {
    mesh.RebuildFreeLists();
    mesh.DropOutOfRangeSelections();
    mesh.RebuildUVEdgeFaces();
    mesh.Changed = true;
}

// The rest of a step in memory: the step files are read front to back only,
// and the record is checked before the mesh changes.
void TakeRest(BinStream& from, MemoryBinStream& to) {
    const int n = from.Size() - from.ReadPos();
    if (n <= 0 || !to.Reserve(n)) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    const int got = from.Read(bytes.data(), n);
    if (got > 0) to.Write(bytes.data(), got);
    to.SetReadPos(0);
}

class RetopoUndo final : public scene::BasicUndoMaker {
public:
    uint32_t GetTag() override { return kRetopoStepTag; }
    void Apply(BinStream& step) override {
        MemoryBinStream in;
        TakeRest(step, in);
        // The present state becomes the reverse of this step.
        PushRetopoUndo(0);
        UV_map_Tool* tool = GetUVMapTool();
        ClusteredMesh& mesh = tool->Mesh;
        const int uvSet = mesh.CurUVSet, group = mesh.CurGroup;
        if (in.Size() - in.ReadPos() < 8) {
            comms::LogMessage("Retopology undo step: truncated, nothing restored\n");
            return;
        }
        const int pathState = int(in.ReadDWORD());
        const int workMode = int(in.ReadDWORD());
        DynArray<int> pathVerts, pathPoints;
        if (!ReadList(in, pathVerts) || !ReadList(in, pathPoints) || in.Size() - in.ReadPos() < 4) {
            comms::LogMessage("Retopology undo step: the path lists run past the step, nothing restored\n");
            return;
        }
        const int selectionOnly = int(in.ReadDWORD());
        if (!RetopoMeshStateReadable(in)) {
            comms::LogMessage("Retopology undo step: the mesh record cannot be read, nothing restored\n");
            return;
        }
        // The stored work mode comes back without the mode-change hooks.
        tool->UV_WorkMode = workMode;
        if (selectionOnly == 0) {
            mesh.Clear();
            tool->ClearStrokes();
        }
        mesh.PathPoints = std::move(pathPoints);
        mesh.PathCursor = pathState;
        mesh.PathVerts = std::move(pathVerts);
        mesh.CurUVSet = uvSet;
        mesh.CurGroup = group;
        ReadRetopoMeshState(mesh, in, true);
        // After a selection record the strokes reader meets its closing 0.
        tool->Strokes.Read(in);
        // A polygon being built names vertices of the mesh that was replaced.
        tool->PendingChain.NValues = 0;
        AfterRead(mesh);
    }
};

class TransformerUndo final : public scene::BasicUndoMaker {
public:
    uint32_t GetTag() override { return kTransformerStepTag; }
    void Apply(BinStream& step) override {
        MemoryBinStream in;
        TakeRest(step, in);
        if (voxel::CubPrimClose* g = PlacementGizmo) {
            PushTransformerUndo();
            if (in.Size() - in.ReadPos() < kGizmoFrameBytes) {
                comms::LogMessage("Placement undo step: truncated, the gizmo stays\n");
                return;
            }
            // The selection follows the gizmo; the mesh record stays unread.
            voxel::CubePlacer& p = g->CP;
            cVec3 axes[3], pos;
            for (cVec3& a : axes) ReadFloats(in, &a.x, 3);
            ReadFloats(in, &pos.x, 3);
            ReadFloats(in, p.placement[3].m, 16);
            p.SetBox(pos, axes[0], axes[1], axes[2], p.SideA, p.SideB, p.SideC);
            p.GetFrame(p.previousFrame);
            return;
        }
        // The gizmo was closed since: the step restores the mesh, and the
        // reverse is a mesh step, so that a redo finds a record of its own.
        PushRetopoUndo(0);
        if (in.Size() - in.ReadPos() < kGizmoFrameBytes) {
            comms::LogMessage("Placement undo step: truncated, nothing restored\n");
            return;
        }
        in.SetReadPos(in.ReadPos() + kGizmoFrameBytes);
        ClusteredMesh& mesh = GetUVMapTool()->Mesh;
        if (ReadRetopoMeshState(mesh, in, true)) AfterRead(mesh);
    }
};

}  // namespace

void PushRetopoUndo(int kind) {
    UV_map_Tool* tool = GetUVMapTool();
    ClusteredMesh& mesh = tool->Mesh;
    const bool selectionOnly = kind != 0;
    MemoryBinStream s;
    s.WriteDWORD(int(kRetopoStepTag));
    s.WriteDWORD(mesh.PathCursor);
    s.WriteDWORD(tool->UV_WorkMode);
    WriteList(s, mesh.PathVerts);
    WriteList(s, mesh.PathPoints);
    s.WriteDWORD(selectionOnly ? 1 : 0);
    if (selectionOnly)
        WriteRetopoSelectionState(mesh, s);
    else
        WriteRetopoMeshState(mesh, s);
    tool->Strokes.Write(s);
    mesh.SavedVerts.NValues = 0;
    mesh.SavedVerts.AddMany(mesh.Positions.Values, mesh.Positions.NValues);
    scene::PushUndoChunk(s);
    mesh.RebuildFreeLists();
}

void PushTransformerUndo() {
    const voxel::CubPrimClose* g = PlacementGizmo;
    if (!g) return;
    const voxel::CubePlacer& p = g->CP;
    MemoryBinStream s;
    s.WriteDWORD(int(kTransformerStepTag));
    WriteFloats(s, &p.AxisX.x, 3);
    WriteFloats(s, &p.AxisY.x, 3);
    WriteFloats(s, &p.AxisZ.x, 3);
    WriteFloats(s, &p.Pos.x, 3);
    WriteFloats(s, p.placement[3].m, 16);
    WriteRetopoMeshState(GetUVMapTool()->Mesh, s);
    scene::PushUndoChunk(s);
}

scene::BasicUndoMaker* NewRetopoUndo() { return new RetopoUndo(); }
scene::BasicUndoMaker* NewTransformerUndo() { return new TransformerUndo(); }

}  // namespace retopo
