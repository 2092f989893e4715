#include "scene/mesh/sparse_system.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <cstdio>

#include <dlfcn.h>

#include <cholmod.h>

#include "app/services/threader.h"
#include "comms/core/log.h"
#include "platform/mkl/mkl.h"
#include "platform/mkl/solver_threads.h"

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
    ++entryChanges_;
    if (!entries.HasBuckets()) entries.Rehash(int(BucketsFor(n)));
    typename UniHash<int32_t, Element>::Iterator it;
    entries.BeginKey(row, it);
    while (Element* e = entries.NextValue(it))
        if (e->column == column) return e->value;
    return entries.Add(row, Element{column, T(0)})->value;
}

template <class T>
void SparseSystem<T>::ClearSystem() {
    ++entryChanges_;
    solution.Free();
    rhs.Free();
    entries.Free();
    n = m = 0;
}

template <class T>
void SparseSystem<T>::InitSystem(int variables, int columns) {
    ++entryChanges_;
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
// the supernodes of these mesh systems are small, and on them the BLAS
// threads cost about as much in waking each other as they give (measured on
// a 100,000-variable system with other work on the machine: 185 ms on one
// thread, 145 ms on four, 170 ms on eight), and a split of the products over
// threads changes the answer's last bits with the thread count, which would
// make the retopology's result depend on the worker count. So the Cholesky
// factorisation runs its BLAS on the calling thread and gives the count back
// afterwards. CHOLMOD's own OpenMP loops (copies and clears inside each
// supernode) run on the calling thread too: a team woken per supernode
// polls for the next one in between and costs over twice the processor
// time for no gain in time.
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
    const mkl::SerialOpenMp serial_;
};

// Rows 0 .. count-1 in contiguous shares, one per worker: body(begin, end).
template <class Body>
class RowShares : public app::Threader {
public:
    RowShares(int count, const Body& body) : count_(count), body_(body) {}
    void Run(int worker, int workers) override {
        const int64_t begin = int64_t(count_) * worker / workers, end = int64_t(count_) * (worker + 1) / workers;
        if (begin < end) body_(int(begin), int(end));
    }

private:
    int count_;
    const Body& body_;
};

// Small systems stay on the calling thread: starting the workers would
// cost more than their share.
template <class Body>
void ForEachRowShare(int count, const Body& body) {
    constexpr int kParallelRows = 16384;
    if (count < kParallelRows) {
        if (count > 0) body(0, count);
        return;
    }
    RowShares<Body> run(count, body);
    run.RunParallel();
}

// Solves S t = l in place for the m columns of l (k rows each) by a dense
// Cholesky factorisation of the symmetric S (k x k by columns, its lower
// triangle read), which it overwrites; false when S is not positive definite.
bool SolveDense(std::vector<double>& c, size_t k, double* l, int m) {
    for (size_t j = 0; j < k; ++j) {
        double d = c[j + j * k];
        for (size_t p = 0; p < j; ++p) d -= c[j + p * k] * c[j + p * k];
        if (!(d > 0)) return false;
        d = std::sqrt(d);
        c[j + j * k] = d;
        for (size_t r = j + 1; r < k; ++r) {
            double v = c[r + j * k];
            for (size_t p = 0; p < j; ++p) v -= c[r + p * k] * c[j + p * k];
            c[r + j * k] = v / d;
        }
    }
    for (int col = 0; col < m; ++col) {
        double* t = l + size_t(col) * k;
        for (size_t r = 0; r < k; ++r) {
            for (size_t p = 0; p < r; ++p) t[r] -= c[r + p * k] * t[p];
            t[r] /= c[r + r * k];
        }
        for (size_t r = k; r-- > 0;) {
            for (size_t p = r + 1; p < k; ++p) t[r] -= c[p + r * k] * t[p];
            t[r] /= c[r + r * k];
        }
    }
    return true;
}

// A compressed-column matrix header over arrays held elsewhere.
cholmod_sparse ViewColumns(int rows, int columns, int* outer, int* inner, double* values, int stype) {
    cholmod_sparse a{};
    a.nrow = size_t(rows);
    a.ncol = size_t(columns);
    a.nzmax = size_t(outer[columns]);
    a.p = outer;
    a.i = inner;
    a.x = values;
    a.stype = stype;
    a.itype = CHOLMOD_INT;
    a.xtype = values ? CHOLMOD_REAL : CHOLMOD_PATTERN;
    a.dtype = CHOLMOD_DOUBLE;
    a.sorted = 1;
    a.packed = 1;
    return a;
}

}  // namespace

// The factorisation of the last symmetric solve, the entry pattern its
// symbolic analysis was made for (the lower triangle of all n variables in
// compressed columns, locked variables included as identity rows, so that
// locking changes values only) and the entries sorted by row as they were
// at the last solve.
struct BigMatrixD::SymmetricFactor {
    cholmod_common common;
    cholmod_factor* factor = nullptr;
    cholmod_dense *x = nullptr, *y = nullptr, *e = nullptr;  // the solve's workspace
    bool analysed = false;
    int analysedGroup = 1;

    // Every row's stored entries, sorted by column; made again when an
    // entry may have changed.
    uint64_t cellsOf = ~uint64_t(0);
    std::vector<int> rowStart, cellColumn;
    std::vector<double> cellValue;
    bool mirrored = false;  // every stored entry matched by its mirror, locks aside

    // The lower triangle by columns; source is the cell of each slot, -1 for
    // a diagonal that no entry gives.
    std::vector<int> outer, inner, source;
    std::vector<double> values;

    // What the factorisation was made of: the entries (by their change
    // count) and the locks. Variables locked since then are held at their
    // values through the block of the inverse over them, schur (column
    // by column over schurVars), so that a few more locks need no new
    // factorisation.
    uint64_t factorOf = ~uint64_t(0);
    std::vector<uint8_t> factorLocked;
    std::vector<int> schurVars;
    std::vector<double> schur;
    // The last right-hand side of the factorised system and its answer
    // (n x m each): the held variables' solves start from it while it stays.
    std::vector<double> lastRhs, lastAnswer;
    // Factorisations made so far: names the one the block below belongs to.
    uint64_t factorisations = 0;
    // The variables expected to be locked; the block of the inverse over
    // those of them free at factorisation blockOf (blockVars, column by
    // column), and each variable's place in it (-1 none).
    std::vector<int> expected;
    uint64_t blockOf = ~uint64_t(0);
    std::vector<int> blockVars, blockIndex;
    std::vector<double> block;
    // The caller's ordering, when it gave one.
    std::vector<int> given;

    SymmetricFactor() {
        cholmod_start(&common);
        common.print = 0;
        common.supernodal = CHOLMOD_SUPERNODAL;
        common.final_asis = 1;
        common.nmethods = 1;
        common.method[0].ordering = CHOLMOD_GIVEN;
        common.postorder = 1;
        // Supernodes merged more eagerly than by default: the mesh systems'
        // small supernodes run the BLAS below its speed, and a few more
        // stored zeros cost less (about a tenth off each factorisation of a
        // 150,000-variable parametrisation).
        common.nrelax[0] = 8;
        common.nrelax[1] = 32;
        common.nrelax[2] = 96;
        common.zrelax[0] = 0.8;
        common.zrelax[1] = 0.2;
        common.zrelax[2] = 0.1;
    }
    ~SymmetricFactor() {
        FreeFactor();
        cholmod_finish(&common);
    }
    SymmetricFactor(const SymmetricFactor&) = delete;
    SymmetricFactor& operator=(const SymmetricFactor&) = delete;
    void FreeFactor() {
        if (factor) cholmod_free_factor(&factor, &common);
        if (x) cholmod_free_dense(&x, &common);
        if (y) cholmod_free_dense(&y, &common);
        if (e) cholmod_free_dense(&e, &common);
        analysed = false;
        factorOf = ~uint64_t(0);
    }
    // Keeps b and the answer in x as the last pair.
    void Remember(const cholmod_dense* b) {
        const size_t rows = b->nrow, cols = b->ncol;
        lastRhs.assign(static_cast<const double*>(b->x), static_cast<const double*>(b->x) + rows * cols);
        lastAnswer.resize(rows * cols);
        for (size_t j = 0; j < cols; ++j)
            for (size_t i = 0; i < rows; ++i) lastAnswer[i + j * rows] = static_cast<const double*>(x->x)[i + j * x->d];
    }
    // Solves with the factorisation in place; the answer is in x, with
    // leading dimension x->d. False on failure.
    bool SolveWith(cholmod_dense* b) {
        return cholmod_solve2(CHOLMOD_A, factor, b, nullptr, &x, nullptr, &y, &e, &common) && x;
    }

    // The pattern's fill-reducing permutation: CHOLMOD's nested dissection
    // of the graph of the runs of `group` variables, each run kept
    // together; empty when it fails.
    std::vector<int> Ordering(int n, int group);
    // The given ordering with the expected variables moved last; empty
    // when none was given or it is no permutation of the n variables.
    std::vector<int> GivenOrdering(int n) const;
    const std::pair<const int*, const int*> Row(int r) const {
        return {cellColumn.data() + rowStart[size_t(r)], cellColumn.data() + rowStart[size_t(r) + 1]};
    }
    // The cell (r, c), or -1.
    int Find(int r, int c) const {
        const auto [first, last] = Row(r);
        const int* at = std::lower_bound(first, last, c);
        return at != last && *at == c ? int(at - cellColumn.data()) : -1;
    }
};

std::vector<int> BigMatrixD::SymmetricFactor::Ordering(int n, int group) {
    const int groups = n / group;
    // The runs' graph, lower triangle with diagonals, from the variables'.
    std::vector<int> gOuter(size_t(groups) + 1, 0), gInner;
    gInner.reserve(inner.size() / size_t(group) + size_t(groups));
    std::vector<int> mark(size_t(groups), -1);
    for (int g = 0; g < groups; ++g) {
        const size_t begin = gInner.size();
        gInner.push_back(g);
        mark[size_t(g)] = g;
        for (int j = g * group; j < (g + 1) * group; ++j)
            for (int k = outer[size_t(j)]; k < outer[size_t(j) + 1]; ++k) {
                const int h = inner[size_t(k)] / group;
                if (mark[size_t(h)] == g) continue;
                mark[size_t(h)] = g;
                gInner.push_back(h);
            }
        std::sort(gInner.begin() + std::ptrdiff_t(begin), gInner.end());
        gOuter[size_t(g) + 1] = int(gInner.size());
    }
    cholmod_sparse graph = ViewColumns(groups, groups, gOuter.data(), gInner.data(), nullptr, -1);
    const size_t count = static_cast<size_t>(groups);
    std::vector<int> perm(count), parent(count), member(count);
    if (cholmod_nested_dissection(&graph, nullptr, 0, perm.data(), parent.data(), member.data(), &common) < 0)
        return {};
    // The runs of the expected variables go last, in the order the
    // dissection gave them: the inverse over them is then read from the
    // factorisation's last columns.
    if (!expected.empty()) {
        std::vector<uint8_t> last(count, 0);
        for (int i : expected)
            if (i >= 0 && i < n) last[size_t(i / group)] = 1;
        std::stable_partition(perm.begin(), perm.end(), [&](int g) { return !last[size_t(g)]; });
    }
    std::vector<int> out(static_cast<size_t>(n));
    for (int p = 0; p < groups; ++p)
        for (int k = 0; k < group; ++k) out[size_t(p * group + k)] = perm[size_t(p)] * group + k;
    return out;
}

std::vector<int> BigMatrixD::SymmetricFactor::GivenOrdering(int n) const {
    if (int(given.size()) != n) return {};
    std::vector<uint8_t> seen(static_cast<size_t>(n), 0);
    for (int v : given) {
        if (v < 0 || v >= n || seen[size_t(v)]) return {};
        seen[size_t(v)] = 1;
    }
    std::vector<int> perm = given;
    if (!expected.empty()) {
        std::vector<uint8_t> last(static_cast<size_t>(n), 0);
        for (int i : expected)
            if (i >= 0 && i < n) last[size_t(i)] = 1;
        std::stable_partition(perm.begin(), perm.end(), [&](int v) { return !last[size_t(v)]; });
    }
    return perm;
}

std::vector<int> NestedDissectionOrder(int nodes, const std::vector<int32_t>& edgeEnds) {
    if (nodes <= 0) return {};
    // The lower triangle with diagonals, by columns.
    std::vector<std::vector<int>> below(static_cast<size_t>(nodes));
    for (size_t e = 0; e + 1 < edgeEnds.size(); e += 2) {
        const int a = edgeEnds[e], b = edgeEnds[e + 1];
        if (a < 0 || b < 0 || a >= nodes || b >= nodes || a == b) continue;
        below[size_t(std::min(a, b))].push_back(std::max(a, b));
    }
    std::vector<int> outer(static_cast<size_t>(nodes) + 1, 0), inner;
    inner.reserve(edgeEnds.size() / 2 + static_cast<size_t>(nodes));
    for (int j = 0; j < nodes; ++j) {
        std::vector<int>& rows = below[size_t(j)];
        rows.push_back(j);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        inner.insert(inner.end(), rows.begin(), rows.end());
        outer[size_t(j) + 1] = int(inner.size());
        std::vector<int>().swap(rows);
    }
    cholmod_common common;
    cholmod_start(&common);
    common.print = 0;
    cholmod_sparse graph = ViewColumns(nodes, nodes, outer.data(), inner.data(), nullptr, -1);
    const size_t count = static_cast<size_t>(nodes);
    std::vector<int> perm(count), parent(count), member(count);
    const bool ok = cholmod_nested_dissection(&graph, nullptr, 0, perm.data(), parent.data(), member.data(), &common) >= 0;
    cholmod_finish(&common);
    if (!ok) return {};
    return perm;
}

void BigMatrixD::GiveOrdering(std::vector<int> permutation) {
    if (!factor_) factor_ = std::make_unique<SymmetricFactor>();
    factor_->given = std::move(permutation);
}

bool BigMatrixD::luOnly = false;

BigMatrixD::BigMatrixD() = default;
BigMatrixD::~BigMatrixD() = default;

void BigMatrixD::Init(int variables, int columns) {
    // The factorisation stays: a system built again with the same pattern
    // reuses its analysis.
    ClearSystem();
    locked.Free();
    reusedAnalyses_ = 0;
    reusedFactors_ = 0;
    InitSystem(variables, columns);
}

void BigMatrixD::Clear() {
    ClearSystem();
    locked.Free();
    factor_.reset();
    reusedAnalyses_ = 0;
    reusedFactors_ = 0;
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
    if (!factor_) factor_ = std::make_unique<SymmetricFactor>();
    SymmetricFactor& f = *factor_;
    const bool fresh = f.cellsOf != entryChanges_;
    if (fresh) {
        // Every row's stored entries, sorted by column.
        // The rows are counted, then gathered and sorted, on all workers;
        // each row is written by one worker only.
        f.cellsOf = entryChanges_;
        f.rowStart.assign(size_t(n) + 1, 0);
        ForEachRowShare(n, [&](int begin, int end) {
            for (int r = begin; r < end; ++r) {
                int count = 0;
                decltype(entries)::Iterator it;
                entries.BeginKey(r, it);
                while (const Element* e = entries.NextValue(it)) count += e->column >= 0 && e->column < n;
                f.rowStart[size_t(r) + 1] = count;
            }
        });
        for (int r = 0; r < n; ++r) f.rowStart[size_t(r) + 1] += f.rowStart[size_t(r)];
        f.cellColumn.resize(size_t(f.rowStart[size_t(n)]));
        f.cellValue.resize(size_t(f.rowStart[size_t(n)]));
        ForEachRowShare(n, [&](int begin, int end) {
            std::vector<std::pair<int, double>> row;
            for (int r = begin; r < end; ++r) {
                row.clear();
                decltype(entries)::Iterator it;
                entries.BeginKey(r, it);
                while (const Element* e = entries.NextValue(it))
                    if (e->column >= 0 && e->column < n) row.emplace_back(e->column, e->value);
                std::sort(row.begin(), row.end());
                size_t at = size_t(f.rowStart[size_t(r)]);
                for (const auto& [c, v] : row) f.cellColumn[at] = c, f.cellValue[at++] = v;
            }
        });
        f.mirrored = true;
        for (int r = 0; r < n && f.mirrored; ++r)
            for (int k = f.rowStart[size_t(r)]; k < f.rowStart[size_t(r) + 1]; ++k) {
                const int c = f.cellColumn[size_t(k)];
                if (c <= r) continue;
                const int mirror = f.Find(c, r);
                if (mirror < 0 || f.cellValue[size_t(mirror)] != f.cellValue[size_t(k)]) {
                    f.mirrored = false;
                    break;
                }
            }
    }
    // Symmetric over the free variables: the locked ones' rows and columns
    // are replaced below.
    if (!f.mirrored)
        for (int r = 0; r < n; ++r) {
            if (locked.Test(r)) continue;
            for (int k = f.rowStart[size_t(r)]; k < f.rowStart[size_t(r) + 1]; ++k) {
                const int c = f.cellColumn[size_t(k)];
                if (c == r || locked.Test(c)) continue;
                const int mirror = f.Find(c, r);
                if (mirror < 0 || f.cellValue[size_t(mirror)] != f.cellValue[size_t(k)]) return false;
            }
        }

    // The lower triangle by columns (column j holds row j's entries at or
    // right of the diagonal), a diagonal in every column.
    bool samePattern = !fresh && f.analysed;
    if (fresh) {
        std::vector<int> outer(size_t(n) + 1, 0), inner, source;
        inner.reserve(f.cellColumn.size() / 2 + size_t(n));
        source.reserve(f.cellColumn.size() / 2 + size_t(n));
        for (int j = 0; j < n; ++j) {
            int k = f.rowStart[size_t(j)];
            const int end = f.rowStart[size_t(j) + 1];
            while (k < end && f.cellColumn[size_t(k)] < j) ++k;
            if (k == end || f.cellColumn[size_t(k)] != j) {
                inner.push_back(j);
                source.push_back(-1);
            }
            for (; k < end; ++k) {
                inner.push_back(f.cellColumn[size_t(k)]);
                source.push_back(k);
            }
            outer[size_t(j) + 1] = int(inner.size());
        }
        samePattern = f.analysed && f.outer == outer && f.inner == inner;
        f.outer = std::move(outer);
        f.inner = std::move(inner);
        f.source = std::move(source);
    }
    const int group = n % orderingGroup_ == 0 ? orderingGroup_ : 1;
    samePattern = samePattern && f.analysedGroup == group;
    const OneBlasThread blas;
    if (!fresh && f.factorOf == entryChanges_ && SolveLockedSince()) return true;
    // A locked variable is an identity row and column; its terms move to
    // the right-hand side.
    std::vector<uint8_t> fixed(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) fixed[size_t(i)] = locked.Test(i);
    f.values.resize(f.inner.size());
    for (int j = 0; j < n; ++j) {
        const bool fixedJ = fixed[size_t(j)];
        for (int k = f.outer[size_t(j)]; k < f.outer[size_t(j) + 1]; ++k) {
            const int row = f.inner[size_t(k)], cell = f.source[size_t(k)];
            if (row == j)
                f.values[size_t(k)] = fixedJ ? 1.0 : cell < 0 ? 0.0 : f.cellValue[size_t(cell)];
            else
                f.values[size_t(k)] = fixedJ || fixed[size_t(row)] ? 0.0 : f.cellValue[size_t(cell)];
        }
    }

    cholmod_sparse a = ViewColumns(n, n, f.outer.data(), f.inner.data(), f.values.data(), -1);
    if (samePattern) {
        ++reusedAnalyses_;
    } else {
        f.FreeFactor();
        std::vector<int> perm = f.GivenOrdering(n);
        if (perm.empty()) perm = f.Ordering(n, group);
        if (perm.empty()) return false;
        f.factor = cholmod_analyze_p(&a, perm.data(), nullptr, 0, &f.common);
        if (!f.factor || f.common.status < CHOLMOD_OK) return false;
        f.analysed = true;
        f.analysedGroup = group;
    }
    // A system that is not positive definite (a part without an anchor)
    // fails the factorisation and goes to the general solver.
    f.factorOf = ~uint64_t(0);
    f.lastRhs.clear();
    if (!cholmod_factorize(&a, f.factor, &f.common) || f.common.status != CHOLMOD_OK ||
        f.factor->minor < f.factor->n)
        return false;
    f.factorOf = entryChanges_;
    ++f.factorisations;
    f.factorLocked.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) f.factorLocked[size_t(i)] = locked.Test(i);
    f.schurVars.clear();
    f.schur.clear();

    cholmod_dense* b = FactorRhs();
    if (!b) return false;
    const bool solved = f.SolveWith(b);
    if (solved) f.Remember(b);
    cholmod_free_dense(&b, &f.common);
    return solved && TakeSolution(static_cast<const double*>(f.x->x), f.x->d);
}

cholmod_dense* BigMatrixD::FactorRhs() {
    SymmetricFactor& f = *factor_;
    cholmod_dense* b = cholmod_allocate_dense(size_t(n), size_t(m), size_t(n), CHOLMOD_REAL, &f.common);
    if (!b) return nullptr;
    double* bx = static_cast<double*>(b->x);
    for (int r = 0; r < n; ++r) {
        if (f.factorLocked[size_t(r)]) {
            for (int j = 0; j < m; ++j) bx[r + size_t(j) * size_t(n)] = Solution(r, j);
            continue;
        }
        for (int j = 0; j < m; ++j) bx[r + size_t(j) * size_t(n)] = Rhs(r, j);
        for (int k = f.rowStart[size_t(r)]; k < f.rowStart[size_t(r) + 1]; ++k) {
            const int c = f.cellColumn[size_t(k)];
            if (!f.factorLocked[size_t(c)]) continue;
            for (int j = 0; j < m; ++j) bx[r + size_t(j) * size_t(n)] -= f.cellValue[size_t(k)] * Solution(c, j);
        }
    }
    return b;
}

bool BigMatrixD::TakeSolution(const double* x, size_t d) {
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(x[size_t(i) + size_t(j) * d])) return false;
    for (int i = 0; i < n; ++i) {
        if (locked.Test(i)) continue;
        for (int j = 0; j < m; ++j) Solution(i, j) = x[size_t(i) + size_t(j) * d];
    }
    return true;
}

bool BigMatrixD::SolveLockedSince() {
    // Locked at the factorisation: still locked. The variables locked since
    // then, K, are held at their values x_K by multipliers: with M the
    // factorised matrix and b its right-hand side, x = M^-1 (b - E l) where
    // (M^-1)_KK l = (M^-1 b)_K - x_K.
    SymmetricFactor& f = *factor_;
    std::vector<int> since;
    for (int i = 0; i < n; ++i) {
        const bool now = locked.Test(i);
        if (f.factorLocked[size_t(i)] && !now) return false;
        if (now && !f.factorLocked[size_t(i)]) since.push_back(i);
    }
    // Each new variable costs a solve (on a 100,000-variable mesh system
    // about a thirtieth of a factorisation): beyond two dozen at a time a
    // factorisation is cheaper.
    constexpr size_t kMostNew = 24, kMostHeld = 512;
    std::vector<int> added, held = f.schurVars;
    std::sort(held.begin(), held.end());
    size_t found = 0;
    for (int i : since) {
        if (std::binary_search(held.begin(), held.end(), i))
            ++found;
        else
            added.push_back(i);
    }
    if (found != held.size()) return false;  // one of them was unlocked
    // Held and new variables all expected: their block comes from the
    // expected variables' block, solved once for this factorisation.
    bool fromBlock = !added.empty() && !f.expected.empty();
    if (fromBlock && f.blockOf != f.factorisations) fromBlock = BuildExpectedBlock();
    if (fromBlock)
        for (const std::vector<int>* list : {&f.schurVars, &added})
            for (int i : *list) fromBlock = fromBlock && !f.blockVars.empty() && f.blockIndex[size_t(i)] >= 0;
    if (!fromBlock && (added.size() > kMostNew || since.size() > kMostHeld)) return false;

    if (fromBlock) {
        std::vector<int> vars = f.schurVars;
        vars.insert(vars.end(), added.begin(), added.end());
        const size_t k = vars.size(), b = f.blockVars.size();
        f.schur.assign(k * k, 0.0);
        for (size_t c = 0; c < k; ++c)
            for (size_t r = 0; r < k; ++r)
                f.schur[r + c * k] = f.block[size_t(f.blockIndex[size_t(vars[r])]) +
                                             size_t(f.blockIndex[size_t(vars[c])]) * b];
        f.schurVars = std::move(vars);
    } else if (!added.empty()) {
        // The block of the inverse over the held variables, in the order
        // they came; grown by the new ones' columns.
        const size_t old = f.schurVars.size(), k = old + added.size();
        cholmod_dense* unit = cholmod_zeros(size_t(n), added.size(), CHOLMOD_REAL, &f.common);
        if (!unit) return false;
        for (size_t j = 0; j < added.size(); ++j) static_cast<double*>(unit->x)[size_t(added[j]) + j * size_t(n)] = 1;
        const bool solved = f.SolveWith(unit);
        cholmod_free_dense(&unit, &f.common);
        if (!solved) return false;
        std::vector<int> vars = f.schurVars;
        vars.insert(vars.end(), added.begin(), added.end());
        std::vector<double> grown(k * k);
        for (size_t c = 0; c < old; ++c)
            for (size_t r = 0; r < old; ++r) grown[r + c * k] = f.schur[r + c * old];
        const double* z = static_cast<const double*>(f.x->x);
        for (size_t j = 0; j < added.size(); ++j)
            for (size_t r = 0; r < k; ++r) {
                const double v = z[size_t(vars[r]) + j * f.x->d];
                grown[r + (old + j) * k] = v;
                grown[old + j + r * k] = v;
            }
        f.schurVars = std::move(vars);
        f.schur = std::move(grown);
    }
    const size_t k = f.schurVars.size();

    cholmod_dense* b = FactorRhs();
    if (!b) return false;
    // M^-1 b: the last answer while b is the same.
    bool ok = true;
    const size_t values = size_t(n) * size_t(m);
    if (f.lastRhs.size() != values || std::memcmp(f.lastRhs.data(), b->x, values * sizeof(double)) != 0) {
        ok = f.SolveWith(b);
        if (ok) f.Remember(b);
    }
    if (ok && k > 0) {
        // l = S^-1 ((M^-1 b)_K - x_K) by a dense Cholesky factorisation of S.
        std::vector<double> l(k * size_t(m)), c = f.schur;
        const double* y = f.lastAnswer.data();
        for (int j = 0; j < m; ++j)
            for (size_t r = 0; r < k; ++r)
                l[r + size_t(j) * k] = y[size_t(f.schurVars[r]) + size_t(j) * size_t(n)] - Solution(f.schurVars[r], j);
        ok = SolveDense(c, k, l.data(), m);
        double* bx = static_cast<double*>(b->x);
        for (int j = 0; j < m; ++j)
            for (size_t r = 0; r < k; ++r) bx[size_t(f.schurVars[r]) + size_t(j) * size_t(n)] -= l[r + size_t(j) * k];
        ok = ok && f.SolveWith(b);
    }
    cholmod_free_dense(&b, &f.common);
    if (!ok) return false;
    ++reusedAnalyses_;
    ++reusedFactors_;
    if (k == 0) return TakeSolution(f.lastAnswer.data(), size_t(n));
    return TakeSolution(static_cast<const double*>(f.x->x), f.x->d);
}

void BigMatrixD::ExpectLocks(const std::vector<int>& variables) {
    if (!factor_) factor_ = std::make_unique<SymmetricFactor>();
    SymmetricFactor& f = *factor_;
    f.expected = variables.size() <= kMostExpected ? variables : std::vector<int>();
    f.blockOf = ~uint64_t(0);
    f.blockVars.clear();
    f.blockIndex.clear();
    f.block.clear();
}

namespace {

// Columns of the inverse, a fixed group of them per solve, each group on
// whichever worker takes it: every worker solves with its own CHOLMOD
// workspace against the one factorisation, which the solves only read.
class InverseColumns : public app::Threader {
public:
    // Columns per solve: up to 32, fewer on large systems so that each
    // worker's right-hand side, answer and workspace stay near 32 MB each.
    // The size follows the system alone, never the worker count.
    size_t Group() const { return std::clamp<size_t>((size_t(1) << 22) / size_t(std::max(n, 1)), 4, 32); }
    cholmod_factor* factor = nullptr;
    int n = 0;
    const std::vector<int>* vars = nullptr;  // the columns wanted, and the rows kept
    std::vector<double>* out = nullptr;      // vars x vars, column by column
    bool failed[app::kMaxWorkers] = {};

    void Run(int worker, int workers) override {
        cholmod_common common;
        cholmod_start(&common);
        common.print = 0;
        const size_t count = vars->size(), group = Group(), groups = (count + group - 1) / group;
        cholmod_dense *x = nullptr, *y = nullptr, *e = nullptr, *unit = nullptr;
        for (size_t g = size_t(worker); g < groups; g += size_t(std::max(workers, 1))) {
            const size_t first = g * group, cols = std::min<size_t>(group, count - first);
            // One right-hand side per worker, its ones cleared after each
            // group: the solve does not write it.
            if (!unit || unit->ncol != cols) {
                if (unit) cholmod_free_dense(&unit, &common);
                unit = cholmod_zeros(size_t(n), cols, CHOLMOD_REAL, &common);
            }
            if (!unit) {
                failed[worker] = true;
                break;
            }
            double* ones = static_cast<double*>(unit->x);
            for (size_t j = 0; j < cols; ++j) ones[size_t((*vars)[first + j]) + j * size_t(n)] = 1;
            const bool solved = cholmod_solve2(CHOLMOD_A, factor, unit, nullptr, &x, nullptr, &y, &e, &common) && x;
            for (size_t j = 0; j < cols; ++j) ones[size_t((*vars)[first + j]) + j * size_t(n)] = 0;
            if (!solved) {
                failed[worker] = true;
                break;
            }
            const double* z = static_cast<const double*>(x->x);
            for (size_t j = 0; j < cols; ++j)
                for (size_t r = 0; r < count; ++r) (*out)[r + (first + j) * count] = z[size_t((*vars)[r]) + j * x->d];
        }
        for (cholmod_dense** d : {&x, &y, &e, &unit})
            if (*d) cholmod_free_dense(d, &common);
        cholmod_finish(&common);
    }
};

}  // namespace

bool BigMatrixD::BuildExpectedBlock() {
    SymmetricFactor& f = *factor_;
    f.blockOf = f.factorisations;
    f.blockVars.clear();
    f.block.clear();
    f.blockIndex.assign(size_t(n), -1);
    for (int i : f.expected)
        if (i >= 0 && i < n && !f.factorLocked[size_t(i)] && f.blockIndex[size_t(i)] < 0) {
            f.blockIndex[size_t(i)] = int(f.blockVars.size());
            f.blockVars.push_back(i);
        }
    if (f.blockVars.empty()) return false;
    const size_t b = f.blockVars.size();
    f.block.assign(b * b, 0.0);
    if (TrailingInverse()) return true;
    InverseColumns columns;
    columns.factor = f.factor;
    columns.n = n;
    columns.vars = &f.blockVars;
    columns.out = &f.block;
    columns.RunParallel();
    bool ok = true;
    for (bool failed : columns.failed) ok = ok && !failed;
    for (double v : f.block) ok = ok && std::isfinite(v);
    if (!ok) {
        f.blockVars.clear();
        f.block.clear();
        return false;
    }
    // The inverse is symmetric: each pair takes the mean of its two solves.
    for (size_t c = 0; c < b; ++c)
        for (size_t r = c + 1; r < b; ++r) {
            const double mean = 0.5 * (f.block[r + c * b] + f.block[c + r * b]);
            f.block[r + c * b] = f.block[c + r * b] = mean;
        }
    return true;
}

bool BigMatrixD::SolveExpected() {
    if (!factor_ || n <= 0 || m <= 0) return false;
    SymmetricFactor& f = *factor_;
    if (f.expected.empty() || f.cellsOf != entryChanges_ || f.factorOf != entryChanges_) return false;
    if (f.blockOf != f.factorisations && !BuildExpectedBlock()) return false;
    if (f.blockVars.empty()) return false;
    std::vector<int> since;
    for (int i = 0; i < n; ++i) {
        const bool now = locked.Test(i);
        if (f.factorLocked[size_t(i)] && !now) return false;
        if (now && !f.factorLocked[size_t(i)]) {
            if (f.blockIndex[size_t(i)] < 0) return false;
            since.push_back(i);
        }
    }
    // M^-1 b, b as the factorisation sees it now: the last answer while b
    // is the same.
    cholmod_dense* b = FactorRhs();
    if (!b) return false;
    const size_t values = size_t(n) * size_t(m);
    bool ok = true;
    if (f.lastRhs.size() != values || std::memcmp(f.lastRhs.data(), b->x, values * sizeof(double)) != 0) {
        ok = f.SolveWith(b);
        if (ok) f.Remember(b);
    }
    cholmod_free_dense(&b, &f.common);
    if (!ok) return false;
    // x_E = y_E - S_EL l with S_LL l = y_L - x_L over the locked ones L.
    const size_t k = since.size(), bs = f.blockVars.size();
    const double* y = f.lastAnswer.data();
    std::vector<double> c(k * k), l(k * size_t(m));
    for (size_t q = 0; q < k; ++q)
        for (size_t r = 0; r < k; ++r)
            c[r + q * k] = f.block[size_t(f.blockIndex[size_t(since[r])]) + size_t(f.blockIndex[size_t(since[q])]) * bs];
    for (int j = 0; j < m; ++j)
        for (size_t r = 0; r < k; ++r)
            l[r + size_t(j) * k] = y[size_t(since[r]) + size_t(j) * size_t(n)] - Solution(since[r], j);
    if (k > 0 && !SolveDense(c, k, l.data(), m)) return false;
    std::vector<double> x(bs * size_t(m));
    for (size_t e = 0; e < bs; ++e) {
        const int i = f.blockVars[e];
        for (int j = 0; j < m; ++j) {
            double v = y[size_t(i) + size_t(j) * size_t(n)];
            for (size_t r = 0; r < k; ++r)
                v -= f.block[e + size_t(f.blockIndex[size_t(since[r])]) * bs] * l[r + size_t(j) * k];
            if (!std::isfinite(v)) return false;
            x[e + size_t(j) * bs] = v;
        }
    }
    for (size_t e = 0; e < bs; ++e)
        if (!locked.Test(f.blockVars[e]))
            for (int j = 0; j < m; ++j) Solution(f.blockVars[e], j) = x[e + size_t(j) * bs];
    status_ = 0;
    return true;
}

bool BigMatrixD::TrailingInverse() {
    // With P M P^T = L L^T and T the pivots from the first expected one on,
    // the inverse over T is (L_TT L_TT^T)^-1: the last columns of the
    // factorisation give it without a solve.
    SymmetricFactor& f = *factor_;
    const cholmod_factor* L = f.factor;
    if (!L || !L->is_super || !L->is_ll || L->xtype != CHOLMOD_REAL || int(L->n) != n) return false;
    const int* perm = static_cast<const int*>(L->Perm);
    std::vector<int> position(size_t(n), -1);
    for (int p = 0; p < n; ++p) position[size_t(perm[p])] = p;
    int first = n;
    for (int i : f.blockVars) first = std::min(first, position[size_t(i)]);
    const size_t t = size_t(n - first);
    if (t == 0 || t > 2 * kMostExpected) return false;
    // L_TT, t x t lower triangle by columns.
    std::vector<double> l(t * t, 0.0);
    const int* super = static_cast<const int*>(L->super);
    const int* pi = static_cast<const int*>(L->pi);
    const int* px = static_cast<const int*>(L->px);
    const int* rows = static_cast<const int*>(L->s);
    const double* lx = static_cast<const double*>(L->x);
    for (size_t s = 0; s < L->nsuper; ++s) {
        const int c0 = super[s], c1 = super[s + 1];
        if (c1 <= first) continue;
        const int nrows = pi[s + 1] - pi[s];
        for (int c = std::max(c0, first); c < c1; ++c)
            for (int r = c - c0; r < nrows; ++r) {
                const int row = rows[pi[s] + r];
                if (row >= first) l[size_t(row - first) + size_t(c - first) * t] = lx[size_t(px[s]) + size_t(r) + size_t(c - c0) * size_t(nrows)];
            }
    }
    // Its inverse (lower triangular), then inv^T inv.
    std::vector<double> inv(t * t, 0.0);
    for (size_t j = 0; j < t; ++j) {
        if (!(l[j + j * t] != 0)) return false;
        inv[j + j * t] = 1.0 / l[j + j * t];
        for (size_t i = j + 1; i < t; ++i) {
            double sum = 0;
            for (size_t k = j; k < i; ++k) sum += l[i + k * t] * inv[k + j * t];
            inv[i + j * t] = -sum / l[i + i * t];
        }
    }
    const size_t b = f.blockVars.size();
    for (size_t c = 0; c < b; ++c) {
        const size_t pc = size_t(position[size_t(f.blockVars[c])] - first);
        for (size_t r = c; r < b; ++r) {
            const size_t pr = size_t(position[size_t(f.blockVars[r])] - first);
            double sum = 0;
            for (size_t k = std::max(pr, pc); k < t; ++k) sum += inv[k + pr * t] * inv[k + pc * t];
            f.block[r + c * b] = f.block[c + r * b] = sum;
        }
    }
    for (double v : f.block)
        if (!std::isfinite(v)) return false;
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
