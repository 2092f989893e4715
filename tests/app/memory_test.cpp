/*
 * Tests the counted allocator and what happens when memory runs out. FailOneSize makes a single
 * request size fail on demand, while the replaced hooks record the message box and the offer to
 * save. A failure is logged on the thread where it occurs, but the box and the offer belong to the
 * main thread, which either handles them at once or picks them up later through
 * ServicePendingOutOfMemory. Count, reserve and report state are global, so the fixture resets the
 * report state and tests compare counts with a starting value.
 */
#include "app/memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/kernel_hooks.h"
#include "app/report_hooks.h"
#include "tests/app/app_test_support.h"
#include "tests/support/recording_hooks.h"

namespace {

// An unusual size, so other allocations made during a test go through to malloc as normal.
constexpr size_t kFailingSize = 987654;
// Global because the hook is a captureless lambda; the fixture sets it to zero for each test.
std::atomic<int> g_saveOffers{0};

void* FailOneSize(size_t size) { return size == kFailingSize ? nullptr : std::malloc(size); }

class CountedMemory : public ::testing::Test {
protected:
    // Clears an earlier failure first, since a failure is reported just once until the reset. The
    // thread that runs SetUp is declared the main thread, which decides where the box may appear.
    void SetUp() override {
        app::ResetOutOfMemoryForTesting();
        app::SetMallocForTesting(FailOneSize);
        saved_ = app::report_hooks::Get();
        app::report_hooks::Get().offerSaveWork = [] { g_saveOffers.fetch_add(1); };
        savedKernel_ = app::kernel_hooks::Get();
        app::kernel_hooks::Get().localizedText = [](const char* key) -> const char* {
            return std::string(key) == "OUT_OFMEM" ? "Out of memory!" : "Error";
        };
        g_saveOffers = 0;
        app::SetMainThread();
    }
    // Undoes the replacements, so that a later test neither fails at the chosen size nor calls
    // this test's hooks.
    void TearDown() override {
        app::SetMallocForTesting(nullptr);
        app::ResetOutOfMemoryForTesting();
        app::report_hooks::Get() = saved_;
        app::kernel_hooks::Get() = savedKernel_;
    }
    testing_support::RecordingHooks hooks_;
    app_test::LogRecorder log_;
    app::report_hooks::Table saved_;
    app::kernel_hooks::Table savedKernel_;
};

TEST_F(CountedMemory, CountsRoundTripAcrossThreads) {
    // Blocks may already be live when a test starts, so the checks use the difference from this
    // value.
    const int32_t before = app::LiveBlockCount();
    // Blocks taken on eight threads and given back on other threads.
    std::vector<void*> blocks(8 * 500);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Thread t fills the slots from t * 500 to t * 500 + 499. The ranges do not overlap,
            // so the vector needs no lock and just the block count is contended.
            for (int i = 0; i < 500; ++i) blocks[t * 500 + i] = TrackedAlloc(32);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(app::LiveBlockCount(), before + 8 * 500);
    // The joined threads have to go, because the second join loop would otherwise call join on
    // them again, which throws.
    threads.clear();
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Thread 0 frees slots 3500 to 3999, which thread 7 of the first batch had filled. A
            // count kept per thread would not come out even here.
            for (int i = 0; i < 500; ++i) TrackedFree(blocks[(7 - t) * 500 + i]);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(app::LiveBlockCount(), before);
}

// Freeing null leaves the count alone, while a zero-size request is counted like any other.
TEST_F(CountedMemory, NullFreeAndZeroSizeRequests) {
    const int32_t before = app::LiveBlockCount();
    TrackedFree(nullptr);
    EXPECT_EQ(app::LiveBlockCount(), before);
    void* p = TrackedAlloc(0);
    EXPECT_EQ(app::LiveBlockCount(), before + 1);
    TrackedFree(p);
    EXPECT_EQ(app::LiveBlockCount(), before);
    // A zero-size request that yields null never reports.
    app::SetMallocForTesting([](size_t size) -> void* { return size == 0 ? nullptr : std::malloc(size); });
    EXPECT_EQ(TrackedAlloc(0), nullptr);
    // The request is counted although it returned null, and freeing null would not take it back.
    EXPECT_EQ(app::LiveBlockCount(), before + 1);
    EXPECT_TRUE(hooks_.boxes.empty());
    EXPECT_EQ(app_test::LogRecorder::Count("Out of memory"), 0);
    EXPECT_TRUE(app::HasMemoryReserve());
}

// Blocks from either pair of functions may be freed by the other, since both work on the same
// count.
TEST_F(CountedMemory, PluginExportsShareTheCount) {
    const int32_t before = app::LiveBlockCount();
    void* a = cExMalloc(64);
    void* b = TrackedAlloc(64);
    ASSERT_NE(a, nullptr);
    TrackedFree(a);
    cExFree(b);
    EXPECT_EQ(app::LiveBlockCount(), before);
    // A negative size is refused before it is counted, unlike a failed TrackedAlloc, which does
    // raise the count.
    EXPECT_EQ(cExMalloc(-1), nullptr);
    EXPECT_EQ(app::LiveBlockCount(), before);
}

TEST_F(CountedMemory, FirstFailureReportsOnceOnTheMainThread) {
    void* warm = TrackedAlloc(16);  // takes the reserve
    EXPECT_TRUE(app::HasMemoryReserve());
    const int32_t before = app::LiveBlockCount();

    EXPECT_EQ(TrackedAlloc(kFailingSize), nullptr);
    // The first failure gives up the reserve, and later successful requests do not take a new one.
    EXPECT_FALSE(app::HasMemoryReserve());
    EXPECT_EQ(app::LiveBlockCount(), before + 1);  // the failed request is counted
    EXPECT_EQ(app_test::LogRecorder::Count("Out of memory, requested 987654 bytes"), 1);
    EXPECT_EQ(app_test::LogRecorder::Count("Call stack info:"), 1);
    ASSERT_EQ(hooks_.boxes.size(), 1u);
    EXPECT_EQ(hooks_.boxes[0].caption, "Error");
    EXPECT_EQ(hooks_.boxes[0].text, "Out of memory!");
    EXPECT_EQ(hooks_.boxes[0].kind, 2);
    EXPECT_EQ(g_saveOffers.load(), 1);

    // Later failures are silent; the reserve is not taken again.
    EXPECT_EQ(TrackedAlloc(kFailingSize), nullptr);
    // An ordinary request still works after the failure, and it must not restart the reporting.
    void* later = TrackedAlloc(16);
    EXPECT_EQ(app_test::LogRecorder::Count("Out of memory"), 1);
    EXPECT_EQ(hooks_.boxes.size(), 1u);
    EXPECT_EQ(g_saveOffers.load(), 1);
    EXPECT_FALSE(app::HasMemoryReserve());
    // Nothing is pending, because the failure happened on the main thread and was handled on the
    // spot.
    EXPECT_FALSE(app::ServicePendingOutOfMemory());
    TrackedFree(later);
    TrackedFree(warm);
}

// The worker writes the log and the call stack but must show no box and offer no save; both wait
// until the main thread asks.
TEST_F(CountedMemory, FailureOnAWorkerLeavesTheBoxToTheMainThread) {
    // Starts as a non-null value, so the null checked below must come from the failed request.
    void* result = reinterpret_cast<void*>(1);
    std::thread worker([&] {
        result = TrackedAlloc(kFailingSize);
        EXPECT_FALSE(app::ServicePendingOutOfMemory());  // not the main thread
    });
    worker.join();
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(app_test::LogRecorder::Count("Out of memory, requested 987654 bytes"), 1);
    EXPECT_EQ(app_test::LogRecorder::Count("Call stack info:"), 1);
    EXPECT_TRUE(hooks_.boxes.empty());
    EXPECT_EQ(g_saveOffers.load(), 0);

    // Delivers the waiting box and the save offer once and returns true; the second call finds
    // nothing left to do.
    EXPECT_TRUE(app::ServicePendingOutOfMemory());
    EXPECT_EQ(hooks_.boxes.size(), 1u);
    EXPECT_EQ(g_saveOffers.load(), 1);
    EXPECT_FALSE(app::ServicePendingOutOfMemory());
}

}  // namespace
