#include "comms/core/threads.h"

#include "comms/core/mainloop.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace comms {

namespace {

struct ThreadRecord {
    pthread_t thread{};
};

// What the new thread runs; the thread itself frees it, so the handle may be
// killed and freed before the thread got going.
struct ThreadStartInfo {
    ThreadFunction function = nullptr;
    void* parameter = nullptr;
};

// Runs when a thread ends, also when it was killed. The address sanitizer does
// not see the forced unwinding of a cancelled thread, so the frames that were
// live stay marked and the thread's own exit code would trip over them: mark
// everything below this frame free again.
struct UnwindGuard {
#if defined(__SANITIZE_ADDRESS__)
    char* stackLow = nullptr;
    UnwindGuard() {
        pthread_attr_t attr;
        void* low = nullptr;
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstack(&attr, &low, &size);
            pthread_attr_destroy(&attr);
        }
        stackLow = static_cast<char*>(low);
    }
    ~UnwindGuard() {
        char* here = static_cast<char*>(__builtin_frame_address(0));
        if (stackLow && here > stackLow) __asan_unpoison_memory_region(stackLow, size_t(here - stackLow));
    }
#endif
};

void* ThreadEntry(void* p) {
    auto* info = static_cast<ThreadStartInfo*>(p);
    const ThreadFunction function = info->function;
    void* const parameter = info->parameter;
    delete info;
    // A new thread runs on the process's processors, not only on the
    // processor its starter (the pinned main thread) is kept on.
    UseProcessAffinity();
    [[maybe_unused]] UnwindGuard guard;
    function(parameter);
    return nullptr;
}

}  // namespace

ThreadHandle ThreadStart(ThreadFunction function, void* parameter, bool timeCritical) {
    if (!function) return nullptr;
    auto* r = new ThreadRecord;
    auto* info = new ThreadStartInfo{function, parameter};
    int err = EPERM;
    if (timeCritical) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        sched_param sp{};
        sp.sched_priority = sched_get_priority_max(SCHED_FIFO);
        pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
        pthread_attr_setschedpolicy(&attr, SCHED_FIFO);
        pthread_attr_setschedparam(&attr, &sp);
        err = pthread_create(&r->thread, &attr, ThreadEntry, info);
        pthread_attr_destroy(&attr);
    }
    // Not asked for, or refused (no real-time rights): normal priority.
    if (err != 0) err = pthread_create(&r->thread, nullptr, ThreadEntry, info);
    if (err != 0) {
        delete info;
        delete r;
        return nullptr;
    }
    return r;
}

void ThreadJoin(ThreadHandle* slot) {
    if (!slot || !*slot) return;
    auto* r = static_cast<ThreadRecord*>(*slot);
    pthread_join(r->thread, nullptr);
    delete r;
    *slot = nullptr;
}

void ThreadKill(ThreadHandle* slot) {
    if (!slot || !*slot) return;
    auto* r = static_cast<ThreadRecord*>(*slot);
    // POSIX has no immediate termination: the thread ends at its next
    // cancellation point (sleeps, waits, I/O) and is reaped by the system.
    pthread_cancel(r->thread);
    pthread_detach(r->thread);
    delete r;
    *slot = nullptr;
}

void SleepMs(int milliseconds) {
    if (milliseconds <= 0) {
        sched_yield();
        return;
    }
    timespec ts{milliseconds / 1000, long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int GetCpuCount() {
    // The cache is atomic: two first calls at once may both compute it, but
    // neither reads a torn or unsynchronised value.
    static std::atomic<int> cached{0};
    int n = cached.load(std::memory_order_relaxed);
    if (n > 0) return n;
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    n = online > 0 ? int(online) : 1;
    cached.store(n, std::memory_order_relaxed);
    return n;
}

void MutexCreate(MutexHandle* slot) {
    if (!slot) return;
    auto* m = new pthread_mutex_t;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Its holder may take it again, as with the platform mutexes the callers
    // were written for (a nested lock would otherwise hang the thread).
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
    *slot = m;
}

void MutexLock(MutexHandle* slot) {
    if (slot && *slot) pthread_mutex_lock(static_cast<pthread_mutex_t*>(*slot));
}

void MutexUnlock(MutexHandle* slot) {
    if (slot && *slot) pthread_mutex_unlock(static_cast<pthread_mutex_t*>(*slot));
}

void MutexClose(MutexHandle* slot) {
    if (!slot || !*slot) return;
    MutexFree(slot);
    *slot = nullptr;
}

void MutexFree(MutexHandle* slot) {
    if (!slot || !*slot) return;
    auto* m = static_cast<pthread_mutex_t*>(*slot);
    pthread_mutex_destroy(m);
    delete m;
}

}  // namespace comms
