// The replacement operator new and delete: every form goes through the
// counted allocator, from any thread, beside libraries that use malloc.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "ClassEngine/child_run.h"
#include "app/services/memory.h"

namespace {

// Keeps the compiler from pairing a new with its delete and dropping both.
__attribute__((noinline)) void Escape(void* p) { asm volatile("" : : "r"(p) : "memory"); }

TEST(ReplacedOperators, EveryFormIsCounted) {
    const int32_t before = app::LiveBlockCount();
    int* one = new int(7);
    int* many = new int[100];
    int* quiet = new (std::nothrow) int(3);
    char* quietMany = new (std::nothrow) char[10];
    for (void* p : {static_cast<void*>(one), static_cast<void*>(many), static_cast<void*>(quiet),
                    static_cast<void*>(quietMany)})
        Escape(p);
    EXPECT_EQ(app::LiveBlockCount(), before + 4);
    delete one;
    delete[] many;
    operator delete(quiet, std::nothrow);
    operator delete[](quietMany, std::nothrow);
    EXPECT_EQ(app::LiveBlockCount(), before);
    int* nothing = nullptr;
    delete nothing;
    EXPECT_EQ(app::LiveBlockCount(), before);
}

TEST(ReplacedOperators, BlocksAreMallocBlocks) {
    const int32_t before = app::LiveBlockCount();
    // A block from new may be given back through TrackedFree and the reverse.
    char* a = new char[16];
    Escape(a);
    TrackedFree(a);
    void* b = TrackedAlloc(24);
    operator delete(b);
    EXPECT_EQ(app::LiveBlockCount(), before);
    // Library allocations through malloc pass by the count untouched.
    char* s = strdup("text");
    std::free(s);
    EXPECT_EQ(app::LiveBlockCount(), before);
}

TEST(ReplacedOperators, ContainersOnManyThreads) {
    std::vector<std::thread> threads;
    threads.reserve(8);
    const int32_t before = app::LiveBlockCount();
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int round = 0; round < 50; ++round) {
                std::map<int, std::string> m;
                for (int i = 0; i < 100; ++i) m[i] = std::string(40, static_cast<char>('a' + t));
                auto shared = std::make_shared<std::vector<int>>(1000, t);
                ASSERT_EQ((*shared)[999], t);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(app::LiveBlockCount(), before);
}

TEST(ReplacedOperators, OverAlignedTypes) {
    struct alignas(128) Wide {
        char bytes[128];
    };
    auto* w = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % 128, 0u);
    delete w;
}

}  // namespace

// In a child process that reads a foreign file, a request the system
// refuses ends the child as out of memory at once: the box and the save
// offer belong to the program that made it.
TEST(ReplacedOperators, AFailedRequestInAChildEndsItAsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator answers the request in place of the program's";
#endif
    const childrun::Result r = childrun::Run({uint64_t(256) << 20, 30.0}, [](std::string& answer) {
        char* huge = new (std::nothrow) char[size_t(1) << 34];
        answer = huge ? "allocated" : "null";
        return true;
    });
    EXPECT_EQ(int(r.outcome), int(childrun::Outcome::OutOfMemory)) << childrun::Describe(r) << " " << r.output;
}
