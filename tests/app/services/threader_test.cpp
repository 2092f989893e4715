#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "app/services/threader.h"
#include "ui/options/option_values.h"

using namespace app;

namespace {

// Records every call: which index ran, with which count, on which thread;
// counts the threads it starts and refuses the one of slot `refuse`.
struct RecordingJob : Threader {
    static inline std::atomic<int> started{0};
    static inline int refuse = -1;
    comms::ThreadHandle StartWorker(comms::ThreadFunction f, void* p) override {
        if (static_cast<WorkerSlot*>(p)->index == refuse) return nullptr;
        started.fetch_add(1);
        return Threader::StartWorker(f, p);
    }
    std::atomic<int> calls[kMaxWorkers] = {};
    std::atomic<int> finished{0};
    int counts[kMaxWorkers] = {};
    std::thread::id threadOf[kMaxWorkers];
    void Run(int worker, int count) override {
        counts[worker] = count;
        threadOf[worker] = std::this_thread::get_id();
        if (worker > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        calls[worker].fetch_add(1);
        finished.fetch_add(1);
    }
};

struct ThreaderTest : ::testing::Test {
    void SetUp() override {
        savedCount = WorkerCount;
        savedUsing = ui::opt::UsingProcessors;
        savedMultiCore = ui::opt::UseMultiCore;
        RecordingJob::started = 0;
        RecordingJob::refuse = -1;
    }
    void TearDown() override {
        WorkerCount = savedCount;
        ui::opt::UsingProcessors = savedUsing;
        ui::opt::UseMultiCore = savedMultiCore;
    }
    static int Started() { return RecordingJob::started.load(); }
    int savedCount = 1, savedUsing = 32;
    bool savedMultiCore = true;
};

TEST_F(ThreaderTest, OneWorkerRunsInlineWithoutThreads) {
    WorkerCount = 1;
    RecordingJob job;
    job.RunParallel();
    EXPECT_EQ(Started(), 0);
    EXPECT_EQ(job.calls[0].load(), 1);
    EXPECT_EQ(job.counts[0], 1);
    EXPECT_EQ(job.threadOf[0], std::this_thread::get_id());
    EXPECT_EQ(job.calls[1].load(), 0);
}

TEST_F(ThreaderTest, FourWorkersCoverEachIndexOnceAndAreJoined) {
    WorkerCount = 4;
    RecordingJob job;
    job.RunParallel();
    EXPECT_EQ(Started(), 3);
    EXPECT_EQ(job.finished.load(), 4);  // the slow workers 1..3 are done on return
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(job.calls[i].load(), 1) << i;
        EXPECT_EQ(job.counts[i], 4) << i;
        EXPECT_EQ(job.slots[i].thread, nullptr) << i;
    }
    EXPECT_EQ(job.threadOf[0], std::this_thread::get_id());
    EXPECT_NE(job.threadOf[1], std::this_thread::get_id());
    EXPECT_EQ(job.calls[4].load(), 0);
}

TEST_F(ThreaderTest, ShareOfAThreadThatFailsToStartRunsOnTheCaller) {
    RecordingJob::refuse = 2;
    WorkerCount = 4;
    RecordingJob job;
    job.RunParallel();
    EXPECT_EQ(Started(), 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(job.calls[i].load(), 1) << i;
    EXPECT_EQ(job.threadOf[2], std::this_thread::get_id());
    EXPECT_EQ(job.counts[2], 4);
}

TEST_F(ThreaderTest, RunUsesAtMostThirtyTwoWorkers) {
    for (int count : {64, 0, -5}) {
        WorkerCount = count;
        RecordingJob job;
        job.RunParallel();
        int expect = count > kMaxWorkers ? kMaxWorkers : 1;
        EXPECT_EQ(job.finished.load(), expect) << count;
        for (int i = 0; i < expect; ++i) EXPECT_EQ(job.counts[i], expect) << count;
    }
}

TEST(WorkerCount, FromProcessorsAndOptions) {
    struct Case {
        int cpus, usingProcessors;
        bool multiCore;
        int expect;
    } cases[] = {
        {8, 1, true, 8},   {8, 4, true, 4},    {8, 32, true, 8},   {8, 0, true, 8},
        {8, -3, true, 8},  {8, INT_MAX, true, 8}, {8, 4, false, 1}, {64, 32, true, 32},
        {64, 1, true, 32}, {64, 40, true, 32}, {64, 16, true, 16}, {0, 32, true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeWorkerCount(c.cpus, c.usingProcessors, c.multiCore), c.expect)
            << c.cpus << " cpus, limit " << c.usingProcessors << ", multi-core " << c.multiCore;
}

TEST_F(ThreaderTest, RecomputeReadsTheOptions) {
    int cpus = comms::GetCpuCount();
    int expectCpus = cpus > kMaxWorkers ? kMaxWorkers : cpus;
    ui::opt::UsingProcessors = 32;
    ui::opt::UseMultiCore = true;
    RecomputeWorkerCount(true);  // the options' defaults: 32, multi-core on
    EXPECT_EQ(WorkerCount, expectCpus);
    ui::opt::UseMultiCore = false;
    RecomputeWorkerCount(false);  // when the options are built, multi-core is not tested
    EXPECT_EQ(WorkerCount, expectCpus);
    RecomputeWorkerCount(true);
    EXPECT_EQ(WorkerCount, 1);
    ui::opt::UseMultiCore = true;
    ui::opt::UsingProcessors = 2;
    RecomputeWorkerCount(true);
    EXPECT_EQ(WorkerCount, cpus > 2 ? 2 : cpus);
}

}  // namespace
