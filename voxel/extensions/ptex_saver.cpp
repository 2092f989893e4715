/*
 * Turns a scene's Ptex state into one binary chunk and back. The writing and reading halves mirror
 * each other field by field, so a change of order or width has to be made in both. Reading goes
 * through a small bounds-checking reader that knows where the payload ends and stops the parse at
 * the first count that does not fit. Whatever way the parse ends, a last pass counts the faces of
 * each plane again and may take its record away. The tool's two overrides only choose the scene
 * and the payload end, then hand over.
 */
#include "voxel/extensions/ptex_saver.h"

#include <algorithm>
#include <memory>

#include "ClassEngine/binstream.h"
#include "app/input/input_queries.h"
#include "comms/core/log.h"
#include "scene/file/scene_files.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/ptex_occupancy.h"

namespace voxel {

using scene::PaintScene;

namespace {

// v & (v - 1) clears the lowest set bit, so it is zero only when a single bit is set: 8 & 7 is 0,
// while 6 & 5 is 4. The lower limit turns away 1, 0 and negative sizes.
bool PowerOfTwoFrom2(int v) { return v >= 2 && (v & (v - 1)) == 0; }

// An empty list is its count word alone; values is not touched then and may be null.
void WriteList(BinStream& out, const int* values, int count) {
    out.WriteDWORD(count);
    if (count > 0) out.Write(values, count * 4);
}

// Reads the payload field by field, refusing any count that needs more bytes
// than the payload has left.
class ChunkReader {
public:
    ChunkReader(BinStream& in, int end) : in_(in), end_(end) {}
    // Signed 64-bit on purpose: if the stream already stands past the end the result is negative,
    // and the size checks then fail instead of wrapping to a huge number.
    int64_t Left() const { return int64_t(end_) - in_.ReadPos(); }
    bool U32(uint32_t& v) {
        if (Left() < 4) return Fail("the payload ends early");
        v = in_.ReadDWORD();
        return true;
    }
    bool I16(int16_t& v) {
        if (Left() < 2) return Fail("the payload ends early");
        v = int16_t(in_.ReadWORD());
        return true;
    }
    // The count is widened before it is multiplied; in 32 bits 0x40000000 * 4 would wrap to 0 and
    // pass the check. On failure the target buffer is left untouched.
    bool Words(uint32_t count, uint32_t* into) {
        if (int64_t(count) * 4 > Left()) return Fail("a count of %u runs past the payload", count);
        if (count > 0) in_.Read(into, int(count * 4));
        return true;
    }
    // A counted list of int32 values into list.
    bool List(comms::cList<int>& list) {
        uint32_t n = 0;
        if (!U32(n)) return false;
        // The size is checked before the list is emptied or grown, so a damaged count costs no
        // allocation and leaves the old values in place.
        if (int64_t(n) * 4 > Left()) return Fail("a list of %u entries runs past the payload", n);
        list.Free();
        if (n == 0) return true;
        list.AddValues(0, int(n));
        in_.Read(list.items, int(n * 4));
        return true;
    }
    bool List(DynArray<int>& list) {
        uint32_t n = 0;
        if (!U32(n)) return false;
        if (int64_t(n) * 4 > Left()) return Fail("a list of %u entries runs past the payload", n);
        list.NValues = 0;
        if (n == 0) return true;
        list.AddCopies(0, int(n));
        in_.Read(&list[0], int(n * 4));
        return true;
    }
    template <class... A>
    bool Fail(const char* format, A... a) {
        comms::LogMessage("Ptex chunk: %s; the rest of it is dropped.",
                          (std::snprintf(message_, sizeof message_, format, a...), message_));
        return false;
    }

private:
    BinStream& in_;
    int end_;
    char message_[160] = {};
};

// A null record is what marks a target as no plane, so the pointer has to be cleared along with
// the delete.
void DropOccupancy(scene::MRenderTarget& target) {
    delete target.PtexOccupancy;
    target.PtexOccupancy = nullptr;
}

// Counts the faces of render target rt: qualifying and the rest.
void CountTargetFaces(const PaintScene& s, int rt, int& good, int& rest) {
    good = rest = 0;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        if (s.Faces[f].RenderTarget != rt) continue;
        (PtexFaceQualifies(s, f) ? good : rest) += 1;
    }
}

// One-face grids for every Ptex face without one: corners 0, 1, 3, 2 of the
// face (row by row).
void BuildOneFaceGrids(PaintScene& s) {
    // Pads with empty slots up to the face count, so the loop below can index the slots by face
    // number.
    if (s.SubFaceLists.NValues < s.Faces.NValues) s.SubFaceLists.AddCopies(nullptr, s.Faces.NValues - s.SubFaceLists.NValues);
    DynArray<int> corners;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        const int rt = s.Faces[f].RenderTarget;
        if (rt < 0 || rt >= s.RenderTargets.NValues || !s.RenderTargets[rt] || !s.RenderTargets[rt]->PtexOccupancy)
            continue;
        if (s.SubFaceLists[f]) continue;
        corners.NValues = 0;
        if (s.GetFaceCorners(f, corners) < 4) continue;
        bool sound = true;
        for (int k = 0; k < 4; ++k) sound = sound && corners[k] >= 0 && corners[k] < s.Corners.NValues;
        if (!sound) continue;
        // The slot takes ownership of this list; ClearSubFaceLists deletes it. The three lists
        // below grow in step, so entry k of each describes the same grid point.
        auto* list = new scene::SubFaceList();
        list->GridWidth = 1;
        list->GridHeight = 1;
        list->Faces.Add(f);
        for (int k : {0, 1, 3, 2}) {
            const scene::FaceCorner& c = s.Corners[corners[k]];
            list->Vertices.Add(int(c.VertexIndex));
            list->NormalIndices.Add(int(c.NormalIndex));
            list->CornerIndices.Add(corners[k]);
        }
        s.SubFaceLists.Values[f] = list;
    }
}

void ClearSubFaceLists(PaintScene& s) {
    for (int i = 0; i < s.SubFaceLists.NValues; ++i) delete s.SubFaceLists[i];
    s.SubFaceLists.NValues = 0;
}

// Step 2 on: the grids and maps after the marker. False on a damaged part.
bool ReadGridsAndMaps(PaintScene& s, ChunkReader& r) {
    uint32_t m = 0;
    if (!r.U32(m)) return false;
    // An empty slot takes 4 bytes, so no sound payload lists more slots.
    if (int64_t(m) * 4 > r.Left()) return r.Fail("%u grid slots cannot fit", m);
    ClearSubFaceLists(s);
    // The slots start as null, so a payload that breaks off midway leaves the grids read so far
    // and empty slots after them.
    s.SubFaceLists.AddCopies(nullptr, int(m));
    for (uint32_t i = 0; i < m; ++i) {
        int16_t w = 0, h = 0;
        if (!r.I16(w) || !r.I16(h)) return false;
        // An empty slot was written as 0xFFFFFFFF, which reads back as -1 for both sides. No lists
        // follow it, so the next slot starts right here.
        if (w < 0 || h < 0) continue;
        // Held by a unique_ptr until all four lists are in: an early return frees the half-read
        // grid, and the scene never gets an incomplete one.
        auto list = std::make_unique<scene::SubFaceList>();
        list->GridWidth = w;
        list->GridHeight = h;
        if (!r.List(list->Faces) || !r.List(list->Vertices) || !r.List(list->NormalIndices) ||
            !r.List(list->CornerIndices))
            return false;
        s.SubFaceLists.Values[int(i)] = list.release();
    }
    // Both maps are read into locals first. If the second one is damaged, neither of the scene's
    // maps has changed.
    DynArray<int> map, unmap;
    if (!r.List(map) || !r.List(unmap)) return false;
    s.FaceIndexMap.NValues = 0;
    s.FaceIndexMap.AddMany(map.Values, map.NValues);
    s.FaceIndexUnmap.NValues = 0;
    s.FaceIndexUnmap.AddMany(unmap.Values, unmap.NValues);
    return true;
}

}  // namespace

// The index is checked before the patch is looked at, so callers may pass any number, -1 included.
bool PtexFaceQualifies(const PaintScene& s, int face) {
    if (face < 0 || face >= s.Faces.NValues) return false;
    const scene::FacePatch& p = s.Faces[face];
    return p.MicroVertices && PowerOfTwoFrom2(p.Width) && PowerOfTwoFrom2(p.Height);
}

bool SceneHasPtexPlanes(const PaintScene& s) {
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (s.RenderTargets[i] && s.RenderTargets[i]->PtexOccupancy) return true;
    return false;
}

void WritePtexChunk(const PaintScene& s, BinStream& out) {
    out.WriteDWORD(s.RenderTargets.NValues);
    for (int i = 0; i < s.RenderTargets.NValues; ++i) {
        const scene::MRenderTarget* rt = s.RenderTargets[i];
        const scene::PtexPlaneOccupancy* o = rt ? rt->PtexOccupancy : nullptr;
        // A null target also gets a 0 word, which keeps entry i of the chunk matched to render
        // target i.
        out.WriteDWORD(o ? 1 : 0);
        if (!o) continue;
        out.WriteDWORD(o->FreeCount);
        out.WriteDWORD(o->StartRowHint);
        // Always the plane's whole bit set: the set grows only as bits are
        // taken, and the words not stored yet are zero.
        const int words = int((int64_t(rt->rtSizeX) * rt->rtSizeY + 31) / 32);
        const int stored = std::min(words, o->Cells.count);
        out.WriteDWORD(words);
        if (stored > 0) out.Write(o->Cells.items, stored * 4);
        for (int w = stored; w < words; ++w) out.WriteDWORD(0);
    }
    out.WriteDWORD(int(kSubPatchMarker));
    out.WriteDWORD(s.SubFaceLists.NValues);
    for (int i = 0; i < s.SubFaceLists.NValues; ++i) {
        const scene::SubFaceList* list = s.SubFaceLists[i];
        if (!list) {
            out.WriteDWORD(int(0xFFFFFFFFu));
            continue;
        }
        out.WriteWORD(list->GridWidth);
        out.WriteWORD(list->GridHeight);
        WriteList(out, list->Faces.items, list->Faces.count);
        WriteList(out, list->Vertices.items, list->Vertices.count);
        WriteList(out, list->NormalIndices.items, list->NormalIndices.count);
        WriteList(out, list->CornerIndices.items, list->CornerIndices.count);
    }
    WriteList(out, s.FaceIndexMap.Values, s.FaceIndexMap.NValues);
    WriteList(out, s.FaceIndexUnmap.Values, s.FaceIndexUnmap.NValues);
}

void ReadPtexChunk(PaintScene& s, BinStream& in, int end, bool altHeld) {
    ChunkReader r(in, end);
    bool madeUp = false;
    // The parse sits in a lambda so that each early return leaves only the parse; the pass over
    // the planes below runs in any case.
    [&] {
        uint32_t n = 0;
        if (!r.U32(n)) return;
        // Every entry takes at least its present word.
        if (int64_t(n) * 4 > r.Left()) {
            r.Fail("%u plane entries cannot fit", n);
            return;
        }
        if (n != uint32_t(s.RenderTargets.NValues))
            comms::LogMessage("Ptex chunk: %u plane entries for %d render targets; the surplus is dropped.", n,
                              s.RenderTargets.NValues);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t present = 0;
            if (!r.U32(present)) return;
            // Surplus entries get a null target but are still read to their end. Entries carry no
            // length to skip by, and the marker is found only by consuming them all.
            scene::MRenderTarget* rt = int(i) < s.RenderTargets.NValues ? s.RenderTargets[int(i)] : nullptr;
            if (present) {
                uint32_t free = 0, row = 0, words = 0;
                if (!r.U32(free) || !r.U32(row) || !r.U32(words)) return;
                if (int64_t(words) * 4 > r.Left()) {
                    r.Fail("%u occupancy words run past the payload", words);
                    return;
                }
                auto o = std::make_unique<scene::PtexPlaneOccupancy>(0, 0);
                o->Cells.AddValues(0u, int(words));
                // The result can be ignored, because the same size test has just passed above.
                r.Words(words, o->Cells.items);
                o->FreeCount = int32_t(free);
                o->StartRowHint = int32_t(row);
                if (!rt) continue;
                const int64_t want = (int64_t(rt->rtSizeX) * rt->rtSizeY + 31) / 32;
                if (int64_t(words) != want) {
                    comms::LogMessage("Ptex chunk: plane %u has %u occupancy words where its %dx%d texels need %lld; "
                                      "its record is dropped.",
                                      i, words, rt->rtSizeX, rt->rtSizeY, (long long)want);
                    continue;
                }
                // The old record is released only once the new one has proved to fit the target's
                // size.
                DropOccupancy(*rt);
                rt->PtexOccupancy = o.release();
                continue;
            }
            if (!rt) continue;
            int good = 0, rest = 0;
            CountTargetFaces(s, int(i), good, rest);
            // A target without a record becomes a plane only when it has qualifying faces, no
            // others, and no record yet.
            if (good > 0 && rest == 0 && !rt->PtexOccupancy) {
                auto* o = new scene::PtexPlaneOccupancy(0, 0);
                // The made-up record declares the plane full: no free texels, and a search row one
                // past the last.
                o->FreeCount = 0;
                o->StartRowHint = rt->rtSizeY;
                rt->PtexOccupancy = o;
                madeUp = true;
            }
        }
        uint32_t marker = 0;
        // Tested here rather than through U32, so a payload that ends after the planes is accepted
        // without a log line.
        if (r.Left() < 4) return;  // an older payload: planes only
        marker = in.ReadDWORD();
        if (marker != kSubPatchMarker) return;
        if (!ReadGridsAndMaps(s, r)) return;
        if (altHeld && madeUp) BuildOneFaceGrids(s);
    }();

    // Planes whose faces are not nearly all valid patches stop being planes.
    for (int i = 0; i < s.RenderTargets.NValues; ++i) {
        scene::MRenderTarget* rt = s.RenderTargets[i];
        if (!rt || !rt->PtexOccupancy) continue;
        int good = 0, rest = 0;
        CountTargetFaces(s, i, good, rest);
        if (rest >= good / 10) DropOccupancy(*rt);
    }
}

void PtexSaver::WriteSceneChunk(BinStream* stream) {
    if (!stream) return;
    // The scene set for file work goes first, the application's scene otherwise. ReadSceneChunk
    // must choose the same way, or a chunk would be read into another scene than the one it
    // describes.
    const PaintScene* s = scene::SceneFileScene ? scene::SceneFileScene : &scene::AppScene;
    WritePtexChunk(*s, *stream);
}

void PtexSaver::ReadSceneChunk(BinStream* stream) {
    if (!stream) return;
    PaintScene* s = scene::SceneFileScene ? scene::SceneFileScene : &scene::AppScene;
    // A negative chunkEnd means that no end is known, and the payload is then taken to run to the
    // end of the stream.
    ReadPtexChunk(*s, *stream, chunkEnd >= 0 ? chunkEnd : stream->Size(), app::IsAltPressed());
}

PtexSaver& GetPtexSaver() {
    static PtexSaver* saver = new PtexSaver();  // lives until exit, like every tool
    return *saver;
}

}  // namespace voxel
