#include "comms/core/patches.h"

namespace comms {

cVec3 PNEdgePoint(const cVec3& Pa, const cVec3& Pb, const cVec3& Na) {
    cVec3 n = Na;
    n.Normalize();
    cVec3 d = Pb - Pa;
    return Pa + (d - n * d.Dot(n)) * 0.334f;
}

void PNEdgePoints(const cVec3& Pa, const cVec3& Na, const cVec3& Pb, const cVec3& Nb, cVec3& outA, cVec3& outB) {
    // Read everything first: the outputs may alias the inputs.
    cVec3 a = PNEdgePoint(Pa, Pb, Na);
    cVec3 b = PNEdgePoint(Pb, Pa, Nb);
    outA = a;
    outB = b;
}

void MakeOrthogonalUnit(cVec3& v, cVec3& dir) {
    dir.Normalize();
    v -= dir * v.Dot(dir);
    v.Normalize();
}

void PNTriangle::Setup(const cVec3& P0, const cVec3& N0, const cVec3& P1, const cVec3& N1, const cVec3& P2,
                       const cVec3& N2) {
    P_w = P0;
    P_u = P1;
    P_v = P2;
    E_wu = PNEdgePoint(P0, P1, N0);
    E_uw = PNEdgePoint(P1, P0, N1);
    E_wv = PNEdgePoint(P0, P2, N0);
    E_vw = PNEdgePoint(P2, P0, N2);
    E_vu = PNEdgePoint(P2, P1, N2);
    E_uv = PNEdgePoint(P1, P2, N1);
    C = (E_uv + E_uw + E_vu + E_vw + E_wv + E_wu) * 0.25f - (P0 + P1 + P2) / 6.0f;
}

void BezierQuadPatch::Setup(const cVec3& P0, const cVec3& N0, const cVec3& P1, const cVec3& N1, const cVec3& P2,
                            const cVec3& N2, const cVec3& P3, const cVec3& N3) {
    origin = P0;
    cVec3 R1 = P1 - P0, R2 = P2 - P0, R3 = P3 - P0;
    for (cVec3& c : CP) c = cVec3::Zero;
    CP[3] = R1;
    CP[12] = R2;
    CP[15] = R3;
    PNEdgePoints(CP[0], N0, R1, N1, CP[1], CP[2]);
    PNEdgePoints(CP[0], N0, R2, N2, CP[4], CP[8]);
    PNEdgePoints(R2, N2, R3, N3, CP[13], CP[14]);
    PNEdgePoints(R1, N1, R3, N3, CP[7], CP[11]);

    cVec3 nA = (N0 * 2 + N2) / 3, dA = CP[0] - CP[8];
    MakeOrthogonalUnit(nA, dA);
    cVec3 nB = (N1 * 2 + N3) / 3, dB = CP[3] - CP[11];
    MakeOrthogonalUnit(nB, dB);
    PNEdgePoints(CP[4], nA, CP[7], nB, CP[5], CP[6]);

    cVec3 nC = (N0 + N2 * 2) / 3, dC = CP[4] - CP[12];
    MakeOrthogonalUnit(nC, dC);
    cVec3 nD = (N1 + N3 * 2) / 3, dD = CP[7] - CP[15];
    MakeOrthogonalUnit(nD, dD);
    PNEdgePoints(CP[8], nC, CP[11], nD, CP[9], CP[10]);
}

}  // namespace comms
