#pragma once
// Symmetric 3x3 eigen-decomposition (Householder tridiagonalisation followed by
// the QL iteration with implicit shifts), the real roots of a cubic and a
// single-precision hypotenuse. Matrices are nine floats, row-major.

#include "comms/core/math.h"

namespace app {

// Eigenvalues ascending in d, eigenvector j in column j of V.
void EigenSymmetric3(const float A[9], float V[9], float d[3]);
// Unit eigenvectors in ascending eigenvalue order.
void PrincipalAxes3(const float A[9], comms::cVec3 axes[3], float eigenvalues[3]);
// V holds A on entry and the transformation on return; d the diagonal, e the
// subdiagonal (e[0] = 0).
void TridiagonaliseSymmetric3(float V[9], float d[3], float e[3]);
// Eigenvalues into d (ascending), rotations accumulated into V. Each
// eigenvalue gets at most kQLIterationLimit iterations, so NaN or stalled
// input ends instead of spinning.
constexpr int kQLIterationLimit = 30;
void TridiagonalQL3(float V[9], float d[3], float e[3]);
// Real roots of x^3 + a x^2 + b x + c; returns 1 or 3 (roots past the count
// are not written).
int SolveCubic(float roots[3], float a, float b, float c);
float Hypot2(float a, float b);

}  // namespace app
