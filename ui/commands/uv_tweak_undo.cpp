// The "UVTW" undo step and the test for layouts spread over UV tiles.
#include "ui/commands/uv_tweak_undo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ClassEngine/binrecord.h"
#include "ClassEngine/binstream.h"
#include "comms/core/log.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"

namespace ui {

namespace {

// Stores and restores the texture coordinates of chosen corners for undo, and tests whether a
// layout uses whole UV tiles. A tweak pushes the present values before it changes them; when the
// step is applied, the values it is about to overwrite are pushed first as a new step, then the
// stored ones are written back. Writer and reader must agree on one layout: a corner count, the
// corner entries, a face count, the face indices.
constexpr int kEntryBytes = 20;

// Rounding down as the layout test counts it.
int Tile(float x) { return int(std::lround(double(x) - 0.49999999999)); }

class UVTweakUndo final : public scene::BasicUndoMaker {
public:
    uint32_t GetTag() override { return kUVTweakTag; }
    void Apply(BinStream& file) override {
        // The record is read twice, and a step file cannot be rewound: the
        // rest of it is taken into memory first.
        const int left = BinaryBytesLeft(&file);
        // A negative count of bytes left becomes an empty buffer, and the buffer shrinks to what
        // Read really delivered, so the parsing below never sees bytes that were not in the file.
        std::vector<uint8_t> bytes(size_t(left > 0 ? left : 0));
        if (!bytes.empty()) bytes.resize(size_t(std::max(file.Read(bytes.data(), int(bytes.size())), 0)));
        MemoryBinStream in;
        if (!bytes.empty()) in.Write(bytes.data(), int(bytes.size()));
        in.SetReadPos(0);
        // The redo side: the values about to be replaced.
        const int start = in.ReadPos();
        std::vector<int> corners, faces;
        const uint32_t n = BinaryBytesLeft(&in) >= 4 ? in.ReadDWORD() : 0;
        // An entry is 20 bytes: a 4-byte index and four floats. The count comes from the file, so
        // the bytes left bound the loop as well.
        for (uint32_t i = 0; i < n && BinaryBytesLeft(&in) >= kEntryBytes; ++i) {
            corners.push_back(int(in.ReadDWORD()));
            float skip[4];
            // This pass needs only the indices; the stored values are read past to reach the next
            // entry.
            in.Read(skip, 16);
        }
        const uint32_t m = BinaryBytesLeft(&in) >= 4 ? in.ReadDWORD() : 0;
        for (uint32_t i = 0; i < m && BinaryBytesLeft(&in) >= 4; ++i) faces.push_back(int(in.ReadDWORD()));
        // The push must come before the apply, since it records the scene's present values, and
        // the apply needs the record from its start again.
        in.SetReadPos(start);
        PushUVTweakUndo(corners.data(), int(corners.size()), faces.data(), int(faces.size()));
        ApplyUVTweakRecord(scene::AppScene, in);
    }
};

}  // namespace

void WriteUVTweakRecord(const scene::PaintScene& s, const int* corners, int cornerCount, const int* faces,
                        int faceCount, BinStream& out) {
    // Indices are filtered before anything is written, because the count stands in front of the
    // entries. Corners {5, -1} in a model of 10 give a count of 1 and one entry.
    std::vector<int> c, f;
    for (int i = 0; i < cornerCount; ++i)
        if (corners[i] >= 0 && corners[i] < s.Corners.NValues) c.push_back(corners[i]);
    for (int i = 0; i < faceCount; ++i)
        if (faces[i] >= 0 && faces[i] < s.Faces.NValues) f.push_back(faces[i]);
    out.WriteDWORD(int(c.size()));
    for (int index : c) {
        const scene::FaceCorner& k = s.Corners[index];
        out.WriteDWORD(index);
        const float values[4] = {k.U, k.V, k.SourceU, k.SourceV};
        out.Write(values, 16);
    }
    out.WriteDWORD(int(f.size()));
    for (int face : f) out.WriteDWORD(face);
}

void PushUVTweakUndo(const int* corners, int cornerCount, const int* faces, int faceCount) {
    MemoryBinStream step;
    // The tag goes first; it is the value GetTag answers, and the body after it is what Apply
    // reads.
    step.WriteDWORD(int(kUVTweakTag));
    WriteUVTweakRecord(scene::AppScene, corners, cornerCount, faces, faceCount, step);
    scene::PushUndoChunk(step);
}

int ApplyUVTweakRecord(scene::PaintScene& s, BinStream& in) {
    if (BinaryBytesLeft(&in) < 4) return 0;
    const uint32_t n = in.ReadDWORD();
    int restored = 0;
    bool skipped = false;
    for (uint32_t i = 0; i < n; ++i) {
        if (BinaryBytesLeft(&in) < kEntryBytes) {
            skipped = true;
            break;
        }
        const uint32_t index = in.ReadDWORD();
        float values[4];
        in.Read(values, 16);
        // The index is unsigned, so a negative one is huge and fails this test too. The values
        // have been read by now, which keeps the stream at the start of the next entry.
        if (index >= uint32_t(s.Corners.NValues)) {
            skipped = true;
            continue;
        }
        scene::FaceCorner& k = s.Corners[int(index)];
        k.U = values[0];
        k.V = values[1];
        k.SourceU = values[2];
        k.SourceV = values[3];
        ++restored;
    }
    const uint32_t m = BinaryBytesLeft(&in) >= 4 ? in.ReadDWORD() : 0;
    for (uint32_t i = 0; i < m && BinaryBytesLeft(&in) >= 4; ++i) {
        const uint32_t face = in.ReadDWORD();
        if (face >= uint32_t(s.Faces.NValues)) {
            skipped = true;
            continue;
        }
        // The faces come after all corners in the record, so they are marked for rebuilding when
        // the new coordinates are already in place.
        s.SetFaceDirty(int(face));
        s.InvalidateFaceCells(int(face));
    }
    if (skipped) comms::LogMessage("UV tweak undo: entries outside the model or past the record were passed over");
    return restored;
}

scene::BasicUndoMaker* NewUVTweakUndo() { return new UVTweakUndo(); }

// One face whose corners fall in different tiles ends the test with false. Faces between U 1.2 and
// 1.8 with V inside 0 to 1 lie in tile (1, 0) and give true; a model wholly in tile (0, 0), or
// without faces, gives false.
bool HasSeveralUvTiles(const scene::PaintScene& s) {
    bool outside = false;
    DynArray<int> loop;
    for (int face = 0; face < s.Faces.NValues; ++face) {
        loop.Free();
        s.GetFaceCorners(face, loop);
        std::vector<const scene::FaceCorner*> corners;
        for (int c : loop)
            if (c >= 0 && c < s.Corners.NValues) corners.push_back(&s.Corners[c]);
        if (corners.size() < 2) continue;
        double su = 0, sv = 0;
        for (size_t i = 1; i < corners.size(); ++i) su += corners[i]->U, sv += corners[i]->V;
        const double k = 1.0 / double(corners.size() - 1);
        const int tu = Tile(float(su * k)), tv = Tile(float(sv * k));
        for (const scene::FaceCorner* c : corners)
            if (Tile(c->U) != tu || Tile(c->V) != tv) return false;
        if (tu != 0 || tv != 0) outside = true;
    }
    return outside;
}

}  // namespace ui
