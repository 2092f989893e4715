/*
 * Assembles a sparse linear system call by call in the thread's current context, then solves it
 * for the variables that are not locked. The context's stage decides which calls count: begin and
 * end move it into the system, the matrix and the least-squares row and back out, and a
 * coefficient added at the wrong stage is dropped without a report. Both ways of building fill the
 * same square rows, so the solve has one path: it renumbers the free variables, moves locked terms
 * to the right-hand side and hands compressed rows to Pardiso.
 */
#include "platform/opennl/opennl.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/mkl/mkl.h"

namespace opennl {
namespace {

// Built accepts a solve or a new nlBegin(NL_SYSTEM), which clears the rows and right-hand side but
// keeps the values and locks.
enum class Stage { Fresh, System, Matrix, Row, Built };

struct Entry {
    int column;
    double value;
};

struct Context {
    int variables = 0;
    bool leastSquares = false;
    Stage stage = Stage::Fresh;
    std::vector<double> x;
    std::vector<char> locked;
    // The square matrix over all variables, row by row (normal equations in
    // least squares), and its right-hand side; locked columns are moved over
    // at the solve.
    std::vector<std::vector<Entry>> rows;
    std::vector<double> rhs;
    std::vector<Entry> row;  // the open least-squares row
};

thread_local Context* current = nullptr;

bool Valid(const Context* c, int i) { return c && i >= 0 && i < c->variables; }

void Size(Context& c) {
    const size_t n = size_t(c.variables);
    c.x.resize(n, 0.0);
    c.locked.resize(n, 0);
}

// Keeps one entry per column, which the solve relies on when it sorts and compresses a row: adding
// 2.0 and then 0.5 at column 3 leaves a single 2.5.
void AddEntry(std::vector<Entry>& row, int column, double value) {
    for (Entry& e : row)
        if (e.column == column) {
            e.value += value;
            return;
        }
    row.push_back({column, value});
}

// Adds the open row's square into the normal equations.
void CloseRow(Context& c) {
    // A row with 2 at column 0 and -1 at column 1 adds 4 at (0,0), -2 at (0,1) and (1,0), and 1 at
    // (1,1). The right-hand side stays zero here; constants enter at the solve through locked
    // columns.
    for (const Entry& a : c.row) {
        std::vector<Entry>& target = c.rows[size_t(a.column)];
        for (const Entry& b : c.row) AddEntry(target, b.column, a.value * b.value);
    }
    c.row.clear();
}

}  // namespace

NLContext nlNewContext() {
    current = new Context();
    return current;
}

void nlDeleteContext(NLContext context) {
    Context* c = static_cast<Context*>(context);
    if (current == c) current = nullptr;
    delete c;
}

void nlMakeCurrent(NLContext context) { current = static_cast<Context*>(context); }

NLContext nlGetCurrent() { return current; }

void nlSolverParameteri(int name, int value) {
    Context* c = current;
    // The sizes are fixed once a system has been begun, because rows and rhs are allocated from
    // them.
    if (!c || c->stage != Stage::Fresh) return;
    if (name == NL_NB_VARIABLES) {
        c->variables = std::max(value, 0);
        Size(*c);
    } else if (name == NL_LEAST_SQUARES) {
        c->leastSquares = value != 0;
    }
}

void nlBegin(int primitive) {
    Context* c = current;
    if (!c) return;
    if (primitive == NL_SYSTEM && (c->stage == Stage::Fresh || c->stage == Stage::Built)) {
        Size(*c);
        c->rows.assign(size_t(c->variables), {});
        c->rhs.assign(size_t(c->variables), 0.0);
        c->stage = Stage::System;
    } else if (primitive == NL_MATRIX && c->stage == Stage::System) {
        c->stage = Stage::Matrix;
    } else if (primitive == NL_ROW && c->stage == Stage::Matrix && c->leastSquares) {
        c->row.clear();
        c->stage = Stage::Row;
    }
}

void nlEnd(int primitive) {
    Context* c = current;
    if (!c) return;
    if (primitive == NL_ROW && c->stage == Stage::Row) {
        CloseRow(*c);
        c->stage = Stage::Matrix;
    } else if (primitive == NL_MATRIX && c->stage == Stage::Matrix) {
        c->stage = Stage::System;
    } else if (primitive == NL_SYSTEM && c->stage == Stage::System) {
        c->stage = Stage::Built;
    }
}

void nlLockVariable(int i) {
    if (Valid(current, i)) current->locked[size_t(i)] = 1;
}

void nlSetVariable(int i, double value) {
    if (Valid(current, i)) current->x[size_t(i)] = value;
}

double nlGetVariable(int i) { return Valid(current, i) ? current->x[size_t(i)] : 0.0; }

void nlCoefficient(int i, double value) {
    if (Valid(current, i) && current->stage == Stage::Row) AddEntry(current->row, i, value);
}

void nlAddIJCoefficient(int i, int j, double value) {
    Context* c = current;
    if (!Valid(c, i) || !Valid(c, j) || c->stage != Stage::Matrix || c->leastSquares) return;
    AddEntry(c->rows[size_t(i)], j, value);
}

void nlAddIRightHandSide(int i, double value) {
    Context* c = current;
    if (!Valid(c, i) || (c->stage != Stage::Matrix && c->stage != Stage::System) || c->leastSquares) return;
    c->rhs[size_t(i)] += value;
}

bool nlSolve() {
    Context* c = current;
    if (!c || c->stage != Stage::Built) return false;
    const int n = c->variables;
    // Maps a variable to its column in the reduced system, or -1 when locked: with variable 1 of 4
    // locked the map is 0, -1, 1, 2.
    std::vector<int> freeIndex(size_t(n), -1);
    int nf = 0;
    for (int i = 0; i < n; ++i)
        if (!c->locked[size_t(i)]) freeIndex[size_t(i)] = nf++;
    if (nf == 0) return true;

    // Compressed rows of the free block, 1-based; locked columns go right.
    std::vector<int> ia(size_t(nf) + 1), ja;
    std::vector<double> a, b(static_cast<size_t>(nf));
    ia[0] = 1;
    std::vector<Entry> sorted;
    for (int i = 0; i < n; ++i) {
        const int r = freeIndex[size_t(i)];
        if (r < 0) continue;
        double right = c->rhs[size_t(i)];
        sorted.clear();
        for (const Entry& e : c->rows[size_t(i)]) {
            const int col = freeIndex[size_t(e.column)];
            if (col < 0)
                right -= e.value * c->x[size_t(e.column)];
            else
                sorted.push_back({col, e.value});
        }
        // Entries stand in the order they were added, while Pardiso expects the columns of a row
        // in increasing order.
        std::sort(sorted.begin(), sorted.end(), [](const Entry& p, const Entry& q) { return p.column < q.column; });
        // A row without a usable entry makes the system singular; values
        // that are not finite have no solution. Neither reaches the solver.
        bool usable = false;
        for (const Entry& e : sorted) {
            if (!std::isfinite(e.value)) return false;
            usable = usable || e.value != 0;
        }
        if (!usable || !std::isfinite(right)) return false;
        for (const Entry& e : sorted) {
            ja.push_back(e.column + 1);
            a.push_back(e.value);
        }
        b[size_t(r)] = right;
        // Each start is one past the previous row's last entry: rows of 2 and 3 entries give 1, 3,
        // 6.
        ia[size_t(r) + 1] = int(ja.size()) + 1;
    }

    // The handle starts zeroed and carries the solver's state from phase to phase, so the three
    // calls and the release must share it.
    void* handle[64] = {};
    int iparm[64] = {};
    std::vector<double> solution(size_t(nf), 0.0);
    int error = 0;
    for (int phase : {mkl::kPhaseAnalysis, mkl::kPhaseFactor, mkl::kPhaseSolve}) {
        error = mkl::Pardiso(handle, 1, 1, mkl::kPardisoRealUnsymmetric, phase, nf, a.data(), ia.data(), ja.data(), 1,
                             iparm, 0, b.data(), solution.data());
        if (error != mkl::kPardisoOk) break;
    }
    // Runs after a failed phase too, and its result is not stored, so error still tells how the
    // phases ended.
    mkl::Pardiso(handle, 1, 1, mkl::kPardisoRealUnsymmetric, mkl::kPhaseRelease, nf, nullptr, nullptr, nullptr, 1,
                 iparm, 0, nullptr, nullptr);
    if (error != mkl::kPardisoOk) return false;
    // All values are tested before the first is copied, so a failed solve leaves x as it was.
    for (double v : solution)
        if (!std::isfinite(v)) return false;
    for (int i = 0; i < n; ++i) {
        const int r = freeIndex[size_t(i)];
        if (r >= 0) c->x[size_t(i)] = solution[size_t(r)];
    }
    return true;
}

}  // namespace opennl
