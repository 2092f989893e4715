#pragma once
// Curved patches over flat polygons with per-corner normals: the point-normal
// triangle (a cubic Bezier triangle) and the bicubic quad patch.

#include <cstdint>

#include "comms/core/math.h"

namespace comms {

// Pa + (d - (d . n) n) * 0.334 with d = Pb - Pa and n = Na normalised (a zero
// normal leaves d unprojected).
cVec3 PNEdgePoint(const cVec3& Pa, const cVec3& Pb, const cVec3& Na);
void PNEdgePoints(const cVec3& Pa, const cVec3& Na, const cVec3& Pb, const cVec3& Nb, cVec3& outA, cVec3& outB);
// Normalises dir, removes from v its part along dir and normalises v.
void MakeOrthogonalUnit(cVec3& v, cVec3& dir);

struct PNTriangle {
    uint32_t owner[3];  // the owner's words, never touched here
    cVec3 P_u, P_v, P_w;
    cVec3 E_uv, E_uw, E_vu, E_vw, E_wv, E_wu;
    cVec3 C;

    // Corner w is P0, u is P1 and v is P2.
    void Setup(const cVec3& P0, const cVec3& N0, const cVec3& P1, const cVec3& N1, const cVec3& P2, const cVec3& N2);
    cVec3 Evaluate(float u, float v) const {
        float w = 1 - u - v;
        return P_u * (u * u * u) + P_v * (v * v * v) + P_w * (w * w * w) + E_uv * (3 * u * u * v) +
               E_uw * (3 * u * u * w) + E_vu * (3 * u * v * v) + E_vw * (3 * v * v * w) + E_wv * (3 * v * w * w) +
               E_wu * (3 * u * w * w) + C * (6 * u * v * w);
    }
    cVec3 EvaluateFlat(float u, float v) const { return P_u * u + P_v * v + P_w * (1 - u - v); }
};
static_assert(sizeof(PNTriangle) == 12 + 10 * 12);

struct BezierQuadPatch {
    cVec3 origin;
    cVec3 CP[16];  // relative to origin, CP[row * 4 + col]

    // Corners: P0 first, P1 along a row from it, P2 along a column, P3 opposite.
    void Setup(const cVec3& P0, const cVec3& N0, const cVec3& P1, const cVec3& N1, const cVec3& P2, const cVec3& N2,
               const cVec3& P3, const cVec3& N3);
    // u runs from the first corner to the second, v from the first to the third.
    cVec3 Evaluate(float u, float v) const {
        float bu[4], bv[4];
        Bernstein(u, bu);
        Bernstein(v, bv);
        cVec3 r = origin;
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) r += CP[row * 4 + col] * (bv[row] * bu[col]);
        return r;
    }

private:
    static void Bernstein(float t, float b[4]) {
        float s = 1 - t;
        b[0] = s * s * s;
        b[1] = 3 * t * s * s;
        b[2] = 3 * t * t * s;
        b[3] = t * t * t;
    }
};
static_assert(sizeof(BezierQuadPatch) == 17 * 12);

}  // namespace comms
