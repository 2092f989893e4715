// Surface extraction on the brush device: marching cubes over a batch of
// changed cells (classification, prefix sums, triangulation, normals), the
// result copied into the cells' meshes, and the normals the device could
// not compute repaired on the CPU.
#include <algorithm>
#include <cstring>

#include "voxel/cuda/gpu_device.h"
#include "voxel/cuda/gpu_kernels.h"
#include "voxel/render/surface_frame.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

using cuda::Dim3;
using cuda::Status;

// The process-wide normal repair list.
DynArray<CellVertex*>& RepairList() {
    static DynArray<CellVertex*> list;
    return list;
}

uint32_t Entry(const uint8_t* device, size_t offset) {
    uint32_t v = 0;
    cuda::Memcpy(&v, device + offset, 4, cuda::CopyKind::DeviceToHost);
    return v;
}

}  // namespace

ExtractionResult& ExtractionArrays() {
    static ExtractionResult result;
    return result;
}

void ReleaseExtractionArrays() {
    ExtractionResult& r = ExtractionArrays();
    r.vertices.Free();
    r.indices.Free();
    r.vertexCounts.Free();
    r.indexCounts.Free();
    r.count = 0;
}

size_t ExtractionOutputBytes(int records, int64_t vertices, int64_t indices) {
    const size_t R = size_t(65536) * size_t((records + 16383) / 16384);
    return 4 * R + 28 * size_t(vertices) + 2 * size_t(indices);
}

const ExtractionResult* ExtractBatchSurfaces() {
    BrushDevice& d = Device();
    ExtractionResult& out = ExtractionArrays();
    out.count = 0;
    const int n = d.nCells;
    if (!d.ready || n <= 0 || n > kStagingRecords) return nullptr;
    const size_t R = size_t(65536) * size_t((n + 16383) / 16384);
    DeviceTextures& t = d.textures;
    // 1. The active records to the front of the status array.
    cuda::BindTexture(t.cuUint4Tex1, d.status, size_t((n + 3) / 4) * 16);
    const gpu::EncodeArgs encode{d.status, d.status, n};
    if (cuda::Launch("SimpleEncode", Dim3(1), Dim3(1), &encode) != Status::Success) return nullptr;
    uint32_t last = 0;
    cuda::Memcpy(&last, d.status + (n - 1), 4, cuda::CopyKind::DeviceToHost);
    const int m = int(last + 1);  // the count minus one wraps to 0 for none
    if (m < 0 || m > n) return nullptr;
    // 2. Markers, prefix sums and corner counts cleared.
    cuda::Memset(d.work1, 0, size_t(gpu::kEdgeMarkersPerRecord) * n);
    cuda::Memset(d.work2, 0, size_t(2 * gpu::kEdgeMarkersPerRecord) * n);
    cuda::Memset(d.voxel1, 0, size_t(2 * gpu::kVoxelsPerRecord) * n);
    cuda::Memset(d.voxel2, 0, size_t(2 * gpu::kVoxelsPerRecord) * n);
    uint16_t* faces = reinterpret_cast<uint16_t*>(d.voxel1);
    uint16_t* facePrefix = reinterpret_cast<uint16_t*>(d.voxel2);
    uint16_t* edgePrefix = reinterpret_cast<uint16_t*>(d.work2);
    if (m > 0) {
        // 3. Classification.
        const gpu::ClassifyArgs classify{d.cellsA, d.work1, faces};
        cuda::Launch("cuMCClassify", Dim3(unsigned(m), 8), Dim3(8, 8), &classify);
        // 4. The inclusive prefix sums per record.
        cuda::BindTexture(t.cuFace8List, d.voxel1, size_t(2 * gpu::kVoxelsPerRecord) * n);
        cuda::BindTexture(t.cuEdge8List, d.work1, size_t(gpu::kEdgeMarkersPerRecord) * n);
        const gpu::SummArgs summ{d.cellsA, d.work1, edgePrefix, facePrefix, m};
        cuda::Launch("cuCalcSummBW", Dim3(unsigned((2 * m + 126) / 64)), Dim3(64), &summ);
    }
    // 5. The counts per record.
    uint32_t* indexCounts = reinterpret_cast<uint32_t*>(d.work1);
    uint32_t* vertexCounts = reinterpret_cast<uint32_t*>(d.work1 + R);
    uint32_t* indexOffsets = reinterpret_cast<uint32_t*>(d.work1 + 2 * R);
    uint32_t* vertexOffsets = reinterpret_cast<uint32_t*>(d.work1 + 3 * R);
    const gpu::SpaceArgs space{d.cellsA, facePrefix, edgePrefix, indexCounts, vertexCounts, n};
    if (cuda::Launch("cuCalcSpace", Dim3(unsigned((n + 63) / 64)), Dim3(64), &space) != Status::Success)
        return nullptr;
    // 6. The offsets.
    cuda::BindTexture(t.cuUint4Tex1, indexCounts, size_t((n + 3) / 4) * 16);
    cuda::BindTexture(t.cuUint4Tex2, vertexCounts, size_t((n + 3) / 4) * 16);
    const gpu::Summ2Args summ2{indexOffsets, vertexOffsets, n};
    if (cuda::Launch("SimpleSumm2", Dim3(2), Dim3(1), &summ2) != Status::Success) return nullptr;
    // 7. The totals.
    const int64_t V = int64_t(Entry(d.work1, 3 * R + 4 * size_t(n - 1))) + Entry(d.work1, R + 4 * size_t(n - 1));
    const int64_t I = int64_t(Entry(d.work1, 2 * R + 4 * size_t(n - 1))) + Entry(d.work1, 4 * size_t(n - 1));
    // Output that would not fit work buffer 1 is not made: the caller
    // polygonises the batch on the CPU.
    if (ExtractionOutputBytes(n, V, I) > kWorkBufferBytes) return nullptr;
    float* vertTable = reinterpret_cast<float*>(d.work1 + 4 * R);
    uint16_t* idxTable = reinterpret_cast<uint16_t*>(d.work1 + 4 * R + 28 * size_t(V));
    if (m > 0 && V > 0) {
        // 8. Vertices and indices.
        const gpu::TriangulationArgs tri{d.cellsA, vertexOffsets, indexOffsets, edgePrefix, facePrefix,
                                         idxTable,  vertTable,     m};
        cuda::Launch("cuCalcTriangulation", Dim3(unsigned(m), 8), Dim3(8, 8), &tri);
        // 9. Normals from the batch's samples.
        BuildCellHash(d.cellsA);
        const gpu::NormalArgs normals{vertTable, int(V)};
        cuda::Launch("calcVertsNormals", Dim3(unsigned((V + 63) / 64)), Dim3(64), &normals);
    }
    // 10. Home.
    out.indexCounts.NValues = 0;
    out.vertexCounts.NValues = 0;
    out.indexCounts.AddCopies(0, n);
    out.vertexCounts.AddCopies(0, n);
    cuda::Memcpy(out.indexCounts.Values, indexCounts, 4 * size_t(n), cuda::CopyKind::DeviceToHost);
    cuda::Memcpy(out.vertexCounts.Values, vertexCounts, 4 * size_t(n), cuda::CopyKind::DeviceToHost);
    int64_t sumV = 0, sumI = 0;
    for (int i = 0; i < n; ++i) sumV += out.vertexCounts[i], sumI += out.indexCounts[i];
    if (sumV != V || sumI != I) return nullptr;
    out.vertices.NValues = 0;
    out.indices.NValues = 0;
    out.vertices.AddCopies(0, int(7 * V));
    out.indices.AddCopies(0, int(I));
    cuda::Memcpy(out.vertices.Values, vertTable, 28 * size_t(V), cuda::CopyKind::DeviceToHost);
    cuda::Memcpy(out.indices.Values, idxTable, 2 * size_t(I), cuda::CopyKind::DeviceToHost);
    out.count = n;
    return &out;
}

void UpdateCellMeshesFromBatch(VolumeObject& volume, const ExtractionResult& result, int n) {
    const CuRawCell* records = Device().staging;
    if (!records) return;
    n = std::min({n, result.count, result.vertexCounts.Count(), result.indexCounts.Count(), kStagingRecords});
    int64_t vOffset = 0, iOffset = 0;
    DynArray<CellVertex*>& repair = RepairList();
    for (int i = 0; i < n; ++i) {
        const CuRawCell& r = records[i];
        const int64_t vc = result.vertexCounts[i], ic = result.indexCounts[i];
        const int64_t vAt = vOffset, iAt = iOffset;
        vOffset += 7 * vc;
        iOffset += ic;
        VoxelCell* cell = volume.FindCell(r.x, r.y, r.z);
        if (!cell) continue;
        const bool fits = vc >= 0 && vc < 32768 && ic >= 0 && ic < 65536 && vAt + 7 * vc <= result.vertices.Count() &&
                          iAt + ic <= result.indices.Count();
        if (fits) {
            cell->EnsureMesh();
            CellMesh& mesh = *cell->mesh;
            mesh.vertices.Free();
            mesh.indices.Free();
            mesh.vertices.Assign(reinterpret_cast<const CellVertex*>(result.vertices.Values + vAt), int(vc));
            // A vertex index past the record's vertices would name another
            // cell's vertex: such a record keeps no triangles.
            bool sound = true;
            for (int64_t k = 0; k < ic; ++k) sound &= result.indices[int(iAt + k)] < vc;
            if (sound) mesh.indices.Assign(result.indices.Values + iAt, int(ic));
            for (int k = 0; k < mesh.vertices.Count(); ++k) {
                const float* nn = mesh.vertices[k].normal;
                const float l2 = nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2];
                if (!(l2 > 0.9f && l2 < 1.1f)) repair.Add(&mesh.vertices[k]);
            }
        } else if (cell->mesh) {
            if (cell->mesh->layers.Count() > 0) {
                cell->mesh->vertices.Free();
                cell->mesh->indices.Free();
            } else {
                cell->FreeMesh();
            }
        }
        volume.MarkCellChanged(r.x, r.y, r.z, true, false);
    }
    // Level 0 of the octree: the new mesh bounds, after every extraction.
    // It is never skipped, not even for tools that pick on the stroke-start
    // surface: the dab gathers and the live picks descend the octree, and
    // boxes left from before the extraction would hide the new surface.
    for (int i = 0; i < n; ++i) {
        const CuRawCell& r = records[i];
        VoxelCell* cell = volume.FindCell(r.x, r.y, r.z);
        if (!cell) continue;
        if (cell->mesh) {
            cell->UpdateMeshBounds(cell->mesh->vertices);
            volume.octree.SetNode(0, r.x, r.y, r.z, cell->mesh->bounds);
        } else {
            volume.octree.SetNode(0, r.x, r.y, r.z, VolumeBox::Empty());
        }
    }
}

void RepairQueuedNormals(VolumeObject& volume) {
    DynArray<CellVertex*>& repair = RepairList();
    for (int i = 0; i < repair.Count(); ++i) {
        CellVertex* v = repair[i];
        const comms::cVec3 n = volume.GradientNormal(comms::cVec3(v->position[0], v->position[1], v->position[2]));
        v->normal[0] = n.x, v->normal[1] = n.y, v->normal[2] = n.z;
    }
    repair.NValues = 0;
}


bool PolygoniseBatchOnDevice(VolumeObject& volume, const CellKey* cells, int count) {
    if (!cells || count <= 0 || count > kMaxBatchRecords || !InitCudaDevice()) return false;
    static DynArray<CellKey> list;
    list.NValues = 0;
    for (int i = 0; i < count; ++i) list.Add(cells[i]);
    int cursor = 0;
    const int n = PackCellBatch(volume, list, cursor, kPackSurfaceCells);
    // The caller splits its list into batches the device takes whole.
    if (cursor != -1) return false;
    if (n == 0) return true;
    if (!UploadCellBatch(n, false) || !LaunchCalcStatus()) return false;
    const ExtractionResult* result = ExtractBatchSurfaces();
    if (!result) return false;
    UpdateCellMeshesFromBatch(volume, *result, n);
    RepairQueuedNormals(volume);
    return true;
}

}  // namespace voxel
