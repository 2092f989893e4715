/*
 * Multiplies, inverts and applies the small matrices that carry points and displacements between
 * paired faces, and mixes packed colours in whole numbers. Mat holds its entries row by row, so a
 * row vector meets the left factor of Multiply first. Both Invert versions write their result only
 * on success and leave the output as it was otherwise, so a caller has to test the returned value
 * before using it.
 */
#pragma once
// Small double-precision matrices of the topological symmetry (row vectors:
// v' = v M), with inversions that refuse a matrix whose determinant is at
// most 1e-14 in size.

#include <cmath>

#include "comms/core/math.h"

namespace retopo::symm_math {

// The limit is absolute, not relative to the entries: a diagonal 3x3 matrix of 1e-5 has the
// determinant 1e-15 and is refused, though its rows are independent.
constexpr double kSingular = 1e-14;

template <int N>
struct Mat {
    double m[N * N] = {};
};
using M3 = Mat<3>;
using M4 = Mat<4>;

template <int N>
Mat<N> Multiply(const Mat<N>& a, const Mat<N>& b) {
    Mat<N> r;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            double s = 0;
            for (int k = 0; k < N; ++k) s += a.m[N * i + k] * b.m[N * k + j];
            r.m[N * i + j] = s;
        }
    return r;
}

inline M3 Rows(const comms::cVec3& a, const comms::cVec3& b, const comms::cVec3& c) {
    return M3{{a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z}};
}

inline double Determinant(const M3& a) {
    const double* m = a.m;
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

inline bool Invert(const M3& a, M3& out) {
    const double d = Determinant(a);
    // The negated comparison refuses a NaN determinant too. out has to be another matrix than a,
    // because the entries of a are still read while out is filled.
    if (!(std::fabs(d) > kSingular)) return false;
    const double* m = a.m;
    const double r = 1.0 / d;
    out.m[0] = (m[4] * m[8] - m[5] * m[7]) * r;
    out.m[1] = (m[2] * m[7] - m[1] * m[8]) * r;
    out.m[2] = (m[1] * m[5] - m[2] * m[4]) * r;
    out.m[3] = (m[5] * m[6] - m[3] * m[8]) * r;
    out.m[4] = (m[0] * m[8] - m[2] * m[6]) * r;
    out.m[5] = (m[2] * m[3] - m[0] * m[5]) * r;
    out.m[6] = (m[3] * m[7] - m[4] * m[6]) * r;
    out.m[7] = (m[1] * m[6] - m[0] * m[7]) * r;
    out.m[8] = (m[0] * m[4] - m[1] * m[3]) * r;
    return true;
}

// v times a 3x3 matrix of nine floats, row by row.
inline comms::cVec3 TimesFrame(const comms::cVec3& v, const float f[9]) {
    return comms::cVec3(v.x * f[0] + v.y * f[3] + v.z * f[6], v.x * f[1] + v.y * f[4] + v.z * f[7],
                        v.x * f[2] + v.y * f[5] + v.z * f[8]);
}

// The component-wise blend of two packed colours, weights 1 - k and k.
inline uint32_t BlendPacked(uint32_t a, uint32_t b, float k) {
    const int w = int(k * 256.0f + 0.5f);
    // ka and kb add up to 256, so k = 1 yields b exactly. Halfway from 0 to 255, kb is 128 and the
    // channel becomes (255 * 128 + 128) >> 8 = 128. The largest result is 255, so no channel
    // spills into the next.
    const int kb = w < 0 ? 0 : (w > 256 ? 256 : w), ka = 256 - kb;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int c = (int((a >> shift) & 0xFF) * ka + int((b >> shift) & 0xFF) * kb + 128) >> 8;
        out |= uint32_t(c) << shift;
    }
    return out;
}

// Gauss-Jordan with partial pivoting; false for a singular matrix.
inline bool Invert(const M4& a, M4& out) {
    double w[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j) w[i][j] = j < 4 ? a.m[4 * i + j] : (j - 4 == i ? 1.0 : 0.0);
    double det = 1;
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(w[r][c]) > std::fabs(w[p][c])) p = r;
        if (w[p][c] == 0) return false;
        if (p != c) {
            for (int j = 0; j < 8; ++j) std::swap(w[p][j], w[c][j]);
            det = -det;
        }
        // The pivot goes into det before its row is scaled to 1; with the sign turned at each row
        // swap, the product ends as the determinant of a.
        det *= w[c][c];
        const double inv = 1.0 / w[c][c];
        for (int j = 0; j < 8; ++j) w[c][j] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c || w[r][c] == 0) continue;
            const double f = w[r][c];
            for (int j = 0; j < 8; ++j) w[r][j] -= f * w[c][j];
        }
    }
    if (!(std::fabs(det) > kSingular)) return false;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[4 * i + j] = w[i][j + 4];
    return true;
}

}  // namespace retopo::symm_math
