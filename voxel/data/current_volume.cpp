// The current volume, the wait for the background surface job and the
// application of its result.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup/app_main.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "comms/core/log.h"
#include "comms/core/threads.h"
#include "paint/pens/colour_ops.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/strokes/packed_colour.h"
#include "scene/file/undo_store.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/extension.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/brush/stage_timer.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

constexpr uint32_t kWaitLimitMs = 30000;
constexpr int kWaitStepMs = 5;

uint32_t RealTick() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
void RealSleep(int ms) { comms::SleepMs(ms); }
uint32_t (*g_tick)() = RealTick;
void (*g_sleep)(int) = RealSleep;

bool InGizmoMode() { return CurrentVoxMode == 21 || CurrentVoxMode == 22; }

// Step one of both: the branch being left keeps the gizmo's frame.
void LeaveCurrentBranch() {
    if (!CurrentVolume || !InGizmoMode()) return;
    VoxTreeBranch* b = CurrentVoxTreeBranch();
    if (!b) return;
    if (b->GizmoCenrtified) b->GizmoCenter = GizmoFrame.pivot;
    if (b->GizmoDirected) {
        b->GizmoX = GizmoFrame.axisX;
        b->GizmoY = GizmoFrame.axisY;
        b->GizmoZ = GizmoFrame.axisZ;
    }
}

void TakeVolumeColour(const VolumeObject* v) {
    if (!v || v->color == 0) return;
    float rgba[4];
    paint::UnpackColor(v->color, rgba);
    for (float& c : rgba) c /= 255.0f;
    paint::SetPenColor(0, rgba[0], rgba[1], rgba[2], rgba[3]);
}

uint32_t DeleteVolumeThread(void* job) {
    auto* j = static_cast<SurfaceVoxelJob*>(job);
    delete j->deleting;
    j->deleting = nullptr;
    j->cleanupDone.store(1, std::memory_order_release);
    return 0;
}

// The target goes: at once while an earlier clean-up is still open, else on
// a clean-up thread of its own.
void DisposeTarget(SurfaceVoxelJob& job) {
    VolumeObject* t = job.target;
    job.target = nullptr;
    if (!t) return;
    if (job.cleanupOpen.load()) {
        delete t;
        return;
    }
    job.deleting = t;
    job.cleanupDone.store(0);
    job.cleanupOpen.store(1);
    job.cleanup = comms::ThreadStart(DeleteVolumeThread, &job, false);
    if (!job.cleanup) {
        DeleteVolumeThread(&job);
        job.cleanupOpen.store(0);
    }
}

}  // namespace

void SetSurfaceJobClockForTesting(uint32_t (*tick)(), void (*sleep)(int)) {
    g_tick = tick ? tick : RealTick;
    g_sleep = sleep ? sleep : RealSleep;
}

void MakeVolumeCurrent(VolumeObject* volume) {
    LeaveCurrentBranch();
    WaitForSurfaceJob();
    CurrentVolume = volume;
    if (volume) volume->UpdateSceneBounds();
    CurrentVolumeAlt = volume;
    TakeVolumeColour(volume);
    UpdateGizmoFrame();
}

void SetCurrentBranch(VoxTreeBranch* branch, bool keepBounds) {
    if (!branch || !branch->volume) return;
    LeaveCurrentBranch();
    VolumeObject* v = branch->volume;
    if (branch->Instance) {
        ++VoxelChangeCounter;
        if (VoxTreeBranch* owner = FindBranchOfVolume(&VoxLayerTree, v)) owner->Instance = true;
        branch->Instance = false;
    }
    v->SetTransform(branch->transform);
    WaitForSurfaceJob();
    CurrentVolume = v;
    if (!keepBounds) v->UpdateSceneBounds();
    CurrentVolumeAlt = v;
    TakeVolumeColour(v);
    UpdateGizmoFrame();
}

bool ShowExtensionParamsForBranch(int index, ui::BaseWidget* panel, VoxTreeBranch* branch) {
    if (branch) SetCurrentBranch(branch, false);
    if (index < 0 || index >= VoxelExtensionList.Count() || !VoxelExtensionList[index]) return false;
    return VoxelExtensionList[index]->ShowParams(panel);
}

void WaitForSurfaceJob() {
    if (!CurrentVolume) return;
    SurfaceVoxelJob& job = SurfaceJob;
    const uint32_t t0 = g_tick();
    while (job.running.load() && !job.done.load(std::memory_order_acquire) && g_tick() - t0 < kWaitLimitMs)
        g_sleep(kWaitStepMs);
    if (job.running.load() && job.done.load(std::memory_order_acquire)) {
        job.ApplyResult();
        SurfaceJobProgress.store(0);
    } else {
        job.cancel.store(1);
    }
}

void PollSurfaceJob(VolumeObject* v) {
    SurfaceVoxelJob& job = SurfaceJob;
    // A job at work applies its result in a frame of its own.
    if (job.running.load() || job.cleanupOpen.load()) app::RequestNextFrame();
    if (job.cleanupOpen.load() && job.cleanupDone.load(std::memory_order_acquire)) {
        comms::ThreadJoin(&job.cleanup);
        job.cleanupOpen.store(0);
    }
    if (v && v->surfaceEditPending) {
        job.cancel.store(1);
        SurfaceJobProgress.store(0);
    }
    if (!(job.running.load() && job.done.load(std::memory_order_acquire))) return;
    if (job.worker) comms::ThreadJoin(&job.worker);
    if ((v && v->surfaceEditPending) || job.cancel.load()) {
        delete job.target;
        job.target = nullptr;
        job.running.store(0);
        job.done.store(0);
        // The job took the volume's pending mark when it started; called off,
        // it baked nothing, and the edit waits for the next write-back.
        if (job.source) job.source->surfaceEditPending = 1;
    } else {
        job.ApplyResult();
    }
    SurfaceJobProgress.store(0);
}

void SurfaceVoxelJob::ApplyResult() {
    if (worker) comms::ThreadJoin(&worker);
    VolumeObject* s = source;
    const bool cancelled = cancel.load() != 0;
    // The job is over: the undo writer's wait below must not apply it again.
    running.store(0);
    done.store(0);
    if (!cancelled && s && target) {
        bool any = false;
        ForEachVolumeCell(*target, [&](VoxelCell* t, int32_t x, int32_t y, int32_t z) {
            any = true;
            VoxelCell* c = s->GetCell(x, y, z, true, true, false);
            if (t->flags & kCellMark) {
                c->uniform = t->uniform;
                c->flags = uint8_t((c->flags & ~(kCellOutside | kCellInside)) | (t->flags & (kCellOutside | kCellInside)));
                if (t->samples) {
                    if (!c->samples) c->samples = s->AllocSampleBlock();
                    std::memcpy(c->samples, t->samples, kSampleBlockBytes);
                    c->flags &= uint8_t(~kCellFillPending);
                    target->FreeSampleBlock(t->samples);
                    t->samples = nullptr;
                } else if (c->samples) {
                    s->FreeSampleBlock(c->samples);
                    c->samples = nullptr;
                }
                if (t->mesh) {
                    c->EnsureMesh();
                    t->mesh->vertices.CopyTo(c->mesh->vertices);
                    t->mesh->indices.CopyTo(c->mesh->indices);
                    t->mesh->vertices.Free();
                    t->mesh->indices.Free();
                    // The stroke-start copy was of the mesh just replaced.
                    c->mesh->baseVertices.Free();
                } else {
                    c->FreeMesh();
                }
            }
            s->MarkCellChanged(x, y, z, true, false);
        });
        // The step holds the edit that was baked as well: one whose bake
        // changed no cell still keeps its backed-up cells for undo.
        if (any || s->HasBackedUpCells()) WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    }
    DisposeTarget(*this);
    cancel.store(0);
    if (s) {
        // A cancelled job baked nothing: its edit stays pending, with the
        // backed-up cells and snapshots that its undo step and its next
        // rebuild need.
        s->surfaceEditPending = cancelled ? 1 : 0;
        // Made current without waiting: the job is this one.
        CurrentVolume = s;
        CurrentVolumeAlt = s;
        TakeVolumeColour(s);
    }
    if (s && !cancelled) {
        ForEachVolumeCell(*s, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (c->mesh) c->mesh->FreeSnapshots();
            if (c->backup) {
                VoxelCell* b = c->backup;
                c->backup = nullptr;
                (b->owner ? b->owner : s)->FreeCell(b);
            }
        });
        s->backedUpCells.NValues = 0;
        s->backedUpCount = 0;
    }
}

void FlushStageTimes() {
    DString& text = StageLog();
    if (text.length == 0) return;
    comms::LogMessage("%s", text.text);
    text.Free();
}

void PushVoxelFlipUndo(bool flipX, bool flipY, bool flipZ) {
    MemoryBinStream s;
    s.WriteDWORD(int(MakeFourCC("VFLI")));
    s.WriteBYTE(flipX ? 1 : 0);
    s.WriteBYTE(flipY ? 1 : 0);
    s.WriteBYTE(flipZ ? 1 : 0);
    s.WriteDWORD(CurrentVolume ? CurrentVolume->volumeId : 0);
    scene::PushUndoChunk(s);
}

}  // namespace voxel
