#include "app/services/threader.h"

#include "ui/options/option_values.h"

namespace app {

int WorkerCount = 1;

void Threader::Run(int, int) {}

comms::ThreadHandle Threader::StartWorker(comms::ThreadFunction function, void* slot) {
    return comms::ThreadStart(function, slot, false);
}

uint32_t Threader::WorkerEntry(void* slot) {
    auto* s = static_cast<WorkerSlot*>(slot);
    s->owner->Run(s->index, s->owner->runWorkers);
    return 0;
}

void Threader::RunParallel() {
    int n = WorkerCount;
    if (n < 1) n = 1;
    if (n > kMaxWorkers) n = kMaxWorkers;
    runWorkers = n;
    for (int i = 0; i < n; ++i) {
        slots[i].index = i;
        slots[i].owner = this;
        slots[i].thread = nullptr;
        if (i > 0) slots[i].thread = StartWorker(&Threader::WorkerEntry, &slots[i]);
    }
    WorkerEntry(&slots[0]);
    // Shares whose thread never started run here, so that the whole input is covered.
    for (int i = 1; i < n; ++i)
        if (!slots[i].thread) WorkerEntry(&slots[i]);
    for (int i = 1; i < n; ++i) comms::ThreadJoin(&slots[i].thread);
}

int ComputeWorkerCount(int cpuCount, int usingProcessors, bool useMultiCore) {
    if (!useMultiCore) return 1;
    int n = cpuCount < 1 ? 1 : cpuCount;
    if (usingProcessors > 1 && usingProcessors < n) n = usingProcessors;
    return n > kMaxWorkers ? kMaxWorkers : n;
}

void RecomputeWorkerCount(bool testMultiCore) {
    bool multiCore = testMultiCore ? ui::opt::UseMultiCore : true;
    WorkerCount = ComputeWorkerCount(comms::GetCpuCount(), ui::opt::UsingProcessors, multiCore);
}

}  // namespace app
