#pragma once
// Thread use of the numerical libraries under the sparse solvers.
//
// The optimised BLAS (OpenBLAS) starts one thread per core when it loads and
// lets them poll for work for a while after every call; CHOLMOD's OpenMP
// loops (copies and clears inside each supernode) wake a team of polling
// threads for every supernode. On the program's systems both cost far more
// processor time than they save, and the program's own workers already run
// solves side by side. So the BLAS runs on the calling thread, and solves
// run their OpenMP regions on the calling thread alone.

namespace mkl {

// Sets the loaded BLAS to one thread and ends the threads it started when
// it loaded, unless OPENBLAS_NUM_THREADS asks for a count. Runs by itself
// before main in every program that links the solvers, and from the
// program's start-up; later calls do nothing. True when the BLAS now runs
// on one thread (false: the reference BLAS, which has no threads, or a
// count the user asked for).
bool KeepBlasOnOneThread();

// Scope: OpenMP parallel regions started by this thread while it lives run
// on this thread alone (no team is woken); the earlier setting comes back
// at its end. Nothing happens unless OpenMP is loaded, or when the user set
// OMP_MAX_ACTIVE_LEVELS.
class SerialOpenMp {
public:
    SerialOpenMp();
    ~SerialOpenMp();
    SerialOpenMp(const SerialOpenMp&) = delete;
    SerialOpenMp& operator=(const SerialOpenMp&) = delete;

private:
    void (*set_)(int) = nullptr;
    int saved_ = 0;
};

}  // namespace mkl
