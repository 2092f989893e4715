/*
 * Saves the pose selection of the volumes to a file and brings it back, along with the gizmo, the
 * transform state and the cage of a free-form shape. A vertex's weight lives in the length of its
 * normal, 1 for none up to 2 for full, and is stored as 16 bits. Writing emits a section of mesh
 * counts, then a section of weights, then the shared state. Recall parses the whole buffer and
 * compares it with the present volumes before it changes anything, so a refused file leaves them
 * as they were. Recall and GatherPoseSelection both rebuild the merged mesh through AddPoseCell.
 */
#include "voxel/brush/pose_file.h"

#include <cstring>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "comms/core/log.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/kit/modal_dialog.h"
#include "ui/commands/pen_interface.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/primitives.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

namespace {

constexpr uint32_t kPoseTag = MakeFourCC("POSE");
constexpr uint32_t kPoseMarker = 1234;

void WriteVec(BinStream& s, const cVec3& v) {
    const float f[3] = {v.x, v.y, v.z};
    s.Write(f, 12);
}

// The weight a normal's length shows, as the file keeps it.
uint16_t StoredWeight(const CellVertex& v) {
    // The weight is the part of the length above 1, times 65535: a length of 1.5 gives about
    // 32767.
    const float sq = v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2];
    const float w = (comms::ApproxSqrt(sq) - 1) * 65535.0f;
    // Lengths up to 1 count as no weight. The negated test also catches a NaN, which must not
    // reach the integer conversion below.
    if (!(w > 0)) return 0;
    return w >= 65535.0f ? uint16_t(65535) : uint16_t(w);
}

bool HasPoseCells(const VolumeObject* v) { return v && v->mergedMesh.cells.NodesInUse() > 0; }

template <typename F>
void ForEachPoseCell(VolumeObject& v, F&& f) {
    UniHash<UniKey3, VoxelCell*>::Iterator it;
    v.mergedMesh.cells.Begin(it);
    // The keys hold the cell coordinates as unsigned values; the casts bring negative coordinates
    // back.
    while (auto* node = v.mergedMesh.cells.NextNode(it))
        f(int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3));
}

// Gives null when no volume has the id any more, which makes recall refuse the file.
VolumeObject* VolumeById(uint32_t id) {
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeList[i] && uint32_t(VolumeList[i]->volumeId) == id) return VolumeList[i];
    return nullptr;
}

// A missing cell and a cell without a mesh both give null, and the writer and the recall both
// treat that as zero vertices.
CellMesh* MeshOf(VolumeObject& v, int32_t x, int32_t y, int32_t z) {
    VoxelCell* c = v.FindCell(x, y, z);
    return c ? c->mesh : nullptr;
}

// A bounded little-endian reader over the file's bytes.
struct Reader {
    const uint8_t* p;
    size_t left;
    bool ok = true;
    bool Take(void* out, size_t n) {
        // Comparing n with left, instead of adding to p, cannot overflow however large n is.
        if (!ok || n > left) return ok = false;
        std::memcpy(out, p, n);
        p += n, left -= n;
        return true;
    }
    uint32_t U32() {
        // A failed read yields 0, so only ok tells it from a stored zero.
        uint32_t v = 0;
        Take(&v, 4);
        return v;
    }
    bool Skip(size_t n) {
        if (!ok || n > left) return ok = false;
        p += n, left -= n;
        return true;
    }
};

struct PoseCellRecord {
    int32_t x, y, z;
    uint32_t n;               // weights that follow (0 for a cell without a mesh)
    // Points into the buffer given to recall and owns nothing, so that buffer must outlive the
    // record.
    const uint8_t* weights;   // n little-endian u16
};
struct PoseVolumeRecord {
    VolumeObject* volume;
    std::vector<PoseCellRecord> cells;
};

// The length of the normal becomes scale: 1 clears a weight, and 1 + w / 65535 shows weight w.
void NormaliseNormal(CellVertex& v, float scale) {
    cVec3 n(v.normal[0], v.normal[1], v.normal[2]);
    n.Normalize();
    n *= scale;
    v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
}

// One cell's vertices into the volume's pose selection: weightOf(i) gives
// vertex i's weight; with scaleNormals the normal's length is set to show it.
template <typename W>
void AddPoseCell(VolumeObject& v, VoxelCell* cell, int32_t x, int32_t y, int32_t z, W weightOf, bool scaleNormals,
                 std::vector<int32_t>& index) {
    MergedSurfaceMesh& M = v.mergedMesh;
    CellMesh& m = *cell->mesh;
    if (!M.cells.Get(KeyOf(x, y, z))) M.cells.Add(KeyOf(x, y, z), cell);
    // The base copy is renewed only when its size no longer matches the mesh. It is taken before
    // the loop below can rescale the normals, so it holds them as they were on entry.
    if (m.baseVertices.Count() != m.vertices.Count()) {
        m.baseVertices.Free();
        for (int i = 0; i < m.vertices.Count(); ++i) m.baseVertices.Add(m.vertices[i]);
    }
    // AddVertex below is given only an index local to the cell, so the cell has to be made current
    // first.
    M.SetCurrentCell(&v, cell, x, y, z);
    const int n = m.vertices.Count();
    index.assign(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        // The weight is read before the normal is touched, since weightOf may derive it from that
        // same normal, as in GatherPoseSelection.
        const uint16_t w = weightOf(i);
        CellVertex& cv = m.vertices[i];
        if (scaleNormals) NormaliseNormal(cv, 1 + float(w) / 65535.0f);
        MergedVertex record;
        // Rest, current and start positions begin equal, and are taken after any rescaling of the
        // normal, so the record's normals carry the weight too.
        record.v.restPos = record.v.pos = record.v.startPos = cVec3(cv.position[0], cv.position[1], cv.position[2]);
        record.v.restNormal = record.v.normal = cVec3(cv.normal[0], cv.normal[1], cv.normal[2]);
        record.freeze = int32_t(w);
        index[size_t(i)] = M.AddVertex(i, record, true);
    }
    for (int e = 0; e < m.indices.Count(); ++e) {
        const int corner = m.indices[e];
        // Translates a corner from the cell's numbering to the merged one: if index[2] is 40,
        // corner 2 is added as 40.
        if (corner < n && index[size_t(corner)] >= 0) M.corners.Add(index[size_t(corner)]);
    }
    v.MarkCellChanged(x, y, z, true, false);
}

}  // namespace

void GatherPoseSelection(VolumeObject& v) {
    MergedSurfaceMesh& M = v.mergedMesh;
    // An existing selection is left alone; gathering on top of it would add its vertices a second
    // time.
    if (M.cells.NodesInUse() > 0 || M.vertices.Count() > 0) return;
    std::vector<int32_t> index;
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (!cell->mesh) return;
        const PtrDynArray<CellVertex>& vs = cell->mesh->vertices;
        bool weighted = false;
        // One weighted vertex is enough to take the cell in, and AddPoseCell then adds all its
        // vertices, those of weight 0 included.
        for (int i = 0; i < vs.Count() && !weighted; ++i) weighted = StoredWeight(vs[i]) > 0;
        // The normals already show the weights here, so they are not rescaled.
        if (weighted) AddPoseCell(v, cell, x, y, z, [&vs](int i) { return StoredWeight(vs[i]); }, false, index);
    });
}

void WritePoseSelection(BinStream& s) {
    std::vector<VolumeObject*> volumes;
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (HasPoseCells(VolumeList[i])) volumes.push_back(VolumeList[i]);
    s.WriteDWORD(int(kPoseTag));
    s.WriteDWORD(int(volumes.size()));
    for (VolumeObject* v : volumes) {
        s.WriteDWORD(v->volumeId);
        s.WriteDWORD(v->mergedMesh.cells.NodesInUse());
        // Each cell takes 20 bytes in this section: three coordinates and two counts. Recall uses
        // them to see whether the meshes still match.
        ForEachPoseCell(*v, [&](int32_t x, int32_t y, int32_t z) {
            s.WriteDWORD(x), s.WriteDWORD(y), s.WriteDWORD(z);
            const CellMesh* m = MeshOf(*v, x, y, z);
            s.WriteDWORD(m ? m->vertices.Count() : 0);
            s.WriteDWORD(m ? m->indices.Count() : 0);
        });
    }
    s.WriteDWORD(int(kPoseMarker));
    // Volume ids and cell coordinates are written again, so recall can read this section without
    // matching its order to the first.
    for (VolumeObject* v : volumes) {
        s.WriteDWORD(v->volumeId);
        s.WriteDWORD(v->mergedMesh.cells.NodesInUse());
        ForEachPoseCell(*v, [&](int32_t x, int32_t y, int32_t z) {
            s.WriteDWORD(x), s.WriteDWORD(y), s.WriteDWORD(z);
            const CellMesh* m = MeshOf(*v, x, y, z);
            if (!m) {
                s.WriteDWORD(0);
                return;
            }
            s.WriteDWORD(m->vertices.Count());
            // Weights are packed at two bytes each without padding, so after an odd count the
            // following fields are not aligned to four bytes.
            for (int i = 0; i < m->vertices.Count(); ++i) s.WriteWORD(StoredWeight(m->vertices[i]));
        });
    }
    // From here to the second pick come 47 floats, which recall reads as one block; a change in
    // their order or number must be made there as well.
    WriteVec(s, VoxelGizmo.position);
    WriteVec(s, VoxelGizmo.rotation);
    WriteVec(s, VoxelGizmo.scale);
    const VoxelTransformState& t = VoxelTransforms;
    s.Write(t.first.m, 64);
    s.Write(t.second.m, 64);
    WriteVec(s, t.pick[0]);
    WriteVec(s, t.pick[1]);
    s.WriteDWORD(t.toolSwitch ? 1 : 0);
    // The cage of the free-form shape being placed, when that is the current
    // primitive, so the file keeps the cage the selection was made with.
    WriteFreeFormCage(s);
}

bool RecallPoseSelection(const uint8_t* data, size_t size) {
    if (!data) return false;
    Reader r{data, size};
    if (r.U32() != kPoseTag || !r.ok) return false;
    const uint32_t count = r.U32();
    // Every volume record takes at least 8 bytes in each section.
    if (!r.ok || uint64_t(count) * 16 > r.left) return false;

    // The counts section: the volumes must still have exactly these meshes.
    for (uint32_t k = 0; k < count; ++k) {
        VolumeObject* v = VolumeById(r.U32());
        const uint32_t cells = r.U32();
        // 20 is the size of one cell entry here, 12 bytes of coordinates and 8 of counts.
        if (!r.ok || !v || uint64_t(cells) * 20 > r.left) return false;
        for (uint32_t c = 0; c < cells; ++c) {
            int32_t key[3];
            uint32_t counts[2];
            if (!r.Take(key, 12) || !r.Take(counts, 8)) return false;
            const CellMesh* m = MeshOf(*v, key[0], key[1], key[2]);
            const uint32_t vertices = m ? uint32_t(m->vertices.Count()) : 0;
            const uint32_t indices = m ? uint32_t(m->indices.Count()) : 0;
            // Only the numbers of vertices and indices are compared, so a mesh whose vertices
            // merely moved is still accepted.
            if (counts[0] != vertices || counts[1] != indices) return false;
        }
    }
    r.U32();  // the marker, not checked

    // The weights section, checked as a whole before anything changes.
    std::vector<PoseVolumeRecord> records;
    for (uint32_t k = 0; k < count; ++k) {
        PoseVolumeRecord rec{VolumeById(r.U32()), {}};
        const uint32_t cells = r.U32();
        // Checked before reserve, so a count larger than the data could hold never turns into an
        // allocation. 16 is the least a cell takes: its coordinates and its weight count.
        if (!r.ok || !rec.volume || uint64_t(cells) * 16 > r.left) return false;
        rec.cells.reserve(cells);
        for (uint32_t c = 0; c < cells; ++c) {
            PoseCellRecord cell{};
            int32_t key[3];
            if (!r.Take(key, 12)) return false;
            cell.x = key[0], cell.y = key[1], cell.z = key[2];
            cell.n = r.U32();
            const CellMesh* m = MeshOf(*rec.volume, cell.x, cell.y, cell.z);
            // Equality with the present vertex count is what later keeps weightOf(i) inside this
            // cell's weights, as AddPoseCell asks for one weight per mesh vertex.
            if (!r.ok || cell.n != (m ? uint32_t(m->vertices.Count()) : 0)) return false;
            cell.weights = r.p;
            if (!r.Skip(size_t(cell.n) * 2)) return false;
            rec.cells.push_back(cell);
        }
        records.push_back(std::move(rec));
    }
    // 9 floats of gizmo, two matrices of 16 and two picks of 3 make 47 floats, or 188 bytes.
    float state[3 * 3 + 16 * 2 + 3 * 2];
    if (!r.Take(state, sizeof(state))) return false;
    const uint32_t flag = r.U32();
    if (!r.ok) return false;
    const uint32_t cagePoints = r.U32();  // a missing cage count reads as none
    // The cage: read whole or not at all.
    cVec3 cagePos, cageAxes[3];
    float cageSides[3] = {0, 0, 0};
    std::vector<cVec3> cage, cageLocal;
    // The frame takes 60 bytes and each point 24, a place and a box-local place, so 8 points need
    // 252 bytes. If fewer remain, cage stays empty and the rest of the pose is still applied.
    if (r.ok && cagePoints > 0 && uint64_t(cagePoints) * 24 + 60 <= r.left) {
        float frame[15];
        r.Take(frame, sizeof(frame));
        cagePos.Set(frame[0], frame[1], frame[2]);
        for (int a = 0; a < 3; ++a) cageAxes[a].Set(frame[3 + 3 * a], frame[4 + 3 * a], frame[5 + 3 * a]);
        for (int a = 0; a < 3; ++a) cageSides[a] = frame[12 + a];
        cage.resize(cagePoints);
        cageLocal.resize(cagePoints);
        for (size_t i = 0; i < cage.size(); ++i) {
            float pair[6];
            r.Take(pair, sizeof(pair));
            cage[i].Set(pair[0], pair[1], pair[2]);
            cageLocal[i].Set(pair[3], pair[4], pair[5]);
        }
    }

    // Apply.
    for (PoseVolumeRecord& rec : records) {
        VolumeObject& v = *rec.volume;
        MergedSurfaceMesh& M = v.mergedMesh;
        // The old selection's weights are wiped from the normals first. Otherwise a cell that is
        // absent from the file would keep its long normals and still read as weighted.
        ForEachPoseCell(v, [&](int32_t x, int32_t y, int32_t z) {
            VoxelCell* cell = v.GetCell(x, y, z, false, true);
            if (!cell) return;
            v.MarkCellChanged(x, y, z, true, false);
            if (cell->mesh)
                for (int i = 0; i < cell->mesh->vertices.Count(); ++i) NormaliseNormal(cell->mesh->vertices[i], 1);
        });
        // The clearing has to follow the walk above, which finds the old cells through this mesh.
        M.Clear();
        std::vector<int32_t> index;
        for (const PoseCellRecord& c : rec.cells) {
            VoxelCell* cell = v.FindCell(c.x, c.y, c.z);
            // Cells without a mesh were stored with no weights, so there is nothing to restore for
            // them.
            if (!cell || !cell->mesh) continue;
            auto weightOf = [&c](int i) {
                uint16_t w;
                // Copied bytewise because the weights may lie at any alignment in the buffer.
                std::memcpy(&w, c.weights + 2 * size_t(i), 2);
                return w;
            };
            AddPoseCell(v, cell, c.x, c.y, c.z, weightOf, true, index);
        }
    }
    // The block is indexed in the order it was written: 0 to 8 gizmo, 9 to 40 the two matrices, 41
    // to 46 the picks.
    const float* f = state;
    VoxelGizmo.position.Set(f[0], f[1], f[2]);
    VoxelGizmo.rotation.Set(f[3], f[4], f[5]);
    VoxelGizmo.scale.Set(f[6], f[7], f[8]);
    VoxelTransformState& t = VoxelTransforms;
    std::memcpy(t.first.m, f + 9, 64);
    std::memcpy(t.third.m, f + 25, 64);
    t.pick[0].Set(f[41], f[42], f[43]);
    t.pick[1].Set(f[44], f[45], f[46]);
    t.toolSwitch = flag != 0;
    // The stored cage goes back onto the free-form shape being placed when
    // that shape still has as many cage points; any other cage is skipped.
    if (auto* freeForm = dynamic_cast<FreeFormPrim*>(CurrentPrimitive.object);
        !cage.empty() && freeForm && size_t(freeForm->CP.PStore.Count()) == cage.size()) {
        FreeFormPlacer& placer = freeForm->CP;
        placer.SetBox(cagePos, cageAxes[0], cageAxes[1], cageAxes[2], cageSides[0], cageSides[1], cageSides[2]);
        // Each point goes back to the point store and to its handle; its
        // box-local place, from which the next update puts the handles, to
        // the local point list.
        for (size_t i = 0; i < cage.size(); ++i) {
            if (Pt3D2* point = placer.PStore[int(i)]) point->x = cage[i].x, point->y = cage[i].y, point->z = cage[i].z;
            // The handle list may be shorter than the point store or have empty slots, so it is
            // tested apart from the point.
            if (int(i) < placer.pointHandles.count && placer.pointHandles.items[i])
                placer.pointHandles.items[i]->Pos = cage[i];
        }
        placer.localPoints.Reset();
        for (const cVec3& p : cageLocal) placer.localPoints.Add(p);
        placer.rebuild = 1;
    }
    t.second.SetIdentity();
    ++VoxelChangeCounter;
    return true;
}

bool RecallPoseSelection(const char* path) {
    // An empty path returns false without a log line, while a file that cannot be opened or does
    // not fit is logged.
    if (!path || !*path) return false;
    FILE_ReadBinStream in(path);
    if (!in.IsOpen()) {
        comms::LogMessage("%s: the pose file cannot be opened\n", path);
        return false;
    }
    const int size = in.Size();
    if (size < 0) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // A short read counts as failure, so a partly read file is never parsed. An empty file goes on
    // to the parser, which refuses it for want of a tag.
    if (size > 0 && in.Read(bytes.data(), size) != size) return false;
    if (!RecallPoseSelection(bytes.data(), bytes.size())) {
        comms::LogMessage("%s: the pose file does not fit the volumes\n", path);
        return false;
    }
    return true;
}

namespace {
// The file dialog of both pose commands in the remembered "pose" folder;
// true on a choice, the folder then remembered.
bool ChoosePoseFile(ui::BasicFileDialog& dialog) {
    // Static, so both commands share the buffer and it keeps its content between calls; the
    // initial folder applies only to the first.
    static char folder[ui::kFolderBufferSize] = "UserData\\";
    ui::ExpandUserDataPath(folder);
    ui::GetRememberedFolder(ui::kSavePoseFolderKey, folder);
    dialog.SetFilter("pose - files", "*.pose");
    dialog.SetDefaultExtension("pose");
    // On cancel the function returns before the remembered folder is updated.
    if (!ui::RunFileDialog(dialog, folder, false)) return false;
    ui::SetRememberedFolder(ui::kSavePoseFolderKey, folder);
    return true;
}
}  // namespace

void VoxelSculptTool::StorePoseSelection() {
    ui::SaveFileDialog dialog;
    // The dialog runs before the selection is written to the stream, so cancelling costs nothing
    // and saves no file.
    if (!ChoosePoseFile(dialog)) return;
    FILE_WriteBinStream file(nullptr, false);
    WritePoseSelection(file);
    file.SaveAs(dialog.GetFileName());
}

void VoxelSculptTool::RecallPoseSelection() {
    ui::OpenFileDialog dialog;
    if (!ChoosePoseFile(dialog)) return;
    // The voxel:: is needed: inside this member the plain name finds the member itself, which
    // takes no arguments and hides the free functions.
    if (!voxel::RecallPoseSelection(dialog.GetFileName()))
        ui::ShowModalDialog(" ", "UnableToRecallPoseSelection", ui::DialogButtonsOk, 0);
}

}  // namespace voxel
