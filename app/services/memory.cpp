#include "app/services/memory.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>

#include "ClassEngine/child_run.h"
#include "ClassEngine/hooks.h"
#include "ui/file_commands/exit_commands.h"
#include "app/reports/call_stack.h"
#include "comms/core/log.h"
#include "ui/kit/localized_text.h"

namespace {

// The live-block count, kept per thread so that the fast path touches no
// shared cache line: each thread counts in its own thread-local word (it alone
// writes it), and registers the word in a table that readers add up. When the
// thread ends its word is folded into g_retired; allocations after that, and
// threads beyond the table, count in g_overflow with an atomic add.
constexpr int kCountSlots = 1024;

struct ThreadCount {
    std::atomic<int32_t> value{0};
    uint8_t state = 0;  // 0 not registered, 1 registered, 2 counts in g_overflow
};

__attribute__((tls_model("initial-exec"))) constinit thread_local ThreadCount t_count;

constinit std::atomic<int32_t>* g_slots[kCountSlots] = {};
constinit std::atomic<uint8_t> g_slotsLock{0};
constinit std::atomic<int32_t> g_retired{0};
constinit std::atomic<int32_t> g_overflow{0};
constinit std::atomic<int> g_keyState{0};  // 0 none, 1 creating, 2 ready
pthread_key_t g_key;

void LockSlots() {
    uint8_t expected = 0;
    while (!g_slotsLock.compare_exchange_weak(expected, 1, std::memory_order_acquire)) expected = 0;
}
void UnlockSlots() { g_slotsLock.store(0, std::memory_order_release); }

void ReleaseSlot(void* arg) {
    int slot = static_cast<int>(reinterpret_cast<intptr_t>(arg)) - 1;
    LockSlots();
    if (slot >= 0 && slot < kCountSlots && g_slots[slot] == &t_count.value) {
        g_retired.fetch_add(t_count.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
        g_slots[slot] = nullptr;
    }
    t_count.value.store(0, std::memory_order_relaxed);
    t_count.state = 2;  // the thread is ending: its word may go away at any time
    UnlockSlots();
}

bool EnsureKey() {
    int state = g_keyState.load(std::memory_order_acquire);
    if (state == 2) return true;
    int expected = 0;
    if (g_keyState.compare_exchange_strong(expected, 1)) {
        if (pthread_key_create(&g_key, ReleaseSlot) != 0) {
            g_keyState.store(0);
            return false;
        }
        g_keyState.store(2, std::memory_order_release);
        return true;
    }
    while ((state = g_keyState.load(std::memory_order_acquire)) == 1) {
    }
    return state == 2;
}

__attribute__((noinline)) void CountAddSlow(int32_t delta) {
    if (t_count.state == 0) {
        t_count.state = 2;
        if (EnsureKey()) {
            LockSlots();
            for (int i = 0; i < kCountSlots; ++i) {
                if (!g_slots[i]) {
                    g_slots[i] = &t_count.value;
                    t_count.state = 1;
                    pthread_setspecific(g_key, reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)));
                    break;
                }
            }
            UnlockSlots();
        }
    }
    if (t_count.state == 1) {
        t_count.value.store(t_count.value.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
        return;
    }
    g_overflow.fetch_add(delta, std::memory_order_relaxed);
}

inline void CountAdd(int32_t delta) {
    if (__builtin_expect(t_count.state == 1, 1)) {
        t_count.value.store(t_count.value.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
        return;
    }
    CountAddSlow(delta);
}

constinit std::atomic<void*> g_reserve{nullptr};
constinit std::atomic<uint8_t> g_firstFailureArmed{1};
constinit std::atomic<uint8_t> g_pendingBox{0};
constinit std::atomic<app::MallocFunction> g_malloc{nullptr};
constinit std::atomic<bool> g_mainSet{false};
pthread_t g_mainThread;

void ShowOutOfMemoryBox() {
    std::string text = ui::GetLocalizedText("OUT_OFMEM");
    std::string caption = ui::GetLocalizedText("FATAL_ERROR");
    hooks::MessageBox(caption.c_str(), text.c_str(), 2);
    ui::OfferSaveAfterCrash();
}

void OutOfMemoryReport(size_t size) {
    std::free(g_reserve.load());  // the pointer stays: the reserve is never taken again
    // The size is written whole: a request of 2 GB or more would come out
    // negative or cut through a 32-bit conversion.
    comms::LogMessage("Out of memory, requested %llu bytes", static_cast<unsigned long long>(size));
    app::LogCallStack();
    if (app::IsMainThread())
        ShowOutOfMemoryBox();
    else
        g_pendingBox.store(1);  // a box and a save belong to the main thread
}

}  // namespace

namespace {

// Set while the reserve is still to be taken or a test replaced malloc.
alignas(128) constinit std::atomic<bool> g_slowPath{true};

void UpdateSlowPath() {
    g_slowPath.store(g_reserve.load() == nullptr || g_malloc.load() != nullptr);
}

__attribute__((noinline)) void* Failed(size_t size) {
    // A child process reading a foreign file ends here; the program that
    // made it reports the file as one that cannot be read.
    if (size != 0 && childrun::InChild()) childrun::EndChildOutOfMemory();
    if (size != 0 && g_firstFailureArmed.load(std::memory_order_relaxed) && g_firstFailureArmed.exchange(0))
        OutOfMemoryReport(size);
    return nullptr;
}

__attribute__((noinline)) void* SlowAlloc(size_t size) {
    app::MallocFunction fn = g_malloc.load();
    if (!g_reserve.load()) {
        void* block = fn ? fn(app::kMemoryReserveBytes) : std::malloc(app::kMemoryReserveBytes);
        void* none = nullptr;
        if (block && !g_reserve.compare_exchange_strong(none, block)) std::free(block);
        UpdateSlowPath();
    }
    void* p = fn ? fn(size) : std::malloc(size);
    return p ? p : Failed(size);
}

}  // namespace

// The fast paths keep no frame of their own (a walk from the slow paths
// passes straight to the caller's frame): one counter update and the call.
// Clang has no such attribute; its builds (the fuzz targets) keep the frame.
#if defined(__clang__)
#define QUIL_NO_FRAME
#else
#define QUIL_NO_FRAME __attribute__((optimize("omit-frame-pointer")))
#endif
QUIL_NO_FRAME void* TrackedAlloc(size_t size) {
    CountAdd(1);
    if (__builtin_expect(g_slowPath.load(std::memory_order_relaxed), 0)) return SlowAlloc(size);
    void* p = std::malloc(size);
    if (__builtin_expect(p == nullptr, 0)) return Failed(size);
    return p;
}

QUIL_NO_FRAME void TrackedFree(void* p) {
    if (!p) return;
    CountAdd(-1);
    std::free(p);
}

void* cExMalloc(int size) {
    // A negative size from a plug-in is a fault of its own arithmetic: taken
    // as a size it would be a request of some 4 GB that fails and brings up
    // the out-of-memory box and the save offer for nothing.
    if (size < 0) return nullptr;
    return TrackedAlloc(static_cast<size_t>(size));
}

void cExFree(void* p) { TrackedFree(p); }

namespace app {

int32_t LiveBlockCount() {
    LockSlots();
    int32_t sum = g_retired.load(std::memory_order_relaxed) + g_overflow.load(std::memory_order_relaxed);
    for (std::atomic<int32_t>* slot : g_slots)
        if (slot) sum += slot->load(std::memory_order_relaxed);
    UnlockSlots();
    return sum;
}

void SetMainThread() {
    g_mainThread = pthread_self();
    g_mainSet.store(true, std::memory_order_release);
}

bool IsMainThread() {
    return !g_mainSet.load(std::memory_order_acquire) || pthread_equal(g_mainThread, pthread_self());
}

bool ServicePendingOutOfMemory() {
    if (!IsMainThread() || !g_pendingBox.exchange(0)) return false;
    ShowOutOfMemoryBox();
    return true;
}

void SetMallocForTesting(MallocFunction fn) {
    g_malloc.store(fn);
    UpdateSlowPath();
}

void ResetOutOfMemoryForTesting() {
    void* reserve = g_reserve.exchange(nullptr);
    if (g_firstFailureArmed.load()) std::free(reserve);  // a released reserve is gone already
    g_firstFailureArmed.store(1);
    g_pendingBox.store(0);
    UpdateSlowPath();
}

// Above the trim threshold the free top of the heap goes back to the system.
constexpr int kKeptHeapTop = 1 << 29;
// The largest threshold the heap takes for blocks served by their own
// mapping; larger blocks still map and unmap.
constexpr int kLargestHeapBlock = 32 << 20;

void KeepFreedHeapForReuse() {
    mallopt(M_TRIM_THRESHOLD, kKeptHeapTop);
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
}

void ReturnFreedHeap() { malloc_trim(0); }

bool HasMemoryReserve() { return g_reserve.load() != nullptr && g_firstFailureArmed.load() != 0; }

}  // namespace app
