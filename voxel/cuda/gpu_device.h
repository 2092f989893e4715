#pragma once
// The brush device: the cell record exchanged with it, its buffers, tables,
// textures and constants, the batch transfers and one launcher per kernel.
// All of it is process-wide, made once by InitCudaDevice and used from the
// main thread only. The device is the CUDA stand-in of platform/cuda.

#include <cstddef>
#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "platform/cuda/cuda.h"
#include "voxel/brush/brush_dab.h"

namespace voxel {

class VolumeObject;
struct CellKey;

// One cell on the device: coordinates, status flags (1 some sample below
// 32768, 2 some sample 32768 or more, 4 all samples equal), the uniform
// value the status pass found and the 9 x 9 x 9 samples (x fastest).
struct CuRawCell {
    int32_t x, y, z;
    uint16_t flags;
    int16_t uniform;
    uint16_t samples[729];
    uint8_t padding[6];
};
static_assert(sizeof(CuRawCell) == 1480);
static_assert(offsetof(CuRawCell, x) == 0 && offsetof(CuRawCell, y) == 4 && offsetof(CuRawCell, z) == 8);
static_assert(offsetof(CuRawCell, flags) == 12 && offsetof(CuRawCell, uniform) == 14);
static_assert(offsetof(CuRawCell, samples) == 16 && sizeof(CuRawCell) == 185 * 8);

constexpr int kCuStatusOutside = 1, kCuStatusInside = 2, kCuStatusUniform = 4;
constexpr int kStagingRecords = 4096;
constexpr int kMaxBatchRecords = 3584;
// Cell coordinates within one batch differ by at most this on every axis.
constexpr int kMaxBatchExtent = 30;

// Buffer sizes.
constexpr size_t kCellBufferBytes = size_t(kStagingRecords) * sizeof(CuRawCell);  // 6,062,080
constexpr size_t kWorkBufferBytes = 17956864;
constexpr size_t kVoxelBufferBytes = 4194304;
constexpr size_t kStatusBytes = 16400;
constexpr size_t kCellHashBytes = 131072;
constexpr int kCellHashSide = 32;
static_assert(kCellBufferBytes == 6062080);

// Selection bits of PackCellBatch.
constexpr uint32_t kPackSurfaceCells = 0x01;   // holding inside and outside samples
constexpr uint32_t kPackBlockCells = 0x02;     // with a sample block
constexpr uint32_t kPackUniformCells = 0x04;   // without one
constexpr uint32_t kPackChangedOnly = 0x80;    // of those, the changed ones

struct DevUShort4 {
    uint16_t x, y, z, w;
};
struct DevUInt4 {
    uint32_t x, y, z, w;
};
struct DevInt2 {
    int32_t x, y;
};
struct DevFloat4 {
    float x, y, z, w;
};
struct DevFloat3 {
    float x, y, z;
};

// The constant memory of the device module.
struct DeviceConstants {
    DevFloat3 spCenter, spDir, spN1, spDN, spT, spB, spPinchShift;
    float spRadius, spLength, spDr, spAspect1, spAspectD, spProjCX, spProjCY, spPinchDegree;
    int32_t spSub;
    float spScreenMatrix[16], ScrToUV1[16], ScrToUV2[16];  // row vectors: p' = p M
};

// spSub bits.
constexpr int kSubCarveSide = 1, kSubBounded = 2, kSubMaterial = 4, kSubMask = 8, kSubClampMaterial = 16;

// The textures of the device module.
struct DeviceTextures {
    cuda::Texture1D<uint16_t> cuCellsTex;      // 740 texels a record, samples from texel 8
    cuda::Texture1D<DevUShort4> cuCellsTex4;   // 185 texels a record, samples from texel 2
    cuda::Texture1D<uint32_t> cuUsageTex;      // status array
    cuda::Texture1D<uint32_t> cuCellOfsTex;    // cell hash
    cuda::Texture1D<int32_t> cuEdgesOffsetTex; // case edge list
    cuda::Texture1D<DevInt2> cuVertexPairTex;  // case edge pairs
    cuda::Texture1D<int32_t> cuEdgeTex;        // lattice edge table
    cuda::Texture1D<DevUShort4> cuEdge8List;   // edge markers, 8 a texel
    cuda::Texture1D<DevUInt4> cuFace8List;     // per-voxel counts, 8 a texel
    cuda::Texture1D<DevUInt4> cuUint4Tex1, cuUint4Tex2;
    cuda::Texture2D cuPenTexture, cuMtlTexture, cuMaskTexture;
    cuda::Texture1D<DevInt2> tIndBook;
    cuda::Texture1D<int32_t> tIndList;
    cuda::Texture1D<DevFloat4> tPos;
};

// The device state: buffers, tables, the host staging buffer and the batch
// size of the last upload.
struct BrushDevice {
    bool ready = false;
    bool failed = false;  // the set-up was refused once; never tried again
    CuRawCell* cellsA = nullptr;
    CuRawCell* cellsB = nullptr;
    uint8_t* work1 = nullptr;
    uint8_t* work2 = nullptr;
    uint8_t* voxel1 = nullptr;
    uint8_t* voxel2 = nullptr;
    uint32_t* status = nullptr;
    uint32_t* hash = nullptr;
    int32_t* caseEdges = nullptr;     // 256 x 16
    DevInt2* casePairs = nullptr;     // 256 x 16
    int32_t* latticeEdges = nullptr;  // 2187 used
    int32_t* edgeTable = nullptr;     // 256
    int32_t* triTable = nullptr;      // 256 x 16
    int32_t* cornerCounts = nullptr;  // 256
    cuda::Array* brushArrays[3] = {nullptr, nullptr, nullptr};
    CuRawCell* staging = nullptr;
    int nCells = 0;
    DeviceConstants constants{};
    DeviceTextures textures;
};
BrushDevice& Device();

// Sets the device up on first use: every buffer, the tables and their
// textures, the staging buffer. True when the device is ready. A refused
// set-up is logged once and never tried again; every GPU operation then
// leaves its work to the CPU path.
bool InitCudaDevice();
// Gives every buffer back and forgets the set-up (and a refused one), so
// that the next use sets the device up afresh.
void ResetBrushDevice();

// The tables derived from the standard triangle table.
constexpr int kVoxelEdgeCodes[12] = {0, 4, 27, 1, 243, 247, 270, 244, 2, 5, 32, 29};
// c0 | c1 << 3 | (lattice edge index relative to the voxel) << 6.
int32_t VoxelEdgePairCode(int edge);
// The lattice edge table entry of index x + 9y + 81z + 729 axis.
int32_t LatticeEdgeEntry(int index);

// ---- batches

// Packs the listed cells from the cursor on into the staging buffer (at
// most 3584, within a 30-cell extent); the cursor ends at -1 once the list
// is used up. Returns the records packed (0 when none was selected or the
// device is not there).
int PackCellBatch(VolumeObject& volume, const DynArray<CellKey>& cells, int& cursor, uint32_t selection);
// Writes the first count staging records back into their cells.
void UnpackCellBatch(VolumeObject& volume, int count);
// Staging -> buffer A (or B), nCells = count, both cell views bound to it.
// False when the copy failed (the batch should then be left as it was).
bool UploadCellBatch(int count, bool toB);
void BindCellTexturesToA();
// Buffer A (or B) -> staging, nCells records.
bool DownloadCellBatch(bool fromB);

// The staging records first .. first + count - 1 take the samples their
// cells had at the start of the stroke (the backup copy when there is one);
// a record whose cell is gone keeps its contents.
void FillGpuBatchSamples(VolumeObject& volume, int first, int count);
// The GPU dab's cell search: the cells the function reaches from the box
// (boundary samples, then at most 50 growth rounds), in the order found.
// -1 for a box too large to search.
int FindGpuDabCells(VolumeObject& volume, DabFunction function, const DabBox& box, DynArray<CellKey>& touched);
// The process-wide cell list of the GPU dab and the GPU smoothing.
DynArray<CellKey>& GpuTouchedCells();

// The smoothing sequence over the batch just uploaded to B (degree, add
// value, add mode); it ends with the result in A and the views on A.
void RunSmoothKernels(float degree, float addValue, int addMode);
// The device smoothing degree: the setting (with the pen's variation), tripled
// by the boost, at most 1 with a non-zero strength.
float GpuSmoothDegree(float strength);

// ---- surface extraction

// What ExtractBatchSurfaces brings home: per record (in batch order) its
// vertex and index counts; the vertices (7 words each: position, normal,
// lattice edge code) and the 16-bit indices of all records in turn.
struct ExtractionResult {
    DynArray<float> vertices;
    DynArray<uint16_t> indices;
    DynArray<uint32_t> vertexCounts;
    DynArray<uint32_t> indexCounts;
    int count = 0;
};
// Marching cubes over the batch in buffer A (after LaunchCalcStatus); null
// when the device could not do it, or when the batch's output would not fit
// work buffer 1 (the caller then polygonises it on the CPU).
const ExtractionResult* ExtractBatchSurfaces();
// Bytes the output of a batch takes in work buffer 1.
size_t ExtractionOutputBytes(int records, int64_t vertices, int64_t indices);
// The result into the meshes of the cells the first n staging records name;
// vertices with a broken normal are queued for RepairQueuedNormals.
void UpdateCellMeshesFromBatch(VolumeObject& volume, const ExtractionResult& result, int n);
void RepairQueuedNormals(VolumeObject& volume);
void ReleaseExtractionArrays();

// ---- brush textures: slot 0 pen depth, 1 material, 2 mask

// width x height floats; a missing picture is uploaded as 16 x 16 of 1.0.
bool UploadBrushTexture(const float* values, int width, int height, int slot);

// ---- kernel launchers (n = nCells); false when the launch was refused

bool LaunchFieldKernel(const char* name, bool subtract);  // ApplySphere ... ApplyShift
bool LaunchSmoothKernel(const char* name, CuRawCell* destination, float degree, float addValue, float mod,
                        int addMode);
// Clears the status array (n rounded up to 4) and runs CalcStatus over A.
bool LaunchCalcStatus();
// Clears the cell hash and builds it over the given buffer.
bool BuildCellHash(const CuRawCell* buffer);
// Binds both cell views to the buffer.
void BindCellTextures(const CuRawCell* buffer);

// ---- the device module's kernels by name
constexpr int kDeviceKernelCount = 20;
extern const char* const kDeviceKernelNames[kDeviceKernelCount];

}  // namespace voxel
