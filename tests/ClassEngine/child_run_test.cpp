// Work run in a child process: its answer comes back, and a crash, a run
// away allocation or a hang ends the child, never the caller.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "ClassEngine/child_run.h"

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

namespace {

using childrun::Outcome;

// Plain works of a request, as a reader spawner runs them.
int g_stateAfterStart = 0;

bool Reverse(const char* request, size_t size, std::string& answer) {
    answer.assign(request, size);
    std::reverse(answer.begin(), answer.end());
    return true;
}
bool Refuse(const char*, size_t, std::string& answer) {
    answer = "x";
    return false;
}
bool Crash(const char*, size_t, std::string&) {
    std::raise(SIGSEGV);
    return true;
}
bool Throw(const char*, size_t, std::string&) { throw 7; }
bool HugeBlock(const char*, size_t, std::string& answer) {
    std::vector<char> block(size_t(1) << 30, 'x');
    answer = block.back();
    return true;
}
bool TouchMemory(const char*, size_t, std::string&) {
    std::vector<char*> blocks;
    for (int i = 0; i < 64; ++i) {
        char* b = static_cast<char*>(std::malloc(16 << 20));
        if (!b) return false;
        std::memset(b, i + 1, 16 << 20);
        blocks.push_back(b);
    }
    return true;
}
bool Hang(const char*, size_t, std::string&) {
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}
bool TellState(const char*, size_t, std::string& answer) {
    answer = std::to_string(g_stateAfterStart);
    return true;
}

TEST(ChildRunTest, AnswersComeBackAndFaultsEndOnlyTheChild) {
    int counter = 0;
    struct Case {
        const char* what;
        childrun::Limits limits;
        std::function<bool(std::string&)> work;
        Outcome outcome;
    };
    const std::string big(3 << 20, 'q');  // more than a pipe holds at once
    const Case cases[] = {
        {"answer", {}, [&](std::string& a) { a = big; ++counter; return true; }, Outcome::Done},
        {"refusal", {}, [](std::string& a) { a = "x"; return false; }, Outcome::Refused},
        {"crash", {}, [](std::string&) { std::raise(SIGSEGV); return true; }, Outcome::Crashed},
        {"abort", {}, [](std::string&) -> bool { std::abort(); }, Outcome::Crashed},
        {"throws", {}, [](std::string&) -> bool { throw 7; }, Outcome::Crashed},
        // One block past the limit fails at once.
        {"huge block", {uint64_t(96) << 20, 30.0}, [](std::string& a) { return HugeBlock(nullptr, 0, a); },
         Outcome::OutOfMemory},
        // Touched memory past the limit, in pieces that each succeed: the
        // watch on the resident size ends it.
        {"memory", {uint64_t(96) << 20, 30.0, false}, [](std::string& a) { return TouchMemory(nullptr, 0, a); },
         Outcome::OutOfMemory},
        {"time", {uint64_t(1) << 30, 0.3}, [](std::string& a) { return Hang(nullptr, 0, a); }, Outcome::OutOfTime},
    };
    for (const Case& c : cases) {
        const childrun::Result r = childrun::Run(c.limits, c.work);
        // Under the address sanitizer a block its allocator cannot map ends
        // the child through the sanitizer's report, as a crash.
        if (kAddressSanitizer && c.outcome == Outcome::OutOfMemory && r.outcome == Outcome::Crashed) continue;
        EXPECT_EQ(int(r.outcome), int(c.outcome)) << c.what << ": " << childrun::Describe(r);
        if (c.outcome == Outcome::Done) {
            EXPECT_EQ(r.output, big);
        } else {
            EXPECT_TRUE(r.output.empty()) << c.what;
        }
    }
    // What the work changed stays in the child.
    EXPECT_EQ(counter, 0);
    EXPECT_FALSE(childrun::InChild());
}

// Each work through the reader spawner and, with none, as a fork of the
// caller: the same outcomes, the answer made of the request alone.
TEST(ChildRunTest, WorkOfARequestEndsAsForkedWorkDoes) {
    std::string request(3 << 20, 'a');  // more than a pipe holds at once
    for (size_t i = 0; i < request.size(); ++i) request[i] = char('a' + (i * 7 + i / 4096) % 26);
    const std::string reversed(request.rbegin(), request.rend());
    struct Case {
        const char* what;
        childrun::Limits limits;
        childrun::Work work;
        Outcome outcome;
    };
    const Case cases[] = {
        {"answer", {}, Reverse, Outcome::Done},
        {"refusal", {}, Refuse, Outcome::Refused},
        {"crash", {}, Crash, Outcome::Crashed},
        {"throws", {}, Throw, Outcome::Crashed},
        {"huge block", {uint64_t(96) << 20, 30.0}, HugeBlock, Outcome::OutOfMemory},
        {"memory", {uint64_t(96) << 20, 30.0, false}, TouchMemory, Outcome::OutOfMemory},
        {"time", {uint64_t(1) << 30, 0.3}, Hang, Outcome::OutOfTime},
    };
    for (bool spawner : {true, false}) {
        if (spawner) {
            ASSERT_TRUE(childrun::StartSpawner());
        }
        ASSERT_EQ(childrun::HaveSpawner(), spawner);
        for (const Case& c : cases) {
            const childrun::Result r = childrun::RunWork(c.limits, c.work, request.data(), request.size());
            const std::string where = std::string(c.what) + (spawner ? " (spawner)" : " (fork)");
            if (kAddressSanitizer && c.outcome == Outcome::OutOfMemory && r.outcome == Outcome::Crashed) continue;
            EXPECT_EQ(int(r.outcome), int(c.outcome)) << where << ": " << childrun::Describe(r);
            if (c.outcome == Outcome::Done) {
                EXPECT_TRUE(r.output == reversed) << where;
            } else {
                EXPECT_TRUE(r.output.empty()) << where;
            }
        }
        // The spawner stays in service after each of those ends.
        EXPECT_EQ(childrun::HaveSpawner(), spawner);
        childrun::StopSpawner();
    }
    EXPECT_FALSE(childrun::InChild());
}

// The work runs in a fork of the spawner: it sees the process as it was when
// the spawner started. A spawner that is gone is not waited for: the work
// then runs in a fork of the caller.
TEST(ChildRunTest, WorkSeesTheProcessAsTheSpawnerStartedIt) {
    g_stateAfterStart = 1;
    ASSERT_TRUE(childrun::StartSpawner());
    g_stateAfterStart = 2;
    childrun::Result r = childrun::RunWork({}, TellState, "", 0);
    ASSERT_EQ(int(r.outcome), int(Outcome::Done)) << childrun::Describe(r);
    EXPECT_EQ(r.output, "1");
    // Kill the spawner behind the caller's back: its process is the only
    // child that sleeps in a socket read.
    const std::string self = std::to_string(::getpid());
    std::ifstream children("/proc/" + self + "/task/" + self + "/children");
    std::vector<int> pids;
    for (int pid; children >> pid;) pids.push_back(pid);
    ASSERT_EQ(pids.size(), 1u);
    ASSERT_EQ(::kill(pids[0], SIGKILL), 0);
    r = childrun::RunWork({}, TellState, "", 0);
    ASSERT_EQ(int(r.outcome), int(Outcome::Done)) << childrun::Describe(r);
    EXPECT_EQ(r.output, "2");
    EXPECT_FALSE(childrun::HaveSpawner());
    r = childrun::RunWork({}, Reverse, "abc", 3);
    EXPECT_EQ(r.output, "cba");
    childrun::StopSpawner();
    g_stateAfterStart = 0;
}

}  // namespace
