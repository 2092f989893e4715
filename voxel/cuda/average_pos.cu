// The vertex-averaging kernel for CUDA devices: one thread a point, blocks
// of 64 threads, reading the book, the neighbour list and the previous
// positions and writing the next ones.
#include "voxel/cuda/average_kernel.h"

namespace voxel {

__global__ void cuAveragePos(const int32_t* book, const int32_t* list, const float4* positions, float4* Res,
                             int num) {
    const int i = blockIdx.x * blockDim.x + threadIdx.x;
    AveragePoint(book, list, reinterpret_cast<const float*>(positions), reinterpret_cast<float*>(Res), num, i);
}

}  // namespace voxel
