// The brush device: set-up, tables, batch transfers, brush textures and the
// kernel launchers over the CUDA stand-in.
#include "voxel/cuda/gpu_device.h"

#include <algorithm>
#include <cstring>

#include "comms/core/log.h"
#include "voxel/cuda/average_kernel.h"
#include "voxel/cuda/gpu_kernels.h"
#include "voxel/brush/marching_cubes.h"
#include "voxel/core/volume.h"

namespace voxel {

using cuda::Dim3;
using cuda::Status;
using cuda::ThreadCoords;

// Keeps the one brush device of the process and carries cell batches through it. InitCudaDevice
// allocates the buffers, uploads the marching cubes tables and binds the fixed textures. A batch
// then goes from PackCellBatch into host staging, through UploadCellBatch to the device, through
// the launchers, and back by DownloadCellBatch and UnpackCellBatch. UploadCellBatch records the
// batch size in the device, and the launchers and the download work on that many cells, so the
// steps of two batches must not be interleaved. The entry functions fit each kernel body to the
// one signature that registration takes.
const char* const kDeviceKernelNames[kDeviceKernelCount] = {
    "ApplySphere",    "ApplySegment",   "ApplyCarve",       "ApplyExtrude", "ApplyPinch",
    "ApplyShift",     "SmoothKernel",   "SmoothKernel2X",   "SmoothKernelAM", "SmoothKernelAM2X",
    "CalcStatus",     "setInitHash",    "SimpleEncode",     "cuMCClassify", "cuCalcSummBW",
    "cuCalcSpace",    "SimpleSumm2",    "cuCalcTriangulation", "calcVertsNormals", "cuAveragePos"};

// The object keeps its address for the whole run, which matters because the registered constants
// point into it.
BrushDevice& Device() {
    static BrushDevice* device = new BrushDevice;  // never freed
    return *device;
}

namespace {

// The kind is a template argument, so each one yields a plain function that can be registered. The
// untyped args must point to the FieldArgs that LaunchFieldKernel builds.
template <gpu::FieldKind K>
void FieldEntry(const ThreadCoords& t, const void* args) {
    gpu::FieldKernel(K, Device(), t, *static_cast<const gpu::FieldArgs*>(args));
}
// Same scheme for the smoothing kinds; here args must be the SmoothArgs from LaunchSmoothKernel.
template <gpu::SmoothKind K>
void SmoothEntry(const ThreadCoords& t, const void* args) {
    gpu::SmoothKernelBody(K, Device(), t, *static_cast<const gpu::SmoothArgs*>(args));
}
// Takes its buffers from the arguments alone, unlike the entries that are also handed the device
// for its textures and constants.
void StatusEntry(const ThreadCoords& t, const void* a) { gpu::CalcStatusBody(t, *static_cast<const gpu::StatusArgs*>(a)); }
void HashEntry(const ThreadCoords& t, const void* a) { gpu::SetInitHashBody(t, *static_cast<const gpu::HashArgs*>(a)); }
void EncodeEntry(const ThreadCoords& t, const void* a) {
    gpu::SimpleEncodeBody(Device(), t, *static_cast<const gpu::EncodeArgs*>(a));
}
void ClassifyEntry(const ThreadCoords& t, const void* a) {
    gpu::ClassifyBody(Device(), t, *static_cast<const gpu::ClassifyArgs*>(a));
}
void SummEntry(const ThreadCoords& t, const void* a) { gpu::SummBody(Device(), t, *static_cast<const gpu::SummArgs*>(a)); }
void SpaceEntry(const ThreadCoords& t, const void* a) { gpu::SpaceBody(t, *static_cast<const gpu::SpaceArgs*>(a)); }
void Summ2Entry(const ThreadCoords& t, const void* a) {
    gpu::Summ2Body(Device(), t, *static_cast<const gpu::Summ2Args*>(a));
}
void TriangulationEntry(const ThreadCoords& t, const void* a) {
    gpu::TriangulationBody(Device(), t, *static_cast<const gpu::TriangulationArgs*>(a));
}
void NormalsEntry(const ThreadCoords& t, const void* a) {
    gpu::VertsNormalsBody(Device(), t, *static_cast<const gpu::NormalArgs*>(a));
}
void AverageEntry(const ThreadCoords& t, const void* a) {
    const auto& args = *static_cast<const gpu::AverageArgs*>(a);
    const DeviceTextures& tex = Device().textures;
    // Book, list and positions come from the bound textures, so they must be bound before the
    // launch; only the output and the count come in args. Thread 5 of block 2 handles point 2 * 64
    // + 5 = 133.
    AveragePoint(reinterpret_cast<const int32_t*>(tex.tIndBook.data), tex.tIndList.data,
                 reinterpret_cast<const float*>(tex.tPos.data), reinterpret_cast<float*>(args.Res), args.num,
                 int(t.blockIdx.x * t.blockDim.x + t.threadIdx.x));
}

// The module registration: every kernel under its name, every constant.
void RegisterDeviceModule() {
    // InitCudaDevice can run again after ResetBrushDevice, but names and addresses are registered
    // only the first time.
    static bool done = false;
    if (done) return;
    done = true;
    cuda::RegisterKernel("ApplySphere", FieldEntry<gpu::kSphere>);
    cuda::RegisterKernel("ApplySegment", FieldEntry<gpu::kSegment>);
    cuda::RegisterKernel("ApplyCarve", FieldEntry<gpu::kCarve>);
    cuda::RegisterKernel("ApplyExtrude", FieldEntry<gpu::kExtrude>);
    cuda::RegisterKernel("ApplyPinch", FieldEntry<gpu::kPinch>);
    cuda::RegisterKernel("ApplyShift", FieldEntry<gpu::kShift>);
    cuda::RegisterKernel("SmoothKernel", SmoothEntry<gpu::kSmooth>);
    cuda::RegisterKernel("SmoothKernel2X", SmoothEntry<gpu::kSmooth2X>);
    cuda::RegisterKernel("SmoothKernelAM", SmoothEntry<gpu::kSmoothAM>);
    cuda::RegisterKernel("SmoothKernelAM2X", SmoothEntry<gpu::kSmoothAM2X>);
    cuda::RegisterKernel("CalcStatus", StatusEntry);
    cuda::RegisterKernel("setInitHash", HashEntry);
    cuda::RegisterKernel("SimpleEncode", EncodeEntry);
    cuda::RegisterKernel("cuMCClassify", ClassifyEntry);
    cuda::RegisterKernel("cuCalcSummBW", SummEntry);
    cuda::RegisterKernel("cuCalcSpace", SpaceEntry);
    cuda::RegisterKernel("SimpleSumm2", Summ2Entry);
    cuda::RegisterKernel("cuCalcTriangulation", TriangulationEntry);
    cuda::RegisterKernel("calcVertsNormals", NormalsEntry);
    cuda::RegisterKernel("cuAveragePos", AverageEntry);
    DeviceConstants& k = Device().constants;
// Name, address and size all come from the one field name, so they cannot drift apart. The
// addresses stay valid after a reset, which assigns to the same object.
#define QUIL_REGISTER_CONSTANT(name) cuda::RegisterSymbol(#name, &k.name, sizeof(k.name))
    QUIL_REGISTER_CONSTANT(spCenter);
    QUIL_REGISTER_CONSTANT(spDir);
    QUIL_REGISTER_CONSTANT(spN1);
    QUIL_REGISTER_CONSTANT(spDN);
    QUIL_REGISTER_CONSTANT(spT);
    QUIL_REGISTER_CONSTANT(spB);
    QUIL_REGISTER_CONSTANT(spPinchShift);
    QUIL_REGISTER_CONSTANT(spRadius);
    QUIL_REGISTER_CONSTANT(spLength);
    QUIL_REGISTER_CONSTANT(spDr);
    QUIL_REGISTER_CONSTANT(spAspect1);
    QUIL_REGISTER_CONSTANT(spAspectD);
    QUIL_REGISTER_CONSTANT(spProjCX);
    QUIL_REGISTER_CONSTANT(spProjCY);
    QUIL_REGISTER_CONSTANT(spPinchDegree);
    QUIL_REGISTER_CONSTANT(spSub);
    QUIL_REGISTER_CONSTANT(spScreenMatrix);
    QUIL_REGISTER_CONSTANT(ScrToUV1);
    QUIL_REGISTER_CONSTANT(ScrToUV2);
#undef QUIL_REGISTER_CONSTANT
}

template <class T>
bool Alloc(T*& p, size_t bytes) {
    void* v = nullptr;
    // On failure p keeps its old value, and the caller's && chain stops there.
    if (cuda::Malloc(&v, bytes) != Status::Success) return false;
    p = static_cast<T*>(v);
    return true;
}

// Rounds up to whole blocks: 64 gives 1, 65 gives 2 and 0 gives 0.
int Blocks64(int n) { return (n + 63) / 64; }

}  // namespace

// Packs a cube edge into one number: three bits for each end corner, then the lattice index from
// bit 6 up. An edge from (1,0,0) to (1,1,0) has corner bits 1 and 3 and lattice index 1 + 729 =
// 730, so the code is 1 + 24 + 46720 = 46745. An edge number outside 0 to 11 gives 0.
int32_t VoxelEdgePairCode(int edge) {
    if (edge < 0 || edge >= 12) return 0;
    const int a = kCubeEdgeCorners[edge][0], b = kCubeEdgeCorners[edge][1];
    auto bits = [](int c) {
        return kCubeCornerOffset[c][0] | kCubeCornerOffset[c][1] << 1 | kCubeCornerOffset[c][2] << 2;
    };
    // The lattice edge starts at the lower corner and runs along the axis
    // in which the corners differ.
    int lo[3], axis = 0;
    for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(kCubeCornerOffset[a][i], kCubeCornerOffset[b][i]);
        if (kCubeCornerOffset[a][i] != kCubeCornerOffset[b][i]) axis = i;
    }
    // Nine start positions on each axis make 9 * 9 * 9 = 729 indices per direction;
    // LatticeEdgeEntry takes the index apart in the same order.
    const int lattice = lo[0] + 9 * lo[1] + 81 * lo[2] + 729 * axis;
    return bits(a) | bits(b) << 3 | lattice << 6;
}

// Returns the index itself for an edge on a face of the cell and 65535 for one inside or out of
// range. Index 91 is an x edge at (1,1,1) and gives 65535; index 730 is a y edge at (1,0,0), lies
// in the face z = 0 and gives 730.
int32_t LatticeEdgeEntry(int index) {
    if (index < 0 || index >= kEdgeCodeCount) return 65535;
    const int axis = index / 729, rest = index % 729;
    const int x = rest % 9, y = (rest / 9) % 9, z = rest / 81;
    // Starting at 0 on an axis puts the edge in that face only if it does not run along the same
    // axis, as it would then lead away from the face.
    const bool face = x == 8 || y == 8 || z == 8 || (x == 0 && axis != 0) || (y == 0 && axis != 1) ||
                      (z == 0 && axis != 2);
    return face ? index : 65535;
}

bool InitCudaDevice() {
    BrushDevice& d = Device();
    if (d.ready) return true;
    // A failed set-up is remembered, so later calls return at once instead of trying the
    // allocations again.
    if (d.failed) return false;
    RegisterDeviceModule();
    bool ok = Alloc(d.cellsA, kCellBufferBytes) && Alloc(d.cellsB, kCellBufferBytes) &&
              Alloc(d.work1, kWorkBufferBytes) && Alloc(d.work2, kWorkBufferBytes) &&
              Alloc(d.voxel1, kVoxelBufferBytes) && Alloc(d.voxel2, kVoxelBufferBytes) &&
              Alloc(d.status, kStatusBytes) && Alloc(d.hash, kCellHashBytes) && Alloc(d.caseEdges, 32768) &&
              Alloc(d.casePairs, 32768) && Alloc(d.latticeEdges, 16384) && Alloc(d.edgeTable, 1024) &&
              Alloc(d.triTable, 16384) && Alloc(d.cornerCounts, 1024);
    if (!ok) {
        // Whatever was had goes back; the CPU path takes every operation.
        ResetBrushDevice();
        // Set after the reset, which puts the whole object back to its defaults and would erase
        // the flag.
        d.failed = true;
        comms::LogMessage("The brush device could not be set up: the voxel brushes run on the CPU.");
        return false;
    }
    // The standard tables and the derived ones.
    const MarchingCubesTables& mc = GetMarchingCubesTables();
    static int32_t edge[256], tri[256 * 16], corners[256], caseEdges[256 * 16];
    static DevInt2 pairs[256 * 16];
    static int32_t lattice[4096];
    for (int c = 0; c < 256; ++c) {
        edge[c] = mc.edgeMask[c];
        int count = 0;
        while (count < 16 && mc.triangles[c][count] >= 0) ++count;
        // The number of triangle corners in this case, counted up to the first negative entry: two
        // triangles give 6.
        corners[c] = count;
        // Each case owns a row of 16: the count in slot 0, then up to 15 edge codes. Case 3 starts
        // at 48, with its first edge code at 49. Five triangles, the most a case has, fill the row
        // exactly.
        caseEdges[c * 16] = count;
        pairs[c * 16] = DevInt2{0, 0};
        for (int j = 0; j < 16; ++j) {
            const int e = mc.triangles[c][j];
            // The end marker changes from a negative number to 255 in this table, whereas the two
            // edge code tables pad with 0.
            tri[c * 16 + j] = e < 0 ? 255 : e;
            if (j < 15) {
                caseEdges[c * 16 + 1 + j] = e < 0 ? 0 : kVoxelEdgeCodes[e];
                pairs[c * 16 + 1 + j] = e < 0 ? DevInt2{0, 0} : DevInt2{kVoxelEdgeCodes[e], VoxelEdgePairCode(e)};
            }
        }
    }
    // Slots past the last edge code get the same 65535 as inner edges, so the whole table is
    // defined.
    for (int i = 0; i < 4096; ++i) lattice[i] = i < kEdgeCodeCount ? LatticeEdgeEntry(i) : 65535;
    cuda::Memcpy(d.edgeTable, edge, sizeof(edge), cuda::CopyKind::HostToDevice);
    cuda::Memcpy(d.triTable, tri, sizeof(tri), cuda::CopyKind::HostToDevice);
    cuda::Memcpy(d.cornerCounts, corners, sizeof(corners), cuda::CopyKind::HostToDevice);
    cuda::Memcpy(d.caseEdges, caseEdges, sizeof(caseEdges), cuda::CopyKind::HostToDevice);
    cuda::Memcpy(d.casePairs, pairs, sizeof(pairs), cuda::CopyKind::HostToDevice);
    cuda::Memcpy(d.latticeEdges, lattice, sizeof(lattice), cuda::CopyKind::HostToDevice);
    DeviceTextures& t = d.textures;
    cuda::BindTexture(t.cuEdgesOffsetTex, d.caseEdges, 32768);
    cuda::BindTexture(t.cuVertexPairTex, d.casePairs, 32768);
    cuda::BindTexture(t.cuEdgeTex, d.latticeEdges, 16384);
    // The status and hash buffers are bound once, here; their contents change with each batch but
    // their addresses do not.
    cuda::BindTexture(t.cuUsageTex, d.status, kStatusBytes);
    cuda::BindTexture(t.cuCellOfsTex, d.hash, kCellHashBytes);
    // Raw storage, zeroed next and released by the plain operator delete in ResetBrushDevice.
    d.staging = static_cast<CuRawCell*>(::operator new(kCellBufferBytes));
    std::memset(static_cast<void*>(d.staging), 0, kCellBufferBytes);
    // Must be set before the textures are uploaded: UploadBrushTexture calls InitCudaDevice when
    // the device is not ready, and the two would call each other without end.
    d.ready = true;
    // Until the tool uploads its pictures the three brush textures read 1.
    for (int slot = 0; slot < 3; ++slot) UploadBrushTexture(nullptr, 0, 0, slot);
    return true;
}

void ResetBrushDevice() {
    BrushDevice& d = Device();
    for (void* p : {(void*)d.cellsA, (void*)d.cellsB, (void*)d.work1, (void*)d.work2, (void*)d.voxel1,
                    (void*)d.voxel2, (void*)d.status, (void*)d.hash, (void*)d.caseEdges, (void*)d.casePairs,
                    (void*)d.latticeEdges, (void*)d.edgeTable, (void*)d.triTable, (void*)d.cornerCounts})
        cuda::Free(p);
    for (cuda::Array* a : d.brushArrays) cuda::FreeArray(a);
    ::operator delete(d.staging);
    // The constants are carried over the reset, so values already published for the kernels
    // survive a later set-up.
    const DeviceConstants constants = d.constants;
    d = BrushDevice();
    d.constants = constants;
}

// ---- batches

int PackCellBatch(VolumeObject& volume, const DynArray<CellKey>& cells, int& cursor, uint32_t selection) {
    const int count = cells.Count();
    // The cursor is the index of the next cell to look at, and comes back as -1 once the list is
    // used up or the device cannot be had. The caller loops until it sees -1.
    if (cursor < 0 || cursor >= count || !InitCudaDevice()) {
        cursor = -1;
        return 0;
    }
    CuRawCell* out = Device().staging;
    const int limit = std::min(count - cursor, kMaxBatchRecords);
    int lo[3] = {100000, 100000, 100000}, hi[3] = {-100000, -100000, -100000};
    int packed = 0;
    while (packed < limit && cursor < count) {
        const CellKey& k = cells[cursor];
        VoxelCell* cell = volume.FindCell(k.x, k.y, k.z);
        bool take = false;
        if (cell) {
            const bool both = (cell->flags & kCellOutside) && (cell->flags & kCellInside);
            // A cell needs to match just one of the selected classes. Block and uniform cells
            // together cover every cell that exists, so a caller passing both, as ApplyDabGpu
            // does, gets them all.
            take = ((selection & kPackSurfaceCells) && both) || ((selection & kPackBlockCells) && cell->samples) ||
                   ((selection & kPackUniformCells) && !cell->samples);
            // This bit only narrows the choice; on its own it selects nothing.
            if (take && (selection & kPackChangedOnly) && !(cell->flags & kCellChanged)) take = false;
        }
        if (!take) {
            ++cursor;
            continue;
        }
        CuRawCell& r = out[packed];
        r.x = k.x, r.y = k.y, r.z = k.z;
        const int32_t c[3] = {k.x, k.y, k.z};
        bool wide = false;
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
            if (int64_t(hi[a]) - int64_t(lo[a]) > kMaxBatchExtent) wide = true;
        }
        // Neither packed nor cursor has moved, so the record just begun is not counted and the
        // cell is looked at again in the next call.
        if (wide) break;  // this cell starts the next batch
        // Flags and uniform start at 0, since UnpackCellBatch later reads both as the device's
        // answer.
        r.flags = 0;
        r.uniform = 0;
        if (cell->samples)
            std::memcpy(r.samples, cell->samples, sizeof(r.samples));
        else
            std::fill(r.samples, r.samples + kSamplesPerCell, cell->uniform);
        ++packed;
        ++cursor;
    }
    if (cursor >= count) cursor = -1;
    return packed;
}

void UnpackCellBatch(VolumeObject& volume, int count) {
    BrushDevice& d = Device();
    if (!d.staging) return;
    // The count is held to the size of staging, and a negative one unpacks nothing.
    count = std::clamp(count, 0, kStagingRecords);
    for (int i = 0; i < count; ++i) {
        const CuRawCell& r = d.staging[i];
        VoxelCell* cell = volume.FindCell(r.x, r.y, r.z);
        // A cell that has left the volume since packing is passed over.
        if (!cell) continue;
        if (cell->samples) std::memcpy(cell->samples, r.samples, sizeof(r.samples));
        if (r.flags & kCuStatusUniform) {
            // The block goes back to the volume before the pointer is cleared; the other way round
            // it would be lost.
            if (cell->samples) volume.FreeSampleBlock(cell->samples);
            cell->samples = nullptr;
            cell->uniform = uint16_t(r.uniform);
            cell->flags = uint8_t(cell->flags & ~(kCellInEdit | kCellEqualKept | kCellFillPending));
        }
        // The status bits are copied over unshifted, so the device's outside and inside bits must
        // have the same values as the cell's own.
        cell->flags = uint8_t((cell->flags & ~(kCellOutside | kCellInside)) |
                              (r.flags & (kCuStatusOutside | kCuStatusInside)));
    }
}

// Two textures view the same buffer and must move together, or the kernels would read two
// different batches. The full buffer is bound, whatever the batch size.
void BindCellTextures(const CuRawCell* buffer) {
    DeviceTextures& t = Device().textures;
    cuda::BindTexture(t.cuCellsTex, buffer, kCellBufferBytes);
    cuda::BindTexture(t.cuCellsTex4, buffer, kCellBufferBytes);
}

bool UploadCellBatch(int count, bool toB) {
    BrushDevice& d = Device();
    if (!d.ready || count < 0 || count > kStagingRecords) return false;
    // Set for either target, so after a source upload the count is that of the source batch; both
    // batches must have the same size.
    d.nCells = count;
    CuRawCell* target = toB ? d.cellsB : d.cellsA;
    const bool ok = cuda::Memcpy(target, d.staging, size_t(count) * sizeof(CuRawCell),
                                 cuda::CopyKind::HostToDevice) == Status::Success;
    BindCellTextures(target);
    return ok;
}

void BindCellTexturesToA() { BindCellTextures(Device().cellsA); }

bool DownloadCellBatch(bool fromB) {
    BrushDevice& d = Device();
    if (!d.ready) return false;
    // Overwrites staging with as many records as the last upload announced. Staging must not be
    // refilled between this and UnpackCellBatch.
    return cuda::Memcpy(d.staging, fromB ? d.cellsB : d.cellsA, size_t(d.nCells) * sizeof(CuRawCell),
                        cuda::CopyKind::DeviceToHost) == Status::Success;
}

// ---- brush textures

bool UploadBrushTexture(const float* values, int width, int height, int slot) {
    if (slot < 0 || slot > 2) return false;
    BrushDevice& d = Device();
    // Sets the device up on demand, so a picture can be uploaded before the first dab.
    if (!d.ready && !InitCudaDevice()) return false;
    static float kOnes[256];
    if (kOnes[0] != 1.0f) std::fill(kOnes, kOnes + 256, 1.0f);
    // A missing, empty or oversized picture is replaced by a 16 by 16 one of ones, the 256 values
    // of kOnes. The limit is 67108864 values, so 8192 by 8192 still passes; the product is taken
    // in 64 bits so that it cannot overflow.
    if (!values || width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 26)) {
        values = kOnes;
        width = height = 16;
    }
    cuda::Texture2D* tex[3] = {&d.textures.cuPenTexture, &d.textures.cuMtlTexture, &d.textures.cuMaskTexture};
    // Unbound before the array is freed, so the texture does not go on pointing at released
    // storage.
    cuda::UnbindTexture(*tex[slot]);
    cuda::FreeArray(d.brushArrays[slot]);
    // Cleared at once: if the new array cannot be had, a leftover pointer would be freed a second
    // time by the next upload or reset.
    d.brushArrays[slot] = nullptr;
    cuda::Array* array = nullptr;
    if (cuda::MallocArray(&array, cuda::CreateChannelDesc(32, 0, 0, 0, cuda::ChannelKind::Float), width, height) !=
        Status::Success)
        return false;
    cuda::MemcpyToArray(array, values, size_t(width) * size_t(height) * sizeof(float));
    d.brushArrays[slot] = array;
    cuda::BindTextureToArray(*tex[slot], array);
    return true;
}

// ---- launchers

bool LaunchFieldKernel(const char* name, bool subtract) {
    BrushDevice& d = Device();
    if (!d.ready || d.nCells <= 0) return false;
    // The output is fixed to cellsA, while the input is whichever batch the cell textures are
    // bound to.
    const gpu::FieldArgs args{d.cellsA, subtract};
    // Each cell gets 9 blocks of 9 by 9 threads, which is 729 threads; a batch of 10 cells
    // launches 90 blocks.
    return cuda::Launch(name, Dim3(unsigned(d.nCells), 9), Dim3(9, 9), &args) == Status::Success;
}

bool LaunchSmoothKernel(const char* name, CuRawCell* destination, float degree, float addValue, float mod,
                        int addMode) {
    BrushDevice& d = Device();
    if (!d.ready || d.nCells <= 0) return false;
    // Unlike the field kernels, the caller names the output buffer. The launch shape is the same.
    const gpu::SmoothArgs args{destination, degree, addValue, mod, addMode};
    return cuda::Launch(name, Dim3(unsigned(d.nCells), 9), Dim3(9, 9), &args) == Status::Success;
}

bool LaunchCalcStatus() {
    BrushDevice& d = Device();
    if (!d.ready || d.nCells <= 0) return false;
    // Clears one 4-byte entry per cell, with the count rounded up to a multiple of 4: 5 cells
    // clear 8 entries, or 32 bytes.
    cuda::Memset(d.status, 0, size_t((d.nCells + 3) / 4 * 4) * 4);
    const gpu::StatusArgs args{d.cellsA, d.nCells, d.status};
    return cuda::Launch("CalcStatus", Dim3(unsigned(Blocks64(d.nCells))), Dim3(64), &args) == Status::Success;
}

bool BuildCellHash(const CuRawCell* buffer) {
    BrushDevice& d = Device();
    if (!d.ready) return false;
    // The whole table is cleared, not just part of it, as entries of an earlier batch would
    // otherwise still be found. An empty batch stops after this and counts as success.
    cuda::Memset(d.hash, 0, kCellHashBytes);
    if (d.nCells <= 0) return true;
    // The cell count is that of the last upload, so buffer must hold that same batch.
    const gpu::HashArgs args{buffer, d.hash, d.nCells};
    return cuda::Launch("setInitHash", Dim3(unsigned(Blocks64(d.nCells))), Dim3(64), &args) == Status::Success;
}

}  // namespace voxel
