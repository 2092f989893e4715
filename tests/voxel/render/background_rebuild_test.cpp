// The background rebuild of the voxel frame: a surface edit of a volume in
// voxel mode is baked into its samples on the job's thread once the stroke
// is over, and an edit, an undo, a save or a mode-55 dab during the rebuild
// never meets the job at work on the same cells.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "ClassEngine/binstream.h"
#include "app/frame/paint_room_state.h"
#include "scene/file/undo_store.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/voxel/bumped_ball.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/data/volume_records.h"
#include "voxel/render/frame_step.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel::testing {
namespace {

using comms::cVec3;
using namespace bumped_ball;
// Above the ball, inside the bump: outside before the edit, inside after.
const cVec3 kInBump = kTop + cVec3(0, 0, 1.5f);

class BackgroundRebuild : public UndoSurfaceScene {
protected:
    render_testing::RecordingRenderer renderer;

    void SetUp() override {
        UndoSurfaceScene::SetUp();
        AutoFirstVolume = false;
        ball = NewVolume();
        FillCells(*ball, -3, 2, -3, 2, -3, 2, Ball(kCentre.x, kCentre.y, kCentre.z, kRadius));
        ForEachVolumeCell(*ball, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { ball->PolygoniseCell(x, y, z); });
        AddBranch(&VoxLayerTree, ball);
        CurrentVolume = ball;
        before = CellSamples(*ball);
    }
    void TearDown() override {
        WaitForSurfaceJob();
        SurfaceJob.cancel = 0;
        AutoFirstVolume = true;
        UndoSurfaceScene::TearDown();
    }

    // A surface stroke on the volume: each meshed cell backed up for undo
    // with its stroke-start copy, the vertices near the top pushed out into
    // a bump. Returns how many vertices moved.
    int Stroke() {
        int moved = 0;
        ForEachVolumeCell(*ball, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
            CellMesh* m = c->mesh;
            if (!m || m->vertices.Count() == 0) return;
            ball->GetCell(x, y, z, false, true);
            moved += PushOutBump(*m);
        });
        ball->surfaceEditPending = 1;
        return moved;
    }
    float InBump() const { return ball->SampleTrilinear(kInBump.x, kInBump.y, kInBump.z, false); }
    // The largest distance of a vertex near the top from the plain ball.
    float FarthestFromBall() const {
        float worst = 0;
        ForEachVolumeCell(*ball, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (!c->mesh) return;
            for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
                const float* p = c->mesh->vertices[i].position;
                const cVec3 q(p[0], p[1], p[2]);
                if ((q - kTop).Length() < kBumpRadius) worst = std::max(worst, (q - kCentre).Length() - kRadius);
            }
        });
        return worst;
    }

    VolumeObject* ball = nullptr;
    CellSampleMap before;
};

TEST_F(BackgroundRebuild, TheFrameAfterTheStrokeBakesTheEditOnTheJobThread) {
    ASSERT_GT(Stroke(), 20);
    ASSERT_LT(InBump(), 32768.0f);
    const int steps = scene::UndoStore().cursor;
    GetVoxelTool().DrawFrame();
    // The job took the edit at once; the frame left the stroke's step to it.
    EXPECT_EQ(ball->surfaceEditPending, 0);
    EXPECT_EQ(scene::UndoStore().cursor, steps);
    // A command waits for the job and takes its result.
    WaitForSurfaceJob();
    EXPECT_EQ(SurfaceJob.running.load(), 0);
    EXPECT_GT(InBump(), 32768.0f);
    EXPECT_LT(ball->SampleTrilinear(kTop.x, kTop.y, kTop.z + 3.5f, false), 32768.0f);
    // The bottom of the ball, far from the edit, keeps its samples.
    const auto after = CellSamples(*ball);
    for (const auto& [key, samples] : before)
        if (std::get<2>(key) <= -2) EXPECT_EQ(after.at(key), samples);
    // One step holds the stroke and its bake.
    EXPECT_EQ(scene::UndoStore().cursor, steps + 1);
    EXPECT_FALSE(ball->HasBackedUpCells());
}

TEST_F(BackgroundRebuild, NoJobStartsWhileTheEditGoesOnOrTheMeshesAreTheShape) {
    struct Case {
        const char* what;
        bool stroke, surfaceMode, proxy;
    };
    for (const Case& c : {Case{"stroke under way", true, false, false}, Case{"surface mode", false, true, false},
                          Case{"proxy", false, false, true}}) {
        SCOPED_TRACE(c.what);
        Stroke();
        app::PaintRoom().strokeActive = c.stroke;
        ball->surfaceMode = c.surfaceMode;
        ball->proxy = c.proxy;
        GetVoxelTool().DrawFrame();
        EXPECT_EQ(SurfaceJob.running.load(), 0);
        EXPECT_EQ(ball->surfaceEditPending, 1);
        EXPECT_LT(InBump(), 32768.0f);
        app::PaintRoom().strokeActive = false;
        ball->surfaceMode = 0;
        ball->proxy = 0;
    }
}

// An undo pressed while the job works waits for it and undoes the stroke
// with its bake; the redo brings both back.
TEST_F(BackgroundRebuild, UndoDuringTheRebuildUndoesTheStrokeAndItsBake) {
    Stroke();
    GetVoxelTool().DrawFrame();
    scene::UndoStep();
    EXPECT_EQ(SurfaceJob.running.load(), 0);
    // The cells are as before the stroke; those the bake made around the
    // edit stay, empty.
    for (const auto& [key, samples] : CellSamples(*ball)) {
        const auto kept = before.find(key);
        if (kept != before.end()) {
            EXPECT_EQ(samples, kept->second);
        } else {
            for (uint16_t v : samples) ASSERT_LT(v, 32768);
        }
    }
    EXPECT_LT(FarthestFromBall(), 0.6f);
    scene::RedoStep();
    EXPECT_GT(InBump(), 32768.0f);
    EXPECT_GT(FarthestFromBall(), 1.5f);
}

// A save during the rebuild waits for it: the file holds the baked edit.
TEST_F(BackgroundRebuild, ASaveDuringTheRebuildWritesTheBakedSamples) {
    Stroke();
    GetVoxelTool().DrawFrame();
    MemoryBinStream payload;
    WriteVolumeRecords(ball, payload, nullptr, false, false);
    EXPECT_EQ(SurfaceJob.running.load(), 0);
    EXPECT_EQ(ball->surfaceEditPending, 0);
    payload.SetReadPos(0);
    const int count = VolumeList.Count();
    ASSERT_TRUE(ReadVolumeRecords(nullptr, payload, false, nullptr));
    ASSERT_EQ(VolumeList.Count(), count + 1);
    EXPECT_GT(VolumeList[count]->SampleTrilinear(kInBump.x, kInBump.y, kInBump.z, false), 32768.0f);
}

// An edit of the volume that does not wait for the job (here a cell backed
// up and filled, as every edit backs up what it changes) calls the job off:
// its result, taken before the edit, must not overwrite the edit, and the
// surface edit stays pending with its undo copies, so that the next frame
// bakes it again.
TEST_F(BackgroundRebuild, AnEditDuringTheRebuildCallsTheJobOff) {
    Stroke();
    GetVoxelTool().DrawFrame();
    VoxelCell* top = ball->GetCell(0, 0, 1, false, true);
    ASSERT_NE(top, nullptr);
    top->EnsureSamples(kAllocateSamples | kFillSamples, false);
    for (int i = 0; i < kSamplesPerCell; ++i) top->samples[i] = 1000;
    // The next frame looks at the job.
    PollSurfaceJob(ball);
    EXPECT_EQ(SurfaceJob.running.load(), 0);
    EXPECT_EQ(ball->FindCell(0, 0, 1)->SampleAt(0), 1000);
    EXPECT_EQ(ball->surfaceEditPending, 1);
    EXPECT_TRUE(ball->HasBackedUpCells());
    // Baked again once the frame finds the job idle.
    GetVoxelTool().DrawFrame();
    WaitForSurfaceJob();
    EXPECT_EQ(ball->surfaceEditPending, 0);
    EXPECT_GT(InBump(), 32768.0f);
}

// The shell dabs of mode 55 move the meshes that the shell rebuild reads: a
// surface dab in that mode first lets a running job finish and takes its
// result.
TEST_F(BackgroundRebuild, AModeFiftyFiveSurfaceDabWaitsForTheJob) {
    Stroke();
    CurrentVoxMode = 55;
    GetVoxelTool().DrawFrame();
    ASSERT_EQ(SurfaceJob.mode, 1);
    EngineDabOperations().ApplySurfaceDab(*ball, 0, kTop, 2.0f, 1.0f);
    EXPECT_EQ(SurfaceJob.running.load(), 0);
    EXPECT_EQ(SurfaceJob.cancel.load(), 0);
    CurrentVoxMode = 0;
}

}  // namespace
}  // namespace voxel::testing
