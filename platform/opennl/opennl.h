#pragma once
// A small sparse linear solver with the calls of the OpenNL interface that
// the unwrapper makes. A context holds n variables, some of them locked at
// given values, and one system, built in one of two ways:
// - square: entries (i, j) and right-hand sides i are added directly
//   (nlAddIJCoefficient, nlAddIRightHandSide), n equations in n unknowns;
// - least squares (parameter NL_LEAST_SQUARES = 1): rows of coefficients
//   (nlBegin(NL_ROW), nlCoefficient, nlEnd(NL_ROW)); the solve minimises
//   the sum of (row . x)^2 with the locked variables fixed (a constant term
//   is a coefficient of a variable locked at 1).
// Locked variables keep their values; their terms go to the right-hand side
// and, in a square system, their own equations are dropped. The solve is a
// sparse LU factorisation (platform/mkl) in double precision.
//
// Each thread has its own current context: nlNewContext makes the new one
// current, nlMakeCurrent switches, nlDeleteContext clears it when current.

namespace opennl {

using NLContext = void*;

constexpr int NL_SYSTEM = 0;
constexpr int NL_MATRIX = 1;
constexpr int NL_ROW = 2;

constexpr int NL_NB_VARIABLES = 0x101;  // 257
constexpr int NL_LEAST_SQUARES = 0x102; // 258

NLContext nlNewContext();
void nlDeleteContext(NLContext context);
void nlMakeCurrent(NLContext context);
NLContext nlGetCurrent();

// Before nlBegin(NL_SYSTEM). A variable count below 0 counts as 0.
void nlSolverParameteri(int name, int value);

void nlBegin(int primitive);
void nlEnd(int primitive);

// Inside the system, outside the matrix; indices outside 0..n-1 are ignored.
void nlLockVariable(int i);
void nlSetVariable(int i, double value);
// The value set, or after a successful solve the solution; 0 outside.
double nlGetVariable(int i);

// Inside a row of a least-squares system.
void nlCoefficient(int i, double value);
// Inside the matrix of a square system.
void nlAddIJCoefficient(int i, int j, double value);
void nlAddIRightHandSide(int i, double value);

// After nlEnd(NL_SYSTEM): true when the system was solved; then every free
// variable holds its solution. False (variables unchanged) for a singular
// system, a solve out of order or no current context.
bool nlSolve();

}  // namespace opennl
