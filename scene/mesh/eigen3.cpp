/*
 * Decomposes symmetric 3x3 matrices and solves cubics in single precision. EigenSymmetric3 copies
 * the input into V, TridiagonaliseSymmetric3 turns V into a transformation with the diagonal in d
 * and the subdiagonal in e, and TridiagonalQL3 reduces those to eigenvalues while it rotates V's
 * columns into eigenvectors. The three arrays are the only state between the two steps, so they
 * must run in that order on the same storage. PrincipalAxes3 wraps the pair and hands the columns
 * out as vectors. SolveCubic stands apart and shares nothing with them.
 */
#include "scene/mesh/eigen3.h"

#include <cmath>

namespace app {

namespace {
inline float& At(float* m, int row, int col) { return m[3 * row + col]; }
}  // namespace

// Squares and adds in long double, so large floats do not overflow and tiny ones do not vanish
// before the root is taken.
float Hypot2(float a, float b) {
    long double x = a, y = b;
    return static_cast<float>(std::sqrt(y * y + x * x));
}

// Only the lower triangle of the incoming V is read; the upper part is overwritten with the
// reflection vectors, which the second half needs to build the transformation.
void TridiagonaliseSymmetric3(float V[9], float d[3], float e[3]) {
    const int n = 3;
    for (int j = 0; j < n; ++j) d[j] = At(V, n - 1, j);
    for (int i = n - 1; i > 0; --i) {
        float scale = 0.0f, h = 0.0f;
        for (int k = 0; k < i; ++k) scale += std::fabs(d[k]);
        // The row is already zero left of the diagonal, so no reflection is made. h stays 0 and
        // lands in d[i], which tells the accumulation loop below to skip this step.
        if (scale == 0.0f) {
            e[i] = d[i - 1];
            for (int j = 0; j < i; ++j) {
                d[j] = At(V, i - 1, j);
                At(V, i, j) = 0.0f;
                At(V, j, i) = 0.0f;
            }
        } else {
            for (int k = 0; k < i; ++k) {
                d[k] /= scale;
                h += d[k] * d[k];
            }
            float f = d[i - 1];
            float g = std::sqrt(h);
            // g takes the sign opposite to f so that f - g adds magnitudes instead of cancelling.
            // A row part (3, 4) has scale 7, f = 4/7 and g = -5/7, so e[i] becomes -5 and d[i - 1]
            // becomes 9/7.
            if (f > 0) g = -g;
            e[i] = scale * g;
            h = h - f * g;
            d[i - 1] = f - g;
            for (int j = 0; j < i; ++j) e[j] = 0.0f;
            for (int j = 0; j < i; ++j) {
                f = d[j];
                At(V, j, i) = f;
                g = e[j] + At(V, j, j) * f;
                for (int k = j + 1; k <= i - 1; ++k) {
                    g += At(V, k, j) * d[k];
                    e[k] += At(V, k, j) * f;
                }
                e[j] = g;
            }
            f = 0.0f;
            for (int j = 0; j < i; ++j) {
                e[j] /= h;
                f += e[j] * d[j];
            }
            float hh = f / (h + h);
            for (int j = 0; j < i; ++j) e[j] -= hh * d[j];
            for (int j = 0; j < i; ++j) {
                f = d[j];
                g = e[j];
                for (int k = j; k <= i - 1; ++k) At(V, k, j) -= (f * e[k] + g * d[k]);
                d[j] = At(V, i - 1, j);
                At(V, i, j) = 0.0f;
            }
        }
        d[i] = h;
    }
    for (int i = 0; i < n - 1; ++i) {
        // The finished diagonal is parked in the last row, which the accumulation does not touch,
        // because V(i, i) must now become 1. The closing loop moves it into d.
        At(V, n - 1, i) = At(V, i, i);
        At(V, i, i) = 1.0f;
        float h = d[i + 1];
        if (h != 0.0f) {
            for (int k = 0; k <= i; ++k) d[k] = At(V, k, i + 1) / h;
            for (int j = 0; j <= i; ++j) {
                float g = 0.0f;
                for (int k = 0; k <= i; ++k) g += At(V, k, i + 1) * At(V, k, j);
                for (int k = 0; k <= i; ++k) At(V, k, j) -= g * d[k];
            }
        }
        for (int k = 0; k <= i; ++k) At(V, k, i + 1) = 0.0f;
    }
    for (int j = 0; j < n; ++j) {
        d[j] = At(V, n - 1, j);
        At(V, n - 1, j) = 0.0f;
    }
    At(V, n - 1, n - 1) = 1.0f;
    e[0] = 0.0f;
}

void TridiagonalQL3(float V[9], float d[3], float e[3]) {
    const int n = 3;
    // Moves the subdiagonal down one place so that e[i] couples d[i] and d[i + 1]; the zero put at
    // the end stops the search for m.
    for (int i = 1; i < n; ++i) e[i - 1] = e[i];
    e[n - 1] = 0.0f;
    float f = 0.0f, tst1 = 0.0f;
    const float eps = std::ldexp(1.0f, -52);
    for (int l = 0; l < n; ++l) {
        tst1 = std::fmax(tst1, std::fabs(d[l]) + std::fabs(e[l]));
        int m = l;
        while (m < n) {
            if (std::fabs(e[m]) <= eps * tst1) break;
            ++m;
        }
        // With NaN input no e[m] passes the test; m stays inside the arrays.
        if (m > n - 1) m = n - 1;
        if (m > l) {
            int iterations = 0;
            do {
                if (++iterations > kQLIterationLimit) break;
                float g = d[l];
                // e[l] is not zero here, since m > l means it failed the negligible test. For d =
                // 2, 2 and e = 1 this gives p = 0, r = 1 and a shift h of 1; one sweep leaves 0
                // and 2, and adding f back yields 1 and 3.
                float p = (d[l + 1] - g) / (2.0f * e[l]);
                float r = Hypot2(p, 1.0f);
                if (p < 0) r = -r;
                d[l] = e[l] / (p + r);
                d[l + 1] = e[l] * (p + r);
                float dl1 = d[l + 1];
                float h = g - d[l];
                for (int i = l + 2; i < n; ++i) d[i] -= h;
                f += h;
                p = d[m];
                float c = 1.0f, c2 = 1.0f, c3 = 1.0f;
                // Saved before the sweep overwrites e[l + 1]; the closing formula for p needs the
                // old value.
                float el1 = e[l + 1];
                float s = 0.0f, s2 = 0.0f;
                for (int i = m - 1; i >= l; --i) {
                    c3 = c2;
                    c2 = c;
                    s2 = s;
                    g = c * e[i];
                    h = c * p;
                    r = Hypot2(p, e[i]);
                    e[i + 1] = s * r;
                    s = e[i] / r;
                    c = p / r;
                    p = c * d[i] - s * g;
                    d[i + 1] = h + s * (c * g + s * d[i]);
                    for (int k = 0; k < n; ++k) {
                        h = At(V, k, i + 1);
                        At(V, k, i + 1) = s * At(V, k, i) + c * h;
                        At(V, k, i) = c * At(V, k, i) - s * h;
                    }
                }
                p = -s * s2 * c3 * el1 * e[l] / dl1;
                e[l] = s * p;
                d[l] = c * p;
            } while (std::fabs(e[l]) > eps * tst1);
        }
        // Puts back the shifts taken off the diagonal so far, which f has summed over all earlier
        // l as well.
        d[l] = d[l] + f;
        e[l] = 0.0f;
    }
    // Selection sort into ascending order; each swap of values also swaps the columns of V, so
    // eigenvector and eigenvalue keep the same index.
    for (int i = 0; i < n - 1; ++i) {
        int k = i;
        float p = d[i];
        for (int j = i + 1; j < n; ++j) {
            if (d[j] < p) {
                k = j;
                p = d[j];
            }
        }
        if (k != i) {
            d[k] = d[i];
            d[i] = p;
            for (int j = 0; j < n; ++j) {
                float t = At(V, j, i);
                At(V, j, i) = At(V, j, k);
                At(V, j, k) = t;
            }
        }
    }
}

void EigenSymmetric3(const float A[9], float V[9], float d[3]) {
    float e[3];
    for (int i = 0; i < 9; ++i) V[i] = A[i];
    TridiagonaliseSymmetric3(V, d, e);
    TridiagonalQL3(V, d, e);
}

void PrincipalAxes3(const float A[9], comms::cVec3 axes[3], float eigenvalues[3]) {
    float V[9];
    EigenSymmetric3(A, V, eigenvalues);
    for (int k = 0; k < 3; ++k) {
        float x = V[k], y = V[3 + k], z = V[6 + k];
        float len = std::sqrt(x * x + y * y + z * z);
        // A zero column stays zero instead of being divided by its length. The sign of an axis is
        // arbitrary, and the three need not form a right-handed frame.
        if (len > 0.0f) {
            x /= len;
            y /= len;
            z /= len;
        }
        axes[k] = comms::cVec3(x, y, z);
    }
}

int SolveCubic(float roots[3], float a, float b, float c) {
    const float pi = 3.14159265358979323846f;
    float q = (a * a - 3.0f * b) / 9.0f;
    float r = (a * (2.0f * a * a - 9.0f * b) + 27.0f * c) / 54.0f;
    float a3 = a / 3.0f;
    float q3 = q * q * q;
    // Three distinct real roots. The test implies q > 0, so the division by sqrt(q3) has a
    // non-zero divisor.
    if (r * r < q3) {
        float t = r / std::sqrt(q3);
        // The arc cosine of t, by way of atan; t = 0 gives an infinite quotient and so pi / 2. For
        // x^3 - x the roots come out as -1, 1, 0, so callers must not expect them sorted.
        float theta = std::atan(std::sqrt((1.0f - t * t) / (t * t)));
        if (t < 0) theta = pi - theta;
        float s = -2.0f * std::sqrt(q);
        roots[0] = s * std::cos(theta / 3.0f) - a3;
        roots[1] = s * std::cos((theta + 2.0f * pi) / 3.0f) - a3;
        roots[2] = s * std::cos((theta - 2.0f * pi) / 3.0f) - a3;
        return 3;
    }
    float sigma = 1.0f;
    if (r <= 0) {
        sigma = -1.0f;
        r = std::fabs(r);
    }
    float A = -sigma * std::pow(std::fabs(r) + std::sqrt(r * r - q3), 1.0f / 3.0f);
    // A is 0 only when r and q are both 0, the triple root, where q / A would be 0 / 0 and the
    // root is simply -a / 3.
    float B = (A == 0.0f) ? 0.0f : q / A;
    roots[0] = A + B - a3;
    return 1;
}

}  // namespace app
