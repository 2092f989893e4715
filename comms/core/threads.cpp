#include "comms/core/threads.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace comms {

namespace {

struct ThreadRecord {
    pthread_t thread{};
    ThreadFunction function = nullptr;
    void* parameter = nullptr;
};

void* ThreadEntry(void* p) {
    auto* r = static_cast<ThreadRecord*>(p);
    r->function(r->parameter);
    return nullptr;
}

}  // namespace

ThreadHandle ThreadStart(ThreadFunction function, void* parameter, bool timeCritical) {
    if (!function) return nullptr;
    auto* r = new ThreadRecord;
    r->function = function;
    r->parameter = parameter;
    int err = EPERM;
    if (timeCritical) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        sched_param sp{};
        sp.sched_priority = sched_get_priority_max(SCHED_FIFO);
        pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
        pthread_attr_setschedpolicy(&attr, SCHED_FIFO);
        pthread_attr_setschedparam(&attr, &sp);
        err = pthread_create(&r->thread, &attr, ThreadEntry, r);
        pthread_attr_destroy(&attr);
    }
    // Not asked for, or refused (no real-time rights): normal priority.
    if (err != 0) err = pthread_create(&r->thread, nullptr, ThreadEntry, r);
    if (err != 0) {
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
