// The smoothing dab on the brush device: the cells of the dab's range (and
// the uniform ones next to the surface) smoothed batch by batch with the
// SmoothKernel family, ping-ponging between the two cell buffers.
#include <cmath>

#include "paint/pens/general_pen.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/cuda/gpu_device.h"
#include "voxel/core/surface_dab.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_dabs.h"

namespace voxel {

void PublishGpuScreenConstants(VolumeObject& volume, DeviceConstants& k);

namespace {

// Binds the cell views to the source and launches the kernel writing the
// destination.
void SmoothStep(const char* kernel, CuRawCell* source, CuRawCell* destination, float degree, float addValue,
                float mod, int addMode) {
    BindCellTextures(source);
    LaunchSmoothKernel(kernel, destination, degree, addValue, mod, addMode);
}

}  // namespace

void RunSmoothKernels(float a, float b, int c) {
    BrushDevice& d = Device();
    if (!d.ready || d.nCells <= 0) return;
    cuda::Memcpy(d.cellsA, d.cellsB, size_t(d.nCells) * sizeof(CuRawCell), cuda::CopyKind::DeviceToDevice);
    BuildCellHash(d.cellsB);
    const float mod = b == 0 ? 3.0f : 1.0f;
    CuRawCell* A = d.cellsA;
    CuRawCell* B = d.cellsB;
    if (c != 0) {
        SmoothStep("SmoothKernelAM2X", A, B, a, b, mod, c);
        SmoothStep("SmoothKernelAM", B, A, a, 0, mod, c);
    } else if (b != 0) {
        SmoothStep("SmoothKernel", A, B, a, b, 1, 0);
        SmoothStep("SmoothKernel", B, A, a, 0, 3, 0);
    } else if (a > 0.5f) {
        const int k = int(2 * a + 1);
        a = std::fmin(a, 1.0f);
        for (int i = 0; i < k; ++i) {
            SmoothStep("SmoothKernel2X", A, B, a, 0, 3, 0);
            SmoothStep("SmoothKernel", B, A, a, 0, 3, 0);
        }
    } else {
        SmoothStep("SmoothKernel", B, A, 2 * a, 0, 3, 0);
    }
    BindCellTexturesToA();
}

float GpuSmoothDegree(float strength) {
    float degree = paint::SmoothDegree;
    if (paint::SmoothFollowsPressure) degree *= paint::PenPressure;
    if (CudaSmoothBoost) degree *= 3;
    if (strength != 0 && degree > 1) degree = 1;
    return degree;
}

bool VolumeObject::SmoothDabGpu(float x, float y, float z, float radius, float strength, int mode) {
    if (!InitCudaDevice()) return false;
    // 1. The cells of the range; uniform ones get samples only next to the
    // surface.
    DynArray<CellKey>& list = GpuTouchedCells();
    list.NValues = 0;
    const float edge = float(cellEdge > 0 ? cellEdge : 8);
    const int32_t lo[3] = {int32_t(std::floor((x - radius) / edge)), int32_t(std::floor((y - radius) / edge)),
                           int32_t(std::floor((z - radius) / edge))};
    const int32_t hi[3] = {int32_t(std::floor((x + radius) / edge)), int32_t(std::floor((y + radius) / edge)),
                           int32_t(std::floor((z + radius) / edge))};
    for (int32_t cx = lo[0]; cx <= hi[0]; ++cx)
        for (int32_t cy = lo[1]; cy <= hi[1]; ++cy)
            for (int32_t cz = lo[2]; cz <= hi[2]; ++cz) {
                list.Add(CellKey{cx, cy, cz});
                VoxelCell* cell = GetCell(cx, cy, cz, true, true, false);
                if (!cell || cell->samples) continue;
                bool nearSurface = false;
                for (int dz = -1; dz <= 1 && !nearSurface; ++dz)
                    for (int dy = -1; dy <= 1 && !nearSurface; ++dy)
                        for (int dx = -1; dx <= 1 && !nearSurface; ++dx) {
                            VoxelCell* n = GetCell(cx + dx, cy + dy, cz + dz, true, true, false);
                            nearSurface = n && (n->flags & kCellOutside) && (n->flags & kCellInside);
                        }
                cell = FindCell(cx, cy, cz);  // the table may have grown
                if (nearSurface && cell) cell->EnsureSamples(kAllocateSamples | kFillSamples, false);
            }

    // 2. The constants.
    BrushDevice& d = Device();
    DeviceConstants& k = d.constants;
    k.spCenter = DevFloat3{x, y, z};
    k.spRadius = radius;
    k.spSub = kSubBounded;
    PublishGpuScreenConstants(*this, k);

    // 3.-4. The batches.
    const float N = strength > 0 ? strength * 0.9f : strength * 2;
    int cursor = list.Count() > 0 ? 0 : -1;
    while (cursor != -1) {
        const int n = PackCellBatch(*this, list, cursor, kPackSurfaceCells | kPackBlockCells | kPackUniformCells);
        if (n <= 0) continue;
        if (!UploadCellBatch(n, true)) continue;  // the batch stays as it was
        RunSmoothKernels(GpuSmoothDegree(N), N + 0.5f * float(mode), mode);
        LaunchCalcStatus();
        if (!DownloadCellBatch(false)) continue;
        UnpackCellBatch(*this, n);
        for (int i = 0; i < n; ++i) {
            const CuRawCell& r = d.staging[i];
            if (VoxelCell* cell = FindCell(r.x, r.y, r.z)) cell->flags = uint8_t(cell->flags & ~kCellInEdit);
            MarkCellChanged(r.x, r.y, r.z, false, false);
        }
    }
    return true;
}

}  // namespace voxel
