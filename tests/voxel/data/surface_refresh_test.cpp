/*
 * Drives RefreshSurface on a small volume and reads back its global results: the FullRedraw and
 * IncrementalFrame flags and the counters in LastRefreshStats. The fixture replaces the clock and
 * sets the drawing switches, so a test decides when a frame happens and what changed since the one
 * before. Cells enter a refresh through MarkCellChanged, and the refresh consumes those marks, so
 * a test that needs more work must mark again. Other tests cover the octree bounds during a
 * stroke, the revert of a preview stroke and the splitting of cell lists into device batches.
 */
#include <gtest/gtest.h>

#include "comms/render/batches.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/settings/render_params.h"
#include "voxel/core/surface_dab.h"
#include "voxel/render/surface_frame.h"
#include "voxel/render/tool_frame.h"
#include "voxel/core/volume.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/widget_state.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {
namespace {

// Keeps its value from one test to the next; SetUp moves it on by 100000, so a view move in an
// earlier test lies far outside the 300 ms window.
uint32_t FakeNow = 0;
uint32_t FakeClock() { return FakeNow; }

class SurfaceRefresh : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        savedClock = SurfaceClock;
        SurfaceClock = FakeClock;
        // Handles that stand for an existing incremental target.
        IncrementalTarget.texture = 1;
        IncrementalTarget.depth = 2;
        IncrementalDrawingAllowed = true;  // no renderer: the stand-in target stays
        IncrementalRender = true;
        CastShadows = false;
        WireframeView = false;
        UseCUDA = false;
        FakeNow += 100000;
        volume = NewVolume();
        CurrentVolume = volume;
    }
    void TearDown() override {
        SurfaceClock = savedClock;
        IncrementalTarget = SurfaceTarget();
        IncrementalDrawingAllowed = true;
        UseCUDA = false;
        // MoveView writes global scene parameters, so the identity is put back for whatever test
        // runs next.
        comms::RenderSystem::SetSceneParams(comms::cMat4::Identity);
        VoxelScene::TearDown();
    }
    // One frame at the given time; the renderer's end of frame clears the
    // full-redraw flag.
    bool FullFrame(uint32_t at) {
        // The time stays set after the call, which lets callers step on with FakeNow + 16.
        FakeNow = at;
        // Cleared before the refresh, so the result tells whether this refresh asked for the full
        // redraw.
        FullRedraw = 0;
        volume->RefreshSurface(false);
        return FullRedraw != 0;
    }
    // Sets an absolute translation, not a step: a second call with the same dx would leave the
    // view unmoved, hence the different values in the tests.
    void MoveView(float dx) {
        comms::RenderSystem::SetSceneParams(comms::cMat4::TranslationXYZ(dx, 0, 0));
    }
    // Fills a cube of cells and marks each one, including those the ball may not reach. Ball(4)
    // gives centre 16, 16, 16, radius 13 and 4 * 4 * 4 = 64 marked cells.
    void Ball(int cells) {
        const float r = float(cells) * 4.0f;
        const int n = cells;
        testing::FillCells(*volume, 0, n - 1, 0, n - 1, 0, n - 1, testing::Ball(r, r, r, r - 3));
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) volume->MarkCellChanged(x, y, z, false, false);
    }
    VolumeObject* volume = nullptr;
    uint32_t (*savedClock)() = nullptr;
};

TEST_F(SurfaceRefresh, MovingThenResting_FullUntil300msThenIncremental) {
    const uint32_t t0 = FakeNow;
    MoveView(1);
    EXPECT_TRUE(FullFrame(t0));
    // This second move restarts the wait: t0 + 250 is 150 ms after it, t0 + 450 is 350 ms after
    // it.
    MoveView(2);
    EXPECT_TRUE(FullFrame(t0 + 100));
    EXPECT_TRUE(FullFrame(t0 + 250));  // within 300 ms of the last move
    EXPECT_FALSE(IncrementalFrame);
    EXPECT_TRUE(FullFrame(t0 + 450));  // first frame after the 300 ms
    EXPECT_TRUE(IncrementalFrame);
    EXPECT_FALSE(FullFrame(t0 + 500));
    EXPECT_TRUE(IncrementalFrame);

    // A changed drawing switch forces one full frame.
    for (bool* toggle : {&WireframeView, &CastShadows, &ModelPlacing.fixed}) {
        *toggle = !*toggle;
        // The view rests during these 16 ms steps, so the switch alone can cause a full frame.
        // Flipping it back counts as another change; the third frame, with nothing changed, is
        // incremental again.
        EXPECT_TRUE(FullFrame(FakeNow + 16));
        *toggle = !*toggle;
        EXPECT_TRUE(FullFrame(FakeNow + 16));
        EXPECT_FALSE(FullFrame(FakeNow + 16));
    }
    // Shadows keep the frame full-size.
    CastShadows = true;
    FullFrame(FakeNow + 16);
    EXPECT_FALSE(IncrementalFrame);
    CastShadows = false;
}

// A grid chosen in the view menu makes the next frame draw the volumes
// whole; without a current volume it asks nothing.
TEST_F(SurfaceRefresh, AChangedGridForcesOneFullFrame) {
    const uint32_t t0 = FakeNow;
    MoveView(1);
    FullFrame(t0);
    FullFrame(t0 + 450);
    ASSERT_FALSE(FullFrame(t0 + 500));
    // FullFrame zeroes FullRedraw before it refreshes, so the request must survive that reset and
    // still reach RefreshSurface.
    ui::GridChanged();
    EXPECT_TRUE(FullFrame(t0 + 516));
    EXPECT_FALSE(FullFrame(t0 + 532));
    CurrentVolume = nullptr;
    ui::GridChanged();
    // Restored before the frame, so that a request wrongly left by the call above would show up in
    // it.
    CurrentVolume = volume;
    EXPECT_FALSE(FullFrame(t0 + 548));
}

TEST_F(SurfaceRefresh, PolygonisesChangedCellsAndBuildsStampedBlocks) {
    Ball(4);
    volume->RefreshSurface(false);
    EXPECT_EQ(LastRefreshStats.polygonisedCells, 64);
    EXPECT_EQ(LastRefreshStats.cpuCells, 64);
    int meshed = 0;
    ForEachVolumeCell(*volume, [&](VoxelCell* c, int, int, int) { meshed += c->mesh && c->mesh->indices.Count() > 0; });
    EXPECT_GT(meshed, 0);
    ASSERT_EQ(LastRefreshStats.rebuiltBlocks, 1);
    BlockMeshEntry* block = volume->blockMeshes.Get(KeyOf(0, 0, 0));
    ASSERT_NE(block, nullptr);
    // The stamp is the low 16 bits of the difference: a counter of 1235 gives 1, while 1000 wraps
    // round to 65302.
    EXPECT_EQ(block->stamp, uint16_t(VoxelChangeCounter - 1234u));
    EXPECT_LE(block->box.min[0], block->box.max[0]);
    // The sets are consumed: a second refresh does nothing.
    volume->RefreshSurface(false);
    EXPECT_EQ(LastRefreshStats.polygonisedCells, 0);
    EXPECT_EQ(LastRefreshStats.rebuiltBlocks, 0);
}

TEST_F(SurfaceRefresh, DeviceOnlyForSmallListsAndForceCpuRestoresTheSwitch) {
    UseCUDA = true;
    Ball(4);
    volume->RefreshSurface(false);
    EXPECT_GE(LastRefreshStats.gpuBatches, 1);
    EXPECT_TRUE(UseCUDA);

    // The refresh above consumed the marks, so the cells are filled and marked again. UseCUDA is
    // still on; the argument true alone must keep the work on the CPU.
    Ball(4);
    volume->RefreshSurface(true);
    EXPECT_EQ(LastRefreshStats.gpuBatches, 0);
    EXPECT_EQ(LastRefreshStats.cpuCells, 64);
    EXPECT_TRUE(UseCUDA);

    // 1024 cells or more always go to the CPU.
    testing::FillCells(*volume, 0, 15, 0, 15, 0, 3, testing::Ball(64, 64, 16, 60));
    // 16 * 16 * 4 = 1024 cells, exactly the limit, with the device switch still on.
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) volume->MarkCellChanged(x, y, z, false, false);
    volume->RefreshSurface(false);
    EXPECT_EQ(LastRefreshStats.polygonisedCells, 1024);
    EXPECT_EQ(LastRefreshStats.gpuBatches, 0);
    EXPECT_EQ(LastRefreshStats.cpuCells, 1024);
}

TEST_F(SurfaceRefresh, MeshEditedCellKeepsItsMeshAndGetsNewBounds) {
    Ball(2);
    volume->RefreshSurface(false);
    VoxelCell* cell = nullptr;
    ForEachVolumeCell(*volume, [&](VoxelCell* c, int, int, int) {
        if (!cell && c->mesh && c->mesh->vertices.Count() > 0) cell = c;
    });
    ASSERT_NE(cell, nullptr);
    int x = 0, y = 0, z = 0;
    ForEachVolumeCell(*volume, [&](VoxelCell* c, int cx, int cy, int cz) {
        if (c == cell) x = cx, y = cy, z = cz;
    });
    const int count = cell->mesh->vertices.Count();
    // Far outside the ball, so a maximum of 1000 can come from this vertex alone.
    cell->mesh->vertices[0].position[0] = 1000.0f;
    // The fourth argument, true here and false in Ball, says the mesh itself was edited:
    // polygonising the cell from its samples would discard the moved vertex.
    volume->MarkCellChanged(x, y, z, true, false);
    volume->RefreshSurface(false);
    EXPECT_EQ(LastRefreshStats.boundsOnlyCells, 1);
    EXPECT_EQ(LastRefreshStats.polygonisedCells, 0);
    ASSERT_NE(cell->mesh, nullptr);
    EXPECT_EQ(cell->mesh->vertices.Count(), count);
    EXPECT_EQ(cell->mesh->vertices[0].position[0], 1000.0f);
    EXPECT_EQ(cell->mesh->bounds.max[0], 1000.0f);
}

// A stroke of the voxel tool leaves the octree as it was (its undo step
// stores the bounds); an airbrush stroke, a lifted pen or another tool get
// the new bounds at once.
TEST_F(SurfaceRefresh, AVoxelStrokeLeavesTheOctreeBoundsForItsUndoStep) {
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&GetVoxelTool(), paint::kVoxelToolName);
    paint::ActivateToolByName(paint::kVoxelToolName);
    const bool savedPen = paint::PenDown;
    struct Case {
        const char* what;
        bool penDown;
        int mode;
        bool voxelTool;
        // Expected result: true when the octree node still lacks the new bound after the refresh.
        // The rows after the first each differ from it in one condition.
        bool deferred;
    } cases[] = {
        {"a sculpt stroke", true, 2, true, true},
        {"an airbrush stroke", true, 0, true, false},
        {"the pen lifted", false, 2, true, false},
        {"another tool", true, 2, false, false},
    };
    Ball(2);
    volume->RefreshSurface(false);
    int x = 0, y = 0, z = 0;
    VoxelCell* cell = nullptr;
    ForEachVolumeCell(*volume, [&](VoxelCell* c, int cx, int cy, int cz) {
        if (!cell && c->mesh && c->mesh->vertices.Count() > 0) cell = c, x = cx, y = cy, z = cz;
    });
    ASSERT_NE(cell, nullptr);
    // Grows by 1 per case, from 1001 to 1004, so a bound stored by an earlier case can't pass for
    // the new one.
    float edge = 1000;
    for (const Case& c : cases) {
        // The registry stays empty from here on, so the row without the voxel tool has to come
        // last.
        if (!c.voxelTool) paint::ResetToolRegistryForTests();
        CurrentVoxMode = c.mode;
        paint::PenDown = c.penDown;
        edge += 1;
        cell->mesh->vertices[0].position[0] = edge;
        volume->MarkCellChanged(x, y, z, true, false);
        volume->RefreshSurface(false);
        const VolumeBox* node = volume->octree.levels[0]->nodes.Get(KeyOf(x, y, z));
        ASSERT_NE(node, nullptr) << c.what;
        EXPECT_EQ(node->max[0] != edge, c.deferred) << c.what;
    }
    paint::PenDown = savedPen;
    paint::ResetToolRegistryForTests();
}

// The pen tool's preview stroke is taken back on the current volume too:
// the cells it changed get their backed-up samples and new meshes.
TEST_F(SurfaceRefresh, APreviewStrokeIsTakenBackOnTheCurrentVolume) {
    Ball(2);
    volume->RefreshSurface(false);
    VoxelCell* cell = volume->GetCell(0, 0, 0, false, true);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->samples, nullptr);
    const uint16_t before = cell->samples[364];
    // Flipping the top bit shifts the sample by 32768 up or down, so it surely differs from the
    // old value.
    cell->samples[364] = uint16_t(before ^ 0x8000);
    paint::RevertPreviewStroke();
    EXPECT_EQ(cell->samples[364], before);
    EXPECT_EQ(cell->backup, nullptr);
    EXPECT_GT(LastRefreshStats.polygonisedCells, 0);
    // Nothing backed up: nothing to take back, no refresh.
    LastRefreshStats.polygonisedCells = -1;
    paint::RevertPreviewStroke();
    EXPECT_EQ(LastRefreshStats.polygonisedCells, -1);
}

TEST(DeviceBatches, AtMost3584CellsSpanningAtMost31) {
    DynArray<CellKey> line;
    // A row of 40 cells is cut by its span, not its count: x 0 to 30 makes the first batch, x 31
    // to 39 the second. The starts array holds the index of each batch's first cell.
    for (int i = 0; i < 40; ++i) line.Add(CellKey{i, 0, 0});
    DynArray<int> starts;
    SplitIntoDeviceBatches(line, starts);
    ASSERT_EQ(starts.Count(), 2);
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(starts[1], 31);

    // 4096 cells spanning 16 per axis, so only the count limit cuts: 3584 in the first batch, 512
    // in the second.
    DynArray<CellKey> box;
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) box.Add(CellKey{x, y, z});
    // Emptied for reuse, so the count checked below covers the box alone.
    starts.NValues = 0;
    SplitIntoDeviceBatches(box, starts);
    ASSERT_EQ(starts.Count(), 2);
    EXPECT_EQ(starts[1], 3584);
}

}  // namespace
}  // namespace voxel
