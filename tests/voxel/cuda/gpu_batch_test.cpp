// The brush device's cell records and batches, its derived tables, the
// vertex averaging limit and the refused set-up.
#include <gtest/gtest.h>

#include <cstddef>

#include "voxel/cuda/device_average.h"
#include "voxel/cuda/gpu_device.h"
#include "voxel/core/surface_dab.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

// The records lie one after another in the staging array, so the size is also the stride. 729
// samples of two bytes starting at 16 end at 1474, and six more bytes bring the record to 1480.
static_assert(offsetof(CuRawCell, flags) == 12 && offsetof(CuRawCell, uniform) == 14 &&
              offsetof(CuRawCell, samples) == 16 && sizeof(CuRawCell) == 1480);

TEST(GpuTables, EdgeAndPairCodes) {
    const int32_t pairs[12] = {8, 46745, 595, 46658, 5228, 51965, 5815, 51878, 93344, 93417, 94011, 93938};
    const int codes[12] = {0, 4, 27, 1, 243, 247, 270, 244, 2, 5, 32, 29};
    for (int e = 0; e < 12; ++e) {
        EXPECT_EQ(kVoxelEdgeCodes[e], codes[e]) << e;
        EXPECT_EQ(VoxelEdgePairCode(e), pairs[e]) << e;
    }
    // Lattice edges in a face keep their index; inner ones are 65535.
    EXPECT_EQ(LatticeEdgeEntry(0 + 9 * 4 + 81 * 4), 65535);              // x edge from (0, 4, 4): inside
    // An entry is 729 * axis + x + 9 * y + 81 * z, so the y edge from (0, 4, 4) is 729 + 36 + 324
    // = 729 + 360. It runs along the face x = 0, whereas the x edge from the same point leaves
    // that face for the interior and gets 65535.
    EXPECT_EQ(LatticeEdgeEntry(729 + 0 + 9 * 4 + 81 * 4), 729 + 360);    // y edge on the face x = 0
    EXPECT_EQ(LatticeEdgeEntry(1458 + 4 + 9 * 4 + 81 * 8), 1458 + 688);  // z = 8
    EXPECT_EQ(LatticeEdgeEntry(4 + 9 * 4 + 81 * 4), 65535);
}

class GpuBatch : public ::testing::Test {
protected:
    // Runs before each test, which works because a repeated set-up returns true at once. The
    // device and its staging records are shared between tests; only the volume and the list are
    // fresh.
    void SetUp() override { ASSERT_TRUE(InitCudaDevice()); }
    // Fills the cell with a ramp from base to base + 728, so a misplaced sample shows up as a
    // wrong value. The cell's flags are not updated to match; a test that needs them sets them
    // itself or gets them from the status pass.
    VoxelCell* Block(int x, int y, int z, uint16_t base) {
        VoxelCell* c = volume.GetCell(x, y, z, true);
        c->EnsureSamples(kAllocateSamples | kFillSamples, false);
        for (int i = 0; i < kSamplesPerCell; ++i) c->samples[i] = uint16_t(base + i);
        return c;
    }
    VolumeObject volume;
    DynArray<CellKey> list;
};

TEST_F(GpuBatch, RoundTripKeepsSamplesAndUniformCellsPackAsCopies) {
    Block(0, 0, 0, 100);
    Block(1, 0, 0, 32500);
    VoxelCell* u = volume.GetCell(0, 1, 0, true);
    u->uniform = 777;
    list.Add(CellKey{0, 0, 0});
    list.Add(CellKey{5, 5, 5});  // no such cell: skipped
    list.Add(CellKey{1, 0, 0});
    list.Add(CellKey{0, 1, 0});
    int cursor = 0;
    // Records are packed without gaps: the missing key takes no slot, so list entries 0, 2 and 3
    // become records 0, 1 and 2. A cursor of -1 means the list is used up.
    ASSERT_EQ(PackCellBatch(volume, list, cursor, kPackBlockCells | kPackUniformCells | kPackSurfaceCells), 3);
    EXPECT_EQ(cursor, -1);
    const CuRawCell* s = Device().staging;
    EXPECT_EQ(s[1].x, 1);
    EXPECT_EQ(s[2].y, 1);
    for (int i = 0; i < kSamplesPerCell; ++i) ASSERT_EQ(s[2].samples[i], 777);
    EXPECT_EQ(s[0].samples[728], 100 + 728);
    ASSERT_TRUE(UploadCellBatch(3, false));
    ASSERT_TRUE(LaunchCalcStatus());
    ASSERT_TRUE(DownloadCellBatch(false));
    EXPECT_EQ(s[0].flags, kCuStatusOutside);
    // Record 1 holds 32500 to 33228 and so crosses the surface level of 32768, which gives it both
    // bits. Record 0 ends at 828 and stays outside.
    EXPECT_EQ(s[1].flags, kCuStatusOutside | kCuStatusInside);
    EXPECT_EQ(s[2].flags, kCuStatusOutside | kCuStatusUniform);
    EXPECT_EQ(Device().status[1], 1u);
    EXPECT_EQ(Device().status[0], 0u);
    // The uniform cell went to the device as 729 copies of 777, yet unpacking must leave it
    // uniform and not give it a sample block.
    UnpackCellBatch(volume, 3);
    EXPECT_EQ(volume.FindCell(0, 0, 0)->samples[5], 105);
    EXPECT_EQ(volume.FindCell(1, 0, 0)->flags & (kCellOutside | kCellInside), kCellOutside | kCellInside);
    EXPECT_EQ(u->samples, nullptr);
    EXPECT_EQ(u->uniform, 777);
}

TEST_F(GpuBatch, AllEqualRecordFreesTheBlock) {
    VoxelCell* c = Block(2, 2, 2, 0);
    list.Add(CellKey{2, 2, 2});
    int cursor = 0;
    ASSERT_EQ(PackCellBatch(volume, list, cursor, kPackBlockCells), 1);
    // Only the staging record is changed, standing in for a dab's result. The cell keeps its ramp
    // until the unpack, which finds all samples equal, frees the block and stores the value in
    // uniform; the cell itself stays, so c remains valid.
    for (uint16_t& v : Device().staging[0].samples) v = 65535;
    ASSERT_TRUE(UploadCellBatch(1, false));
    LaunchCalcStatus();
    DownloadCellBatch(false);
    UnpackCellBatch(volume, 1);
    EXPECT_EQ(c->samples, nullptr);
    EXPECT_EQ(c->uniform, 65535);
    EXPECT_EQ(c->flags & (kCellOutside | kCellInside), kCellInside);
}

TEST_F(GpuBatch, ExtentSplitsBatchesAndSelectionFilters) {
    struct Case {
        int far;
        int first;
    } cases[] = {{30, 2}, {31, 1}, {-31, 1}};
    for (const Case& k : cases) {
        VolumeObject v;
        list.NValues = 0;
        for (int x : {0, k.far}) {
            v.GetCell(x, 0, 0, true);
            list.Add(CellKey{x, 0, 0});
        }
        int cursor = 0;
        // Keys 0 and 30 fit in one batch, but 31 lies too far from 0, in either direction. Packing
        // then stops before that key and leaves the cursor on it, so a second call with the same
        // cursor resumes there.
        EXPECT_EQ(PackCellBatch(v, list, cursor, kPackUniformCells), k.first) << k.far;
        if (k.first == 1) {
            EXPECT_EQ(cursor, 1);
            EXPECT_EQ(PackCellBatch(v, list, cursor, kPackUniformCells), 1);
            EXPECT_EQ(Device().staging[0].x, k.far);
        }
        EXPECT_EQ(cursor, -1);
    }
    // Changed surface cells only; an empty list gives nothing.
    VoxelCell* a = Block(0, 0, 0, 32000);
    a->flags = kCellOutside | kCellInside;
    VoxelCell* b = Block(1, 0, 0, 32000);
    b->flags = kCellOutside | kCellInside | kCellChanged;
    list.NValues = 0;
    list.Add(CellKey{0, 0, 0});
    list.Add(CellKey{1, 0, 0});
    int cursor = 0;
    EXPECT_EQ(PackCellBatch(volume, list, cursor, kPackSurfaceCells | kPackChangedOnly), 1);
    EXPECT_EQ(Device().staging[0].x, 1);
    DynArray<CellKey> empty;
    cursor = 0;
    EXPECT_EQ(PackCellBatch(volume, empty, cursor, 7), 0);
    EXPECT_EQ(cursor, -1);
}

TEST(GpuDevice, SecondInitDoesNothingAndTexturesAreReplaced) {
    ASSERT_TRUE(InitCudaDevice());
    const size_t used = cuda::MemoryInUse();
    EXPECT_TRUE(InitCudaDevice());
    EXPECT_EQ(cuda::MemoryInUse(), used);
    const float values[64 * 64] = {};
    ASSERT_TRUE(UploadBrushTexture(values, 64, 64, 1));
    const size_t withImage = cuda::MemoryInUse();
    // An equal amount of memory after a second upload of the same size shows that the slot's old
    // array was released and not leaked.
    ASSERT_TRUE(UploadBrushTexture(values, 64, 64, 1));
    EXPECT_EQ(cuda::MemoryInUse(), withImage);  // the first array was freed
    EXPECT_EQ(Device().textures.cuMtlTexture.Fetch(0.3f, 0.3f), 0.0f);
    ASSERT_TRUE(UploadBrushTexture(nullptr, 0, 0, 1));  // no picture: 16 x 16 of 1
    EXPECT_EQ(Device().brushArrays[1]->width, 16);
    EXPECT_EQ(Device().textures.cuMtlTexture.Fetch(0.3f, 0.3f), 1.0f);
}

TEST(GpuDevice, RefusedSetUpLeavesDabsToTheCpu) {
    // Earlier tests may have set the device up, and InitCudaDevice would then return true without
    // trying the small memory.
    ResetBrushDevice();
    cuda::SetDeviceMemory(1 << 20);
    EXPECT_FALSE(InitCudaDevice());
    cuda::SetDeviceMemory(cuda::kDefaultDeviceMemory);
    // The memory is back at its default here, so this failure can only come from the remembered
    // refusal. ResetBrushDevice clears it at the end, which gives the following tests a working
    // device again.
    EXPECT_FALSE(InitCudaDevice());  // not tried again
    VolumeObject v;
    UseCUDA = true;
    v.applyBrushDab(4, 4, 4, 3, false, false);
    UseCUDA = false;
    SampleCache cache;
    EXPECT_GE(v.GetLatticeSample(4, 4, 4, cache, false), kSurfaceLevel);  // the CPU dab ran
    ResetBrushDevice();
    EXPECT_TRUE(InitCudaDevice());
}

TEST(GpuDevice, AveragingRefusesOversizeMeshes) {
    // Just over the work buffer: refused before anything is uploaded.
    int points = 16384 * 2 - 1024;
    while (DeviceAverageBytes(0, points) <= kDeviceWorkBufferBytes) points += 1024;
    // The book takes two integers for each point and the positions four floats, so the arrays are
    // sized for the full point count even though the call is expected to refuse.
    std::vector<int32_t> book(size_t(points) * 2, 0);
    std::vector<float> pos(size_t(points) * 4, 1.0f);
    EXPECT_FALSE(AveragePositionsOnDevice(book.data(), nullptr, 0, pos.data(), points, 1));
    // A two-point mesh: each moves halfway to the other.
    const int32_t b2[4] = {1, 0, 1, 1}, l2[2] = {1, 0};
    float p2[8] = {0, 0, 0, 0.5f, 2, 0, 0, 0.5f};
    ASSERT_TRUE(AveragePositionsOnDevice(b2, l2, 2, p2, 2, 1));
    // Both points must move from the old positions: 0 and 2 meet at 1. Were point 1 to read the
    // already moved point 0, it would end at 1.5.
    EXPECT_FLOAT_EQ(p2[0], 1);
    EXPECT_FLOAT_EQ(p2[4], 1);
}

}  // namespace
}  // namespace voxel
