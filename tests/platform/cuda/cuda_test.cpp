// The CUDA stand-in: memory accounting, texture fetches and launches.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/cuda/cuda.h"

namespace {

std::atomic<int> Threads{0};
std::atomic<int> Last{0};
void CountThread(const cuda::ThreadCoords& t, const void* args) {
    ++Threads;
    const int* base = static_cast<const int*>(args);
    const int id = int(t.blockIdx.y * t.gridDim.x + t.blockIdx.x) * int(t.blockDim.x * t.blockDim.y) +
                   int(t.threadIdx.y * t.blockDim.x + t.threadIdx.x);
    int expected = Last.load();
    while (id + *base > expected && !Last.compare_exchange_weak(expected, id + *base)) {
    }
}

TEST(CudaStandIn, LaunchRunsEveryThreadAndRefusesBadShapes) {
    cuda::RegisterKernel("count", CountThread);
    const int base = 1;
    Threads = 0;
    Last = 0;
    EXPECT_EQ(cuda::Launch("count", cuda::Dim3(7, 9), cuda::Dim3(9, 9), &base), cuda::Status::Success);
    EXPECT_EQ(Threads.load(), 7 * 9 * 81);
    EXPECT_EQ(Last.load(), 7 * 9 * 81);  // the largest id + 1
    const int64_t launches = cuda::LaunchCount();
    struct Bad {
        cuda::Dim3 grid, block;
    } bad[] = {{{0}, {64}}, {{1}, {513}}, {{70000}, {1}}, {{1}, {0}}};
    for (const Bad& b : bad) EXPECT_EQ(cuda::Launch("count", b.grid, b.block, &base), cuda::Status::LaunchFailure);
    EXPECT_EQ(cuda::Launch("missing", cuda::Dim3(1), cuda::Dim3(1), &base), cuda::Status::UnknownKernel);
    EXPECT_EQ(cuda::LaunchCount(), launches);
}

TEST(CudaStandIn, MemoryIsCountedAndLimited) {
    const size_t before = cuda::MemoryInUse();
    void* p = nullptr;
    ASSERT_EQ(cuda::Malloc(&p, 1000), cuda::Status::Success);
    EXPECT_EQ(static_cast<unsigned char*>(p)[999], 0);
    EXPECT_EQ(cuda::MemoryInUse(), before + 1000);
    cuda::SetDeviceMemory(before + 1500);
    void* q = nullptr;
    EXPECT_EQ(cuda::Malloc(&q, 1000), cuda::Status::OutOfMemory);
    EXPECT_EQ(q, nullptr);
    cuda::SetDeviceMemory(cuda::kDefaultDeviceMemory);
    EXPECT_EQ(cuda::Free(p), cuda::Status::Success);
    EXPECT_EQ(cuda::MemoryInUse(), before);
    EXPECT_EQ(cuda::Free(p), cuda::Status::InvalidValue);  // twice
}

TEST(CudaStandIn, TexturesClampAndFilter) {
    const uint16_t data[4] = {10, 20, 30, 40};
    cuda::Texture1D<uint16_t> t;
    ASSERT_EQ(cuda::BindTexture(t, data, sizeof(data)), cuda::Status::Success);
    EXPECT_EQ(t.Fetch(-5), 10);
    EXPECT_EQ(t.Fetch(2), 30);
    EXPECT_EQ(t.Fetch(99), 40);
    cuda::UnbindTexture(t);
    EXPECT_EQ(t.Fetch(0), 0);

    cuda::Array* a = nullptr;
    ASSERT_EQ(cuda::MallocArray(&a, cuda::CreateChannelDesc(32, 0, 0, 0, cuda::ChannelKind::Float), 2, 2),
              cuda::Status::Success);
    const float v[4] = {0, 1, 2, 3};
    cuda::MemcpyToArray(a, v, sizeof(v));
    cuda::Texture2D tex;
    cuda::BindTextureToArray(tex, a);
    struct Case {
        float u, v, expected;
    } cases[] = {
        {0.25f, 0.25f, 0},     // texel centre
        {0.75f, 0.75f, 3},     // texel centre
        {0.5f, 0.25f, 0.5f},   // between the first two
        {0.5f, 0.5f, 1.5f},    // middle of all four
        {1.25f, 0.25f, 0},     // wrapped
        {0.0f, 0.25f, 0.5f},   // the edge blends with the wrapped texel
    };
    for (const Case& c : cases) EXPECT_NEAR(tex.Fetch(c.u, c.v), c.expected, 1e-5f) << c.u << " " << c.v;
    cuda::FreeArray(a);
}

}  // namespace
