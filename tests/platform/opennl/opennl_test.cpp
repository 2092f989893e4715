#include "platform/opennl/opennl.h"

#include <gtest/gtest.h>

using namespace opennl;

namespace {

// A fresh context with n variables, least squares or square.
NLContext Start(int n, bool leastSquares) {
    NLContext c = nlNewContext();
    nlSolverParameteri(NL_NB_VARIABLES, n);
    nlSolverParameteri(NL_LEAST_SQUARES, leastSquares ? 1 : 0);
    return c;
}

// A row "terms = rhs": the constant goes on the variable one, locked at 1.
void Row(std::initializer_list<std::pair<int, double>> terms, double rhs, int one) {
    nlBegin(NL_ROW);
    for (auto [i, v] : terms) nlCoefficient(i, v);
    if (rhs != 0) nlCoefficient(one, -rhs);
    nlEnd(NL_ROW);
}

// Locks variable i at 1 (inside the system).
void LockOne(int i) {
    nlLockVariable(i);
    nlSetVariable(i, 1.0);
}

}  // namespace

TEST(OpenNL, LeastSquaresMatchesClosedFormAndKeepsLockedValue) {
    // Rows x0 = 1, x1 = 2, x0 + x1 = 4, x2 - x0 = 0, with x2 locked at 5:
    // the free part minimises (x0-1)^2 + (x1-2)^2 + (x0+x1-4)^2 + (5-x0)^2,
    // whose normal equations [3 1; 1 2] x = [10; 6] give x0 = 14/5, x1 = 8/5.
    NLContext c = Start(4, true);
    EXPECT_EQ(nlGetCurrent(), c);
    nlBegin(NL_SYSTEM);
    nlLockVariable(2);
    nlSetVariable(2, 5.0);
    LockOne(3);
    nlBegin(NL_MATRIX);
    Row({{0, 1}}, 1, 3);
    Row({{1, 1}}, 2, 3);
    Row({{0, 1}, {1, 1}}, 4, 3);
    Row({{2, 1}, {0, -1}}, 0, 3);
    nlEnd(NL_MATRIX);
    nlEnd(NL_SYSTEM);
    ASSERT_TRUE(nlSolve());
    EXPECT_NEAR(nlGetVariable(0), 14.0 / 5, 1e-9);
    EXPECT_NEAR(nlGetVariable(1), 8.0 / 5, 1e-9);
    EXPECT_EQ(nlGetVariable(2), 5.0);
    EXPECT_EQ(nlGetVariable(3), 1.0);
    nlDeleteContext(c);
    EXPECT_EQ(nlGetCurrent(), nullptr);
}

TEST(OpenNL, SquareSystemSolvesAndSingularFails) {
    NLContext c = Start(2, false);
    nlBegin(NL_SYSTEM);
    nlBegin(NL_MATRIX);
    nlAddIJCoefficient(0, 0, 2);
    nlAddIJCoefficient(0, 1, 1);
    nlAddIJCoefficient(1, 0, 1);
    nlAddIJCoefficient(1, 1, 3);
    nlAddIRightHandSide(0, 5);
    nlAddIRightHandSide(1, 10);
    nlEnd(NL_MATRIX);
    nlEnd(NL_SYSTEM);
    ASSERT_TRUE(nlSolve());
    EXPECT_NEAR(nlGetVariable(0), 1.0, 1e-12);
    EXPECT_NEAR(nlGetVariable(1), 3.0, 1e-12);
    nlDeleteContext(c);

    // Two equal rows: singular, the variables stay as they were.
    c = Start(2, false);
    nlBegin(NL_SYSTEM);
    nlSetVariable(0, 7);
    nlBegin(NL_MATRIX);
    for (int r = 0; r < 2; ++r) {
        nlAddIJCoefficient(r, 0, 1);
        nlAddIJCoefficient(r, 1, 1);
        nlAddIRightHandSide(r, 1);
    }
    nlEnd(NL_MATRIX);
    nlEnd(NL_SYSTEM);
    EXPECT_FALSE(nlSolve());
    EXPECT_EQ(nlGetVariable(0), 7.0);
    nlDeleteContext(c);

    // A least-squares variable that no row uses.
    c = Start(4, true);
    nlBegin(NL_SYSTEM);
    LockOne(3);
    nlBegin(NL_MATRIX);
    Row({{0, 1}}, 1, 3);
    Row({{1, 1}}, 1, 3);
    nlEnd(NL_MATRIX);
    nlEnd(NL_SYSTEM);
    EXPECT_FALSE(nlSolve());
    nlDeleteContext(c);
}

TEST(OpenNL, ContextsAreSeparateAndSolveNeedsAFinishedSystem) {
    NLContext a = Start(1, true);
    NLContext b = Start(1, true);
    EXPECT_EQ(nlGetCurrent(), b);
    nlMakeCurrent(a);
    nlBegin(NL_SYSTEM);
    nlSetVariable(0, 3);
    EXPECT_FALSE(nlSolve());  // system still open
    nlMakeCurrent(b);
    EXPECT_EQ(nlGetVariable(0), 0.0);
    EXPECT_EQ(nlGetVariable(5), 0.0);
    nlDeleteContext(b);
    nlMakeCurrent(a);
    EXPECT_EQ(nlGetVariable(0), 3.0);
    nlDeleteContext(a);
    EXPECT_FALSE(nlSolve());
}
