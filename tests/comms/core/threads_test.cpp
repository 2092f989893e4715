/*
 * Checks the thread and mutex wrappers with real threads: starting, joining, killing, recursive
 * locking and the processor count. Handles live in caller-owned slots that join, kill and close
 * set back to null. The tests check those slots as well as the work done, since a null slot is
 * what makes a repeated call harmless.
 */
#include "comms/core/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The value is a plain int, so it may change only while the mutex is held.
struct Counter {
    comms::MutexHandle mutex = nullptr;
    int value = 0;
};

uint32_t AddMany(void* p) {
    auto* c = static_cast<Counter*>(p);
    for (int i = 0; i < 10000; ++i) {
        comms::MutexLock(&c->mutex);
        comms::MutexLock(&c->mutex);  // the owner may lock again
        ++c->value;
        // Each lock needs its own unlock; other threads can get in only after the second one.
        comms::MutexUnlock(&c->mutex);
        comms::MutexUnlock(&c->mutex);
    }
    return 0;
}

TEST(Threads, StartJoinUnderMutex) {
    Counter c;
    comms::MutexCreate(&c.mutex);
    ASSERT_NE(c.mutex, nullptr);
    comms::ThreadHandle threads[4] = {};
    for (int i = 0; i < 4; ++i) threads[i] = comms::ThreadStart(AddMany, &c, i == 0);  // one asks for time-critical
    for (auto& t : threads) {
        ASSERT_NE(t, nullptr);
        comms::ThreadJoin(&t);
        EXPECT_EQ(t, nullptr);
    }
    // Four threads add 10000 each, so a lost update would show as a smaller sum.
    EXPECT_EQ(c.value, 40000);
    comms::ThreadHandle empty = nullptr;
    comms::ThreadJoin(&empty);  // an empty slot is left alone
    comms::MutexClose(&c.mutex);
    EXPECT_EQ(c.mutex, nullptr);
    comms::MutexClose(&c.mutex);
}

uint32_t SleepForever(void* p) {
    // The flag is raised before the first sleep, so the test does not kill a thread that has yet
    // to run.
    static_cast<std::atomic<bool>*>(p)->store(true);
    for (;;) comms::SleepMs(5);
    return 0;
}

TEST(Threads, KillEndsASleepingThreadAndZeroesTheSlot) {
    std::atomic<bool> started{false};
    comms::ThreadHandle t = comms::ThreadStart(SleepForever, &started, false);
    ASSERT_NE(t, nullptr);
    while (!started) comms::SleepMs(1);
    comms::ThreadKill(&t);
    EXPECT_EQ(t, nullptr);
}

TEST(Threads, CpuCountIsCachedAndAtLeastOne) {
    std::vector<std::thread> ts;
    // The starting values lie outside the expected range, so the first count read replaces both.
    std::atomic<int> lowest{1 << 30}, highest{0};
    for (int i = 0; i < 8; ++i)
        ts.emplace_back([&] {
            int n = comms::GetCpuCount();
            int cur = lowest.load();
            // A failed exchange reloads cur, so the loop tests again against the newest minimum.
            while (n < cur && !lowest.compare_exchange_weak(cur, n)) {
            }
            cur = highest.load();
            while (n > cur && !highest.compare_exchange_weak(cur, n)) {
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_GE(lowest.load(), 1);
    // Equal extremes mean that all eight threads got the same count.
    EXPECT_EQ(lowest.load(), highest.load());
}

}  // namespace
