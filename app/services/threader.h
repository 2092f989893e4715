#pragma once
// Parallel run of one job on several workers: the caller works as worker 0 and
// one short-lived thread is started for each further worker; the run returns
// when every worker is done. The job splits its input by worker index (item k
// belongs to worker k mod N) and keeps its results per worker.

#include <cstdint>

#include "comms/core/threads.h"

namespace app {

class Threader;

constexpr int kMaxWorkers = 32;

// The number of workers of every run; 1 until the options set it.
extern int WorkerCount;

struct WorkerSlot {
    comms::ThreadHandle thread = nullptr;  // null when no thread is attached
    Threader* owner = nullptr;
    int index = 0;
};

class Threader {
public:
    virtual ~Threader() = default;

    // The work of worker `worker` out of `count`; does nothing here.
    virtual void Run(int worker, int count);

    // Starts the thread of a further worker; null when it could not be
    // started. A job may start its threads otherwise.
    virtual comms::ThreadHandle StartWorker(comms::ThreadFunction function, void* slot);

    // Runs the job on WorkerCount workers (at most kMaxWorkers) and returns when
    // every worker has returned from Run. A worker whose thread cannot be
    // started has its share run on the calling thread.
    void RunParallel();

    // Start routine of every worker (and of worker 0 on the calling thread).
    static uint32_t WorkerEntry(void* slot);

    WorkerSlot slots[kMaxWorkers];

private:
    int runWorkers = 1;  // N of the run in progress
};

// The worker count for a processor count and the options: the processor count
// (at least 1), lowered to usingProcessors when that is above 1 and smaller,
// 1 when multi-core use is off; never above kMaxWorkers.
int ComputeWorkerCount(int cpuCount, int usingProcessors, bool useMultiCore);

// Sets WorkerCount from the processors and the options "UsingProcessors" and
// (when testMultiCore) "UseMultiCore". The options call it when they are built
// (testMultiCore false), saved or applied (testMultiCore true).
void RecomputeWorkerCount(bool testMultiCore);

}  // namespace app
