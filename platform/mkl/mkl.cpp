#include "platform/mkl/mkl.h"

#include <slu_ddefs.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/mkl/solver_threads.h"

namespace mkl {

namespace {

// Checks 1-based compressed rows of an n x n matrix: row starts from 1,
// non-decreasing and ending at nonZeros + 1; columns from 1 to n, strictly
// increasing within each row, and at or right of the diagonal when
// upperOnly.
bool ValidRows(int n, const int* rowStart, const int* columns, int nonZeros, bool upperOnly) {
    if (n <= 0 || !rowStart || !columns || nonZeros < 0) return false;
    if (rowStart[0] != 1 || rowStart[n] != nonZeros + 1) return false;
    for (int r = 0; r < n; ++r) {
        const int begin = rowStart[r] - 1, end = rowStart[r + 1] - 1;
        if (begin < 0 || end < begin || end > nonZeros) return false;
        int previous = 0;
        for (int k = begin; k < end; ++k) {
            const int c = columns[k];
            if (c <= previous || c > n) return false;
            if (upperOnly && c < r + 1) return false;
            previous = c;
        }
    }
    return true;
}

bool AllFinite(const double* values, long long count) {
    for (long long i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// A sparse LU factorisation of a square matrix given in compressed columns
// (0-based), with solves for blocks of right-hand sides.
class SparseLu {
public:
    enum Result { kOk, kSingular, kNoMemory };

    ~SparseLu() { Release(); }

    // Factorises the matrix; symmetricMode prefers diagonal pivots on a
    // symmetric ordering.
    Result Factor(int n, std::vector<int> columnStart, std::vector<int> rowIndex, std::vector<double> values,
                  bool symmetricMode) {
        // SuperLU does its dense work through the system BLAS, whose
        // threads would only slow these small blocks down and crowd the
        // program's workers, which may factorise side by side.
        KeepBlasOnOneThread();
        Release();
        n_ = n;
        columnStart_ = std::move(columnStart);
        rowIndex_ = std::move(rowIndex);
        values_ = std::move(values);
        permC_.assign(size_t(n), 0);
        permR_.assign(size_t(n), 0);
        std::vector<int> etree(size_t(n), 0);
        // A row or column without entries is singular; SuperLU's pivoting
        // would read past its factors on one, so it never gets there.
        std::vector<char> rowUsed(size_t(n), 0);
        for (int c = 0; c < n; ++c) {
            if (columnStart_[size_t(c) + 1] <= columnStart_[size_t(c)]) return kSingular;
            for (int k = columnStart_[size_t(c)]; k < columnStart_[size_t(c) + 1]; ++k) {
                const int r = rowIndex_[size_t(k)];
                if (r >= 0 && r < n) rowUsed[size_t(r)] = 1;
            }
        }
        for (char used : rowUsed)
            if (!used) return kSingular;

        superlu_options_t options;
        set_default_options(&options);
        options.ColPerm = MMD_AT_PLUS_A;
        if (symmetricMode) {
            options.SymmetricMode = YES;
            options.DiagPivotThresh = 0.001;
        }
        SuperMatrix a;
        dCreate_CompCol_Matrix(&a, n, n, int(values_.size()), values_.data(), rowIndex_.data(), columnStart_.data(),
                               SLU_NC, SLU_D, SLU_GE);
        get_perm_c(options.ColPerm == COLAMD ? 3 : 2, &a, permC_.data());
        SuperMatrix ac;
        sp_preorder(&options, &a, permC_.data(), etree.data(), &ac);

        SuperLUStat_t stat;
        StatInit(&stat);
        GlobalLU_t glu;
        int info = 0;
        dgstrf(&options, &ac, sp_ienv(2), sp_ienv(1), etree.data(), nullptr, 0, permC_.data(), permR_.data(), &l_, &u_,
               &glu, &stat, &info);
        StatFree(&stat);
        Destroy_CompCol_Permuted(&ac);
        Destroy_SuperMatrix_Store(&a);
        if (info > n) return kNoMemory;  // the factors were not made
        factored_ = true;                // complete factors, singular ones too
        if (info > 0) return kSingular;
        solvable_ = true;
        return kOk;
    }

    // x = the solutions for the rhsCount right-hand sides in b (the matrix's
    // transpose with transposed). False when there are no usable factors or
    // a solution is not finite.
    bool Solve(bool transposed, const double* b, int rhsCount, double* x) {
        if (!solvable_ || rhsCount <= 0) return solvable_ && rhsCount == 0;
        const long long count = (long long)n_ * rhsCount;
        std::memcpy(x, b, size_t(count) * sizeof(double));
        SuperMatrix block;
        dCreate_Dense_Matrix(&block, n_, rhsCount, x, n_, SLU_DN, SLU_D, SLU_GE);
        SuperLUStat_t stat;
        StatInit(&stat);
        int info = 0;
        dgstrs(transposed ? TRANS : NOTRANS, &l_, &u_, permC_.data(), permR_.data(), &block, &stat, &info);
        StatFree(&stat);
        Destroy_SuperMatrix_Store(&block);
        return info == 0 && AllFinite(x, count);
    }

    void Release() {
        if (factored_) {
            Destroy_SuperNode_Matrix(&l_);
            Destroy_CompCol_Matrix(&u_);
        }
        factored_ = solvable_ = false;
    }

    int Size() const { return n_; }

private:
    int n_ = 0;
    std::vector<int> columnStart_, rowIndex_;
    std::vector<double> values_;
    std::vector<int> permC_, permR_;
    SuperMatrix l_{}, u_{};
    bool factored_ = false;
    bool solvable_ = false;
};

// ---- PARDISO state kept in the handle's first pointer

struct PardisoSystem {
    int n = 0;
    std::vector<int> rowStart, columns;  // the analysed structure, 1-based
    bool analysed = false;
    SparseLu lu;
};

}  // namespace

int Pardiso(void* handle[64], int maxfct, int mnum, int mtype, int phase, int n, const double* a, const int* ia,
            const int* ja, int nrhs, const int iparm[64], int msglvl, const double* b, double* x) {
    (void)iparm;
    (void)msglvl;
    if (!handle) return kPardisoInconsistentInput;
    PardisoSystem* system = static_cast<PardisoSystem*>(handle[0]);
    if (phase == kPhaseRelease) {
        delete system;
        handle[0] = nullptr;
        return kPardisoOk;
    }
    if (maxfct != 1 || mnum != 1 || mtype != kPardisoRealUnsymmetric) return kPardisoInconsistentInput;

    if (phase == kPhaseAnalysis) {
        if (!ia || n <= 0) return kPardisoInconsistentInput;
        const int nonZeros = ia[n] - 1;
        if (!ValidRows(n, ia, ja, nonZeros, false)) return kPardisoInconsistentInput;
        if (!system) {
            system = new (std::nothrow) PardisoSystem;
            if (!system) return kPardisoNoMemory;
            handle[0] = system;
        }
        system->lu.Release();
        system->n = n;
        system->rowStart.assign(ia, ia + n + 1);
        system->columns.assign(ja, ja + nonZeros);
        system->analysed = true;
        return kPardisoOk;
    }
    if (!system || !system->analysed) return kPardisoWrongPhase;

    if (phase == kPhaseFactor) {
        if (n != system->n || !a) return kPardisoInconsistentInput;
        // The compressed rows of A are the compressed columns of its
        // transpose: factorise that and solve transposed.
        std::vector<int> columnStart(system->rowStart.size());
        for (size_t i = 0; i < columnStart.size(); ++i) columnStart[i] = system->rowStart[i] - 1;
        std::vector<int> rowIndex(system->columns.size());
        for (size_t i = 0; i < rowIndex.size(); ++i) rowIndex[i] = system->columns[i] - 1;
        std::vector<double> values(a, a + system->columns.size());
        switch (system->lu.Factor(n, std::move(columnStart), std::move(rowIndex), std::move(values), true)) {
            case SparseLu::kOk: return kPardisoOk;
            case SparseLu::kSingular: return kPardisoZeroPivot;
            case SparseLu::kNoMemory: return kPardisoNoMemory;
        }
        return kPardisoZeroPivot;
    }
    if (phase == kPhaseSolve) {
        if (n != system->n || !b || !x || nrhs < 0) return kPardisoInconsistentInput;
        if (system->lu.Size() != n) return kPardisoWrongPhase;
        return system->lu.Solve(true, b, nrhs, x) ? kPardisoOk : kPardisoZeroPivot;
    }
    return kPardisoInconsistentInput;
}

// ---- DSS

namespace {

struct DssSystem {
    int n = 0;
    std::vector<int> rowStart, columns;  // upper triangle, 1-based
    bool defined = false;
    bool reordered = false;
    SparseLu lu;
    bool factored = false;
};

}  // namespace

int DssCreate(DssHandle& handle, int options) {
    handle = nullptr;
    if (options != kDssDefaults) return kDssOptionError;
    DssSystem* system = new (std::nothrow) DssSystem;
    if (!system) return kDssOutOfMemory;
    handle = system;
    return kDssSuccess;
}

int DssDefineStructure(DssHandle handle, int options, const int* rowStart, int rows, int columnCount,
                       const int* columns, int nonZeros) {
    DssSystem* system = static_cast<DssSystem*>(handle);
    if (!system) return kDssStateError;
    if (options != kDssSymmetric) return kDssOptionError;
    if (rows != columnCount || !ValidRows(rows, rowStart, columns, nonZeros, true)) return kDssStructureError;
    system->n = rows;
    system->rowStart.assign(rowStart, rowStart + rows + 1);
    system->columns.assign(columns, columns + nonZeros);
    system->defined = true;
    system->reordered = system->factored = false;
    system->lu.Release();
    return kDssSuccess;
}

int DssReorder(DssHandle handle, int options, const int* permutation) {
    (void)permutation;
    DssSystem* system = static_cast<DssSystem*>(handle);
    if (!system || !system->defined) return kDssStateError;
    if (options != kDssDefaults) return kDssOptionError;
    system->reordered = true;  // the factorisation orders the matrix itself
    return kDssSuccess;
}

int DssFactorReal(DssHandle handle, int options, const double* values) {
    DssSystem* system = static_cast<DssSystem*>(handle);
    if (!system || !system->reordered) return kDssStateError;
    if (options != kDssIndefinite) return kDssOptionError;
    if (!values) return kDssStructureError;
    system->factored = false;
    // The whole matrix from its upper triangle; being symmetric, its
    // compressed columns are its compressed rows.
    const int n = system->n;
    std::vector<int> count(size_t(n) + 1, 0);
    for (int r = 0; r < n; ++r)
        for (int k = system->rowStart[r] - 1; k < system->rowStart[r + 1] - 1; ++k) {
            const int c = system->columns[k] - 1;
            ++count[size_t(r) + 1];
            if (c != r) ++count[size_t(c) + 1];
        }
    for (int i = 0; i < n; ++i) count[size_t(i) + 1] += count[size_t(i)];
    std::vector<int> start = count;
    std::vector<int> index(static_cast<size_t>(count[size_t(n)]));
    std::vector<double> full(index.size());
    // Entry (r, c) goes to column c at row r, its mirror to column r at row
    // c. Visiting rows in order, column r receives the rows above r from the
    // earlier visits, then its diagonal and the rows below r (increasing c)
    // during visit r, and nothing later: every column comes out sorted.
    std::vector<int> fill(count.begin(), count.end() - 1);
    for (int r = 0; r < n; ++r)
        for (int k = system->rowStart[r] - 1; k < system->rowStart[r + 1] - 1; ++k) {
            const int c = system->columns[k] - 1;
            index[size_t(fill[size_t(c)])] = r;
            full[size_t(fill[size_t(c)]++)] = values[k];
            if (c != r) {
                index[size_t(fill[size_t(r)])] = c;
                full[size_t(fill[size_t(r)]++)] = values[k];
            }
        }
    switch (system->lu.Factor(n, std::move(start), std::move(index), std::move(full), true)) {
        case SparseLu::kOk:
            system->factored = true;
            return kDssSuccess;
        case SparseLu::kSingular: return kDssZeroPivot;
        case SparseLu::kNoMemory: return kDssOutOfMemory;
    }
    return kDssZeroPivot;
}

int DssSolveReal(DssHandle handle, int options, const double* rhs, int rhsCount, double* solution) {
    DssSystem* system = static_cast<DssSystem*>(handle);
    if (!system || !system->factored) return kDssStateError;
    if (options != kDssDefaults) return kDssOptionError;
    if (!rhs || !solution || rhsCount < 0) return kDssStructureError;
    return system->lu.Solve(false, rhs, rhsCount, solution) ? kDssSuccess : kDssZeroPivot;
}

int DssDelete(DssHandle& handle, int options) {
    (void)options;
    delete static_cast<DssSystem*>(handle);
    handle = nullptr;
    return kDssSuccess;
}

}  // namespace mkl
