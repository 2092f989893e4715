#pragma once
// Sparse square systems A x = b with several right-hand-side columns, solved
// by a sparse direct solver. BigMatrixD works in double precision: its
// matrix may be unsymmetric, some variables may be locked at given values,
// and AddRow assembles least-squares normal equations from weighted linear
// rows. BigMatrix works in single precision on a symmetric matrix, of which
// it reads the upper triangle.
//
// With n variables and m columns, variable i of column j is at i + j * n of
// the solution and right-hand-side arrays. A system is constructed, Init-ed,
// filled, solved and read in one go; solving changes neither the entries nor
// the right-hand sides, so it may be solved again after changes.
//
// The solves report nothing to their caller, but a failed one logs the
// solver's error, leaves the free variables at 0 and tells SolveStatus.

#include <cstdint>
#include <memory>
#include <vector>

#include "ClassEngine/bitarray.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"

struct cholmod_dense_struct;

namespace scene {

// One term of a row: a variable (index >= 0) with its coefficient, or a
// constant of right-hand-side column -(index + 2) (index <= -2). A row is an
// array of terms ended by index -1.
struct MatrixTerm {
    int32_t index;
    double coefficient;
};

// The compressed rows handed to the solver: 1-based row starts and column
// numbers, values, and the right-hand-side block (row i of column j at
// i + j * rows).
struct CompressedRows {
    int rows = 0;
    std::vector<int> rowStart;
    std::vector<int> columns;
    std::vector<double> values;
    std::vector<double> block;
};

// What both systems share: the arrays, the sizes and the entry table keyed
// by row (at most one entry per column; bucket count n, 32 when n is 0).
template <class T>
class SparseSystem {
public:
    struct Element {
        int32_t column;
        T value;
    };

    DynArray<T> solution;
    DynArray<T> rhs;
    int32_t n = 0;
    int32_t m = 0;
    UniHash<int32_t, Element> entries;

    SparseSystem() = default;
    SparseSystem(const SparseSystem&) = delete;
    SparseSystem& operator=(const SparseSystem&) = delete;

    T& Solution(int i, int j) { return solution[i + j * n]; }
    T& Rhs(int i, int j) { return rhs[i + j * n]; }
    // The entry (row, column), made 0 when absent. Entries stay when they hold 0.
    T& Entry(int row, int column);
    // 0 when the last solve succeeded (or none ran yet); else the error code
    // of the first solver step that failed.
    int SolveStatus() const { return status_; }

protected:
    // Frees the arrays and the entries; n = m = 0.
    void ClearSystem();
    // n variables and m columns of zeros.
    void InitSystem(int variables, int columns);

    int status_ = 0;
    // Counts the calls of Entry (and every Init and Clear): a solve that
    // finds it unchanged knows the entries are as they were.
    uint64_t entryChanges_ = 0;
};

extern template class SparseSystem<double>;
extern template class SparseSystem<float>;

class BigMatrixD : public SparseSystem<double> {
public:
    BitArray locked;
    // Every system to the general LU solver, symmetric or not (to compare
    // the two); false at start-up.
    static bool luOnly;

    BigMatrixD();
    ~BigMatrixD();

    // Clear, then n variables and m columns of zeros.
    void Init(int n, int m);
    // Frees everything and clears every lock; n = m = 0.
    void Clear();

    // Adds weight x (row)^2 to the least-squares objective: w c cT to the
    // matrix over the variable terms, -w x constant x c to each constant's
    // column; every increment is rounded to single precision first.
    void AddRow(const MatrixTerm* terms, double weight);
    // The row at the current solution of `column` (constant terms of any
    // column count), summed in single precision.
    float EvaluateRow(const MatrixTerm* terms, int column);
    // A negative i is ignored.
    void Lock(int i, bool on);

    // Solves for the free variables; locked ones keep their values. A
    // symmetric system (every stored entry matched by its mirror) is solved
    // by a sparse Cholesky factorisation whose ordering and symbolic
    // analysis are kept for the next solve of the same entry pattern:
    // locking and unlocking variables, new values and new right-hand sides
    // keep the pattern; the sorted entries are kept too while no Entry call
    // came in between. Other systems take the general LU solver. The
    // factorisation runs on the calling thread: its answer does not depend
    // on the worker count.
    void Solve();
    // Solves of the last Init whose symbolic analysis was reused.
    int ReusedAnalyses() const { return reusedAnalyses_; }
    // Of those, the solves that reused the factorisation itself: nothing
    // but locks came since it, and no more than two dozen at a time unless
    // they were expected (the newly locked variables are then held by
    // multipliers).
    int ReusedFactors() const { return reusedFactors_; }
    // Variables that the next solves will lock a group at a time (the
    // rounding of chosen points, say). After each factorisation the block of
    // the inverse over those still free is worked out once, its columns
    // solved on all workers, the first time one of them is locked; locks of
    // these variables then cost no solve of their own and no new
    // factorisation, however many come at once. At most kMostExpected of
    // them are taken (none beyond); an empty list ends it. The block's
    // columns are solved in fixed groups, so the answer does not depend on
    // the worker count.
    void ExpectLocks(const std::vector<int>& variables);
    static constexpr size_t kMostExpected = 512;
    // Between the rounds of such locks, when only the expected variables'
    // values are read: updates the free expected variables from the last
    // factorisation and its block, without a solve of the whole system;
    // every other variable keeps its value until the next Solve. False
    // (nothing changed) when that cannot be done: the entries, the
    // right-hand side or an unexpected lock changed since, or a variable
    // was unlocked; Solve then does the work.
    bool SolveExpected();
    // The fill-reducing order of the variables for the analyses to come,
    // worked out by the caller (in advance, from the mesh the system will be
    // built on, say): position p holds the variable eliminated p-th. Taken
    // only when it is a permutation of all the variables at the analysis;
    // the expected variables still go last. Clear forgets it.
    void GiveOrdering(std::vector<int> permutation);
    // Variables come in runs of this many consecutive ones that share their
    // couplings (u and v of one point, say): the fill-reducing ordering of
    // the Cholesky factorisation then works on the runs, a graph that many
    // times smaller, and keeps each run together. 1 (the default) orders
    // the variables one by one; a size that does not divide n is taken as 1.
    void SetOrderingGroup(int size) { orderingGroup_ = size > 1 ? size : 1; }
    // The system over the free variables, renumbered in index order, with
    // the locked variables' terms moved to the right-hand side. freeRow
    // receives each variable's row (-1 when locked).
    void BuildFreeRows(CompressedRows& out, std::vector<int>& freeRow);

private:
    struct SymmetricFactor;
    // False when the entries are not symmetric (nothing solved then).
    bool SolveSymmetric();
    bool SolveLockedSince();
    // The block of the inverse over the expected variables free at the last
    // factorisation; false when there is none (none expected, too many, or
    // a solve failed).
    bool BuildExpectedBlock();
    bool TrailingInverse();
    // The right-hand side of the factorised system: the locks of the
    // factorisation's time moved over. Null when out of memory.
    ::cholmod_dense_struct* FactorRhs();
    // Copies the free variables out of x (leading dimension d); false when
    // a value is not finite.
    bool TakeSolution(const double* x, size_t d);
    void SolveGeneral();

    std::unique_ptr<SymmetricFactor> factor_;
    int reusedAnalyses_ = 0;
    int reusedFactors_ = 0;
    int orderingGroup_ = 1;
};

// The nested-dissection order of a graph of `nodes` nodes given by its
// edges (pairs of node indices, flat; loops and repeats allowed): position
// p holds the node eliminated p-th. Empty when it fails. It may run on any
// thread, but not while another ordering runs: the partitioner keeps one
// random state for the whole process.
std::vector<int> NestedDissectionOrder(int nodes, const std::vector<int32_t>& edgeEnds);

// All variables free.
class BigMatrix : public SparseSystem<float> {
public:
    void Init(int n, int m);
    void Clear();

    // Solves the symmetric system given by its upper triangle (entries below
    // the diagonal are not read) and writes every variable.
    void Solve();
    // The upper triangle as compressed rows, every row with a diagonal
    // entry (0 when none is stored).
    void BuildUpperRows(CompressedRows& out);
};

}  // namespace scene
