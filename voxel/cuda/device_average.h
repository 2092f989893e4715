#pragma once
// Vertex averaging on the brush device. Without a CUDA device the kernel runs
// on CPU threads through the same launch shape (blocks of 64 threads, one
// thread a vertex), so the device path can be compared with the host one.

#include <cstdint>

namespace voxel {

// The device's work buffer that the averaging shares with the extraction.
constexpr int64_t kDeviceWorkBufferBytes = 17956864;

// Bytes the averaging needs for a mesh: the book, the list and two position
// copies, each rounded up to a multiple of 16 KiB.
int64_t DeviceAverageBytes(int listCount, int pointCount);

// book: per point {neighbour count, index of its first neighbour in list};
// list: point indices; points: x, y, z, w per point, w the point's weight.
// Every iteration moves a point with w > 0 and a neighbour to
// (1 - w) p + w (mean of its neighbours), from the previous iteration's
// positions; the last iteration's result is copied back into points.
// False, with nothing changed, when the mesh does not fit the work buffer
// (or the arguments make no mesh); zero iterations change nothing.
bool AveragePositionsOnDevice(const int32_t* book, const int32_t* list, int listCount, float* points,
                              int pointCount, int iterations);

}  // namespace voxel
