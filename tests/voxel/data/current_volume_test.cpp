// The current volume, the wait for the background surface job, the
// application of its result and the flip step.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "scene/file/undo_store.h"
#include "tests/support/user_data_folder.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/brush/stage_timer.h"
#include "comms/core/log.h"

namespace voxel {
namespace {

// Drives the background surface job without a thread: the tests set the job's fields by hand and
// replace its clock and sleep with fakes that share this counter. FakeSleep moves the time that
// FakeTick reports, so a wait of thirty seconds ends at once. The job, the undo store and the
// current volume are globals, so the fixture resets the first two before and after a test. Further
// tests cover the stage timer's log, the change of a volume's owning branch, and the flip step,
// first as bytes and then through undo and redo.
uint32_t g_now = 0;
int g_sleeps = 0;
uint32_t FakeTick() { return g_now; }
void FakeSleep(int ms) {
    g_now += uint32_t(ms);
    ++g_sleeps;
}

class CurrentVolumeTest : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        // A fresh store puts the cursor at 0, so the tests can compare it with absolute step
        // counts.
        scene::UndoStore() = scene::UndoStoreState{};
        g_now = 1000, g_sleeps = 0;
        SetSurfaceJobClockForTesting(FakeTick, FakeSleep);
        ResetJob();
    }
    void TearDown() override {
        // The job is cleared before the scene goes, because its source is a volume that belongs to
        // the scene.
        ResetJob();
        SetSurfaceJobClockForTesting(nullptr, nullptr);
        scene::UndoStore() = scene::UndoStoreState{};
        VoxelScene::TearDown();
    }
    // Puts the job back to idle. The target is owned by the job and deleted here; the source is
    // merely forgotten, since it came from NewVolume. A cleanup thread is joined first, so none is
    // running while the fields change. Calling it on an idle job does no harm, as deleting a null
    // target does nothing.
    static void ResetJob() {
        SurfaceVoxelJob& j = SurfaceJob;
        if (j.cleanup) comms::ThreadJoin(&j.cleanup);
        j.cleanupOpen = 0;
        delete j.target;
        j.target = nullptr;
        j.source = nullptr;
        j.running = 0, j.done = 0, j.cancel = 0;
    }
    // A finished job whose target holds a marked cell (2, 0, 0), an
    // unmarked one (3, 0, 0) and, marked, a cell the source lacks (9, 9, 9).
    static VolumeObject* FinishedJob() {
        VolumeObject* source = NewVolume();
        source->GetCell(2, 0, 0, true)->uniform = 0x1000;
        source->GetCell(3, 0, 0, true)->uniform = 0x2000;
        auto* target = new VolumeObject();
        VoxelCell* a = target->GetCell(2, 0, 0, true);
        // The sample block must exist before one sample is written. 0x9999 differs from the
        // source's uniform 0x1000, so the copy can be recognised.
        a->EnsureSamples(kAllocateSamples | kFillSamples, false);
        a->samples[7] = 0x9999;
        a->flags |= kCellMark | kCellInside;
        // Differs from the source's 0x2000 but carries no mark, so it would show up if unmarked
        // cells were copied.
        target->GetCell(3, 0, 0, true)->uniform = 0xFFFF;
        VoxelCell* b = target->GetCell(9, 9, 9, true);
        b->uniform = 0xFFFF;
        b->flags |= kCellMark;
        SurfaceVoxelJob& j = SurfaceJob;
        j.source = source;
        j.target = target;
        j.running = 1;
        j.done = 1;
        return source;
    }
};

TEST_F(CurrentVolumeTest, ApplyResultCopiesOnlyMarkedCells) {
    testing_support::TempUserDataFolder data;
    VolumeObject* s = FinishedJob();
    SurfaceJob.ApplyResult();
    ASSERT_NE(s->FindCell(2, 0, 0)->samples, nullptr);
    EXPECT_EQ(s->FindCell(2, 0, 0)->samples[7], 0x9999);
    EXPECT_EQ(s->FindCell(3, 0, 0)->uniform, 0x2000);  // not marked: kept
    ASSERT_NE(s->FindCell(9, 9, 9), nullptr);           // created
    EXPECT_EQ(s->FindCell(9, 9, 9)->uniform, 0xFFFF);
    EXPECT_EQ(scene::UndoStore().cursor, 1);             // the step of the old cells
    EXPECT_EQ(SurfaceJob.target, nullptr);
    EXPECT_EQ(SurfaceJob.running.load(), 0);
    // Applying also makes the job's source the current volume.
    EXPECT_EQ(CurrentVolume, s);
    EXPECT_EQ(s->FindCell(2, 0, 0)->backup, nullptr);

    // A cancelled job copies nothing; an empty target writes no step.
    ResetJob();
    VolumeObject* s2 = FinishedJob();
    // `done` stays set, so the cancel flag alone must stop the copy.
    SurfaceJob.cancel = 1;
    SurfaceJob.ApplyResult();
    EXPECT_EQ(s2->FindCell(9, 9, 9), nullptr);
    EXPECT_EQ(scene::UndoStore().cursor, 1);
    ResetJob();
    // This target has no cells, hence nothing to record, and the cursor stays at 1.
    SurfaceJob.source = s2;
    SurfaceJob.target = new VolumeObject();
    SurfaceJob.running = 1, SurfaceJob.done = 1;
    SurfaceJob.ApplyResult();
    EXPECT_EQ(scene::UndoStore().cursor, 1);
}

TEST_F(CurrentVolumeTest, WaitAppliesWithinThirtySecondsElseCancels) {
    testing_support::TempUserDataFolder data;
    CurrentVolume = NewVolume();
    // Done at once: applied without sleeping.
    VolumeObject* s = FinishedJob();
    WaitForSurfaceJob();
    EXPECT_EQ(g_sleeps, 0);
    EXPECT_NE(s->FindCell(9, 9, 9), nullptr);
    // Never done: 30 s of 5 ms sleeps, then cancelled.
    ResetJob();
    FinishedJob();
    // Nothing sets this again during the wait, so only the time limit can end it.
    SurfaceJob.done = 0;
    WaitForSurfaceJob();
    // 30,000 ms / 5 ms = 6000 sleeps. The counter was still 0, because the first wait did not
    // sleep.
    EXPECT_EQ(g_sleeps, 6000);
    EXPECT_EQ(SurfaceJob.cancel.load(), 1);
    // Cancelling is only a request: the job counts as running until `done` is set and a poll
    // clears it.
    EXPECT_EQ(SurfaceJob.running.load(), 1);
    // The next frame's poll drops the cancelled job once it is done.
    SurfaceJob.done = 1;
    PollSurfaceJob(CurrentVolume);
    EXPECT_EQ(SurfaceJob.running.load(), 0);
    EXPECT_EQ(SurfaceJob.target, nullptr);
    // The undo store waits for the job before every undo.
    ResetJob();
    VolumeObject* s3 = FinishedJob();
    // A finished job is pending when undo is called; the cell it creates shows that the result was
    // applied and not thrown away.
    scene::UndoStep();
    EXPECT_EQ(SurfaceJob.running.load(), 0);
    EXPECT_NE(s3->FindCell(9, 9, 9), nullptr);
}

// The lines the stage timer collects reach the program log as one entry,
// and the log of stage lines is empty afterwards; an empty one adds nothing.
TEST_F(CurrentVolumeTest, StageTimesGoToTheLogInOneEntry) {
    StageLog().Free();
    StartStageTimer(5);
    StopStageTimer("Stage one", 5);
    StopStageTimer("Stage two", 5);
    // Copied as a string because the log grows afterwards; its length then cuts off the part that
    // was there before.
    const std::string before = comms::GetMessageText().c_str();
    FlushStageTimes();
    EXPECT_EQ(StageLog().length, 0);
    const std::string added = std::string(comms::GetMessageText().c_str()).substr(before.size());
    const size_t one = added.find("Stage one : "), two = added.find("Stage two : ");
    ASSERT_NE(one, std::string::npos);
    ASSERT_NE(two, std::string::npos);
    EXPECT_LT(one, two);
    const size_t length = comms::GetMessageText().length;
    FlushStageTimes();
    EXPECT_EQ(comms::GetMessageText().length, length);
}

TEST_F(CurrentVolumeTest, CurrentBranchTakesOwnershipAndColour) {
    VolumeObject* v = NewVolume();
    v->color = 0xFF0000FFu;
    VoxTreeBranch* owner = AddBranch(&VoxLayerTree, v);
    // The third argument makes this branch an instance of the volume that `owner` holds.
    VoxTreeBranch* inst = AddBranch(&VoxLayerTree, v, true);
    comms::cMat4 m;
    m.SetIdentity();
    m.m[13] = 7;
    inst->SetBranchTransform(m);
    // Making an instance current swaps the roles: it becomes the owner, the former owner becomes
    // the instance, and the volume takes over the new owner's transform, seen by the 7 in element
    // 13.
    SetCurrentBranch(inst, false);
    EXPECT_EQ(CurrentVolume, v);
    EXPECT_FALSE(inst->Instance);
    EXPECT_TRUE(owner->Instance);
    EXPECT_FLOAT_EQ(v->volumeToWorld.m[13], 7);
    MakeVolumeCurrent(nullptr);
    EXPECT_EQ(CurrentVolume, nullptr);
}

TEST_F(CurrentVolumeTest, FlipStepBytes) {
    testing_support::TempUserDataFolder data;
    CurrentVolume = NewVolume();
    // Four different bytes, so a wrong byte order or offset would show when the id is read back.
    CurrentVolume->volumeId = 0x01020304;
    PushVoxelFlipUndo(true, false, true);
    ASSERT_EQ(scene::UndoStore().cursor, 1);
    // The cursor stands after the newest step, so with a cursor of 1 the step's file has index 0.
    FILE_ReadBinStream f(scene::UndoStepFileName(0).c_str());
    // Tag 4 + three axis flags of 1 byte + volume id 4 = 11 bytes.
    ASSERT_EQ(f.Size(), 11);
    EXPECT_EQ(f.ReadDWORD(), MakeFourCC("VFLI"));
    EXPECT_EQ(f.ReadBYTE(), 1);
    EXPECT_EQ(f.ReadBYTE(), 0);
    EXPECT_EQ(f.ReadBYTE(), 1);
    EXPECT_EQ(f.ReadDWORD(), 0x01020304u);
}

TEST_F(CurrentVolumeTest, FlipStepUndoesAndRedoesTheFlip) {
    testing_support::TempUserDataFolder data;
    // Steps are turned back into actions by these makers, so they are registered before the first
    // undo and freed at the end.
    scene::RegisterUndoMakers();
    VolumeObject* v = NewVolume();
    v->volumeId = 77;
    VoxelCell* a = v->GetCell(0, 0, 0, true);
    a->EnsureSamples(kAllocateSamples | kFillSamples, false);
    // Each sample holds its own index, which makes a moved sample traceable.
    for (int i = 0; i < kSamplesPerCell; ++i) a->samples[i] = uint16_t(i);
    v->GetCell(2, -1, 3, true)->uniform = 40000;
    VoxelCell* m = v->GetCell(1, 0, 0, true);
    m->EnsureMesh();
    for (float x : {9.5f, 10.0f, 9.0f}) {
        CellVertex vx{};
        vx.position[0] = x;
        vx.normal[0] = 1;
        m->mesh->vertices.Add(vx);
    }
    for (uint16_t i : {0, 1, 2}) m->mesh->indices.Add(i);
    CurrentVolume = v;
    auto flippedState = [&] {
        // A flip in x sends cell x to -1 - x: 0 goes to -1, 2 to -3 and 1 to -2.
        VoxelCell* c = v->FindCell(-1, 0, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->SampleAt(0), 8);  // x mirrored inside the cell
        EXPECT_EQ(c->SampleAt(8), 0);
        // Sample 9 starts the second row of nine; mirrored, it takes the row's last sample, 9 + 8
        // = 17.
        EXPECT_EQ(c->SampleAt(9), 17);
        ASSERT_NE(v->FindCell(-3, -1, 3), nullptr);
        EXPECT_EQ(v->FindCell(-3, -1, 3)->uniform, 40000);
        CellMesh* mesh = v->FindCell(-2, 0, 0)->mesh;
        EXPECT_FLOAT_EQ(mesh->vertices[0].position[0], -9.5f);
        EXPECT_FLOAT_EQ(mesh->vertices[0].normal[0], -1);
        // Mirroring alone would turn the triangle inside out, so its corners go from 0, 1, 2 to 0,
        // 2, 1.
        EXPECT_EQ(mesh->indices[1], 2);  // still facing outwards
        EXPECT_EQ(v->FindCell(0, 0, 0), nullptr);
    };
    auto originalState = [&] {
        ASSERT_NE(v->FindCell(0, 0, 0), nullptr);
        EXPECT_EQ(v->FindCell(0, 0, 0)->SampleAt(8), 8);
        EXPECT_EQ(v->FindCell(2, -1, 3)->uniform, 40000);
        EXPECT_FLOAT_EQ(v->FindCell(1, 0, 0)->mesh->vertices[0].position[0], 9.5f);
        EXPECT_EQ(v->FindCell(1, 0, 0)->mesh->indices[1], 1);
    };
    // Pushing the step does not flip anything; it stores the axes and the volume id, and the flip
    // is a separate call. No cells need saving, since the same flip applied twice gives the
    // original back.
    PushVoxelFlipUndo(true, false, false);
    v->Flip(true, false, false);
    flippedState();
    scene::UndoStep();
    originalState();
    scene::RedoStep();
    flippedState();
    scene::UndoStep();
    originalState();
    // A step naming a volume that is gone changes nothing.
    scene::RedoStep();
    PushVoxelFlipUndo(true, false, false);
    // The step was written for id 77, so with 78 it finds no volume. The volume was flipped at
    // this point, and an undo that took effect would bring the original state back.
    v->volumeId = 78;
    scene::UndoStep();
    v->volumeId = 77;
    flippedState();
    scene::FreeUndoMakers();
}

}  // namespace
}  // namespace voxel
