#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/hooks.h"
#include "ClassEngine/spinlock.h"
#include "tests/support/recording_hooks.h"

TEST(Hooks, EmptySlotsTakeTheQuietPath) {
    hooks::Table saved = hooks::Get();
    hooks::Get() = hooks::Table{};
    hooks::ReportAssertion("f", 1, "x");
    hooks::Log("nobody listens %d", 1);
    EXPECT_EQ(hooks::MessageBox("c", "t", 0), -1);
    hooks::Get() = saved;
}

TEST(Hooks, RecordersSeeEveryCall) {
    testing_support::RecordingHooks rec;
    rec.boxAnswer = 2;
    int n = 0;
    QUIL_CHECK("ClassEngine/dynarray", n != 0);
    QUIL_CHECK("ClassEngine/dynarray", n == 0);
    hooks::Log("value %d", 42);
    EXPECT_EQ(hooks::MessageBox("Class engine error", "text", 2), 2);
    ASSERT_EQ(rec.assertions.size(), 1u);
    EXPECT_EQ(rec.assertions[0].file, "ClassEngine/dynarray");
    EXPECT_EQ(rec.assertions[0].expr, "n != 0");
    EXPECT_TRUE(rec.Logged("value 42"));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].caption, "Class engine error");
}

TEST(SpinLock, EightThreadsCountExactly) {
    std::atomic<uint8_t> lock{0};
    long total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100000; ++i) {
                SpinLock::Scoped guard(&lock);
                ++total;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(total, 800000);
    EXPECT_EQ(lock.load(), 0);
}
