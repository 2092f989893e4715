#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/mkl/mkl.h"

namespace mkl {
namespace {

// Runs the three phases on a system and releases it; returns the first error.
int SolveUnsymmetric(int n, const std::vector<int>& ia, const std::vector<int>& ja, const std::vector<double>& a,
                     const std::vector<double>& b, std::vector<double>& x) {
    void* handle[64] = {};
    int iparm[64] = {};
    x.assign(b.size(), 0);
    int nrhs = int(b.size()) / n;
    int first = 0;
    for (int phase : {kPhaseAnalysis, kPhaseFactor, kPhaseSolve}) {
        int e = Pardiso(handle, 1, 1, kPardisoRealUnsymmetric, phase, n, a.data(), ia.data(), ja.data(), nrhs, iparm,
                        0, b.data(), x.data());
        if (e && !first) first = e;
    }
    Pardiso(handle, 1, 1, kPardisoRealUnsymmetric, kPhaseRelease, n, nullptr, nullptr, nullptr, 0, iparm, 0, nullptr,
            nullptr);
    EXPECT_EQ(handle[0], nullptr);
    return first;
}

TEST(MklPardiso, SolvesUnsymmetricRowsForSeveralColumns) {
    // [[4, 1, 0], [2, 5, 1], [0, 3, 6]]
    const std::vector<int> ia = {1, 3, 6, 8}, ja = {1, 2, 1, 2, 3, 2, 3};
    const std::vector<double> a = {4, 1, 2, 5, 1, 3, 6};
    const std::vector<double> b = {5, 8, 9, 4, 2, 0};  // x = (1, 1, 1), then (1, 0, 0)
    std::vector<double> x;
    ASSERT_EQ(SolveUnsymmetric(3, ia, ja, a, b, x), kPardisoOk);
    const double expected[6] = {1, 1, 1, 1, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(x[size_t(i)], expected[i], 1e-12) << i;
}

TEST(MklPardiso, RefusesBadStructureSingularMatricesAndPhasesOutOfOrder) {
    std::vector<double> x;
    // Columns not increasing within a row; then 0-based row starts.
    EXPECT_EQ(SolveUnsymmetric(2, {1, 3, 4}, {2, 1, 2}, {1, 1, 1}, {1, 1}, x), kPardisoInconsistentInput);
    EXPECT_EQ(SolveUnsymmetric(2, {0, 2, 3}, {1, 2, 2}, {1, 1, 1}, {1, 1}, x), kPardisoInconsistentInput);
    EXPECT_EQ(SolveUnsymmetric(2, {1, 3, 5}, {1, 2, 1, 2}, {1, 2, 2, 4}, {1, 1}, x), kPardisoZeroPivot);
    // An empty last row and column: singular, not a crash in the pivoting.
    EXPECT_EQ(SolveUnsymmetric(3, {1, 3, 5, 5}, {1, 2, 1, 2}, {4, -1, -1, 4}, {1, 1, 1}, x), kPardisoZeroPivot);

    void* handle[64] = {};
    int iparm[64] = {};
    double b[1] = {1}, y[1] = {0};
    EXPECT_EQ(Pardiso(handle, 1, 1, kPardisoRealUnsymmetric, kPhaseSolve, 1, nullptr, nullptr, nullptr, 1, iparm, 0, b,
                      y),
              kPardisoWrongPhase);
}

TEST(MklDss, SymmetricUpperTriangleIsMirrored) {
    // Upper triangle of [[2, -1, 0], [-1, 0, 3], [0, 3, 1]] (indefinite).
    const int rowStart[] = {1, 3, 5, 6}, columns[] = {1, 2, 2, 3, 3};
    const double values[] = {2, -1, 0, 3, 1};
    const double rhs[] = {1, 2, 4};
    double x[3] = {};
    DssHandle h = nullptr;
    ASSERT_EQ(DssCreate(h, kDssDefaults), kDssSuccess);
    EXPECT_EQ(DssFactorReal(h, kDssIndefinite, values), kDssStateError);  // before the structure
    ASSERT_EQ(DssDefineStructure(h, kDssSymmetric, rowStart, 3, 3, columns, 5), kDssSuccess);
    ASSERT_EQ(DssReorder(h, kDssDefaults, nullptr), kDssSuccess);
    ASSERT_EQ(DssFactorReal(h, kDssIndefinite, values), kDssSuccess);
    ASSERT_EQ(DssSolveReal(h, kDssDefaults, rhs, 1, x), kDssSuccess);
    EXPECT_EQ(DssDelete(h, kDssDefaults), kDssSuccess);
    EXPECT_EQ(h, nullptr);
    EXPECT_NEAR(2 * x[0] - x[1], 1, 1e-12);
    EXPECT_NEAR(-x[0] + 3 * x[2], 2, 1e-12);
    EXPECT_NEAR(3 * x[1] + x[2], 4, 1e-12);

    // An entry below the diagonal is a structure error.
    const int lowerColumns[] = {1, 2, 1, 3, 3};
    ASSERT_EQ(DssCreate(h, kDssDefaults), kDssSuccess);
    EXPECT_EQ(DssDefineStructure(h, kDssSymmetric, rowStart, 3, 3, lowerColumns, 5), kDssStructureError);
    DssDelete(h, kDssDefaults);
}

// An optimised BLAS under SuperLU would otherwise put all the cores on every
// small product, inside each of the program's workers, and its threads,
// started when it loads, would poll for work. Both are settled before main:
// this process has no other thread from the start.
TEST(MklPardiso, TheBlasIsOnOneThreadFromTheStart) {
    using GetThreads = int (*)();
    auto get = reinterpret_cast<GetThreads>(dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
    if (!get || std::getenv("OPENBLAS_NUM_THREADS")) GTEST_SKIP() << "the reference BLAS, or threads set outside";
    EXPECT_EQ(get(), 1);
    int threads = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++threads;
        closedir(d);
    }
    EXPECT_EQ(threads, 1);
    std::vector<double> x;
    ASSERT_EQ(SolveUnsymmetric(2, {1, 3, 5}, {1, 2, 1, 2}, {2, 1, 1, 3}, {3, 4}, x), kPardisoOk);
    EXPECT_EQ(get(), 1);
}

}  // namespace
}  // namespace mkl
