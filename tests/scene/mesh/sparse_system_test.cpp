#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "comms/core/log.h"
#include "scene/mesh/sparse_system.h"

namespace scene {
namespace {

// Entry (row, column) without creating it; NAN when absent.
double Stored(BigMatrixD& s, int row, int column) {
    decltype(s.entries)::Iterator it;
    s.entries.BeginKey(row, it);
    while (const BigMatrixD::Element* e = s.entries.NextValue(it))
        if (e->column == column) return e->value;
    return NAN;
}

TEST(BigMatrixD, AddRowAssemblesNormalEquations) {
    BigMatrixD s;
    s.Init(3, 2);
    const MatrixTerm row[] = {{0, 1.0}, {1, -1.0}, {-2, 0.5}, {2, 0.0}, {-1, 0}};
    s.AddRow(row, 2.0);
    EXPECT_EQ(Stored(s, 0, 0), 2.0);
    EXPECT_EQ(Stored(s, 1, 1), 2.0);
    EXPECT_EQ(Stored(s, 0, 1), -2.0);
    EXPECT_EQ(Stored(s, 1, 0), -2.0);
    EXPECT_EQ(s.Rhs(0, 0), -1.0);
    EXPECT_EQ(s.Rhs(1, 0), 1.0);
    EXPECT_EQ(s.Rhs(0, 1), 0.0);
    // The zero coefficient adds nothing, and no entry is made for it.
    EXPECT_EQ(s.entries.NodesInUse(), 4);
    EXPECT_TRUE(std::isnan(Stored(s, 2, 2)));

    // A product that rounds to 0 in single precision makes no entry; every
    // increment is rounded to single precision.
    const MatrixTerm tiny[] = {{2, 1e-25}, {-1, 0}};
    s.AddRow(tiny, 1.0);
    EXPECT_EQ(s.entries.NodesInUse(), 4);
    const MatrixTerm third[] = {{0, 1.0}, {-1, 0}};
    s.AddRow(third, 0.1);
    EXPECT_EQ(Stored(s, 0, 0), 2.0 + double(0.1f));

    // Constants count whichever column they name.
    s.Solution(0, 0) = 3;
    s.Solution(1, 0) = 1;
    const MatrixTerm evaluated[] = {{0, 1.0}, {1, -1.0}, {-3, 0.25}, {-1, 0}};
    EXPECT_FLOAT_EQ(s.EvaluateRow(evaluated, 0), 2.25f);
}

TEST(BigMatrixD, LockedVariablesMoveToTheRightHandSide) {
    BigMatrixD s;
    s.Init(3, 1);
    s.Entry(0, 0) = 2;
    s.Entry(0, 1) = 1;
    s.Entry(1, 1) = 4;
    s.Entry(2, 2) = 1;
    s.Entry(2, 0) = 3;
    s.Rhs(0, 0) = 5;
    s.Rhs(2, 0) = 7;
    s.Lock(1, true);
    s.Lock(-4, true);  // ignored
    s.Solution(1, 0) = 1.5;

    CompressedRows rows;
    std::vector<int> freeRow;
    s.BuildFreeRows(rows, freeRow);
    EXPECT_EQ(freeRow, (std::vector<int>{0, -1, 1}));
    EXPECT_EQ(rows.rows, 2);
    EXPECT_EQ(rows.rowStart, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(rows.columns, (std::vector<int>{1, 1, 2}));  // row 2 sorted: columns 0 then 2
    EXPECT_EQ(rows.values, (std::vector<double>{2, 3, 1}));
    EXPECT_EQ(rows.block, (std::vector<double>{5 - 1.5, 7}));

    s.Solve();
    EXPECT_EQ(s.SolveStatus(), 0);
    EXPECT_EQ(s.Solution(1, 0), 1.5);
    EXPECT_NEAR(s.Solution(0, 0), 1.75, 1e-12);
    EXPECT_NEAR(s.Solution(2, 0), 7 - 3 * 1.75, 1e-12);
}

// A 1D Laplacian chain with its two ends locked, solved for two columns;
// the solution is checked by the residual of every free row.
TEST(BigMatrixD, LeastSquaresChainSolvesToSmallResidual) {
    const int n = 400;
    BigMatrixD s;
    s.Init(n, 2);
    for (int i = 0; i + 1 < n; ++i) {
        const MatrixTerm difference[] = {{i, 1.0}, {i + 1, -1.0}, {-2, 0.01 * (i % 7)}, {-3, -0.5}, {-1, 0}};
        s.AddRow(difference, 1.0 + (i % 3));
    }
    s.Lock(0, true);
    s.Lock(n - 1, true);
    s.Solution(0, 0) = 1;
    s.Solution(n - 1, 0) = -2;
    s.Solution(0, 1) = 10;
    s.Solution(n - 1, 1) = 4;
    s.Solve();
    ASSERT_EQ(s.SolveStatus(), 0);
    EXPECT_EQ(s.Solution(0, 0), 1);
    EXPECT_EQ(s.Solution(n - 1, 1), 4);
    double worst = 0;
    for (int j = 0; j < 2; ++j)
        for (int r = 1; r + 1 < n; ++r) {
            double sum = -s.Rhs(r, j);
            decltype(s.entries)::Iterator it;
            s.entries.BeginKey(r, it);
            while (const BigMatrixD::Element* e = s.entries.NextValue(it)) sum += e->value * s.Solution(e->column, j);
            worst = std::max(worst, std::fabs(sum));
        }
    EXPECT_LT(worst, 1e-9);

    // Solving again after a change uses the new values.
    s.Solution(0, 0) = 2;
    s.Solve();
    EXPECT_GT(s.Solution(1, 0), 1.5);
}

// The largest residual of the free rows: the entries times the solution
// minus the right-hand side.
double WorstFreeResidual(BigMatrixD& s) {
    double worst = 0;
    for (int j = 0; j < s.m; ++j)
        for (int r = 0; r < s.n; ++r) {
            if (s.locked.Test(r)) continue;
            double sum = -s.Rhs(r, j);
            decltype(s.entries)::Iterator it;
            s.entries.BeginKey(r, it);
            while (const BigMatrixD::Element* e = s.entries.NextValue(it)) sum += e->value * s.Solution(e->column, j);
            worst = std::max(worst, std::fabs(sum));
        }
    return worst;
}

// Differences between grid neighbours of a side x side grid, pulled towards
// x + 2y, with its first point locked.
void FillGrid(BigMatrixD& s, int side) {
    s.Init(side * side, 1);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int i = y * side + x;
            if (x + 1 < side) {
                const MatrixTerm row[] = {{i + 1, 1.0}, {i, -1.0}, {-2, -1.0}, {-1, 0}};
                s.AddRow(row, 1.0 + (i % 5));
            }
            if (y + 1 < side) {
                const MatrixTerm row[] = {{i + side, 1.0}, {i, -1.0}, {-2, -2.0}, {-1, 0}};
                s.AddRow(row, 2.0 + (i % 3));
            }
        }
    s.Lock(0, true);
}

TEST(BigMatrixD, SymmetricSolvesReuseTheAnalysisAcrossLocks) {
    const int side = 30;
    BigMatrixD s;
    FillGrid(s, side);
    s.Solve();
    ASSERT_EQ(s.SolveStatus(), 0);
    EXPECT_LT(WorstFreeResidual(s), 1e-8);
    // The exact answer of the consistent rows: x + 2y.
    EXPECT_NEAR(s.Solution(side * side - 1, 0), (side - 1) * 3.0, 1e-8);
    EXPECT_EQ(s.ReusedAnalyses(), 0);

    // Variables locked off their answer, one group after another, as the
    // rounding stages do: the same pattern, so the analysis is reused; a few
    // locks reuse the factorisation too, a large group (round 4) is
    // factorised afresh; each answer equals that of a system built afresh
    // with the same locks.
    for (int round = 1; round <= 4; ++round) {
        for (int i = round * 97; i < side * side; i += round < 4 ? 131 : 7) {
            s.Solution(i, 0) = std::floor(s.Solution(i, 0)) + 0.25 * round;
            s.Lock(i, true);
        }
        s.Solve();
        ASSERT_EQ(s.SolveStatus(), 0);
        EXPECT_EQ(s.ReusedAnalyses(), round);
        EXPECT_EQ(s.ReusedFactors(), std::min(round, 3));
        EXPECT_LT(WorstFreeResidual(s), 1e-8) << round;
        BigMatrixD fresh;
        FillGrid(fresh, side);
        for (int i = 0; i < side * side; ++i)
            if (s.locked.Test(i)) fresh.Lock(i, true), fresh.Solution(i, 0) = s.Solution(i, 0);
        fresh.Solve();
        for (int i = 0; i < side * side; ++i) ASSERT_NEAR(fresh.Solution(i, 0), s.Solution(i, 0), 1e-9) << i;
    }

    // A new entry changes the pattern: analysed again, still right. The
    // same pattern after Init is reused.
    const MatrixTerm far[] = {{5, 1.0}, {side * side - 3, -1.0}, {-1, 0}};
    s.AddRow(far, 0.5);
    s.Solve();
    EXPECT_EQ(s.ReusedAnalyses(), 4);
    EXPECT_EQ(s.ReusedFactors(), 3);
    EXPECT_LT(WorstFreeResidual(s), 1e-8);
    FillGrid(s, side);
    s.Solve();
    EXPECT_EQ(s.ReusedAnalyses(), 0);  // Init counts afresh; the pattern changed back
    s.Solve();
    EXPECT_EQ(s.ReusedAnalyses(), 1);
}

// Expected variables locked forty at a time, more than the few a solve
// takes without a new factorisation: told before the first solve (they are
// ordered last) or after it (their block is solved for), every round keeps
// the factorisation, and so does a last round of one lock outside the list;
// each answer equals that of a system built afresh with the same locks.
// SolveExpected updates the expected variables alone, to the same answer,
// and refuses once an unexpected lock came.
TEST(BigMatrixD, ExpectedLocksKeepTheFactorisation) {
    const int side = 40;  // large enough that scattered variables are not among the last pivots
    std::vector<int> expected;
    for (int i = 0; i < side * side; i += 7) expected.push_back(i);  // 0 is locked already
    enum Mode { kBefore, kAfter, kExpectedOnly };
    for (const Mode mode : {kBefore, kAfter, kExpectedOnly}) {
        BigMatrixD s;
        FillGrid(s, side);
        if (mode != kAfter) s.ExpectLocks(expected);
        s.Solve();
        ASSERT_EQ(s.SolveStatus(), 0);
        if (mode == kAfter) s.ExpectLocks(expected);
        for (int round = 1; round <= 4; ++round) {
            for (size_t k = size_t(round - 1) * 40; round < 4 && k < size_t(round) * 40; ++k) {
                const int i = expected[k];
                s.Solution(i, 0) = std::floor(s.Solution(i, 0)) + 0.25 * round;
                s.Lock(i, true);
            }
            if (round == 4) {
                s.Solution(side * side - 2, 0) = 1.5;
                s.Lock(side * side - 2, true);
            }
            const bool partial = mode == kExpectedOnly && round < 4;
            if (mode == kExpectedOnly) {
                ASSERT_EQ(s.SolveExpected(), partial) << round;
            }
            if (!partial) s.Solve();
            ASSERT_EQ(s.SolveStatus(), 0);
            if (mode != kExpectedOnly) {
                EXPECT_EQ(s.ReusedFactors(), round) << mode << " " << round;
            }
            if (!partial) {
                EXPECT_LT(WorstFreeResidual(s), 1e-8) << mode << " " << round;
            }
            BigMatrixD fresh;
            FillGrid(fresh, side);
            for (int i = 0; i < side * side; ++i)
                if (s.locked.Test(i)) fresh.Lock(i, true), fresh.Solution(i, 0) = s.Solution(i, 0);
            fresh.Solve();
            for (int i = 0; i < side * side; ++i) {
                if (partial && i % 7 != 0) continue;  // only the expected ones are up to date
                ASSERT_NEAR(fresh.Solution(i, 0), s.Solution(i, 0), 1e-9) << mode << " " << round << " " << i;
            }
        }
    }
}

// An ordering worked out from the grid's own edges is a permutation of its
// points and, given to the solver, gives the answer of the solver's own
// ordering; one that is no permutation is passed over.
TEST(BigMatrixD, GivenOrderingsSolveTheSameSystem) {
    const int side = 30, n = side * side;
    std::vector<int32_t> edges;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int i = y * side + x;
            if (x + 1 < side) edges.insert(edges.end(), {i, i + 1});
            if (y + 1 < side) edges.insert(edges.end(), {i + side, i});
        }
    edges.insert(edges.end(), {3, 3, -1, 2, 5, n});  // a loop and ends out of range are skipped
    std::vector<int> order = NestedDissectionOrder(n, edges);
    ASSERT_EQ(int(order.size()), n);
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; ++i) ASSERT_EQ(sorted[size_t(i)], i);
    EXPECT_TRUE(NestedDissectionOrder(0, edges).empty());

    BigMatrixD own;
    FillGrid(own, side);
    own.Solve();
    std::vector<int> repeated = order;
    repeated[1] = repeated[0];
    for (const std::vector<int>* given : {&order, &repeated}) {
        BigMatrixD s;
        s.GiveOrdering(*given);
        FillGrid(s, side);
        s.Solve();
        ASSERT_EQ(s.SolveStatus(), 0);
        EXPECT_LT(WorstFreeResidual(s), 1e-8);
        for (int i = 0; i < n; ++i) ASSERT_NEAR(s.Solution(i, 0), own.Solution(i, 0), 1e-9) << i;
    }
}

TEST(BigMatrixD, UnsymmetricSystemsAreSolvedToo) {
    BigMatrixD s;
    s.Init(3, 1);
    s.Entry(0, 0) = 4, s.Entry(0, 1) = 1;
    s.Entry(1, 0) = 2, s.Entry(1, 1) = 5, s.Entry(1, 2) = 1;
    s.Entry(2, 1) = 3, s.Entry(2, 2) = 6;
    s.Rhs(0, 0) = 6, s.Rhs(1, 0) = 15, s.Rhs(2, 0) = 24;  // x = (1, 2, 3)
    s.Solve();
    ASSERT_EQ(s.SolveStatus(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.Solution(i, 0), i + 1.0, 1e-12);
}

std::vector<std::string>* gLogged = nullptr;

TEST(BigMatrixD, FailedSolveLogsAndLeavesFreeVariablesAtZero) {
    std::vector<std::string> logged;
    gLogged = &logged;
    comms::SetLogListener([](const char* entry) {
        if (gLogged) gLogged->push_back(entry);
    });
    BigMatrixD s;
    s.Init(3, 1);
    s.Entry(0, 0) = 1;
    s.Entry(0, 1) = 1;
    s.Entry(1, 0) = 1;
    s.Entry(1, 1) = 1;  // rows 0 and 1 equal: singular
    s.Entry(2, 2) = 1;
    s.Rhs(0, 0) = 1;
    s.Rhs(2, 0) = 3;
    s.Solution(0, 0) = 9;
    s.Solve();
    comms::SetLogListener(nullptr);
    gLogged = nullptr;
    EXPECT_NE(s.SolveStatus(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Solution(i, 0), 0.0) << i;
    bool reported = false;
    for (const std::string& line : logged)
        if (line.find("ERROR during numerical factorization") != std::string::npos) reported = true;
    EXPECT_TRUE(reported);

    // A sound system afterwards solves and clears the status.
    s.Entry(1, 1) = 2;
    s.Solve();
    EXPECT_EQ(s.SolveStatus(), 0);
    EXPECT_NEAR(s.Solution(2, 0), 3, 1e-12);
}

// The threads of this process.
int ProcessThreads() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++count;
        closedir(d);
    }
    return count;
}

// The numerical libraries under the Cholesky solver would otherwise keep
// teams of threads that poll for work between the supernodes and after the
// solve: a grid large enough for CHOLMOD to split its supernode loops.
TEST(BigMatrixD, CholeskySolvesStartNoThreads) {
    const int side = 120, n = side * side;
    BigMatrixD s;
    s.Init(n, 1);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int i = y * side + x;
            if (x + 1 < side) {
                const MatrixTerm right[] = {{i, 1.0}, {i + 1, -1.0}, {-2, 0.01 * (i % 5)}, {-1, 0}};
                s.AddRow(right, 1.0);
            }
            if (y + 1 < side) {
                const MatrixTerm down[] = {{i, 1.0}, {i + side, -1.0}, {-2, -0.02 * (i % 3)}, {-1, 0}};
                s.AddRow(down, 1.0);
            }
        }
    s.Lock(0, true);
    s.Solution(0, 0) = 1;
    const int before = ProcessThreads();
    s.Solve();
    ASSERT_EQ(s.SolveStatus(), 0);
    EXPECT_LT(WorstFreeResidual(s), 1e-8);
    EXPECT_EQ(ProcessThreads(), before);
}

TEST(BigMatrix, UpperTriangleIsPassed) {
    BigMatrix s;
    s.Init(4, 1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) s.Entry(r, c) = float(1 + r + c) + (r == c ? 10.0f : 0.0f);
    CompressedRows rows;
    s.BuildUpperRows(rows);
    EXPECT_EQ(rows.values.size(), 10u);
    EXPECT_EQ(rows.rowStart, (std::vector<int>{1, 5, 8, 10, 11}));
    EXPECT_EQ(rows.columns, (std::vector<int>{1, 2, 3, 4, 2, 3, 4, 3, 4, 4}));

    BigMatrix lower;
    lower.Init(4, 1);
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < r; ++c) lower.Entry(r, c) = 1;
    lower.BuildUpperRows(rows);
    EXPECT_EQ(rows.columns, (std::vector<int>{1, 2, 3, 4}));  // the diagonal alone
    EXPECT_EQ(rows.values, (std::vector<double>{0, 0, 0, 0}));
}

TEST(BigMatrix, SolvesSymmetricIndefiniteSystemsOfEachSize) {
    // An indefinite 4 x 4 (eigenvalues of both signs), then a 2 x 2.
    const float a[4][4] = {{2, 1, 0, 0}, {1, -3, 1, 0}, {0, 1, 1, 2}, {0, 0, 2, -1}};
    const float b[4] = {1, -2, 3, 0.5f};
    BigMatrix s;
    s.Init(4, 1);
    for (int r = 0; r < 4; ++r) {
        s.Rhs(r, 0) = b[r];
        for (int c = 0; c < 4; ++c)
            if (a[r][c] != 0 && c >= r) s.Entry(r, c) = a[r][c];
    }
    s.Entry(3, 0) = 100;  // below the diagonal: not read
    s.Solve();
    ASSERT_EQ(s.SolveStatus(), 0);
    for (int r = 0; r < 4; ++r) {
        double sum = 0;
        for (int c = 0; c < 4; ++c) sum += double(a[r][c]) * s.Solution(c, 0);
        EXPECT_NEAR(sum, b[r], 1e-5) << r;
    }

    s.Init(2, 2);
    s.Entry(0, 0) = 4;
    s.Entry(0, 1) = 1;
    s.Entry(1, 1) = -2;
    s.Rhs(0, 0) = 5;
    s.Rhs(1, 0) = -1;
    s.Rhs(0, 1) = 1;
    s.Solve();
    ASSERT_EQ(s.SolveStatus(), 0);
    EXPECT_NEAR(s.Solution(0, 0), 1, 1e-6);
    EXPECT_NEAR(s.Solution(1, 0), 1, 1e-6);
    EXPECT_NEAR(4 * s.Solution(0, 1) + s.Solution(1, 1), 1, 1e-6);
    EXPECT_NEAR(s.Solution(0, 1) - 2 * s.Solution(1, 1), 0, 1e-6);
}

}  // namespace
}  // namespace scene
