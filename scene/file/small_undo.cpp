// The small undo records of the paint model: vertex positions ("VERT"), the
// sculpt selection ("VSEL"), the curve tool's points ("CURV"), the layer list
// ("LR01"), restore routines ("LOCL") and the face selection ("SFUN").
#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/binrecord.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "comms/core/log.h"
#include "paint/tools/basic_tool.h"
#include "paint/layers/layers.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "paint/tools/tool_undo_data.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/file/paint_undo.h"
#include "scene/file/undo_store.h"

namespace scene {

namespace {

// Turns small edits into tagged undo steps and plays them back. The push functions write a tag and
// a payload into a stream and hand it to PushUndoChunk; a maker's Apply starts after the tag,
// reads the payload and puts the values back into AppScene or the paint tools. The vertex,
// selection, curve and layer makers also store the state they replace, so applying a step yields
// the step that reverses it. A local step instead names its restore routine by a position in a
// list that fills as the program runs.
constexpr uint32_t kVertTag = MakeFourCC("VERT");
constexpr uint32_t kVertSelTag = MakeFourCC("VSEL");
constexpr uint32_t kCurveTag = MakeFourCC("CURV");
constexpr uint32_t kLayersTag = MakeFourCC("LR01");
constexpr uint32_t kLocalTag = MakeFourCC("LOCL");
constexpr uint32_t kFaceSelectionTag = MakeFourCC("SFUN");

// Layout: tag, entry count, then for each entry a 4-byte index and the raw bytes of the value. The
// readers work out entry sizes from this, 16 bytes for a position and 8 for a float, so both sides
// must change together.
template <class Value>
void WriteChanges(BinStream& out, uint32_t tag, UniHash<int, Value>& changes) {
    out.WriteDWORD(int(tag));
    out.WriteDWORD(changes.NodesInUse());
    typename UniHash<int, Value>::Iterator it;
    changes.Begin(it);
    while (auto* node = changes.NextNode(it)) {
        out.WriteDWORD(node->key);
        out.Write(&node->value, int(sizeof(Value)));
    }
}

// Reads the entries of a "VERT" or "VSEL" step into values (count of them),
// keeping the present value of each index once in previous.
template <class Value>
void ReadChanges(BinStream& in, Value* values, int count, UniHash<int, Value>& previous) {
    const uint32_t n = in.ReadDWORD();
    // Whole entries that the rest of the stream can hold; the loop stops there even when the
    // stored count is larger. With float values and 20 bytes left this gives 2.
    const uint32_t fit = uint32_t(BinaryBytesLeft(&in) / int(4 + sizeof(Value)));
    for (uint32_t i = 0; i < n && i < fit; ++i) {
        const uint32_t index = in.ReadDWORD();
        Value v{};
        in.Read(&v, int(sizeof(Value)));
        // Tested only after the value is read, so that a skipped entry still moves the stream on
        // to the next one. A negative index turns into a huge unsigned number and is skipped here
        // too.
        if (!values || index >= uint32_t(count)) continue;
        // Only the first value met for an index is the state before the step. If index 5 holds 0.2
        // and the step lists it with 0.7 and then 0.9, previous keeps 0.2 and the array ends with
        // 0.9.
        if (!previous.Get(int(index))) previous.Add(int(index), values[index]);
        values[index] = v;
    }
}

// A vertex step met while the sculpt tool is not active is passed over: the
// store goes on to the next step in the same command.
bool PassOverVertexStep() {
    if (paint::GetActiveTool()->EditsVertices()) return false;
    // The callers return at once on true, so a step passed over reads no entries, changes no
    // values and pushes no reverse record.
    PassOverUndoStep();
    return true;
}

// Restores positions in place, then refreshes what depends on them: the cells of faces that touch
// a moved vertex, and the normals. The replaced positions go out as a new "VERT" step at the end.
class VertUndo final : public BasicUndoMaker {
public:
    uint32_t GetTag() override { return kVertTag; }
    void Apply(BinStream& in) override {
        if (PassOverVertexStep()) return;
        PaintScene& s = AppScene;
        const uint32_t n = in.ReadDWORD();
        const uint32_t fit = uint32_t(BinaryBytesLeft(&in) / 16);
        UniHash<int, comms::cVec3> before(1031);
        for (uint32_t i = 0; i < n && i < fit; ++i) {
            const uint32_t index = in.ReadDWORD();
            comms::cVec3 p;
            in.Read(&p, 12);
            if (index >= uint32_t(s.Vertices.NValues)) continue;
            SceneVertex& v = s.Vertices[int(index)];
            if (!before.Get(int(index))) before.Add(int(index), v.Position);
            v.Position = p;
            // Flags the vertex so that the face pass below can test each corner directly instead
            // of looking its vertex up in the table.
            v.Mark = 1;
        }
        for (int face = 0; face < s.Faces.NValues; ++face) {
            bool moved = false;
            ForEachLoopEntry(s, face, [&](int c) {
                if (c >= 0 && c < s.Corners.NValues && s.Corners[c].VertexIndex < uint32_t(s.Vertices.NValues))
                    moved |= s.Vertices[int(s.Corners[c].VertexIndex)].Mark != 0;
            });
            if (moved) s.InvalidateFaceCells(face);
        }
        // The marks are shared scene state, so they go back to 0 once the faces have been checked.
        for (SceneVertex& v : s.Vertices) v.Mark = 0;
        s.ComputeVertexNormals(true);
        PushVertexUndo(before);
    }
};

// Works on the sculpt tool's own value array through a pointer, so the selection has to be
// refreshed after the values are written.
class VertSelUndo final : public BasicUndoMaker {
public:
    uint32_t GetTag() override { return kVertSelTag; }
    void Apply(BinStream& in) override {
        if (PassOverVertexStep()) return;
        int count = 0;
        float* values = paint::SculptSelectionValues(&count);
        UniHash<int, float> before(1031);
        ReadChanges(in, values, count, before);
        paint::RefreshSculptSelection();
        PushVertexSelectionUndo(before);
    }
};

class CurvesUndo final : public BasicUndoMaker {
public:
    uint32_t GetTag() override { return kCurveTag; }
    // With the curve tool inactive no reverse record is stored: the step
    // cannot be redone.
    void Apply(BinStream& in) override {
        // Must come before SetCurveArrays: it records the points as they are now, which the step
        // is about to replace.
        PushCurveUndo();
        const int tool = int(in.ReadDWORD());
        const uint32_t n = in.ReadDWORD();
        // A point takes 33 bytes: 12 + 12 for the two vectors, 4 + 4 for the two scalars and 1 for
        // the flag. The product is formed in 64 bits because in 32 bits 130150525 points would
        // wrap round to 29 bytes and pass the test.
        if (uint64_t(n) * 33 > uint64_t(BinaryBytesLeft(&in))) {
            comms::LogMessage("Curve undo step: %u points do not fit the step\n", n);
            return;
        }
        paint::CurveArrays a;
        a.positions.resize(size_t(n) * 3);
        a.vectors.resize(size_t(n) * 3);
        a.first.resize(n);
        a.second.resize(n);
        a.flags.resize(n);
        in.Read(a.positions.data(), int(n * 12));
        in.Read(a.vectors.data(), int(n * 12));
        in.Read(a.first.data(), int(n * 4));
        in.Read(a.second.data(), int(n * 4));
        in.Read(a.flags.data(), int(n));
        paint::SetCurveArrays(tool, a);
    }
};

class LayersUndo final : public BasicUndoMaker {
public:
    uint32_t GetTag() override { return kLayersTag; }
    void Apply(BinStream& in) override {
        PaintScene& s = AppScene;
        // The present list and the reverse record are taken before RestoreLayerListXml changes the
        // layers.
        paint::ListBeforeUndo(s, s.LayerListXml);
        paint::WriteLayersUndo(s, s.CurrentLayerId);
        in.ReadDWORD();  // the layer id of the writer, not used
        const uint32_t n = in.ReadDWORD();
        paint::LayerListChanges changes;
        // A text longer than the rest of the step is not read; changes then stays empty and only
        // the current layer is composited again.
        if (n <= uint32_t(BinaryBytesLeft(&in))) {
            std::string text(n, '\0');
            in.Read(text.data(), int(n));
            paint::RestoreLayerListXml(s, text.c_str(), &changes);
        }
        // Every layer whose look the step changed is shown anew, not only
        // the current one: a layer hidden and shown again by undo would
        // otherwise keep the picture of the hidden state.
        paint::RecompositeLayerListChanges(s, changes);
        paint::RecompositeLayer(s, s.CurrentLayerId);
    }
};

// Being a static inside the function, the list is built on first use. Entries are only appended,
// so an id once given out keeps its routine.
std::vector<LocalUndoRoutine>& Routines() {
    static std::vector<LocalUndoRoutine> routines;
    return routines;
}

class LocalUndo final : public BasicUndoMaker {
public:
    uint32_t GetTag() override { return kLocalTag; }
    void Apply(BinStream& in) override {
        const uint32_t id = in.ReadDWORD();
        if (id >= Routines().size()) {
            comms::LogMessage("Local undo step names no restore routine (%u)\n", id);
            return;
        }
        Routines()[id](in);
    }
};

}  // namespace

// Each call returns a new object that the caller owns. The makers have no fields, so nothing
// carries over from one step to the next.
BasicUndoMaker* NewVertUndo() { return new VertUndo(); }
BasicUndoMaker* NewVertSelUndo() { return new VertSelUndo(); }
BasicUndoMaker* NewCurvesUndo() { return new CurvesUndo(); }
BasicUndoMaker* NewLayersUndo() { return new LayersUndo(); }
BasicUndoMaker* NewLocalUndo() { return new LocalUndo(); }

void PushVertexUndo(UniHash<int, comms::cVec3>& changes) {
    // Vertices move: no cached per-face buffer of the stroke engine may
    // outlive them.
    paint::FreeFaceBufferCache();
    FILE_WriteBinStream step(nullptr, true);
    WriteChanges(step, kVertTag, changes);
    PushUndoChunk(step);
}

void PushVertexSelectionUndo(UniHash<int, float>& changes) {
    MemoryBinStream step;
    WriteChanges(step, kVertSelTag, changes);
    PushUndoChunk(step);
}

// Stores nothing when no curve tool is active or its arrays cannot be had. The number of flags
// serves as the point count.
void PushCurveUndo() {
    const int tool = paint::ActiveCurveToolId();
    paint::CurveArrays a;
    if (tool < 0 || !paint::GetCurveArrays(tool, a)) return;
    const size_t n = a.flags.size();
    // The step holds a single count from which the reader derives the length of all five arrays,
    // so they must agree or the later ones would be read from the wrong place.
    if (a.positions.size() != n * 3 || a.vectors.size() != n * 3 || a.first.size() != n || a.second.size() != n)
        return;
    MemoryBinStream step;
    step.WriteDWORD(int(kCurveTag));
    step.WriteDWORD(tool);
    step.WriteDWORD(int(n));
    step.Write(a.positions.data(), int(n * 12));
    step.Write(a.vectors.data(), int(n * 12));
    step.Write(a.first.data(), int(n * 4));
    step.Write(a.second.data(), int(n * 4));
    step.Write(a.flags.data(), int(n));
    PushUndoChunk(step);
}

// Returns the routine's position in the list, adding it on first use. Ids follow the order of
// first use, so they have a meaning only within the run that assigned them.
uint32_t LocalUndoRoutineId(LocalUndoRoutine routine) {
    std::vector<LocalUndoRoutine>& r = Routines();
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i] == routine) return uint32_t(i);
    r.push_back(routine);
    return uint32_t(r.size() - 1);
}

// Writes the routine's id followed by the whole payload, which the routine later reads from its
// start. An empty or null payload gives a step of just tag and id; a null routine stores nothing.
void PushLocalUndo(LocalUndoRoutine routine, BinStream* payload) {
    if (!routine) return;
    FILE_WriteBinStream step(nullptr, false);
    step.WriteDWORD(int(kLocalTag));
    step.WriteDWORD(int(LocalUndoRoutineId(routine)));
    if (payload && payload->Size() > 0) {
        if (const uint8_t* data = payload->Data()) {
            step.Write(data, payload->Size());
        } else {
            // With no direct pointer to the bytes, the payload is copied from position 0 in
            // blocks, and the caller's read position is put back afterwards. 150000 bytes go out
            // as 65536, 65536 and 18928.
            const int keep = payload->ReadPos();
            payload->SetReadPos(0);
            uint8_t block[65536];
            for (int n; (n = payload->Read(block, int(sizeof block))) > 0;) step.Write(block, n);
            payload->SetReadPos(keep);
        }
    }
    PushUndoChunk(step);
}

// A count of zero or less still pushes a step, with a stored count of 0, so an empty selection is
// recorded as a state of its own.
void PushFaceSelectionUndo(const int* faces, int count) {
    FILE_WriteBinStream step(nullptr, true);
    step.WriteDWORD(int(kFaceSelectionTag));
    step.WriteDWORD(count > 0 ? count : 0);
    if (faces && count > 0) step.Write(faces, count * 4);
    PushUndoChunk(step);
}

}  // namespace scene
