#include "platform/mkl/solver_threads.h"

#include <dlfcn.h>

#include <cstdlib>

namespace mkl {

namespace {

template <class F>
F Find(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

bool KeepBlasOnOneThread() {
    static const bool one = [] {
        if (std::getenv("OPENBLAS_NUM_THREADS")) return false;
        auto set = Find<void (*)(int)>("openblas_set_num_threads");
        if (!set) return false;
        set(1);
        // The threads it started when it loaded are no longer given work;
        // ending them now spares their polling. (A later call that asks for
        // more threads starts them again.)
        if (auto shutdown = Find<int (*)()>("blas_thread_shutdown_")) shutdown();
        return true;
    }();
    return one;
}

namespace {

// Every executable that can reach the solvers holds this object, so the BLAS
// is on one thread from before main, ahead of any work.
[[gnu::constructor]] void BlasThreadsAtStartUp() { KeepBlasOnOneThread(); }

}  // namespace

SerialOpenMp::SerialOpenMp() {
    static const bool user = std::getenv("OMP_MAX_ACTIVE_LEVELS") != nullptr;
    static auto* set = Find<void (*)(int)>("omp_set_max_active_levels");
    static auto* get = Find<int (*)()>("omp_get_max_active_levels");
    if (user || !set || !get) return;
    saved_ = get();
    if (saved_ == 0) return;
    set_ = set;
    set_(0);
}

SerialOpenMp::~SerialOpenMp() {
    if (set_) set_(saved_);
}

}  // namespace mkl
