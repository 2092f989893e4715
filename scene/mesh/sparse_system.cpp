#include "scene/mesh/sparse_system.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include <dlfcn.h>

#include <Eigen/Core>
#include <Eigen/CholmodSupport>

#include "app/threader.h"
#include "comms/core/log.h"
#include "platform/mkl/mkl.h"

namespace scene {

namespace {

uint32_t BucketsFor(int n) { return uint32_t(n > 0 ? n : 32); }

// Sorts the pairs [begin, end) by column number; equal numbers keep their order.
void SortRow(CompressedRows& out, int begin, int end) {
    for (int i = begin + 1; i < end; ++i) {
        const int column = out.columns[size_t(i)];
        const double value = out.values[size_t(i)];
        int j = i;
        while (j > begin && out.columns[size_t(j) - 1] > column) {
            out.columns[size_t(j)] = out.columns[size_t(j) - 1];
            out.values[size_t(j)] = out.values[size_t(j) - 1];
            --j;
        }
        out.columns[size_t(j)] = column;
        out.values[size_t(j)] = value;
    }
}

}  // namespace

// ---- both systems

template <class T>
T& SparseSystem<T>::Entry(int row, int column) {
    if (!entries.HasBuckets()) entries.Rehash(int(BucketsFor(n)));
    typename UniHash<int32_t, Element>::Iterator it;
    entries.BeginKey(row, it);
    while (Element* e = entries.NextValue(it))
        if (e->column == column) return e->value;
    return entries.Add(row, Element{column, T(0)})->value;
}

template <class T>
void SparseSystem<T>::ClearSystem() {
    solution.Free();
    rhs.Free();
    entries.Free();
    n = m = 0;
}

template <class T>
void SparseSystem<T>::InitSystem(int variables, int columns) {
    n = variables;
    m = columns;
    solution.AddCopies(T(0), n * m);
    rhs.AddCopies(T(0), n * m);
    if (!entries.HasBuckets()) entries.Rehash(int(BucketsFor(n)));
}

template class SparseSystem<double>;
template class SparseSystem<float>;

// ---- BigMatrixD

namespace {

// The optimised BLAS's own thread count, where that BLAS is the one loaded:
// the factorisation's blocks of these mesh systems are small, and on them
// the BLAS threads cost more in waking each other than they give (more than
// twice the time of one thread, measured with the workers busy), so the
// Cholesky factorisation runs its BLAS on its own thread and gives the
// count back afterwards.
class OneBlasThread {
public:
    OneBlasThread() {
        static auto* set = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
        static auto* get = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
        if (!set || !get) return;
        set_ = set;
        saved_ = get();
        if (saved_ != 1) set_(1);
    }
    ~OneBlasThread() {
        if (set_ && saved_ != 1) set_(saved_);
    }
    OneBlasThread(const OneBlasThread&) = delete;
    OneBlasThread& operator=(const OneBlasThread&) = delete;

private:
    void (*set_)(int) = nullptr;
    int saved_ = 1;
};

}  // namespace

// The factorisation of the last symmetric solve and the entry pattern its
// symbolic analysis was made for: the lower triangle of all n variables in
// compressed columns, locked variables included (as identity rows), so that
// locking changes values only.
struct BigMatrixD::SymmetricFactor {
    std::vector<int> outer, inner;
    bool analysed = false;
    // Supernodal: its dense blocks go to the BLAS, on the workers.
    Eigen::CholmodSupernodalLLT<Eigen::SparseMatrix<double>, Eigen::Lower> cholesky;
};

bool BigMatrixD::luOnly = false;

BigMatrixD::BigMatrixD() = default;
BigMatrixD::~BigMatrixD() = default;

void BigMatrixD::Init(int variables, int columns) {
    // The factorisation stays: a system built again with the same pattern
    // reuses its analysis.
    ClearSystem();
    locked.Free();
    reusedAnalyses_ = 0;
    InitSystem(variables, columns);
}

void BigMatrixD::Clear() {
    ClearSystem();
    locked.Free();
    factor_.reset();
    reusedAnalyses_ = 0;
}

void BigMatrixD::AddRow(const MatrixTerm* terms, double weight) {
    for (const MatrixTerm* i = terms; i->index != -1; ++i) {
        if (i->coefficient == 0) continue;
        for (const MatrixTerm* j = terms; j->index != -1; ++j) {
            if (j->index < 0) continue;  // a constant column receives nothing
            const float t = float(i->coefficient * j->coefficient * weight);
            if (i->index >= 0) {
                if (t != 0) Entry(i->index, j->index) += t;
            } else {
                Rhs(j->index, -(i->index + 2)) -= t;
            }
        }
    }
}

float BigMatrixD::EvaluateRow(const MatrixTerm* terms, int column) {
    float sum = 0;
    for (const MatrixTerm* t = terms; t->index != -1; ++t) {
        if (t->index >= 0)
            sum += float(t->coefficient * Solution(t->index, column));
        else
            sum += float(t->coefficient);
    }
    return sum;
}

void BigMatrixD::Lock(int i, bool on) {
    if (i >= 0) locked.Set(i, on);
}

void BigMatrixD::BuildFreeRows(CompressedRows& out, std::vector<int>& freeRow) {
    freeRow.assign(size_t(n > 0 ? n : 0), -1);
    int nf = 0;
    for (int i = 0; i < n; ++i)
        if (!locked.Test(i)) freeRow[size_t(i)] = nf++;
    out.rows = nf;
    const int stored = entries.NodesInUse();
    out.columns.clear();
    out.values.clear();
    out.columns.reserve(size_t(stored));
    out.values.reserve(size_t(stored));
    out.rowStart.assign(size_t(nf) + 1, 0);
    out.block.assign(size_t(nf) * size_t(m > 0 ? m : 0), 0.0);
    for (int r = 0; r < n; ++r) {
        const int row = freeRow[size_t(r)];
        if (row < 0) continue;
        for (int j = 0; j < m; ++j) out.block[size_t(row) + size_t(j) * size_t(nf)] += Rhs(r, j);
        const int begin = int(out.columns.size());
        decltype(entries)::Iterator it;
        entries.BeginKey(r, it);
        while (const Element* e = entries.NextValue(it)) {
            const int c = e->column;
            assert(c >= 0 && c < n);
            if (c < 0 || c >= n) continue;
            if (freeRow[size_t(c)] < 0) {
                for (int j = 0; j < m; ++j)
                    out.block[size_t(row) + size_t(j) * size_t(nf)] -= Solution(c, j) * e->value;
            } else {
                out.columns.push_back(freeRow[size_t(c)] + 1);
                out.values.push_back(e->value);
            }
        }
        SortRow(out, begin, int(out.columns.size()));
        out.rowStart[size_t(row)] = begin + 1;
    }
    out.rowStart[size_t(nf)] = int(out.columns.size()) + 1;
}

void BigMatrixD::Solve() {
    status_ = 0;
    if (n <= 0 || m <= 0) return;
    if (luOnly || !SolveSymmetric()) SolveGeneral();
}

bool BigMatrixD::SolveSymmetric() {
    // Every row's stored entries, sorted by column.
    std::vector<int> rowStart(size_t(n) + 1, 0);
    std::vector<std::pair<int, double>> cells;
    cells.reserve(size_t(entries.NodesInUse()));
    for (int r = 0; r < n; ++r) {
        const size_t begin = cells.size();
        decltype(entries)::Iterator it;
        entries.BeginKey(r, it);
        while (const Element* e = entries.NextValue(it))
            if (e->column >= 0 && e->column < n) cells.emplace_back(e->column, e->value);
        std::sort(cells.begin() + std::ptrdiff_t(begin), cells.end());
        rowStart[size_t(r) + 1] = int(cells.size());
    }
    auto find = [&](int r, int c) -> const std::pair<int, double>* {
        const auto first = cells.begin() + rowStart[size_t(r)], last = cells.begin() + rowStart[size_t(r) + 1];
        const auto at = std::lower_bound(first, last, std::make_pair(c, -1e308));
        return at != last && at->first == c ? &*at : nullptr;
    };
    // Symmetric over the free variables: the locked ones' rows and columns
    // are replaced below.
    for (int r = 0; r < n; ++r) {
        if (locked.Test(r)) continue;
        for (int k = rowStart[size_t(r)]; k < rowStart[size_t(r) + 1]; ++k) {
            const int c = cells[size_t(k)].first;
            if (c == r || locked.Test(c)) continue;
            const auto* mirror = find(c, r);
            if (!mirror || mirror->second != cells[size_t(k)].second) return false;
        }
    }

    // The lower triangle by columns (column j holds row j's entries at or
    // right of the diagonal), a diagonal in every column. A locked variable
    // is an identity row and column; its terms move to the right-hand side.
    if (!factor_) factor_ = std::make_unique<SymmetricFactor>();
    SymmetricFactor& f = *factor_;
    std::vector<int> outer(size_t(n) + 1, 0), inner;
    std::vector<double> values;
    inner.reserve(cells.size() / 2 + size_t(n));
    values.reserve(cells.size() / 2 + size_t(n));
    for (int j = 0; j < n; ++j) {
        const bool fixedJ = locked.Test(j);
        int k = rowStart[size_t(j)];
        const int end = rowStart[size_t(j) + 1];
        while (k < end && cells[size_t(k)].first < j) ++k;
        if (k == end || cells[size_t(k)].first != j) {
            inner.push_back(j);
            values.push_back(fixedJ ? 1.0 : 0.0);
        }
        for (; k < end; ++k) {
            const int row = cells[size_t(k)].first;
            inner.push_back(row);
            if (row == j)
                values.push_back(fixedJ ? 1.0 : cells[size_t(k)].second);
            else
                values.push_back(fixedJ || locked.Test(row) ? 0.0 : cells[size_t(k)].second);
        }
        outer[size_t(j) + 1] = int(inner.size());
    }
    Eigen::MatrixXd b(n, m);
    for (int r = 0; r < n; ++r) {
        if (locked.Test(r)) {
            for (int j = 0; j < m; ++j) b(r, j) = Solution(r, j);
            continue;
        }
        for (int j = 0; j < m; ++j) b(r, j) = Rhs(r, j);
        for (int k = rowStart[size_t(r)]; k < rowStart[size_t(r) + 1]; ++k) {
            const int c = cells[size_t(k)].first;
            if (!locked.Test(c)) continue;
            for (int j = 0; j < m; ++j) b(r, j) -= cells[size_t(k)].second * Solution(c, j);
        }
    }

    const OneBlasThread blas;
    Eigen::SparseMatrix<double> a(n, n);
    a.resizeNonZeros(Eigen::Index(inner.size()));
    std::memcpy(a.outerIndexPtr(), outer.data(), outer.size() * sizeof(int));
    std::memcpy(a.innerIndexPtr(), inner.data(), inner.size() * sizeof(int));
    std::memcpy(a.valuePtr(), values.data(), values.size() * sizeof(double));
    if (f.analysed && f.outer == outer && f.inner == inner) {
        ++reusedAnalyses_;
    } else {
        f.cholesky.analyzePattern(a);
        f.outer = std::move(outer);
        f.inner = std::move(inner);
        f.analysed = f.cholesky.info() == Eigen::Success;
        if (!f.analysed) return false;
    }
    f.cholesky.factorize(a);
    if (f.cholesky.info() != Eigen::Success) return false;
    const Eigen::MatrixXd x = f.cholesky.solve(b);
    // A system that is not positive definite (a part without an anchor)
    // fails the factorisation and goes to the general solver.
    if (f.cholesky.info() != Eigen::Success || !x.allFinite()) return false;
    for (int i = 0; i < n; ++i) {
        if (locked.Test(i)) continue;
        for (int j = 0; j < m; ++j) Solution(i, j) = x(i, j);
    }
    return true;
}

void BigMatrixD::SolveGeneral() {
    CompressedRows rows;
    std::vector<int> freeRow;
    BuildFreeRows(rows, freeRow);
    const int nf = rows.rows;
    if (nf == 0) return;  // every variable is locked

    void* handle[64] = {};
    int iparm[64] = {};
    iparm[0] = 1;
    iparm[1] = 3;
    iparm[2] = app::WorkerCount;
    iparm[7] = 2;
    iparm[9] = 13;
    iparm[10] = 1;
    iparm[12] = 1;
    iparm[17] = -1;
    iparm[18] = -1;
    std::vector<double> buffer(size_t(nf) * size_t(m), 0.0);
    const int* ia = rows.rowStart.data();
    const int* ja = rows.columns.data();
    const double* a = rows.values.data();
    static const char* const kFailures[3] = {"ERROR during symbolic factorization: %d",
                                             "ERROR during numerical factorization: %d",
                                             "ERROR during solution: %d"};
    const int phases[3] = {mkl::kPhaseAnalysis, mkl::kPhaseFactor, mkl::kPhaseSolve};
    for (int p = 0; p < 3; ++p) {
        if (phases[p] == mkl::kPhaseSolve) iparm[7] = 2;
        const int error = mkl::Pardiso(handle, 1, 1, mkl::kPardisoRealUnsymmetric, phases[p], nf, a, ia, ja, m, iparm,
                                       1, rows.block.data(), buffer.data());
        if (error != 0) {
            comms::LogError(kFailures[p], error);
            if (status_ == 0) status_ = error;
        }
    }
    mkl::Pardiso(handle, 1, 1, mkl::kPardisoRealUnsymmetric, mkl::kPhaseRelease, nf, nullptr, nullptr, nullptr, m,
                 iparm, 1, nullptr, nullptr);
    // A failed solve leaves the free variables at 0, not a partial buffer.
    if (status_ != 0) std::fill(buffer.begin(), buffer.end(), 0.0);
    for (int i = 0; i < n; ++i) {
        const int row = freeRow[size_t(i)];
        if (row < 0) continue;
        for (int j = 0; j < m; ++j) Solution(i, j) = buffer[size_t(row) + size_t(j) * size_t(nf)];
    }
}

// ---- BigMatrix

void BigMatrix::Init(int variables, int columns) {
    Clear();
    InitSystem(variables, columns);
}

void BigMatrix::Clear() { ClearSystem(); }

void BigMatrix::BuildUpperRows(CompressedRows& out) {
    out.rows = n;
    out.columns.clear();
    out.values.clear();
    out.rowStart.assign(size_t(n) + 1, 0);
    out.block.assign(size_t(n) * size_t(m > 0 ? m : 0), 0.0);
    for (int r = 0; r < n; ++r) {
        for (int j = 0; j < m; ++j) out.block[size_t(r) + size_t(j) * size_t(n)] += Rhs(r, j);
        const int begin = int(out.columns.size());
        bool diagonal = false;
        decltype(entries)::Iterator it;
        entries.BeginKey(r, it);
        while (const Element* e = entries.NextValue(it)) {
            const int c = e->column;
            assert(c >= 0 && c < n);
            if (c < r || c >= n) continue;  // below the diagonal: not read
            if (c == r) diagonal = true;
            out.columns.push_back(c + 1);
            out.values.push_back(double(e->value));
        }
        if (!diagonal) {
            out.columns.push_back(r + 1);
            out.values.push_back(0.0);
        }
        SortRow(out, begin, int(out.columns.size()));
        out.rowStart[size_t(r)] = begin + 1;
    }
    out.rowStart[size_t(n)] = int(out.columns.size()) + 1;
}

void BigMatrix::Solve() {
    status_ = 0;
    if (n <= 0) return;
    CompressedRows rows;
    BuildUpperRows(rows);
    std::vector<double> buffer(size_t(n) * size_t(m), 0.0);
    mkl::DssHandle handle = nullptr;
    struct Step {
        const char* name;
        int error;
    } step{"create", mkl::DssCreate(handle, mkl::kDssDefaults)};
    if (step.error == mkl::kDssSuccess)
        step = {"structure definition",
                mkl::DssDefineStructure(handle, mkl::kDssSymmetric, rows.rowStart.data(), n, n, rows.columns.data(),
                                        int(rows.columns.size()))};
    if (step.error == mkl::kDssSuccess) step = {"reordering", mkl::DssReorder(handle, mkl::kDssDefaults, nullptr)};
    if (step.error == mkl::kDssSuccess)
        step = {"factorization", mkl::DssFactorReal(handle, mkl::kDssIndefinite, rows.values.data())};
    if (step.error == mkl::kDssSuccess)
        step = {"solution", mkl::DssSolveReal(handle, mkl::kDssDefaults, rows.block.data(), m, buffer.data())};
    if (handle) mkl::DssDelete(handle, mkl::kDssDefaults);
    if (step.error != mkl::kDssSuccess) {
        comms::LogError("ERROR during symmetric %s: %d", step.name, step.error);
        status_ = step.error;
        std::fill(buffer.begin(), buffer.end(), 0.0);
    }
    for (int i = 0; i < n * m; ++i) solution[i] = float(buffer[size_t(i)]);
}

}  // namespace scene
