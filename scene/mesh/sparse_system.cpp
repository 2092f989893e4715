#include "scene/mesh/sparse_system.h"

#include <algorithm>
#include <cassert>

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

void BigMatrixD::Init(int variables, int columns) {
    Clear();
    InitSystem(variables, columns);
}

void BigMatrixD::Clear() {
    ClearSystem();
    locked.Free();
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
