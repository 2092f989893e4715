/*
 * Intersects rays with triangles and with the faces of the paint model, and finds the nearest
 * point of a triangle. A bake ray enters at CastBakeRay, which runs IntersectFace on each face it
 * considers; that splits the face into a fan of triangles, tests them with RayTriangleIntersect
 * and drops hits outside the shared depth window. CastBakeRay then picks one hit, either the
 * nearest or the outermost. Directions must have unit length, since ray parameters are compared
 * with distances.
 */
#include "scene/picks/ray_tests.h"

#include <cmath>

#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"

namespace scene {

using comms::cVec3;

float BakeScanDepthIn = 10.0f;
float BakeScanDepthOut = 10.0f;

float RayTriangleIntersect(const cVec3& origin, const cVec3& direction, const cVec3& p0, const cVec3& p1,
                           const cVec3& p2, float& u, float& v) {
    // The ray starts again at its point nearest the coordinate origin, which
    // keeps the arithmetic small for rays that start far away.
    const float k = origin.Dot(direction);
    const cVec3 o = origin - direction * k;
    const cVec3 e1 = p1 - p0, e2 = p2 - p0;
    const cVec3 p = cVec3::Cross(direction, e2);
    const float det = p.Dot(e1);
    // Only an exact zero is refused here: the ray runs parallel to the triangle, or the triangle
    // has no area.
    if (det == 0) return kRayMiss;
    const cVec3 t = o - p0;
    u = p.Dot(t) / det;
    if (u < -0.001f || u > 1.001f) return kRayMiss;
    const cVec3 q = cVec3::Cross(t, e1);
    v = q.Dot(direction) / det;
    if (v < -0.001f || u + v > 1.001f) return kRayMiss;
    // The first term is measured from o, so k is taken off to count from the caller's origin. For
    // the triangle (0,0,0), (1,0,0), (0,1,0) and a ray from (0.25,0.25,5) along -z, k is -5, o is
    // (0.25,0.25,0), and the result is 0 + 5 = 5.
    return q.Dot(e2) / det - k;
}

namespace {

// Nearest point of the segment a + w (b - a), w in [0, 1].
float SegmentParameter(const cVec3& p, const cVec3& a, const cVec3& b) {
    const cVec3 d = b - a;
    const float len2 = d.LengthSq();
    // A segment of no length gives its start point instead of a division by zero.
    if (!(len2 > 0)) return 0.0f;
    float w = (p - a).Dot(d) / len2;
    return w < 0 ? 0.0f : (w > 1 ? 1.0f : w);
}

}  // namespace

cVec3 ClosestPointOnTriangle(const cVec3& P, const cVec3& V0, const cVec3& V1, const cVec3& V2, float* sOut,
                             float* tOut) {
    // Squared distance to P is a s^2 + 2b st + c t^2 + 2d s + 2e t + |D|^2. Until they are divided
    // by det, s and t hold only the numerators of its free minimum; their signs and s + t against
    // det tell which edge, corner or interior holds the answer.
    const cVec3 E0 = V1 - V0, E1 = V2 - V0, D = V0 - P;
    const float a = E0.Dot(E0), b = E0.Dot(E1), c = E1.Dot(E1), d = E0.Dot(D), e = E1.Dot(D);
    const float det = a * c - b * b;
    float s = b * e - c * d, t = b * d - a * e;
    if (!(det > 0)) {
        // Degenerate (a corner or a line): the nearest point of the three
        // edges, so the caller still compares a real point of the triangle.
        struct Option {
            float s, t;
        } best{0, 0};
        float bestDist = 3.4028235e38f;
        const float w0 = SegmentParameter(P, V0, V1);
        const float w1 = SegmentParameter(P, V0, V2);
        const float w2 = SegmentParameter(P, V1, V2);
        // On the edge V1 to V2 the parameter w2 is the weight of V2, so s is the rest, 1 - w2.
        const Option options[3] = {{w0, 0}, {0, w1}, {1 - w2, w2}};
        for (const Option& o : options) {
            const float dist = (V0 + E0 * o.s + E1 * o.t - P).LengthSq();
            if (dist < bestDist) bestDist = dist, best = o;
        }
        s = best.s, t = best.t;
    } else if (s + t <= det) {
        if (s < 0 && t < 0) {
            // Beyond corner V0, e and d are half the slopes along the two edges there: a negative
            // one means the distance still falls that way, so the point slides along that edge,
            // else it stays at V0.
            if (e < 0) {
                s = 0;
                t = (-e >= c) ? 1.0f : -e / c;
            } else if (d < 0) {
                t = 0;
                s = (-d >= a) ? 1.0f : -d / a;
            } else {
                s = t = 0;
            }
        } else if (s < 0) {
            s = 0;
            t = (e >= 0) ? 0.0f : ((-e >= c) ? 1.0f : -e / c);
        } else if (t <= 0) {
            t = 0;
            s = (d >= 0) ? 0.0f : ((-d >= a) ? 1.0f : -d / a);
        } else {
            s /= det;
            t /= det;
        }
    } else {
        if (s < 0) {
            // Beyond corner V2, m0 < m1 means the distance falls from V2 towards V1, so the
            // slanted edge is taken; otherwise the point lies on the edge s = 0. The t < 0 case
            // mirrors this at V1.
            const float m0 = b + d, m1 = c + e;
            if (m0 < m1) {
                const float n = m1 - m0, k = a - 2 * b + c;
                s = (n >= k) ? 1.0f : n / k;
                t = 1 - s;
            } else {
                s = 0;
                t = (m1 <= 0) ? 1.0f : ((e >= 0) ? 0.0f : -e / c);
            }
        } else if (t < 0) {
            const float m0 = b + e, m1 = a + d;
            if (m0 < m1) {
                const float n = m1 - m0, k = a - 2 * b + c;
                t = (n >= k) ? 1.0f : n / k;
                s = 1 - t;
            } else {
                t = 0;
                s = (m1 <= 0) ? 1.0f : ((d >= 0) ? 0.0f : -d / a);
            }
        } else {
            // Minimum along the edge V1 to V2, with k its squared length. For V0 (0,0,0), V1
            // (1,0,0), V2 (0,1,0) and P (1,1,0), n = 1 and k = 2, so s = t = 0.5.
            const float n = c + e - b - d;
            const float k = a - 2 * b + c;
            s = (n <= 0) ? 0.0f : ((n >= k) ? 1.0f : n / k);
            t = 1 - s;
        }
    }
    if (sOut) *sOut = s;
    if (tOut) *tOut = t;
    return V0 + E0 * s + E1 * t;
}

// Returns 1 for a front hit, -1 for a back hit (only with acceptBack) and 0 for none; the outputs
// are written only on a hit. The first accepted triangle in loop order ends the walk, even if a
// later one is nearer.
int PaintScene::IntersectFace(const cVec3& origin, const cVec3& direction, cVec3& hitOut, int face, float* stOut,
                              float* uvOut, cVec3* normalOut, bool acceptBack) const {
    const float scale = CurrentPaintScene ? CurrentPaintScene->DisplayScale : DisplayScale;
    const int nv = Vertices.NValues, nc = Corners.NValues;
    auto position = [&](int corner) -> cVec3 {
        const uint32_t vi = Corners[corner].VertexIndex;
        return vi < uint32_t(nv) ? Vertices[int(vi)].Position * scale : cVec3(0, 0, 0);
    };
    int result = 0;
    int first = -1, previous = -1;
    ForEachFaceCorner(*this, face, [&](int i, int corner) {
        if (corner < 0 || corner >= nc) return false;  // a broken loop ends the walk
        if (i == 0) {
            first = corner;
            return true;
        }
        if (i == 1) {
            previous = corner;
            return true;
        }
        const cVec3 A = position(first), B = position(previous), C = position(corner);
        const int bCorner = previous;
        // Advanced before the tests, so a triangle that is missed still hands its last corner to
        // the next one.
        previous = corner;
        float u = 0, v = 0;
        const float t = RayTriangleIntersect(origin, direction, A, B, C, u, v);
        if (!(std::fabs(t) < kRayMiss) || t < -BakeScanDepthIn || t > BakeScanDepthOut) return true;
        const bool front = direction.Dot(cVec3::Cross(B - A, C - A)) >= 0;
        if (!front && !acceptBack) return true;
        hitOut = A + (B - A) * u + (C - A) * v;
        const FaceCorner& ca = Corners[first];
        const FaceCorner& cb = Corners[bCorner];
        const FaceCorner& cc = Corners[corner];
        if (uvOut) {
            uvOut[0] = ca.U + (cb.U - ca.U) * u + (cc.U - ca.U) * v;
            uvOut[1] = ca.V + (cb.V - ca.V) * u + (cc.V - ca.V) * v;
        }
        if (normalOut) {
            const int nn = Normals.NValues;
            auto normal = [&](const FaceCorner& fc) {
                return fc.NormalIndex < uint32_t(nn) ? Normals[int(fc.NormalIndex)] : cVec3(0, 0, 0);
            };
            // The blend is not normalised, and a corner without a valid normal index adds zero.
            const cVec3 na = normal(ca), nb = normal(cb), nc3 = normal(cc);
            *normalOut = na + (nb - na) * u + (nc3 - na) * v;
        }
        if (stOut) {
            // Maps a quad to the unit square with its corners at (0,0), (1,0), (1,1), (0,1). With
            // u = 0.25 and v = 0.5 the first triangle gives (0.75, 0.5), the second (0.25, 0.75).
            if (i == 2) {
                stOut[0] = u + v;
                stOut[1] = v;
            } else {
                stOut[0] = u;
                stOut[1] = u + v;
            }
        }
        result = front ? 1 : -1;
        return false;
    });
    return result;
}

bool PaintScene::CastBakeRay(const cVec3& origin, const cVec3& direction, cVec3& hitOut, int& faceOut,
                             float* stOut, const DynArray<int>& faces, bool outermost, float* uvOut,
                             cVec3* normalOut, float maxDistance) const {
    const int faceCount = Faces.NValues;
    if (!outermost) {
        float best = maxDistance;
        for (int face : faces) {
            cVec3 hit;
            float st[2], uv[2];
            cVec3 normal;
            if (IntersectFace(origin, direction, hit, face, st, uvOut ? uv : nullptr, normalOut ? &normal : nullptr,
                              false) == 0)
                continue;
            const float dist = (hit - origin).Length();
            if (dist < best) {
                best = dist;
                hitOut = hit;
                faceOut = face;
                if (stOut) stOut[0] = st[0], stOut[1] = st[1];
                if (uvOut) uvOut[0] = uv[0], uvOut[1] = uv[1];
                if (normalOut) *normalOut = normal;
            }
        }
        // best falls below maxDistance only when a hit was taken, so this also says whether the
        // outputs were written.
        return maxDistance > best;
    }

    struct Candidate {
        cVec3 hit;
        float t;
        int face;
        float st[2], uv[2];
        cVec3 normal;
    };
    Candidate candidates[8];
    int stored = 0;
    const float tMin = -BakeScanDepthIn;
    float tMax = BakeScanDepthOut;
    for (int face : faces) {
        if (face < 0 || face >= faceCount || !Faces[face].Visible) continue;
        Candidate c;
        const int r = IntersectFace(origin, direction, c.hit, face, c.st, uvOut ? c.uv : nullptr,
                                    normalOut ? &c.normal : nullptr, true);
        if (r == 0) continue;
        c.t = (c.hit - origin).Dot(direction);
        if (r < 0) {
            // The nearest back face ahead of the origin closes the window for front hits beyond
            // it.
            if (c.t > 0 && c.t < tMax) tMax = c.t;
        } else if (tMin < c.t && c.t < tMax && stored < 8) {
            c.face = face;
            candidates[stored++] = c;
        }
    }
    int chosen = -1;
    for (int i = 0; i < stored; ++i) {
        const Candidate& c = candidates[i];
        // Tested again because tMax may have shrunk after a hit was stored. With front hits at 2
        // and 6 and a back hit at 4, the 6 drops out and 2 is chosen, whatever the order of the
        // list.
        if (!(tMin < c.t && c.t < tMax)) continue;
        if (chosen < 0 || c.t > candidates[chosen].t) chosen = i;
    }
    if (chosen < 0) return false;
    const Candidate& c = candidates[chosen];
    hitOut = c.hit;
    faceOut = c.face;
    if (stOut) stOut[0] = c.st[0], stOut[1] = c.st[1];
    if (uvOut) uvOut[0] = c.uv[0], uvOut[1] = c.uv[1];
    if (normalOut) *normalOut = c.normal;
    return true;
}

}  // namespace scene
