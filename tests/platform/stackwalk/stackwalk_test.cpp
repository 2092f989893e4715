#include "platform/stackwalk/stackwalk.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Two pages: the first unreadable, the second readable.
struct GuardedPages {
    GuardedPages() {
        page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        base = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base, page, PROT_NONE);
    }
    ~GuardedPages() { munmap(base, 2 * page); }
    char* Readable() const { return base + page; }
    char* Unreadable() const { return base; }
    size_t page;
    char* base;
};

TEST(SafeRead, ReadsReadableMemoryAndRefusesTheRest) {
    GuardedPages pages;
    std::memcpy(pages.Readable(), "abcdefgh", 8);
    char out[8];
    EXPECT_TRUE(stackwalk::SafeRead(pages.Readable(), out, 8));
    EXPECT_EQ(std::memcmp(out, "abcdefgh", 8), 0);
    EXPECT_FALSE(stackwalk::SafeRead(pages.Unreadable(), out, 8));
    // A read that runs from the unreadable page into the readable one.
    EXPECT_FALSE(stackwalk::SafeRead(pages.Readable() - 4, out, 8));
    EXPECT_FALSE(stackwalk::SafeRead(nullptr, out, 1));
    uintptr_t word;
    EXPECT_FALSE(stackwalk::SafeReadWord(16, &word));
}

TEST(WalkFrames, FollowsLinksAndStopsAtUnreadableWords) {
    GuardedPages pages;
    const uintptr_t W = sizeof(uintptr_t);
    // frame 0 -> frame 1 -> a frame whose link word is unreadable but whose
    // return address is readable (the link sits at the end of the bad page).
    uintptr_t* f0 = reinterpret_cast<uintptr_t*>(pages.Readable() + 64);
    uintptr_t* f1 = reinterpret_cast<uintptr_t*>(pages.Readable() + 256);
    uintptr_t last = reinterpret_cast<uintptr_t>(pages.Readable()) - W;
    f0[0] = reinterpret_cast<uintptr_t>(f1);
    f0[1] = 0x1111;
    f1[0] = last;
    f1[1] = 0x2222;
    *reinterpret_cast<uintptr_t*>(pages.Readable()) = 0x3333;  // return word of the last frame
    uintptr_t out[8] = {};
    EXPECT_EQ(stackwalk::WalkFrames(reinterpret_cast<uintptr_t>(f0), out, 8), 2);
    EXPECT_EQ(out[0], 0x1111u);
    EXPECT_EQ(out[1], 0x2222u);
    EXPECT_EQ(out[2], 0x3333u);  // stored but not counted
    // The maximum bounds the walk; an unreadable start gives nothing.
    EXPECT_EQ(stackwalk::WalkFrames(reinterpret_cast<uintptr_t>(f0), out, 1), 1);
    EXPECT_EQ(stackwalk::WalkFrames(reinterpret_cast<uintptr_t>(pages.Unreadable()), out, 8), 0);
    // A chain that loops is bounded by the maximum too.
    f1[0] = reinterpret_cast<uintptr_t>(f0);
    EXPECT_EQ(stackwalk::WalkFrames(reinterpret_cast<uintptr_t>(f0), out, 8), 8);
}

std::atomic<bool> g_stop{false};
std::atomic<bool> g_spinning{false};

extern "C" __attribute__((noinline)) void StackwalkTestSpin() {
    g_spinning = true;
    while (!g_stop.load()) asm volatile("" ::: "memory");
}

class Recorder : public stackwalk::StackWalker {
public:
    std::vector<stackwalk::CallstackEntry> entries;

protected:
    void OnCallstackEntry(const stackwalk::CallstackEntry& e) override { entries.push_back(e); }
};

TEST(StackWalker, SamplesAnotherThreadAndNamesItsFunctions) {
    g_stop = false;
    g_spinning = false;
    std::thread t(StackwalkTestSpin);
    while (!g_spinning) std::this_thread::yield();
    Recorder walker;
    walker.LoadModules();
    ASSERT_TRUE(walker.ShowCallstack(t.native_handle()));
    g_stop = true;
    t.join();
    ASSERT_FALSE(walker.entries.empty());
    EXPECT_EQ(walker.entries[0].function, "StackwalkTestSpin");
    EXPECT_EQ(walker.entries[0].line, -1);
    EXPECT_GE(walker.entries[0].functionDisplacement, 0);
    EXPECT_FALSE(walker.entries[0].module.empty());
}

TEST(StackWalker, WalksTheCallingThread) {
    Recorder walker;
    ASSERT_TRUE(walker.ShowCallstack(pthread_self()));
    EXPECT_FALSE(walker.entries.empty());
}

TEST(LookupSymbol, DemanglesAndFindsModules) {
    stackwalk::Symbol sym;
    ASSERT_TRUE(stackwalk::LookupSymbol(reinterpret_cast<uintptr_t>(&stackwalk::LookupSymbol) + 1, &sym));
    EXPECT_EQ(sym.function, "stackwalk::LookupSymbol(unsigned long, stackwalk::Symbol*)");
    EXPECT_EQ(sym.functionStart, reinterpret_cast<uintptr_t>(&stackwalk::LookupSymbol));
    EXPECT_FALSE(stackwalk::LookupSymbol(16, &sym));
}

}  // namespace
