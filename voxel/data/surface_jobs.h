#pragma once
// The voxel room's background surface job: after surface-mode edits it
// rebuilds the samples of the edited region in a separate target volume on
// a thread of its own, while the user goes on working. This holds the job
// record and its first stages; the later stages, the start and the wait
// belong to the surface-to-voxel conversion.

#include <atomic>
#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/threads.h"

namespace voxel {

class VolumeObject;
struct CellKey;

struct SurfaceVoxelJob {
    std::atomic<uint8_t> cancel{0};   // set by the main thread; every stage checks it
    std::atomic<uint8_t> running{0};  // from the start until the result is taken or dropped
    std::atomic<uint8_t> done{0};     // set by the thread when all stages returned
    comms::ThreadHandle worker = nullptr;
    int32_t mode = 0;  // 1: a shell job from an empty target (tool mode 55)
    DynArray<CellKey> cells;
    VolumeObject* target = nullptr;  // made by the first stage, owned by the job's consumer
    VolumeObject* source = nullptr;

    // First stage of a shell job: unless cancelled, records the source and
    // makes an empty target volume.
    void CreateTargetVolume(VolumeObject* source);
    // First stage of the other jobs: unless cancelled, copies into a new
    // target volume every source cell that a moved vertex swept (mark 0x40)
    // with the cells around them, and a second ring around those (mark 0x80,
    // the protected border of the merge). Source cells are only read: a
    // missing one is copied as an empty cell.
    void ExtractRegion(VolumeObject* source);

    // Starts the worker on the job body: running 1, done 0, cancel 0, the
    // progress at 1.
    void Start();
    // The job body: the first stage of the mode on the source, the later
    // stages, then done (stored with release once the result is complete).
    void Run();
    // The stages after the first: the target's samples rebuilt from the
    // source's surface.
    void RunLaterStages();

    // On the main thread once the job is done: unless cancelled, the target
    // cells marked 0x40 are copied into the source (missing source cells
    // created, every visited one backed up and marked changed), and a voxel
    // undo step is written when the target had cells. The target is deleted
    // on a clean-up thread, the job reset and the source made current.
    void ApplyResult();

    // The clean-up thread that deletes an applied target.
    comms::ThreadHandle cleanup = nullptr;
    std::atomic<uint8_t> cleanupOpen{0};  // the handle is held
    std::atomic<uint8_t> cleanupDone{0};  // the thread has deleted its volume
    VolumeObject* deleting = nullptr;
};

// The one job.
extern SurfaceVoxelJob SurfaceJob;
// Its progress in percent, shown while above 0.
extern std::atomic<float> SurfaceJobProgress;

// With a current volume: waits for a running job (5 ms sleeps, at most 30 s)
// and applies its result; a job still running then, or none, is told to
// cancel.
void WaitForSurfaceJob();
// The per-frame check on the current volume: the finished clean-up thread
// closed; a volume with surface edits since the start cancels the job; a
// done job is applied, or dropped when cancelled.
void PollSurfaceJob(VolumeObject* volume);
// The clock of the wait (milliseconds) and its sleep; null restores the
// real ones.
void SetSurfaceJobClockForTesting(uint32_t (*tick)(), void (*sleep)(int));

// Writes the stage log of the long voxel operations (the lines the stage
// timer appended) to the program log as one entry and empties it; nothing
// when it is empty.
void FlushStageTimes();

}  // namespace voxel
