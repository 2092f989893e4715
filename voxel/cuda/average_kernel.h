#pragma once
// The body of the vertex-averaging kernel for one thread (one point), shared
// by the CPU launch of the device stand-in and the CUDA build of the kernel.

#include <cstdint>

#ifdef __CUDACC__
#define QUIL_KERNEL_CODE __host__ __device__ inline
#else
#define QUIL_KERNEL_CODE inline
#endif

namespace voxel {

// book: per point {neighbour count, first neighbour in list}; positions and
// result: x, y, z, w per point. A point with w > 0 and a neighbour moves to
// (1 - w) p + w (mean of its neighbours), keeping w; any other is copied.
QUIL_KERNEL_CODE void AveragePoint(const int32_t* book, const int32_t* list, const float* positions, float* result,
                                   int num, int i) {
    if (i >= num) return;
    const float* p = positions + 4 * i;
    float* out = result + 4 * i;
    const int count = book[2 * i];
    const float w = p[3];
    if (w > 0 && count > 0) {
        const int start = book[2 * i + 1];
        float sx = 0, sy = 0, sz = 0;
        for (int k = 0; k < count; ++k) {
            const float* q = positions + 4 * list[start + k];
            sx += q[0], sy += q[1], sz += q[2];
        }
        const float inv = 1.0f / float(count);
        out[0] = p[0] * (1 - w) + sx * inv * w;
        out[1] = p[1] * (1 - w) + sy * inv * w;
        out[2] = p[2] * (1 - w) + sz * inv * w;
        out[3] = w;
    } else {
        out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = p[3];
    }
}

}  // namespace voxel
