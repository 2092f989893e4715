// The "LFUN" record: chosen fields of one layer's texels on a list of faces,
// for edits that write only those fields (the Ptex map import), so that the
// step holds a few bytes per texel instead of whole faces.
//
// Step image, little-endian: the tag, the layer id, the field mask, then per
// face its index, its texel count (0 when the face had no block of the layer)
// and, per field of the mask in the order displacement, colour, opacity, the
// count's values of that field (12, 4 and 4 bytes); a face word of -1 ends it.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "ClassEngine/binrecord.h"
#include "ClassEngine/binstream.h"
#include "comms/core/log.h"
#include "comms/core/mainloop.h"
#include "paint/layers/layers.h"
#include "retopo/mesh/undo_groups.h"
#include "scene/file/paint_undo.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"

namespace scene {

namespace {

constexpr uint32_t kLayerFieldTag = MakeFourCC("LFUN");
constexpr uint32_t kEndOfFaces = 0xFFFFFFFFu;
constexpr uint32_t kKnownFields = kLayerDisplacement | kLayerColor | kLayerOpacity;
// Sizes in step files are 32-bit.
constexpr uint64_t kLargestStep = 0x7FF00000u;

size_t TexelsOf(const FacePatch& f) {
    return f.MicroVertices && f.Width > 0 && f.Height > 0 ? size_t(f.Width) * size_t(f.Height) : 0;
}

size_t BytesPerTexel(uint32_t fields) {
    return (fields & kLayerDisplacement ? 12 : 0) + (fields & kLayerColor ? 4 : 0) + (fields & kLayerOpacity ? 4 : 0);
}

void Put(std::vector<uint8_t>& out, uint32_t word) {
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &word, 4);
}

// Appends the face's record: its present fields of the layer.
void EncodeFace(const PaintScene& s, int face, int layerId, uint32_t fields, std::vector<uint8_t>& out) {
    const FacePatch& f = s.Faces[face];
    const FaceLayerBlock* block = nullptr;
    for (const FaceLayerBlock& b : f.LayerBlocks)
        if (b.LayerID == layerId) block = &b;
    const size_t n = block && block->Data ? TexelsOf(f) : 0;
    Put(out, uint32_t(face));
    Put(out, uint32_t(n));
    if (!n) return;
    size_t at = out.size();
    out.resize(at + n * BytesPerTexel(fields));
    uint8_t* p = out.data() + at;
    const LayerMicroVertex* t = block->Data;
    if (fields & kLayerDisplacement)
        for (size_t i = 0; i < n; ++i, p += 12) std::memcpy(p, &t[i].Displacement, 12);
    if (fields & kLayerColor)
        for (size_t i = 0; i < n; ++i, p += 4) std::memcpy(p, &t[i].Color, 4);
    if (fields & kLayerOpacity)
        for (size_t i = 0; i < n; ++i, p += 4) std::memcpy(p, &t[i].Opacity, 4);
}

// Puts a face's record back; n = 0 takes the face's block of the layer away.
void DecodeFace(PaintScene& s, int face, int layerId, uint32_t fields, size_t n, const uint8_t* p) {
    if (!n) {
        s.RemoveFaceLayerBlock(face, layerId);
        return;
    }
    const bool existed = s.Faces[face].FindLayerBlock(layerId) != nullptr;
    FaceLayerBlock* block = paint::GetFaceLayerData(s, face, layerId, true);
    if (!block || !block->Data) return;
    if (!existed) paint::OrderFaceBlocks(s, face);
    block = s.Faces[face].FindLayerBlock(layerId);
    LayerMicroVertex* t = block->Data;
    if (fields & kLayerDisplacement)
        for (size_t i = 0; i < n; ++i, p += 12) std::memcpy(&t[i].Displacement, p, 12);
    if (fields & kLayerColor)
        for (size_t i = 0; i < n; ++i, p += 4) std::memcpy(&t[i].Color, p, 4);
    if (fields & kLayerOpacity)
        for (size_t i = 0; i < n; ++i, p += 4) std::memcpy(&t[i].Opacity, p, 4);
}

void WriteHeader(BinStream& out, int layerId, uint32_t fields) {
    out.WriteDWORD(int(kLayerFieldTag));
    out.WriteDWORD(layerId);
    out.WriteDWORD(int(fields));
}

class LayerFieldUndo final : public BasicUndoMaker {
public:
    uint32_t GetTag() override { return kLayerFieldTag; }
    // Stores the present fields of the step's faces as the reverse record,
    // then puts the step's fields back and recomposites those faces.
    void Apply(BinStream& in) override {
        PaintScene& s = AppScene;
        s.ChangeMark = 1;
        if (BinaryBytesLeft(&in) < 8) return;
        const int layerId = int(in.ReadDWORD());
        const uint32_t fields = in.ReadDWORD();
        if ((fields & ~kKnownFields) || layerId < 0 || layerId > kMaxLayerId) {
            comms::LogMessage("Layer field undo step: layer %d, fields 0x%X not known; not applied\n", layerId, fields);
            return;
        }
        const size_t perTexel = BytesPerTexel(fields);
        FILE_WriteBinStream reverse(nullptr, true);
        WriteHeader(reverse, layerId, fields);
        std::vector<uint8_t> seen(size_t(s.Faces.NValues), 0), data, encoded;
        std::vector<int> changed;
        while (BinaryBytesLeft(&in) >= 4) {
            const uint32_t face = in.ReadDWORD();
            if (face == kEndOfFaces || BinaryBytesLeft(&in) < 4) break;
            const uint32_t n = in.ReadDWORD();
            const uint64_t bytes = uint64_t(n) * perTexel;
            if (face >= uint32_t(s.Faces.NValues) || (n && n != TexelsOf(s.Faces[int(face)])) ||
                bytes > uint64_t(BinaryBytesLeft(&in))) {
                comms::LogMessage("Layer field undo step: face %u does not fit the scene; the rest is not read\n", face);
                break;
            }
            data.resize(size_t(bytes));
            if (bytes && in.Read(data.data(), int(bytes)) != int(bytes)) break;
            // A face listed twice keeps what its first record holds: the
            // state before the edit.
            if (seen[face]) continue;
            seen[face] = 1;
            encoded.clear();
            EncodeFace(s, int(face), layerId, fields, encoded);
            reverse.Write(encoded.data(), int(encoded.size()));
            DecodeFace(s, int(face), layerId, fields, n, data.data());
            changed.push_back(int(face));
        }
        reverse.WriteDWORD(int(kEndOfFaces));
        PushUndoChunk(reverse);
        for (int f : changed) {
            s.SetFaceDirty(f);
            // The border normals of the neighbours follow a changed depth.
            if (!(fields & kLayerDisplacement)) continue;
            const FacePatch& p = s.Faces[f];
            for (int g : {p.NeighbourBelow, p.NeighbourAbove, p.NeighbourLeft, p.NeighbourRight})
                if (g >= 0 && g < s.Faces.NValues) s.SetFaceDirty(g);
        }
        s.CompositeAllFaces(1, 0, 0);
        s.BuildAllFacePatches(1, 0, 0);
        for (int f : changed) s.InvalidateFaceCells(f);
        s.UpdateDirtyFaces(false, -1);
    }
};

}  // namespace

BasicUndoMaker* NewLayerFieldUndo() { return new LayerFieldUndo(); }

struct LayerFieldUndoWriter::State {
    PaintScene* scene = nullptr;
    int layerId = 0;
    uint32_t fields = 0;
    uint64_t stepLimit = 0;
    bool background = true;
    std::vector<std::vector<uint8_t>> parts;
    std::vector<uint8_t> ready;
    std::vector<std::vector<uint8_t>> spare;  // written parts' buffers, for reuse
    std::vector<std::unique_ptr<FILE_WriteBinStream>> steps;
    std::mutex mutex;
    std::condition_variable taken;
    std::thread worker;
    bool finished = false;

    // Writes every part in order as it is taken, starting a new step where
    // the next part would carry the present one past the limit.
    void WriteParts() {
        uint64_t stepBytes = 0;
        for (size_t k = 0; k < parts.size(); ++k) {
            std::vector<uint8_t> part;
            {
                std::unique_lock<std::mutex> lock(mutex);
                taken.wait(lock, [&] { return ready[k] != 0; });
                part.swap(parts[k]);
            }
            if (steps.empty() || (stepBytes > 12 && stepBytes + part.size() + 4 > stepLimit && steps.size() < 0xFFFF)) {
                if (!steps.empty()) steps.back()->WriteDWORD(int(kEndOfFaces));
                steps.push_back(std::make_unique<FILE_WriteBinStream>(nullptr, true));
                WriteHeader(*steps.back(), layerId, fields);
                stepBytes = 12;
            }
            if (!part.empty()) steps.back()->Write(part.data(), int(part.size()));
            stepBytes += part.size();
            part.clear();
            std::lock_guard<std::mutex> lock(mutex);
            spare.push_back(std::move(part));
        }
        if (steps.empty()) {
            steps.push_back(std::make_unique<FILE_WriteBinStream>(nullptr, true));
            WriteHeader(*steps.back(), layerId, fields);
        }
        steps.back()->WriteDWORD(int(kEndOfFaces));
    }
};

LayerFieldUndoWriter::LayerFieldUndoWriter(PaintScene& scene, int layerId, uint32_t fields, int parts,
                                           bool background, uint64_t stepLimit)
    : state_(new State()) {
    State& st = *state_;
    st.scene = &scene;
    st.layerId = layerId;
    st.fields = fields & kKnownFields;
    st.stepLimit = std::clamp<uint64_t>(stepLimit, 16, kLargestStep);
    st.background = background;
    st.parts.resize(size_t(std::max(parts, 0)));
    st.ready.assign(st.parts.size(), 0);
    if (!background) return;
    try {
        st.worker = std::thread([&st] {
            comms::UseProcessAffinity();  // not on the main thread's one processor
            st.WriteParts();
        });
    } catch (const std::system_error&) {
        st.background = false;  // no thread: written by Finish
    }
}

LayerFieldUndoWriter::~LayerFieldUndoWriter() { Finish(); }

void LayerFieldUndoWriter::Take(int part, const int* faces, int count) {
    State& st = *state_;
    if (part < 0 || size_t(part) >= st.parts.size()) return;
    std::vector<uint8_t> out;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (st.ready[size_t(part)]) return;
        if (!st.spare.empty()) {
            out.swap(st.spare.back());
            st.spare.pop_back();
        }
    }
    const PaintScene& s = *st.scene;
    size_t bytes = 0;
    for (int i = 0; i < count; ++i)
        if (faces[i] >= 0 && faces[i] < s.Faces.NValues) bytes += 8 + TexelsOf(s.Faces[faces[i]]) * BytesPerTexel(st.fields);
    out.clear();
    out.reserve(bytes);
    for (int i = 0; i < count; ++i)
        if (faces[i] >= 0 && faces[i] < s.Faces.NValues) EncodeFace(s, faces[i], st.layerId, st.fields, out);
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        st.parts[size_t(part)].swap(out);
        st.ready[size_t(part)] = 1;
    }
    st.taken.notify_one();
}

void LayerFieldUndoWriter::Finish() {
    State& st = *state_;
    if (st.finished) return;
    st.finished = true;
    {
        // Parts never taken are written empty.
        std::lock_guard<std::mutex> lock(st.mutex);
        std::fill(st.ready.begin(), st.ready.end(), uint8_t(1));
    }
    st.taken.notify_all();
    if (st.worker.joinable())
        st.worker.join();
    else
        st.WriteParts();
    PushJoinedSteps(st.steps);
    st.parts.clear();
    st.spare.clear();
}

}  // namespace scene
