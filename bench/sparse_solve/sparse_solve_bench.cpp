// Laplacians on a 316 x 316 grid (99,856 unknowns, the border locked) with
// two right-hand-side columns, solved by the sparse direct solver: the
// five-point Laplacian filled entry by entry, and the least-squares one
// (its normal equations, a thirteen-point stencil) assembled by AddRow.

#include <benchmark/benchmark.h>

#include "scene/mesh/sparse_system.h"

namespace {

constexpr int kSide = 316;

void Fill(scene::BigMatrixD& s, bool leastSquares) {
    const int n = kSide * kSide;
    s.Init(n, 2);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int i = y * kSide + x;
            if (x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1) {
                s.Lock(i, true);
                s.Solution(i, 0) = x;
                s.Solution(i, 1) = y;
                continue;
            }
            // The point minus the mean of its four neighbours.
            const scene::MatrixTerm row[] = {{i, 1.0},          {i - 1, -0.25},   {i + 1, -0.25},
                                             {i - kSide, -0.25}, {i + kSide, -0.25}, {-1, 0}};
            if (leastSquares) {
                s.AddRow(row, 1.0);
                continue;
            }
            for (const scene::MatrixTerm* t = row; t->index != -1; ++t) s.Entry(i, t->index) = t->coefficient;
        }
}

void BM_AssembleLaplacian(benchmark::State& state) {
    for (auto _ : state) {
        scene::BigMatrixD s;
        Fill(s, state.range(0) != 0);
        benchmark::DoNotOptimize(s.entries.NodesInUse());
    }
}
BENCHMARK(BM_AssembleLaplacian)->ArgName("least_squares")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Second argument 1: every system to the general LU solver, the program's
// solver before symmetric systems took the Cholesky factorisation.
void BM_SolveLaplacian(benchmark::State& state) {
    scene::BigMatrixD s;
    scene::BigMatrixD::luOnly = state.range(1) != 0;
    Fill(s, state.range(0) != 0);
    for (auto _ : state) {
        s.Solve();
        benchmark::DoNotOptimize(s.Solution(kSide * kSide / 2, 0));
    }
    scene::BigMatrixD::luOnly = false;
    if (s.SolveStatus() != 0) state.SkipWithError("the solve failed");
    state.counters["unknowns"] = double(kSide * kSide);
}
BENCHMARK(BM_SolveLaplacian)
    ->ArgNames({"least_squares", "lu_only"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
