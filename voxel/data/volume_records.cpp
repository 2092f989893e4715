/*
 * Turns volumes into a binary record stream and back, for scene payloads and for the cache files
 * of single volumes. The writer picks one record version for the whole payload, emits each volume
 * with its cells, and closes with the layer tree as XML text. The reader goes through the same
 * fields in the same order behind a bounded view of the stream, puts each volume into an existing
 * or a new VolumeObject, and then binds the layer branches to the volumes by id or name. That
 * binding depends on VolumesBeforeLoad, which the volume reader sets before the tree text is read.
 * Damaged input ends the reading but keeps the volumes read up to there, and out-of-range data is
 * reported through ShowBroken.
 */
#include "voxel/data/volume_records.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "ClassEngine/binstream.h"
#include "ClassEngine/diskfile.h"
#include "ClassEngine/xmlnode.h"
#include "comms/core/log.h"
#include "comms/core/math.h"
#include "scene/file/scene_files.h"
#include "paint/tools/tool_registry.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/cells/sample_runs.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// Cleared at the start of each ReadVolumeRecords and set when the header itself is unusable;
// damage further on leaves it false.
bool VolumePayloadRefused = false;
// Length of VolumeList when the last ReadVolumeRecords began. A tree read with freshIds searches
// from this index on, so a loaded branch cannot bind to an older volume that has the same id or
// name.
int VolumesBeforeLoad = 0;
// True while ReadVolumeRecords runs; its local guard object resets it on every return path.
bool LoadingVolumes = false;
// Goes up by one per ReadVolumeRecords call, also for an empty or refused payload.
int VolumeLoadCounter = 0;

namespace {

// Cache files are copied in pieces of at most this many bytes, so a large file is not held in
// memory as a whole.
constexpr int kCopyBlock = 1048576;
// Bytes of a vertex record in the stream: 28, or 32 in the legacy layout.
constexpr int kVertexBytes = 28;
constexpr int kLegacyVertexBytes = 32;

// The cut to 32 bits wraps after about 49.7 days. That is harmless for the ids and file names
// built on it, as both callers go on counting until they find a free value.
uint32_t MillisecondTick() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The length written includes the terminating zero: "abc" gives 4 and then four bytes. Readers cut
// the text at its first zero.
void WriteText(BinStream& s, const char* text) {
    const int n = int(std::strlen(text));
    s.WriteDWORD(n + 1);
    s.Write(text, n + 1);
}

// The range is symmetric, so -32768 counts as outside although 16 bits could hold it.
bool Inside16(int32_t v) { return v >= -32767 && v <= 32767; }

// A null list stands for the whole VolumeList. Null entries are left out, so positions in the
// result can differ from those in the list; the companion numbers in the records refer to the
// result.
std::vector<VolumeObject*> ListOf(const DynArray<VolumeObject*>* list) {
    std::vector<VolumeObject*> out;
    if (list) {
        for (int i = 0; i < list->Count(); ++i)
            if ((*list)[i]) out.push_back((*list)[i]);
    } else {
        for (int i = 0; i < VolumeList.Count(); ++i)
            if (VolumeList[i]) out.push_back(VolumeList[i]);
    }
    return out;
}

// The field order here is mirrored by ReadCell; a change on one side needs the same change on the
// other.
void WriteCell(BinStream& s, VolumeObject& v, VoxelCell* c, int32_t x, int32_t y, int32_t z, int version,
               bool withMeshes, bool withIds) {
    // Version 6 has full 32-bit coordinates and a marker before each cell, by which the reader can
    // find its place again. Version 5 has three 16-bit coordinates and no marker.
    if (version == 6) {
        s.WriteWORD(kCellStartMarker);
        s.WriteDWORD(x);
        s.WriteDWORD(y);
        s.WriteDWORD(z);
    } else {
        s.WriteWORD(x);
        s.WriteWORD(y);
        s.WriteWORD(z);
    }
    CellMesh* m = c->mesh;
    // A surface-mode volume has its meshes written in any case; for a voxel-mode one the caller
    // decides.
    const bool meshFollows = m && (v.surfaceMode || withMeshes);
    // A block whose uniform fill is still pending holds no samples yet.
    const bool hasSamples = c->samples && !(c->flags & kCellFillPending);
    s.WriteBYTE(kSamplesPerEdge);
    // Above the outside and inside bits, 4 stands for kCellMark and 8 announces the mesh block. A
    // marked cell with a mesh therefore adds 12.
    s.WriteBYTE((c->flags & (kCellOutside | kCellInside)) | ((c->flags & kCellMark) ? 4 : 0) | (meshFollows ? 8 : 0));
    s.WriteBYTE(hasSamples ? 1 : 0);
    s.WriteWORD(c->uniform);
    if (hasSamples) WriteSampleRuns(s, c->samples, kSamplesPerCell);
    if (meshFollows) {
        s.WriteDWORD(m->vertices.Count());
        s.Write(m->vertices.Data(), m->vertices.Count() * kVertexBytes);
        // Indices take two bytes each, which limits one cell mesh to 65536 addressable vertices.
        s.WriteDWORD(m->indices.Count());
        s.Write(m->indices.Data(), m->indices.Count() * 2);
        s.WriteDWORD(m->baseVertices.Count());
        s.Write(m->baseVertices.Data(), m->baseVertices.Count() * kVertexBytes);
    }
    // The header promises this block for every cell, so a cell without a mesh writes two zero
    // counts instead of leaving it out.
    if (withIds) {
        const int k = m ? m->vertexIds.Count() : 0;
        s.WriteDWORD(k);
        if (k) s.Write(m->vertexIds.Data(), k * 4);
        const int l = m ? m->layers.Count() : 0;
        s.WriteWORD(l);
        for (int i = 0; i < l; ++i) {
            const CellMeshLayer& e = m->layers[i];
            s.WriteDWORD(e.Key);
            s.WriteDWORD(e.Colors.Count());
            s.Write(e.Colors.Data(), e.Colors.Count() * 4);
        }
    }
}

// ---- reading

// A bounded view of the stream being read.
struct Reader {
    // The read position lives in the stream itself, so reads made directly on it, such as
    // ReadSampleRuns, stay in step with this view.
    BinStream& s;
    int64_t end;
    bool broken = false;  // a count, length or field is out of range
    bool cut = false;     // the data ended early

    // Can be negative after a direct read on the stream has run past the end, which is why AtEnd
    // tests for zero or less.
    int64_t Left() const { return end - s.ReadPos(); }
    bool AtEnd() const { return Left() <= 0; }
    // n bytes are there; otherwise the payload is broken.
    bool Need(int64_t n) {
        if (n >= 0 && n <= Left()) return true;
        broken = true;
        return false;
    }
    // Neither flag is cleared again, so a caller may read several fields in a row and test once
    // afterwards.
    bool Stopped() const { return broken || cut; }
    // With fewer than four bytes left the position moves to the end. Further fields then read as 0
    // and loops that test AtEnd stop.
    uint32_t U32() {
        if (Left() < 4) {
            cut = true;
            s.SetReadPos(int(end));
            return 0;
        }
        return s.ReadDWORD();
    }
    int32_t I32() { return int32_t(U32()); }
    uint16_t U16() {
        if (Left() < 2) {
            cut = true;
            s.SetReadPos(int(end));
            return 0;
        }
        return s.ReadWORD();
    }
    uint8_t U8() {
        if (Left() < 1) {
            cut = true;
            return 0;
        }
        return s.ReadBYTE();
    }
    bool Bytes(void* out, int64_t n) {
        if (!Need(n)) return false;
        return n == 0 || s.Read(out, int(n)) == int(n);
    }
    // A length beyond the end moves to the end and marks the payload broken; zero or a negative
    // length does nothing.
    void Skip(int64_t n) {
        if (n <= 0) return;
        if (n > Left()) {
            n = Left();
            broken = true;
        }
        s.SetReadPos(int(s.ReadPos() + n));
    }
};

// A count of records of `bytes` each that fits in what is left.
bool CountFits(Reader& r, int32_t n, int bytes) { return n >= 0 && r.Need(int64_t(n) * bytes); }

// The caller must have checked with CountFits that n records are there. The output is emptied
// first, so a count of 0 leaves no old vertices behind.
void ReadVertices(Reader& r, int32_t n, bool legacy, PtrDynArray<CellVertex>& out) {
    out.Free();
    if (n <= 0) return;
    // The current 28-byte record is read in one go; a legacy record is taken one by one, keeping
    // its first 28 bytes and dropping the last 4.
    if (!legacy) {
        out.ReadFrom(r.s, n);
        return;
    }
    out.Reserve(n);
    CellVertex v;
    uint8_t drop[kLegacyVertexBytes - kVertexBytes];
    for (int i = 0; i < n; ++i) {
        r.s.Read(&v, kVertexBytes);
        r.s.Read(drop, sizeof drop);
        out.Add(v);
    }
}

bool MatrixUsable(const comms::cMat4& m) {
    for (float e : m.m)
        if (!std::isfinite(e)) return false;
    // Finite elements can still give an infinite determinant by overflow, so the result is tested
    // as well. Zero means the matrix has no inverse.
    const float d = m.Determinant();
    return std::isfinite(d) && d != 0.0f;
}

// The first match in list order wins, here and in the search by name.
VolumeObject* FindVolumeById(int32_t id) {
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeList[i] && VolumeList[i]->volumeId == id) return VolumeList[i];
    return nullptr;
}
VolumeObject* FindVolumeByName(const char* name) {
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeList[i] && std::strcmp(VolumeList[i]->name.c_str(), name) == 0) return VolumeList[i];
    return nullptr;
}

// Lets the end of a load pick a current volume that is not merely the hidden companion of another
// one.
bool IsCompanionOfAnother(const VolumeObject* v) {
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeList[i] && VolumeList[i] != v && VolumeList[i]->hiddenCompanion == v) return true;
    return false;
}

// The volume a payload volume lands on.
VolumeObject* ChooseTarget(VolumeObject* target, bool reuse, bool first, const char* cachePath, int32_t id,
                           const char* name, const comms::cMat4& matrix) {
    VolumeObject* v = nullptr;
    // Candidates are tried from the most to the least specific: cache path, id, the caller's
    // target if its name matches, then any volume of that name. Without reuse a new volume is made
    // each time, so nothing in the scene is overwritten.
    if (reuse) {
        // The cache path belongs to the first record only, because WriteVolumeCacheFile puts the
        // volume before its companion.
        if (first && cachePath && *cachePath)
            for (int i = 0; i < VolumeList.Count() && !v; ++i)
                if (VolumeList[i] && std::strcmp(VolumeList[i]->cachePath.c_str(), cachePath) == 0) v = VolumeList[i];
        if (!v && id != -1) v = FindVolumeById(id);
        if (!v && target && std::strcmp(target->name.c_str(), name) == 0) v = target;
        if (!v) v = FindVolumeByName(name);
    }
    if (!v) {
        v = new VolumeObject();
        v->name.Set(name);
        v->SetTransform(matrix);
        // This shader holds until a shader text in the record replaces it; records below version 3
        // carry none.
        v->shaderParams.SetShaderByName("mcubes");
        VolumeList.AdoptElement(v);
    }
    return v;
}

// Inside a scene load the loss joins the load's list, shown in one box at
// its end (naming the scene); elsewhere (undo steps, cache files) the box
// comes at once and names what was not loaded.
void ShowBroken(const std::string& what) {
    if (scene::SceneLoadRunning()) {
        scene::NoteSceneLoadLoss(what);
        return;
    }
    const std::string text = "#" + std::string(ui::GetLocalizedText("SceneLoadLost")) + "\n- " + what;
    ui::ShowModalDialog(text.c_str(), "FileIsBroken", ui::DialogButtonsOk, 0);
}

// Reads the shader text of a volume (already bounded) into its parameters.
void ApplyShaderText(VolumeObject& v, const std::vector<char>& text) {
    // The text is the shader name, a zero, and optionally the parameter XML with its own zero. The
    // searches are bounded by the buffer size because a damaged text may lack either zero.
    const size_t nameLength = strnlen(text.data(), text.size());
    std::string name(text.data(), nameLength);
    v.shaderParams.SetShaderByName(name.c_str());
    if (!IsShaderNameInside(name.c_str())) {
        // The name leads out of the shader folder: the volume keeps the
        // standard shader, and the variables meant for the other go with it.
        ShowBroken("the shader of volume \"" + std::string(v.name.c_str()) + "\" (its name \"" + name +
                   "\" leads out of the Shaders folder)");
        return;
    }
    // The writer leaves the XML out when there are no parameters; the size is then exactly the
    // name plus its zero, and reading ends here.
    if (text.size() <= nameLength + 1) return;
    std::string xml(text.data() + nameLength + 1, text.size() - nameLength - 1);
    xml.resize(strnlen(xml.c_str(), xml.size()));
    XmlNode tree;
    tree.Parse(xml.c_str());
    // A tree without a tag and without children is how unreadable XML shows. Leaving before the
    // reset below keeps the parameters the shader came with.
    if (tree.GetTag()[0] == 0 && tree.ChildCount() == 0) {
        comms::LogMessage("Shader parameters of volume \"%s\" unreadable; kept.", v.name.c_str());
        return;
    }
    v.shaderParams.ExParams.ResetMembers(&v.shaderParams.ExParams);
    ErrorCollector silent;
    v.shaderParams.LoadFromXml(&tree, &v.shaderParams, &silent, nullptr);
}

// Gathered over all cells of one volume; the highest id becomes the pool's lastIssued.
struct CellReadState {
    int32_t maxId = 0;
    bool anyId = false;
};

// One cell record; false ends this volume's cells (broken or cut).
bool ReadCell(Reader& r, VolumeObject& v, int version, int width, bool hasIds, bool hasColours, bool legacy,
              CellReadState& st) {
    int32_t x, y, z;
    if (version == 6) {
        // A word that is neither marker is skipped, and reading goes on at the next start marker,
        // so stray bytes cost only the cells they cover. An end marker in this place closes the
        // volume early without counting as damage.
        uint16_t marker = r.U16();
        if (marker == kVolumeEndMarker) return false;
        while (marker != kCellStartMarker && !r.AtEnd()) marker = r.U16();
        if (marker != kCellStartMarker) return false;
        x = r.I32(), y = r.I32(), z = r.I32();
    } else {
        // The cast through int16_t brings the sign back: the stored word 65535 becomes -1.
        x = int16_t(r.U16()), y = int16_t(r.U16()), z = int16_t(r.U16());
    }
    // Tested before GetCell, or coordinates cut short would read as zeros and create a cell there.
    if (r.Stopped()) return false;
    const uint8_t edge = r.U8();
    const uint8_t flags = r.U8();
    if (edge != kSamplesPerEdge) {
        // The stream is out of step from here: reading on as the next
        // volume would make volumes of whatever bytes follow, so the whole
        // payload stops (the volumes read so far stay).
        r.broken = true;
        return false;
    }
    // Must be asked before GetCell, which creates the cell; the removal of empty cells at the end
    // depends on the answer.
    const bool existed = v.FindCell(x, y, z) != nullptr;
    VoxelCell* c = v.GetCell(x, y, z, true, false, false);
    // Only the outside, inside and mark bits come from the record. The other flags of a cell that
    // was already there are kept.
    c->flags = uint8_t((c->flags & ~(kCellOutside | kCellInside | kCellMark)) | (flags & 3) |
                       ((flags & 4) ? kCellMark : 0));
    const uint8_t hasSamples = r.U8();
    // A one-byte value goes into the high byte of the 16-bit one: 200 becomes 51200.
    c->uniform = width == 1 ? uint16_t(r.U8() << 8) : r.U16();
    if (hasSamples) {
        c->EnsureSamples(kAllocateSamples, false);
        // With the pending flag left on, the samples read below would be treated as not there, as
        // WriteCell does.
        c->flags &= uint8_t(~kCellFillPending);
        bool ok;
        if (width == 1) {
            uint8_t bytes[kSamplesPerCell];
            ok = r.Bytes(bytes, kSamplesPerCell);
            // When the bytes are not all there, the whole block takes the uniform value, so no
            // sample stays undefined.
            for (int i = 0; i < kSamplesPerCell; ++i) c->samples[i] = uint16_t(ok ? bytes[i] << 8 : c->uniform);
        } else {
            // The run decoder works on the stream and does not know r.end, so the position is
            // checked afterwards. A block that reaches the end exactly counts as cut too, since
            // the writer puts at least the layer tree text after the cells.
            ok = ReadSampleRuns(r.s, c->samples, kSamplesPerCell) && !r.AtEnd();
            if (r.s.ReadPos() > r.end) ok = false;
        }
        c->CompactIfUniform(true, false);
        if (!ok) {
            r.cut = true;
            return false;
        }
    } else if (c->samples) {
        // A reused cell may still own a block from before; it goes, so that the uniform value just
        // read holds for the whole cell.
        v.FreeSampleBlock(c->samples);
        c->samples = nullptr;
    }
    // The mesh bit has a meaning only from version 4 on.
    const bool meshBlock = version >= 4 && (flags & 8);
    if (meshBlock) {
        const int vb = legacy ? kLegacyVertexBytes : kVertexBytes;
        const int32_t nv = r.I32();
        // Counts are compared with the bytes left before anything is allocated: 1,000,000 vertices
        // of 28 bytes need 28,000,000 bytes in the stream, or the cell ends here.
        if (!CountFits(r, nv, vb)) return false;
        c->EnsureMesh();
        CellMesh* m = c->mesh;
        ReadVertices(r, nv, legacy, m->vertices);
        const int32_t ni = r.I32();
        if (!CountFits(r, ni, 2)) return false;
        m->indices.Free();
        if (ni > 0) m->indices.ReadFrom(r.s, ni);
        const int32_t nr = r.I32();
        if (!CountFits(r, nr, vb)) return false;
        ReadVertices(r, nr, legacy, m->baseVertices);
        // Whole triangles whose corners all name a vertex.
        int kept = 0;
        // One or two left-over indices at the end make no triangle: 10 indices are treated as 9.
        const int count = m->indices.Count() / 3 * 3;
        for (int t = 0; t < count; t += 3) {
            const uint16_t* tri = m->indices.At(t);
            if (tri[0] >= nv || tri[1] >= nv || tri[2] >= nv) continue;
            // Kept triangles move down within the same array. With 4 vertices and the triangles
            // (0,1,2), (1,2,7), (2,3,0), the second is skipped, the third is written from position
            // 3, and kept ends at 6. The write position does not pass the read position, so no
            // unread triangle is overwritten.
            uint16_t a = tri[0], b = tri[1], d = tri[2];
            uint16_t* out = m->indices.At(kept);
            out[0] = a, out[1] = b, out[2] = d;
            kept += 3;
        }
        if (m->indices.Count() != kept) {
            comms::LogMessage("Cell (%d, %d, %d): %d triangle corners out of range dropped.", x, y, z,
                              m->indices.Count() - kept);
            m->indices.RemoveRange(kept, m->indices.Count() - kept);
        }
    }
    if (hasIds) {
        const int32_t k = r.I32();
        if (!CountFits(r, k, 4)) return false;
        if (k > 0) {
            c->EnsureMesh();
            PtrDynArray<uint32_t>& ids = c->mesh->vertexIds;
            ids.ReadFrom(r.s, k);
            // Ids can arrive without vertices, because WriteCell writes them even for a mesh it
            // does not save. A new cell then has 0 vertices here, and the ids are all removed.
            const int nv = c->mesh->vertices.Count();
            if (ids.Count() > nv) ids.RemoveRange(nv, ids.Count() - nv);
            if (ids.Count() < nv) ids.Free();  // ids must cover every vertex
            for (int i = 0; i < ids.Count(); ++i) {
                // The mask leaves out the lattice edge bit, which would otherwise inflate the
                // highest id.
                const int32_t id = int32_t(ids[i] & kVertexIdMask);
                st.anyId = true;
                if (id > st.maxId) st.maxId = id;
            }
        }
    }
    if (hasColours) {
        const int l = r.U16();
        for (int i = 0; i < l && !r.Stopped(); ++i) {
            const int32_t key = r.I32();
            const int32_t n = r.I32();
            if (!CountFits(r, n, 4)) return false;
            // Colours can only go into a layer the cell mesh provides; without a mesh there is
            // none, and they are skipped.
            CellMeshLayer* e = c->mesh ? c->mesh->GetLayer(key) : nullptr;
            // Takes no more colours than the layer has places and skips the rest to stay in step.
            // For 100 stored colours and 80 places, 80 are read and 80 bytes are skipped.
            const int keep = e ? std::min(n, e->Colors.Count()) : 0;
            if (keep > 0) r.s.Read(e->Colors.Data(), keep * 4);
            r.Skip(int64_t(n - keep) * 4);
        }
        if (r.Stopped()) return false;
    }
    // A cell that existed before this read and holds an undo backup stays in place even when
    // empty; removing it would take the backup along.
    if (!c->samples && c->uniform == 0 && (!c->mesh || c->mesh->vertices.Count() == 0)) {
        // Empty: the cell goes (its records were read all the same).
        if (!existed || !c->backup) v.RemoveCell(x, y, z);
        return true;
    }
    v.MarkCellChanged(x, y, z, v.surfaceMode || meshBlock, false);
    if (c->mesh) {
        c->UpdateMeshBounds(c->mesh->vertices);
        v.octree.SetNode(0, x, y, z, c->mesh->bounds);
    } else {
        v.octree.SetNode(0, x, y, z, VolumeBox::Empty());
    }
    return true;
}

}  // namespace

int32_t FreshVolumeId(int32_t base) {
    // The sum is formed unsigned, where overflow wraps in a defined way. The search then steps
    // past 0 and -1, which mean "no id" to the branches and to the record reader, and past ids
    // already in use.
    int32_t id = int32_t(uint32_t(base) + uint32_t(comms::RandomIntInRange(0, 32767)) + MillisecondTick());
    while (id == 0 || id == -1 || FindVolumeById(id)) ++id;
    return id;
}

// ---------------------------------------------------------------------------
// Writer

void WriteVolumeRecords(VolumeObject* volume, BinStream& s, const DynArray<VolumeObject*>* list, bool withMeshes,
                        bool withIdsAndColours) {
    // The cells are walked several times below, for the version, the count and the data, so no
    // surface job may still be at work on them.
    WaitForSurfaceJob();
    // This covers every volume in the scene, not only those in the list to be written.
    for (int i = 0; i < VolumeList.Count(); ++i) {
        VolumeObject* v = VolumeList[i];
        // A volume in voxel mode carries samples only: edits a surface tool
        // left in its meshes go into them first, or the file would lose them.
        if (v && v->surfaceEditPending && !v->surfaceMode) {
            // The samples are taken from the edited mesh before the surface is refreshed; the
            // other way round the refresh would start from samples without the edits.
            v->RebuildSamplesFromSurface();
            v->RefreshSurface(false);
            v->surfaceEditPending = 0;
        }
    }
    if (volume) volume->DropEmptyCells();
    const std::vector<VolumeObject*> volumes = ListOf(list);
    // One cell outside the 16-bit range, say at x = 40000, puts the whole payload into version 6,
    // as the version is stored once for all volumes.
    int version = 5;
    for (VolumeObject* v : volumes) {
        if (version == 6) break;
        ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) {
            if (!Inside16(x) || !Inside16(y) || !Inside16(z)) version = 6;
        });
    }
    s.WriteDWORD(version | (withIdsAndColours ? int(kRecordHasIds | kRecordHasColours) : 0));
    s.WriteDWORD(int(volumes.size()));
    for (VolumeObject* v : volumes) {
        s.WriteDWORD(v->volumeId);
        s.Write(v->volumeToWorld.m, 64);
        WriteText(s, v->name.c_str());
        s.WriteDWORD(int(v->color));
        // Surface mode is written as 256 because the reader takes 1 to 255 as the sign of the
        // legacy vertex layout.
        s.WriteDWORD(v->surfaceMode ? 256 : 0);
        int companion = 0;
        // The companion is stored as its position in this payload counted from 1, so index 2 is
        // written as 3. 0 means there is none or it is not among the volumes written.
        for (size_t k = 0; k < volumes.size() && v->hiddenCompanion; ++k)
            if (volumes[k] == v->hiddenCompanion) companion = int(k) + 1;
        s.WriteDWORD(companion);
        const char* shader = v->shaderParams.ShaderName.c_str();
        _str xml;
        if (v->shaderParams.ExParams.Count() > 0) v->shaderParams.SaveXmlToString(&xml);
        const int nameBytes = int(std::strlen(shader)) + 1;
        const int xmlBytes = v->shaderParams.ExParams.Count() > 0 ? int(std::strlen(xml.c_str())) + 1 : 0;
        // One length covers the shader name and the XML, each with its zero.
        s.WriteDWORD(nameBytes + xmlBytes);
        s.Write(shader, nameBytes);
        if (xmlBytes) s.Write(xml.c_str(), xmlBytes);
        int cellCount = 0;
        // The count has to match the records that follow, so it is taken with the same walk that
        // writes them.
        ForEachVolumeCell(*v, [&](VoxelCell*, int32_t, int32_t, int32_t) { ++cellCount; });
        s.WriteDWORD(cellCount);
        // Bytes per sample value; the reader also accepts 1, for 8-bit samples.
        s.WriteDWORD(2);
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
            WriteCell(s, *v, c, x, y, z, version, withMeshes, withIdsAndColours);
        });
        if (version == 6) s.WriteWORD(kVolumeEndMarker);
    }
    // The trailer describes the whole layer tree even when only some volumes are written. A read
    // with reuse leaves it unread.
    WriteLayerTreeText(VoxLayerTree, s);
}

void WriteLayerTreeText(VoxTreeBranch& root, BinStream& s) {
    DynArray<VoxTreeBranch*> branches;
    CollectBranches(&root, branches);
    comms::cMat4 identity;
    identity.SetIdentity();
    // Brings the branches up to date from their volumes before the tree is turned into text, so
    // this changes the live tree as well. An instance keeps its own transform and VobID, and a
    // branch without a volume gets the identity.
    for (VoxTreeBranch* b : branches) {
        if (b->volume) {
            if (!b->Instance) b->SetBranchTransform(b->volume->volumeToWorld);
            b->InCache = b->volume->inCache != 0;
            b->CacheName.Set(b->volume->cachePath.c_str());
            if (!b->Instance) b->VobID = b->volume->volumeId;
        } else {
            b->SetBranchTransform(identity);
        }
    }
    root.WriteXmlToStream(&s);
}

// ---------------------------------------------------------------------------
// Reader

// The cells read entered their boxes at octree level 0; the levels above
// follow them, so that the volume's bounds (picking, framing the view) are
// those of what was read.
void VolumeObject::FinishLoad() {
    octree.Update(*this);
}

// With reuse the records refill volumes found in the scene, and the tool and the layer text are
// left alone. Without it, new volumes are made, the sculpt tool is activated and the stored layers
// are added. An empty payload counts as success; damage or an early end gives false, with the
// volumes read so far kept.
bool ReadVolumeRecords(VolumeObject* target, BinStream& stream, bool reuse, const char* cachePath, int end) {
    WaitForSurfaceJob();
    // A negative end means the whole stream, and one beyond the stream is pulled back to its size.
    Reader r{stream, end < 0 ? int64_t(stream.Size()) : std::min<int64_t>(end, stream.Size())};
    VolumesBeforeLoad = VolumeList.Count();
    LoadingVolumes = true;
    ++VolumeLoadCounter;
    struct Done {
        ~Done() { LoadingVolumes = false; }
    } done;
    VolumePayloadRefused = false;
    if (r.AtEnd()) return true;  // an empty payload holds no volume
    const uint32_t header = r.U32();
    if (header == kNoVolumeMark) return true;
    const int version = int(header & kRecordVersionMask);
    // The flags are compared by size and not tested as bits, so the flag with the higher value
    // implies the other. The writer sets both or neither.
    const bool hasIds = header >= kRecordHasIds;
    const bool hasColours = header >= kRecordHasColours;
    if (r.Stopped() || version < 1 || version > 6) {
        // Nothing of it can be read: the chunks about its volumes go too.
        // The box tells of it: a sculpture that silently loads without its
        // volumes would look like a success.
        VolumePayloadRefused = true;
        comms::LogMessage("Volume records of version %d (header %08X) cannot be read; no volume of them is loaded\n",
                          version, header);
        ShowBroken("the sculpture's volumes (their records are damaged at their start)");
        return false;
    }
    // Version 1 has no count field and holds a single volume, without id, matrix or name.
    int32_t count = version == 1 ? 1 : r.I32();
    if (count < 0) count = 0;
    std::vector<std::pair<VolumeObject*, int32_t>> companions;
    // Filled in payload order, since the companion numbers index into it.
    std::vector<VolumeObject*> read;
    for (int i = 0; i < count && !r.AtEnd() && !r.Stopped(); ++i) {
        VolumeObject* v = nullptr;
        int32_t id = -1;
        bool legacy = false;
        if (version == 1) {
            v = GetVoxelTool().AddNewVolume();
        } else {
            id = r.I32();
            comms::cMat4 m;
            if (!r.Bytes(m.m, 64)) break;
            // A matrix that is not finite or cannot be inverted is replaced, so the volume is
            // still loaded, at the origin.
            if (!MatrixUsable(m)) m.SetIdentity();
            const int32_t nameLength = r.I32();
            if (!CountFits(r, nameLength, 1)) break;
            std::string name(size_t(nameLength), '\0');
            r.Bytes(name.data(), nameLength);
            name.resize(strnlen(name.c_str(), name.size()));
            v = ChooseTarget(target, reuse, i == 0, cachePath, id, name.c_str(), m);
            if (version >= 3) {
                v->color = r.U32();
                v->surfaceMode = 0;
                if (version >= 4) {
                    const int32_t surface = r.I32();
                    v->surfaceMode = surface != 0;
                    // Both 1 and 256 mean surface mode, but 1 also announces 32-byte vertices.
                    // Such a volume is converted to voxels once its cells are read.
                    legacy = surface >= 1 && surface <= 255;
                }
                if (version >= 5) {
                    const int32_t p = r.I32();
                    // Resolved after all volumes are read, because the number may point to a
                    // volume further on.
                    if (p != 0) companions.push_back({v, p});
                }
                const int32_t textLength = r.I32();
                if (!CountFits(r, textLength, 1)) break;
                std::vector<char> text(size_t(textLength) + 1, 0);
                r.Bytes(text.data(), textLength);
                text.resize(size_t(textLength));
                if (textLength > 0) ApplyShaderText(*v, text);
            }
        }
        read.push_back(v);
        if (!reuse && i == 0) {
            paint::ActivateToolByName("VOX_SCULPT_TOOL");
            // Without notice: the work left pending in the mode being left (a
            // merge, a wrap, axial copies) would otherwise be asked about and
            // applied to a volume that is only half read.
            GetVoxelTool().SelectMode(0, false);
        }
        // In a scene load this id may equal that of an older volume for a while; ReadLayerTreeText
        // below renews the ids of the volumes its branches name.
        if (id != -1) v->volumeId = id;
        const int32_t cells = r.I32();
        const int32_t width = r.I32();
        if (r.Stopped()) break;
        // Without a known sample width the length of a cell record is unknown, so nothing after
        // this point can be read.
        if (width != 1 && width != 2) {
            r.broken = true;
            break;
        }
        CellReadState st;
        int c = 0;
        bool byCount = true;
        for (; c < cells && !r.AtEnd(); ++c) {
            if (!ReadCell(r, *v, version, width, hasIds, hasColours, legacy, st)) {
                byCount = false;
                break;
            }
        }
        if (st.anyId) v->vertexIdPool.lastIssued = st.maxId;
        // When all counted cells were read, the end marker is still to come. When ReadCell stopped
        // at the marker it has already consumed it, and byCount keeps it from being read twice.
        if (version == 6 && byCount && !r.Stopped() && !r.AtEnd()) {
            const uint16_t marker = r.U16();
            if (marker != kVolumeEndMarker) r.broken = true;
        }
        v->FinishLoad();
        // Comes after lastIssued is set, since renumbering resets the pool and sets its own value.
        if (hasIds) CompactStoredVertexIds(*v);
        // A legacy surface volume becomes a voxel volume, its samples rebuilt from the mesh just
        // read.
        if (legacy && v->surfaceMode) {
            v->surfaceMode = 0;
            v->RebuildSamplesFromSurface();
        }
    }
    // A layer of its own at level 1 for a volume that has none.
    auto flatLayer = [](VolumeObject* v) {
        // A volume that already has a branch is left alone, so this can run over the whole list
        // without doubling layers.
        if (!v || FindBranchOfVolume(&VoxLayerTree, v)) return;
        auto* b = new VoxTreeBranch();
        b->Name.Set(v->name.c_str());
        b->volume = v;
        b->SetBranchTransform(v->volumeToWorld);
        b->VobID = v->volumeId;
        b->Level = 1;
        VoxLayerTree.ChildObjects.AdoptElement(b);
    };
    // A numeric field cut short ends up here too, because reading it moves the position to the
    // end.
    if (r.AtEnd()) {
        // No trailer: a flat tree of every volume.
        for (int i = 0; i < VolumeList.Count(); ++i) flatLayer(VolumeList[i]);
    } else if (!reuse && r.Stopped()) {
        // Damaged before the trailer: the volumes read so far are in the
        // scene, and each gets a layer, or nothing would show, pick or
        // delete them.
        for (VolumeObject* v : read) flatLayer(v);
    } else if (version >= 2 && !reuse) {
        for (auto& [v, p] : companions) {
            // The stored number counts from 1, so 3 means read[2]. A number out of range, or one
            // naming the volume itself, gives no companion.
            VolumeObject* other = p >= 1 && size_t(p) <= read.size() ? read[size_t(p) - 1] : nullptr;
            v->hiddenCompanion = other != v ? other : nullptr;
        }
        ReadLayerTreeText(VoxLayerTree, stream, false, true, int(r.end));
        for (int i = 0; i < VolumeList.Count(); ++i)
            if (VolumeList[i] && !IsCompanionOfAnother(VolumeList[i])) {
                CurrentVolume = VolumeList[i];
                break;
            }
    }
    if (r.broken) {
        comms::LogMessage("Volume records damaged at byte %d of %lld.", stream.ReadPos(), (long long)r.end);
        ShowBroken("part of the sculpture's volumes (their records are damaged at byte " +
                   std::to_string(stream.ReadPos()) + ")");
    }
    return !r.Stopped();
}

namespace {

// Searches by name when one is given and by id otherwise, starting at index first.
VolumeObject* FindFrom(int first, int32_t id, const char* name) {
    for (int i = std::max(first, 0); i < VolumeList.Count(); ++i) {
        VolumeObject* v = VolumeList[i];
        if (v && (name ? std::strcmp(v->name.c_str(), name) == 0 : v->volumeId == id)) return v;
    }
    return nullptr;
}

// Binds the branches to the volumes from VolumeList[first] on.
void RelinkBranches(const DynArray<VoxTreeBranch*>& branches, int first, bool freshIds) {
    // Volumes found by id, each listed once: several branches may share a volume, and its id must
    // be renewed only once.
    std::vector<VolumeObject*> byId;
    std::string refused;  // the first cache name refused
    for (VoxTreeBranch* b : branches) {
        // The id is tried before the name because names may repeat. A branch with VobID 0 and no
        // matching name stays without a volume.
        VolumeObject* v = b->VobID != 0 ? FindFrom(first, b->VobID, nullptr) : nullptr;
        if (v) {
            if (std::find(byId.begin(), byId.end(), v) == byId.end()) byId.push_back(v);
        } else if (b->Name.c_str()[0]) {
            v = FindFrom(first, 0, b->Name.c_str());
        }
        if (!v && b->VobID != 0) {
            // The branch names a volume that is not there: it gets an empty one.
            const int32_t id = b->VobID;
            AddVolume(b->transform, b->Name.c_str());
            // AddVolume puts the new volume at the end of the list. It gets the wanted id at once,
            // so further branches with the same VobID find it instead of making another.
            v = VolumeList[VolumeList.Count() - 1];
            v->volumeId = id;
        }
        b->volume = v;
        if (b->CacheName.c_str()[0] && !IsCachePathSafe(b->CacheName.c_str())) {
            // The scene's own cache folder only: a name that leads elsewhere
            // would have the next save read that file into the scene.
            comms::LogMessage("Layer \"%s\" names the cache file \"%s\" outside Cache/; not used.", b->Name.c_str(),
                              b->CacheName.c_str());
            if (refused.empty()) refused = b->CacheName.c_str();
            b->CacheName.Set("");
            b->InCache = false;
        }
        // The cache state follows the branch that is not an instance; an instance leaves it as it
        // is.
        if (v && !b->Instance) {
            v->inCache = b->InCache ? 1 : 0;
            v->cachePath.Set(b->CacheName.c_str());
        }
    }
    if (!refused.empty()) ShowBroken("a cached volume's file \"" + refused + "\" (its name leaves the cache folder)");
    // Ids change only after all branches are bound, because the search above goes by the stored
    // ids.
    if (freshIds)
        for (VolumeObject* v : byId) v->volumeId = FreshVolumeId(v->volumeId);
    // A second pass is needed since VobID has to carry the renewed id.
    for (VoxTreeBranch* b : branches) {
        if (b->volume) b->VobID = b->volume->volumeId;
        b->SetBranchTransform(b->transform);
    }
}

}  // namespace

// With freshIds the branches bind only to volumes added by the latest read, which get new ids;
// without it the whole VolumeList is searched and ids stay. Returns false when the announced text
// does not fit in the data left.
bool ReadLayerTreeText(VoxTreeBranch& root, BinStream& s, bool clearFirst, bool freshIds, int end) {
    Reader r{s, end < 0 ? int64_t(s.Size()) : std::min<int64_t>(end, s.Size())};
    if (clearFirst) root.ChildObjects.ResetMembers(&root.ChildObjects);
    const int32_t n = r.I32();
    if (r.Stopped() || !CountFits(r, n, 1)) {
        comms::LogMessage("Layer tree text cut: %d bytes announced.", n);
        return false;
    }
    std::string text(size_t(n), '\0');
    r.Bytes(text.data(), n);
    text.resize(strnlen(text.c_str(), text.size()));
    XmlNode tree;
    tree.Parse(text.c_str());
    // Parsed into a temporary tree, so the new branches can be added beside those already under
    // root.
    VoxVisualTree loaded;
    ErrorCollector silent;
    loaded.LoadFromXml(&tree, &loaded, &silent, nullptr);
    // Collected before the move to root, so the binding below touches the new branches and not the
    // older ones.
    DynArray<VoxTreeBranch*> added;
    for (int i = 0; i < loaded.ChildObjects.Count(); ++i)
        if (loaded.ChildObjects[i]) CollectBranches(loaded.ChildObjects[i], added);
    for (int i = 0; i < loaded.ChildObjects.Count(); ++i)
        if (loaded.ChildObjects[i]) root.ChildObjects.AdoptElement(loaded.ChildObjects[i]);
    // The base class's Free drops just the pointers. The branches now belong to root, and the
    // destructor of loaded must not delete them.
    loaded.ChildObjects.DynArray<VoxTreeBranch*>::Free();
    // A scene load binds the new branches to the volumes it has just read.
    RelinkBranches(added, freshIds ? VolumesBeforeLoad : 0, freshIds);
    return true;
}

// ---------------------------------------------------------------------------
// Cache files

bool IsCachePathSafe(const char* path) {
    // The prefix is compared with case, so "cache/a.volume" and "a.volume" both fail, as does
    // null. The part after the prefix must also stay inside the folder.
    if (!path || (std::strncmp(path, "Cache/", 6) != 0 && std::strncmp(path, "Cache\\", 6) != 0)) return false;
    return diskfile::IsNameInside(path + 6, "Cache");
}

// Separators, colons and control characters become underscores, so "a/b:c" gives "Cache/a_b_c_", a
// number and ".volume". The file is not created here.
std::string NewVolumeCachePath(const char* volumeName) {
    std::string name = volumeName ? volumeName : "";
    for (char& ch : name)
        if (ch == '/' || ch == '\\' || ch == ':' || (unsigned char)ch < 32) ch = '_';
    // Each replacement removes two dots, so the loop ends: "..." becomes "__.".
    for (size_t at; (at = name.find("..")) != std::string::npos;) name.replace(at, 2, "__");
    if (name.empty()) name = "_";
    uint32_t n = uint32_t(comms::RandomIntInRange(0, 32767)) + MillisecondTick();
    for (;;) {
        const std::string path = "Cache/" + name + "_" + std::to_string(n) + ".volume";
        if (!diskfile::Exists(path.c_str())) return path;
        ++n;
    }
}

// Leaves out volumes that are not cached, whose path is refused or whose file cannot be opened.
// The sizes found here are the ones WriteVolumeCacheFiles later announces.
std::vector<CacheFileEntry> ListVolumeCacheFiles(const DynArray<VolumeObject*>* list) {
    std::vector<CacheFileEntry> out;
    for (VolumeObject* v : ListOf(list)) {
        if (!v->inCache || !IsCachePathSafe(v->cachePath.c_str())) continue;
        const int h = diskfile::OpenRead(v->cachePath.c_str());
        if (h < 0) continue;
        const int64_t size = diskfile::Size(h);
        diskfile::Close(h);
        // An entry stores its size in 32 signed bits, so a larger file cannot be listed.
        if (size < 0 || size > INT32_MAX) continue;
        out.push_back({v->cachePath.c_str(), int32_t(size)});
    }
    return out;
}

void WriteVolumeCacheFiles(BinStream& s, const std::vector<CacheFileEntry>& entries) {
    WaitForSurfaceJob();
    s.WriteDWORD(int(entries.size()));
    std::vector<uint8_t> block;
    for (const CacheFileEntry& e : entries) {
        WriteText(s, e.path.c_str());
        // From here on exactly e.size bytes must follow, whatever the file on disk yields, or the
        // next entry would be read from the wrong place.
        s.WriteDWORD(e.size);
        if (e.size <= 0) continue;
        // A counting pass needs no bytes.
        if (dynamic_cast<BinStreamCounter*>(&s)) {
            s.Write(nullptr, e.size);
            continue;
        }
        block.resize(size_t(std::min(e.size, kCopyBlock)));
        const int h = diskfile::OpenRead(e.path.c_str());
        int done = 0;
        while (done < e.size) {
            const int want = std::min(kCopyBlock, e.size - done);
            int got = h >= 0 ? diskfile::Read(h, block.data(), want) : 0;
            // The missing tail of the block is zeroed. The max covers a negative result from a
            // failed read, and a file that did not open counts as 0 bytes read.
            if (got < want) std::memset(block.data() + std::max(got, 0), 0, size_t(want - std::max(got, 0)));
            s.Write(block.data(), want);
            done += want;
            // After the first short read the file is not asked again. For a size of 2,500,000 and
            // a first read of 1,000,000, the block goes out zero-filled to 1,048,576, followed by
            // zero blocks of 1,048,576 and 402,848.
            if (got < want) {
                comms::LogMessage("Cache file %s read short; padded to %d bytes.", e.path.c_str(), e.size);
                while (done < e.size) {
                    const int pad = std::min(kCopyBlock, e.size - done);
                    std::memset(block.data(), 0, size_t(pad));
                    s.Write(block.data(), pad);
                    done += pad;
                }
            }
        }
        if (h >= 0) diskfile::Close(h);
    }
}

bool ReadVolumeCacheFiles(BinStream& s, int end) {
    Reader r{s, end < 0 ? int64_t(s.Size()) : std::min<int64_t>(end, s.Size())};
    const int32_t count = r.I32();
    if (r.Stopped() || count < 0) return false;
    std::vector<uint8_t> block;
    // The refused entries are told once, after the others were written,
    // naming the first.
    std::vector<std::string> refusedNames;
    // A destructor does the telling so that the early returns below report as well. It refers to
    // refusedNames, which is declared first and so outlives it.
    struct TellRefused {
        std::vector<std::string>& names;
        ~TellRefused() {
            if (names.empty()) return;
            std::string what = "a cached volume's file \"" + names[0] + "\"";
            if (names.size() > 1) what += " and " + std::to_string(names.size() - 1) + " more";
            ShowBroken(what + " (its name leaves the cache folder)");
        }
    } tell{refusedNames};
    for (int i = 0; i < count && !r.Stopped(); ++i) {
        const int32_t n = r.I32();
        if (!CountFits(r, n, 1)) return false;
        std::string path(size_t(n), '\0');
        r.Bytes(path.data(), n);
        path.resize(strnlen(path.c_str(), path.size()));
        const int32_t size = r.I32();
        if (!CountFits(r, size, 1)) return false;
        if (!IsCachePathSafe(path.c_str())) {
            comms::LogMessage("Cache entry \"%s\" lies outside Cache/; skipped.", path.c_str());
            refusedNames.push_back(path);
            // The contents are passed over so that the next entry is read from its start.
            r.Skip(size);
            continue;
        }
        const int h = diskfile::Create(path.c_str());
        // When the file cannot be created, its bytes are still read and dropped to reach the next
        // entry.
        if (h < 0) comms::LogMessage("Cache file %s cannot be written.", path.c_str());
        // At least one byte, so the buffer is not empty for an entry of size 0.
        block.resize(size_t(std::min(std::max(size, 1), kCopyBlock)));
        for (int done = 0; done < size;) {
            const int want = std::min(kCopyBlock, size - done);
            const int got = s.Read(block.data(), want);
            if (got <= 0) {
                r.cut = true;
                break;
            }
            if (h >= 0) diskfile::Write(h, block.data(), got);
            done += got;
        }
        if (h >= 0) diskfile::Close(h);
    }
    return !r.Stopped();
}

// The volume is marked as cached only after the size on disk matches the bytes written; on failure
// its cachePath and inCache stay as they were.
bool WriteVolumeCacheFile(VolumeObject& volume) {
    std::string path = NewVolumeCachePath(volume.name.c_str());
    DynArray<VolumeObject*> list;
    list.Add(&volume);
    // The volume has to come before its companion, since ChooseTarget matches the cache path
    // against the first record only.
    if (volume.hiddenCompanion) list.Add(volume.hiddenCompanion);
    FILE_WriteBinStream file(path.c_str(), false);
    if (!file.IsOpen()) return false;
    WriteVolumeRecords(&volume, file, &list, true, true);
    const int64_t written = file.Size();
    file.Close();
    // A short write (a full disk) leaves a file that would lose the volume.
    const int h = diskfile::OpenRead(path.c_str());
    const int64_t size = h >= 0 ? diskfile::Size(h) : -1;
    if (h >= 0) diskfile::Close(h);
    if (size != written) {
        comms::LogMessage("Cache file %s written short (%lld of %lld bytes).", path.c_str(), (long long)size,
                          (long long)written);
        diskfile::Remove(path.c_str());
        return false;
    }
    volume.cachePath.Set(path.c_str());
    volume.inCache = 1;
    return true;
}

// ---------------------------------------------------------------------------
// Pending-region table and stored ids

void WritePendingRegion(const VolumeObject& v, BinStream& s) {
    const int c = v.pendingRegion.Count();
    // The byte length goes first so that a reader can step over the table: three entries give 52,
    // then 3.
    s.WriteDWORD(4 + 16 * c);
    s.WriteDWORD(c);
    for (const PendingRegionEntry& e : v.pendingRegion) {
        s.WriteDWORD(e.x);
        s.WriteDWORD(e.y);
        s.WriteDWORD(e.z);
        s.WriteDWORD(int(e.value));
    }
}

bool ReadPendingRegion(VolumeObject& v, BinStream& s, int end) {
    Reader r{s, end < 0 ? int64_t(s.Size()) : std::min<int64_t>(end, s.Size())};
    // The old table goes before anything is checked, so a refused one does not leave old entries
    // behind.
    v.pendingRegion.Free();
    const int32_t n = r.I32();
    if (r.Stopped() || !CountFits(r, n, 1)) return false;
    // Length 0 is a valid empty table; 1 to 3 bytes cannot even hold the count and are skipped as
    // a failure.
    if (n < 4) {
        r.Skip(n);
        return n == 0;
    }
    const int64_t stop = s.ReadPos() + n;
    const int32_t c = r.I32();
    // The product is formed in 64 bits, as a count of 300,000,000 would overflow 32. On a mismatch
    // the position goes behind the table, so what follows can still be read.
    if (c < 0 || int64_t(c) * 16 + 4 != n) {
        s.SetReadPos(int(stop));
        return false;
    }
    v.pendingRegion.Reserve(c);
    for (int i = 0; i < c; ++i) {
        PendingRegionEntry e;
        e.x = r.I32(), e.y = r.I32(), e.z = r.I32();
        e.value = r.U32();
        v.pendingRegion.Add(e);
    }
    return !r.Stopped();
}

void CompactStoredVertexIds(VolumeObject& v) {
    int64_t vertices = 0;
    uint32_t highest = 0;
    ForEachVolumeCell(v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (!c->mesh) return;
        vertices += c->mesh->vertexIds.Count();
        for (int i = 0; i < c->mesh->vertexIds.Count(); ++i)
            highest = std::max(highest, c->mesh->vertexIds[i] & kVertexIdMask);
    });
    // The id table is sized by the highest id: keep it near the vertex count.
    if (int64_t(highest) <= 4 * vertices + 65536) return;
    // Maps each old number to its new one over all cells, so vertices of different cells that
    // share an id go on sharing it.
    std::unordered_map<uint32_t, uint32_t> fresh;
    fresh.reserve(size_t(vertices));
    uint32_t next = 0;
    ForEachVolumeCell(v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (!c->mesh) return;
        for (int i = 0; i < c->mesh->vertexIds.Count(); ++i) {
            uint32_t& id = c->mesh->vertexIds[i];
            // New numbers start at 1 in the order of first meeting: 900000, 5, 900000 become 1, 2,
            // 1. The lattice edge bit of each id is carried over unchanged.
            auto [it, added] = fresh.try_emplace(id & kVertexIdMask, next + 1);
            if (added) ++next;
            id = (id & kLatticeEdgeIdBit) | it->second;
        }
    });
    comms::LogMessage("Volume \"%s\": vertex ids up to %u renumbered to %u.", v.name.c_str(), highest, next);
    // The pool still describes the old numbers, so it is reset before the highest new one is
    // entered.
    v.vertexIdPool.Reset();
    v.vertexIdPool.lastIssued = int32_t(next);
}

}  // namespace voxel
