// The smoothing dab on the brush device, and the whole-volume smoothing and
// emptying.
#include <gtest/gtest.h>

#include <algorithm>

#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/cuda/gpu_device.h"
#include "voxel/core/surface_dab.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

uint16_t At(VolumeObject& v, int x, int y, int z) {
    SampleCache c;
    return v.GetLatticeSample(x, y, z, c, false);
}

// A block of matter: lattice x, y, z in 8..24 inside.
void Slab(VolumeObject& v) {
    for (int cz = 0; cz <= 3; ++cz)
        for (int cy = 0; cy <= 3; ++cy)
            for (int cx = 0; cx <= 3; ++cx) {
                VoxelCell* c = v.GetCell(cx, cy, cz, true);
                c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                for (int k = 0; k < 9; ++k)
                    for (int j = 0; j < 9; ++j)
                        for (int i = 0; i < 9; ++i) {
                            const int x = 8 * cx + i, y = 8 * cy + j, z = 8 * cz + k;
                            const bool in = x >= 8 && x <= 24 && y >= 8 && y <= 24 && z >= 8 && z <= 24;
                            c->samples[i + 9 * j + 81 * k] = in ? 60000 : 5000;
                        }
                c->CompactIfUniform(true, false);
            }
}

class GpuSmooth : public ::testing::Test {
protected:
    void SetUp() override {
        paint::ResetStrokeState();
        ASSERT_TRUE(InitCudaDevice());
        paint::SmoothDegree = 1;
        paint::SmoothFollowsPressure = false;
        CudaSmoothBoost = false;
    }
    void TearDown() override {
        UseCUDA = false;
        CudaSmoothBoost = false;
    }
};

TEST_F(GpuSmooth, KernelSequencesByDegreeStrengthAndMode) {
    VolumeObject v;
    Slab(v);
    DynArray<CellKey> list;
    list.Add(CellKey{1, 1, 1});
    struct Case {
        float a, b;
        int c;
        int launches;  // hash build + smoothing kernels
    } cases[] = {{0.4f, 0, 0, 1 + 1}, {0.5f, 0, 0, 1 + 1}, {2, 0, 0, 1 + 10}, {1, 0.5f, 0, 1 + 2}, {1, 0.5f, 1, 1 + 2}};
    for (const Case& k : cases) {
        int cursor = 0;
        ASSERT_EQ(PackCellBatch(v, list, cursor, 7), 1);
        ASSERT_TRUE(UploadCellBatch(1, true));
        const int64_t before = cuda::LaunchCount();
        RunSmoothKernels(k.a, k.b, k.c);
        EXPECT_EQ(cuda::LaunchCount() - before, k.launches) << k.a << " " << k.b << " " << k.c;
    }
    // A single pass of degree 2a: at the centre of a radius-100 dab the
    // weight is 2a, and the corner sample of the block's edge (three
    // neighbours inside, three outside) moves towards the mean.
    Device().constants.spCenter = DevFloat3{16, 16, 16};
    Device().constants.spRadius = 1000;
    Device().constants.spSub = kSubBounded;
    int cursor = 0;
    list.NValues = 0;
    for (int z = 0; z <= 3; ++z)
        for (int y = 0; y <= 3; ++y)
            for (int x = 0; x <= 3; ++x) list.Add(CellKey{x, y, z});
    const int n = PackCellBatch(v, list, cursor, 7);
    ASSERT_EQ(n, 64);
    UploadCellBatch(n, true);
    RunSmoothKernels(0.25f, 0, 0);
    DownloadCellBatch(false);
    // Cell (1, 1, 1) holds lattice (8, 8, 8) at local (0, 0, 0).
    const CuRawCell* r = nullptr;
    for (int i = 0; i < n; ++i)
        if (Device().staging[i].x == 1 && Device().staging[i].y == 1 && Device().staging[i].z == 1) r = &Device().staging[i];
    ASSERT_NE(r, nullptr);
    const float avg = (3 * 60000.0f + 3 * 5000.0f) / 6;
    const float d2 = 3 * 64.0f / (1000.0f * 1000.0f);
    const float m = std::fmin(3 * (1 - d2), 1.0f);
    const float w = 0.5f * m * m;
    const float expected = 60000 * (1 - w) + w * (32768 + 1.035f * (avg - 32768));
    EXPECT_NEAR(r->samples[0], expected, 1.5f);
    // A sample whose neighbour lies in a cell outside the batch keeps its
    // value: the batch's corner cell (0, 0, 0) at its local (0, 0, 0).
    EXPECT_EQ(Device().staging[0].x, 0);
    EXPECT_EQ(Device().staging[0].samples[0], 5000);
}

TEST_F(GpuSmooth, DegreeBoostAndStrengthCap) {
    EXPECT_FLOAT_EQ(GpuSmoothDegree(0), 1);
    CudaSmoothBoost = true;
    EXPECT_FLOAT_EQ(GpuSmoothDegree(0), 3);
    EXPECT_FLOAT_EQ(GpuSmoothDegree(0.5f), 1);  // a non-zero strength caps it
    paint::SmoothDegree = 0.2f;
    EXPECT_FLOAT_EQ(GpuSmoothDegree(-1), 0.6f);
}

TEST_F(GpuSmooth, DabChoosesThePathAndKeepsFarUniformCells) {
    VolumeObject v;
    Slab(v);
    UseCUDA = true;
    int64_t before = cuda::LaunchCount();
    v.SmoothDab(16, 16, 24, 6, 0, 2);  // mode 2: the CPU
    EXPECT_EQ(cuda::LaunchCount(), before);
    const uint16_t edgeBefore = At(v, 24, 24, 24);
    before = cuda::LaunchCount();
    v.SmoothDab(24, 24, 24, 12, 0, 0);
    EXPECT_GT(cuda::LaunchCount(), before);
    EXPECT_LT(At(v, 24, 24, 24), edgeBefore);  // the corner is rounded off
}

TEST(WholeVolume, OneIterationIsThePlainAverageAndTwoSmoothMore) {
    VolumeObject one, two;
    Slab(one);
    Slab(two);
    VolumeObject ref;
    Slab(ref);
    one.SmoothWholeVolume(1);
    two.SmoothWholeVolume(2);
    struct P {
        int x, y, z;
    } points[] = {{8, 8, 8}, {16, 16, 8}, {16, 16, 16}, {7, 16, 16}, {25, 25, 25}};
    for (const P& p : points) {
        int sum = 0;
        const int d[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const auto& o : d) sum += At(ref, p.x + o[0], p.y + o[1], p.z + o[2]);
        EXPECT_EQ(At(one, p.x, p.y, p.z), sum / 6) << p.x << "," << p.y << "," << p.z;
    }
    // Two voxels off the block: only the second iteration reaches it.
    EXPECT_EQ(At(one, 12, 12, 6), 5000);
    EXPECT_GT(At(two, 12, 12, 6), 5000);
    EXPECT_GT(one.cellDirty.NodesInUse(), 0);
    // A cell whose samples all become equal ends uniform, its block given
    // back.
    VolumeObject full;
    VoxelCell* c = full.GetCell(0, 0, 0, true);
    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
    std::fill(c->samples, c->samples + kSamplesPerCell, uint16_t(60000));
    for (int z = -1; z <= 1; ++z)
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x)
                if (x || y || z) full.GetCell(x, y, z, true)->uniform = 60000;
    full.SmoothWholeVolume(1);
    EXPECT_EQ(c->samples, nullptr);
    EXPECT_EQ(c->uniform, 60000);
}

TEST(WholeVolume, UniformNeighbourAlongZIsTaken) {
    VolumeObject v;
    VoxelCell* c = v.GetCell(0, 0, 0, true);
    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
    for (int i = 0; i < kSamplesPerCell; ++i) c->samples[i] = (i / 81) >= 8 ? 60000 : 0;
    v.GetCell(0, 0, 1, true);  // uniform 0 above
    v.SmoothWholeVolume(1);
    // The upper cell took part (backed up); the lower one's top plane was
    // averaged with it.
    EXPECT_NE(v.FindCell(0, 0, 1)->backup, nullptr);
    EXPECT_EQ(c->samples[4 + 9 * 4 + 81 * 8], 4 * 60000 / 6);
}

TEST(WholeVolume, EmptyingBacksUpAndMarks) {
    VolumeObject v;
    Slab(v);
    EmptyVolumeCells(&v);
    EXPECT_EQ(At(v, 16, 16, 16), 0);
    const VoxelCell* c = v.FindCell(1, 1, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->backup, nullptr);
    EXPECT_NE(c->flags & kCellChanged, 0);
    EXPECT_GT(v.cellDirty.NodesInUse(), 0);
}

}  // namespace
}  // namespace voxel
