#include "app/services/memory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/startup/app_main.h"
#include "tests/support/temp_files.h"
#include "ui/options/app_options.h"
#include "ui/kit/localized_text.h"
#include "tests/app/app_test_support.h"
#include "tests/support/recording_hooks.h"
#include "scene/file/undo_store.h"

namespace {

constexpr size_t kFailingSize = 987654;

void* FailOneSize(size_t size) { return size == kFailingSize ? nullptr : std::malloc(size); }

class CountedMemory : public ::testing::Test {
protected:
    void SetUp() override {
        app::ResetOutOfMemoryForTesting();
        app::SetMallocForTesting(FailOneSize);
        // The save offer saves the options first: a written "Options.xml"
        // shows that the offer ran.
        dir_ = testing_support::MakeTempDir("quil_memory_");
        app::SetUserDataFolderForTesting(dir_.c_str());
        ui::SetOptionsLoadedForTesting(true);
        app::SetMainThread();
        // An unmodified scene: the offer saves the options and asks nothing.
        scene::ClearSceneModified();
    }
    void TearDown() override {
        app::SetMallocForTesting(nullptr);
        app::ResetOutOfMemoryForTesting();
        ui::SetOptionsLoadedForTesting(false);
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(dir_);
    }
    // True once the save offer has written the options; forgets the file.
    bool TakeSaveOffer() {
        const std::string options = dir_ + "/Options.xml";
        const bool offered = testing_support::PathExists(options);
        std::remove(options.c_str());
        return offered;
    }
    testing_support::RecordingHooks hooks_;
    app_test::LogRecorder log_;
    std::string dir_;
};

TEST_F(CountedMemory, CountsRoundTripAcrossThreads) {
    const int32_t before = app::LiveBlockCount();
    // Blocks taken on eight threads and given back on other threads.
    std::vector<void*> blocks(8 * 500);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) blocks[t * 500 + i] = TrackedAlloc(32);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(app::LiveBlockCount(), before + 8 * 500);
    threads.clear();
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) TrackedFree(blocks[(7 - t) * 500 + i]);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(app::LiveBlockCount(), before);
}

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
    EXPECT_EQ(app::LiveBlockCount(), before + 1);
    EXPECT_TRUE(hooks_.boxes.empty());
    EXPECT_EQ(app_test::LogRecorder::Count("Out of memory"), 0);
    EXPECT_TRUE(app::HasMemoryReserve());
}

TEST_F(CountedMemory, PluginExportsShareTheCount) {
    const int32_t before = app::LiveBlockCount();
    void* a = cExMalloc(64);
    void* b = TrackedAlloc(64);
    ASSERT_NE(a, nullptr);
    TrackedFree(a);
    cExFree(b);
    EXPECT_EQ(app::LiveBlockCount(), before);
    EXPECT_EQ(cExMalloc(-1), nullptr);
    EXPECT_EQ(app::LiveBlockCount(), before);
}

TEST_F(CountedMemory, FirstFailureReportsOnceOnTheMainThread) {
    void* warm = TrackedAlloc(16);  // takes the reserve
    EXPECT_TRUE(app::HasMemoryReserve());
    const int32_t before = app::LiveBlockCount();

    EXPECT_EQ(TrackedAlloc(kFailingSize), nullptr);
    EXPECT_FALSE(app::HasMemoryReserve());
    EXPECT_EQ(app::LiveBlockCount(), before + 1);  // the failed request is counted
    EXPECT_EQ(app_test::LogRecorder::Count("Out of memory, requested 987654 bytes"), 1);
    EXPECT_EQ(app_test::LogRecorder::Count("Call stack info:"), 1);
    ASSERT_EQ(hooks_.boxes.size(), 1u);
    EXPECT_EQ(hooks_.boxes[0].caption, ui::GetLocalizedText("FATAL_ERROR"));
    EXPECT_EQ(hooks_.boxes[0].text, ui::GetLocalizedText("OUT_OFMEM"));
    EXPECT_EQ(hooks_.boxes[0].kind, 2);
    EXPECT_TRUE(TakeSaveOffer());

    // Later failures are silent; the reserve is not taken again.
    EXPECT_EQ(TrackedAlloc(kFailingSize), nullptr);
    void* later = TrackedAlloc(16);
    EXPECT_EQ(app_test::LogRecorder::Count("Out of memory"), 1);
    EXPECT_EQ(hooks_.boxes.size(), 1u);
    EXPECT_FALSE(TakeSaveOffer());
    EXPECT_FALSE(app::HasMemoryReserve());
    EXPECT_FALSE(app::ServicePendingOutOfMemory());
    TrackedFree(later);
    TrackedFree(warm);
}

TEST_F(CountedMemory, FailureOnAWorkerLeavesTheBoxToTheMainThread) {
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
    EXPECT_FALSE(TakeSaveOffer());

    EXPECT_TRUE(app::ServicePendingOutOfMemory());
    EXPECT_EQ(hooks_.boxes.size(), 1u);
    EXPECT_TRUE(TakeSaveOffer());
    EXPECT_FALSE(app::ServicePendingOutOfMemory());
}

}  // namespace

namespace {

// Minor page faults of this process so far.
long PageFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// A frame's worth of memory as a software renderer takes it: 96 MB in
// blocks of 64 KB, every page written, then all freed. Returns the page
// faults the round took.
long FrameRound() {
    constexpr size_t kBlock = 64 << 10, kBlocks = 1536;
    std::vector<char*> blocks(kBlocks);
    const long before = PageFaults();
    for (char*& b : blocks) {
        b = static_cast<char*>(std::malloc(kBlock));
        for (size_t i = 0; i < kBlock; i += 4096) b[i] = char(i);
    }
    const long taken = PageFaults() - before;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
    return taken;
}

}  // namespace

// Frame after frame the same memory is taken and freed: with the program's
// heap policy the second frame finds its pages in the heap (a frame of 24,576
// pages faulted them all in again before), and once the program rests the
// pages go back to the system, so that the next frame faults them in anew.
TEST(HeapPolicy, FramesReuseFreedPagesAndRestGivesThemBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's heap takes the place of the C library's, whose policy this is";
#endif
    app::KeepFreedHeapForReuse();
    constexpr long kPages = 1536 * 16;
    FrameRound();
    EXPECT_LT(FrameRound(), kPages / 10) << "the second frame faulted its pages in again";
    app::ReturnFreedHeap();
    EXPECT_GT(FrameRound(), kPages / 2) << "the rest kept the freed pages";
    // The policy holds after the give-back.
    EXPECT_LT(FrameRound(), kPages / 10);
}
