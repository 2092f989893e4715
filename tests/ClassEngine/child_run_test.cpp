// Work run in a child process: its answer comes back, and a crash, a run
// away allocation or a hang ends the child, never the caller.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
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
        {"huge block", {uint64_t(96) << 20, 30.0},
         [](std::string& a) {
             std::vector<char> block(size_t(1) << 30, 'x');
             a = block.back();
             return true;
         },
         Outcome::OutOfMemory},
        // Touched memory past the limit, in pieces that each succeed: the
        // watch on the resident size ends it.
        {"memory", {uint64_t(96) << 20, 30.0, false},
         [](std::string&) {
             std::vector<char*> blocks;
             for (int i = 0; i < 64; ++i) {
                 char* b = static_cast<char*>(std::malloc(16 << 20));
                 if (!b) return false;
                 std::memset(b, i + 1, 16 << 20);
                 blocks.push_back(b);
             }
             return true;
         },
         Outcome::OutOfMemory},
        {"time", {uint64_t(1) << 30, 0.3},
         [](std::string&) {
             for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
             return true;
         },
         Outcome::OutOfTime},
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

}  // namespace
