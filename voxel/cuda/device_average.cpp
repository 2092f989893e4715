// Vertex averaging on the brush device, run as a kernel of 64-thread blocks.
#include "voxel/cuda/device_average.h"

#include "voxel/cuda/gpu_device.h"
#include "voxel/cuda/gpu_kernels.h"

namespace voxel {

namespace {

// Averages mesh vertices by keeping two copies of the positions in one work buffer, reading one
// through a texture while the kernel writes the other. The arguments are checked before anything
// is copied, as the kernel follows the indices in the book and the list. Each iteration swaps the
// two copies, and the one written last is read back into the caller's points. The buffer is the
// device's work1, so whatever another operation left there is overwritten.
constexpr int64_t kPage = 16384;

int64_t RoundUpToPage(int64_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

}  // namespace

int64_t DeviceAverageBytes(int listCount, int pointCount) {
    // 1000 points with 6000 list entries take 16384 + 32768 + 2 * 32768 = 114688 bytes; each
    // position copy has 1024 spare points before rounding.
    return RoundUpToPage(int64_t(pointCount) * 8) + RoundUpToPage(int64_t(listCount) * 4) +
           2 * RoundUpToPage((int64_t(pointCount) + 1024) * 16);
}

bool AveragePositionsOnDevice(const int32_t* book, const int32_t* list, int listCount, float* points,
                              int pointCount, int iterations) {
    if (pointCount < 0 || listCount < 0 || (pointCount > 0 && (!book || !points)) || (listCount > 0 && !list))
        return false;
    if (DeviceAverageBytes(listCount, pointCount) > kDeviceWorkBufferBytes) return false;
    if (iterations <= 0 || pointCount == 0) return true;
    if (!InitCudaDevice()) return false;
    // A neighbour index outside the mesh would read beyond the positions.
    for (int i = 0; i < listCount; ++i)
        if (uint32_t(list[i]) >= uint32_t(pointCount)) return false;
    for (int i = 0; i < pointCount; ++i) {
        // Widened to 64 bits so that start + count cannot overflow before it is compared. A point
        // with no neighbours may hold any start.
        const int64_t count = book[2 * i], start = book[2 * i + 1];
        if (count > 0 && (start < 0 || start + count > listCount)) return false;
    }
    // The upload into work buffer 1: book, list and the positions, each at a
    // 16 KiB boundary, then room for the second position copy.
    BrushDevice& d = Device();
    uint8_t* base = d.work1;
    const int64_t bookBytes = RoundUpToPage(int64_t(pointCount) * 8);
    const int64_t listBytes = RoundUpToPage(int64_t(listCount) * 4);
    const int64_t posBytes = RoundUpToPage((int64_t(pointCount) + 1024) * 16);
    uint8_t* dBook = base;
    uint8_t* dList = base + bookBytes;
    DevFloat4* dPos[2] = {reinterpret_cast<DevFloat4*>(base + bookBytes + listBytes),
                          reinterpret_cast<DevFloat4*>(base + bookBytes + listBytes + posBytes)};
    cuda::Memcpy(dBook, book, size_t(pointCount) * 8, cuda::CopyKind::HostToDevice);
    if (listCount > 0) cuda::Memcpy(dList, list, size_t(listCount) * 4, cuda::CopyKind::HostToDevice);
    cuda::Memcpy(dPos[0], points, size_t(pointCount) * 16, cuda::CopyKind::HostToDevice);
    DeviceTextures& t = d.textures;
    cuda::BindTexture(t.tIndBook, dBook, size_t(bookBytes));
    cuda::BindTexture(t.tIndList, dList, size_t(listBytes > 0 ? listBytes : 4));
    int written = 0;
    for (int it = 0; it < iterations; ++it) {
        cuda::BindTexture(t.tPos, dPos[it & 1], size_t(posBytes));
        // Iteration 0 reads copy 0 and writes copy 1, iteration 1 the reverse, so after three
        // iterations the result is in copy 1.
        written = (it & 1) ^ 1;
        const gpu::AverageArgs args{dPos[written], pointCount};
        // Blocks are whole: 130 points launch 3 blocks, or 192 threads, so the point count goes
        // along to mark where the points end.
        cuda::Launch("cuAveragePos", cuda::Dim3(unsigned((pointCount + 63) / 64)), cuda::Dim3(64), &args);
    }
    cuda::Memcpy(points, dPos[written], size_t(pointCount) * 16, cuda::CopyKind::DeviceToHost);
    cuda::UnbindTexture(t.tIndBook);
    cuda::UnbindTexture(t.tIndList);
    cuda::UnbindTexture(t.tPos);
    return true;
}

}  // namespace voxel
