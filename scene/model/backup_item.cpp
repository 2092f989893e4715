#include "scene/model/backup_item.h"

#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "ClassEngine/binrecord.h"
#include "ClassEngine/binstream.h"
#include "comms/core/log.h"
#include "paint/layers/layers.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"
#include "scene/file/undo_store.h"

namespace scene {

// The pen state that an item carries is the stroke engine's dab placement:
//   radius          the dab radius (StrokeState::Radius); undo replay writes
//                   the previous one (PrevRadius)
//   V1 / M1         the current dab centre and its mirrored copies
//   V2 / M2         the previous centre and its copies
//   V3 / M3         the tangent reference and its copies
//   V4 / M4         the segment centre and its copies
//   V5 / M5         the pen normal and its copies
//   I1 / N1         the previous strip offset and its copies (float bits)
//   I2 / N2         the current strip offset and its copies (float bits)
// Outside replay the writer stores the state a dab at the current centre
// would leave (previous = current, reference = previous), and the reader puts
// the current strip offset into the previous one: a step restores the pen as
// if it had just come to rest there.

namespace {

static_assert(sizeof(comms::cVec3) == 12);

using Copies = comms::cVec3[8];

struct PenStateWriter {
    BinStream& stream;
    void Raw(const void* p, int n) { stream.Write(p, n); }
    void Float(float v) { Raw(&v, 4); }
    void Vector(const comms::cVec3& v) { Raw(&v, 12); }
    void Mirrored(const Copies& c) { Raw(c, 96); }
    void Words(const float (&v)[8]) { Raw(v, 32); }
};

bool ReadExact(BinStream& stream, void* out, int n) { return stream.Read(out, n) == n; }

// Copies the next sizeof field bytes of the pen state into field.
template <class Field>
void Take(const uint8_t*& at, Field& field) {
    std::memcpy(&field, at, sizeof field);
    at += sizeof field;
}

void CopyIn(comms::cVec3& out, const float (&v)[3]) { out.Set(v[0], v[1], v[2]); }
void CopyIn(Copies& out, const float (&v)[8][3]) {
    for (int i = 0; i < 8; ++i) CopyIn(out[i], v[i]);
}

// Reads one announced buffer of count records of size bytes into *out.
bool ReadBuffer(BinStream& stream, void** out, size_t count, size_t size) {
    *out = nullptr;
    if (count == 0) return true;
    const size_t bytes = count * size;
    if (bytes > size_t(BinaryBytesLeft(&stream))) return false;
    void* block = ::operator new(bytes);
    if (!ReadExact(stream, block, int(bytes))) {
        ::operator delete(block);
        return false;
    }
    *out = block;
    return true;
}

size_t FaceTexels(const FacePatch& face) {
    return face.Width > 0 && face.Height > 0 ? size_t(face.Width) * size_t(face.Height) : 0;
}

}  // namespace

OneBackupItem::~OneBackupItem() { Snapshots.Free(); }

void OneBackupItem::WritePenState(BinStream& stream) const {
    const paint::StrokeState& pen = paint::Stroke;
    const bool replay = UndoStore().undoing || UndoStore().redoing;

    PenStateWriter w{stream};
    w.Float(replay ? pen.PrevRadius : pen.Radius);
    w.Vector(pen.CurPoint);
    w.Vector(replay ? pen.PrevPoint : pen.CurPoint);
    w.Vector(replay ? pen.RefPoint : pen.PrevPoint);
    w.Vector(pen.Centre);
    w.Mirrored(pen.CopyCur);
    w.Mirrored(replay ? pen.CopyPrev : pen.CopyCur);
    w.Mirrored(replay ? pen.CopyRef : pen.CopyPrev);
    w.Mirrored(pen.CopyCentre);
    w.Float(pen.StripOffset);
    w.Words(pen.CopyStripOffset);
    w.Vector(pen.PenNormal);
    w.Mirrored(pen.CopyNormal);
}

void OneBackupItem::Write(BinStream& stream) const {
    PaintScene& scene = Scene ? *Scene : *CurrentPaintScene;
    WritePenState(stream);
    stream.WriteDWORD(scene.CurrentLayerId);
    const char* text = scene.LayerListXml.c_str();
    const int n = int(std::strlen(text)) + 1;
    stream.WriteDWORD(n);
    stream.Write(text, n);

    stream.WriteDWORD(Snapshots.NValues);
    for (const FaceLayerSnapshot& s : Snapshots) {
        const size_t count = s.face >= 0 && s.face < scene.Faces.NValues ? FaceTexels(scene.Faces[s.face]) : 0;
        SnapshotBuffers follow;
        follow.layerTexels = count && s.layerTexels;
        follow.coverage = count && s.coverage;
        follow.baseNormals = count && s.baseNormals;
        WriteSnapshotImage(stream, s, follow);
        if (follow.layerTexels) stream.Write(s.layerTexels, int(count * sizeof(LayerMicroVertex)));
        if (follow.coverage) stream.Write(s.coverage, int(count * 4));
        if (follow.baseNormals) stream.Write(s.baseNormals, int(count * 12));
    }
}

void OneBackupItem::Read(BinStream& stream) {
    PaintScene& working = *CurrentPaintScene;
    PaintScene& scene = Scene ? *Scene : working;
    auto refuse = [](const char* what) { comms::LogMessage("Surface undo step: %s; the rest is not read\n", what); };

    uint32_t flag = 0;
    if (!ReadExact(stream, &flag, 4)) return refuse("no flag word");
    Flag = flag != 0 ? 1 : 0;

    if (!ReadPenState(stream)) return refuse("short pen state");

    uint32_t words[2];  // the writer's current layer (not used), the text length
    if (!ReadExact(stream, words, 8)) return refuse("short header");
    const uint32_t n = words[1];
    if (n > uint32_t(BinaryBytesLeft(&stream))) return refuse("layer list longer than the step");
    if (n > 0) {
        std::string text(n, '\0');
        if (!ReadExact(stream, text.data(), int(n))) return refuse("short layer list");
        if (text[n - 1] != 0) comms::LogMessage("Surface undo step: layer list without its end, not restored\n");
        else if (text[0] != 0 && DeferredLayerList) *DeferredLayerList = text.c_str();
        else if (text[0] != 0) paint::RestoreLayerListXml(working, text.c_str());
    }

    uint32_t k = 0;
    if (!ReadExact(stream, &k, 4)) return refuse("no snapshot count");
    // A count beyond what the bytes can hold is cut to what they can; the
    // loop stops at the first short record anyway.
    const uint32_t fit = uint32_t(BinaryBytesLeft(&stream) / kSnapshotImageBytes);
    if (k > fit) {
        comms::LogMessage("Surface undo step: %u snapshots announced, room for %u\n", k, fit);
        k = fit;
    }
    for (uint32_t i = 0; i < k; ++i) {
        FaceLayerSnapshot r;
        SnapshotBuffers follow;
        if (!ReadSnapshotImage(stream, r, follow)) return refuse("short snapshot");
        if (r.face < 0 || r.face >= scene.Faces.NValues) return refuse("snapshot of a face the scene does not have");
        const size_t count = FaceTexels(scene.Faces[r.face]);
        const bool complete = (!follow.layerTexels || ReadBuffer(stream, &r.layerTexels, count, sizeof(LayerMicroVertex))) &&
                              (!follow.coverage || ReadBuffer(stream, &r.coverage, count, 4)) &&
                              (!follow.baseNormals || ReadBuffer(stream, &r.baseNormals, count, 12));
        if (!complete) {
            r.FreeBuffers();
            return refuse("short snapshot buffers");
        }
        Snapshots.Add(r);
    }
}

bool OneBackupItem::ReadPenState(BinStream& stream) {
    uint8_t pen[kBackupPenStateBytes];
    if (!ReadExact(stream, pen, kBackupPenStateBytes)) return false;
    const uint8_t* at = pen;
    Take(at, Radius);
    Take(at, V1);
    Take(at, V2);
    Take(at, V3);
    Take(at, V4);
    Take(at, M1);
    Take(at, M2);
    Take(at, M3);
    Take(at, M4);
    Take(at, I1);
    Take(at, N1);
    Take(at, V5);
    Take(at, M5);
    return true;
}

void OneBackupItem::DropUnwrittenSnapshots() {
    for (int i = Snapshots.NValues - 1; i >= 0; --i) {
        if (Snapshots[i].written) continue;
        Snapshots[i].FreeBuffers();
        Snapshots.RemoveRange(i, 1);
    }
}

void OneBackupItem::RestorePenState() {
    paint::StrokeState& pen = paint::Stroke;
    pen.Radius = Radius;
    CopyIn(pen.CurPoint, V1);
    CopyIn(pen.PrevPoint, V2);
    CopyIn(pen.RefPoint, V3);
    CopyIn(pen.Centre, V4);
    CopyIn(pen.PenNormal, V5);
    CopyIn(pen.CopyCur, M1);
    CopyIn(pen.CopyPrev, M2);
    CopyIn(pen.CopyRef, M3);
    CopyIn(pen.CopyCentre, M4);
    CopyIn(pen.CopyNormal, M5);
    pen.PrevStripOffset = std::bit_cast<float>(I1);
    for (int i = 0; i < 8; ++i) pen.CopyPrevStripOffset[i] = std::bit_cast<float>(N1[i]);
    pen.PrevRadius = pen.Radius;
}

}  // namespace scene
