// The cross field of the edge-loop friendly retopology: per face one angle
// fixing four directions a quarter turn apart. Reliable principal curvature
// directions, guide strokes and the symmetry plane fix it where they apply;
// it is carried to the other faces in waves and then smoothed, and the
// matching across every edge, the singular vertices and their valences
// follow.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "retopo/auto/cross_field_engine.h"
#include "retopo/auto/retopo_grids.h"
#include "voxel/core/volume.h"

namespace retopo {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = kPi / 2;
constexpr float kQuarterPi = kPi / 4;
constexpr int kMostWaves = 241;
constexpr int kSmoothingPasses = 10;

// The square root read from the float's bits: halving the exponent.
float ApproxSqrt(float x) {
    int32_t bits;
    std::memcpy(&bits, &x, 4);
    bits = ((bits - 0x800000) >> 1) + 0x20000000;
    float r;
    std::memcpy(&r, &bits, 4);
    return r;
}

float Atan2Of(const comms::cVec3& d, const comms::cVec3& x, const comms::cVec3& y) {
    return std::atan2(d.Dot(y), d.Dot(x));
}

}  // namespace

void CrossFieldQuadrangulator::InitCrossField(const std::vector<std::vector<comms::cVec3>>& strokes, int mirrorFlags) {
    const int n = faces.count;
    // 1. principal directions of the tangent-projected tensor.
    for (int f = 0; f < n; ++f) {
        CrossFieldFace& F = faces[f];
        const comms::cVec3& N = F.normal;
        comms::cVec3 t = comms::cVec3::Cross(N, comms::cVec3(1, 0, 0));
        if (t.LengthSq() < 0.1f) t = comms::cVec3::Cross(N, comms::cVec3(0, 1, 0));
        t.Normalize();
        comms::cVec3 b = comms::cVec3::Cross(N, t);
        b.Normalize();
        const float* C = F.curvature;
        auto apply = [C](const comms::cVec3& v) {
            return comms::cVec3(C[0] * v.x + C[1] * v.y + C[2] * v.z, C[3] * v.x + C[4] * v.y + C[5] * v.z,
                                C[6] * v.x + C[7] * v.y + C[8] * v.z);
        };
        const comms::cVec3 Ct = apply(t), Cb = apply(b);
        const float a = t.Dot(Ct), b12 = t.Dot(Cb), b21 = b.Dot(Ct), d = b.Dot(Cb);
        const float m = (a + d) / 2;
        const float q = std::sqrt((d - a) * (d - a) / 4 + b12 * b21);
        F.minEigen = m - q;
        F.maxEigen = m + q;
        float g[2] = {F.minEigen - d, b21}, h[2] = {F.maxEigen - d, b21};
        for (float* v : {g, h}) {
            const float l = std::sqrt(v[0] * v[0] + v[1] * v[1]);
            if (l > 0) v[0] /= l, v[1] /= l;
        }
        if (h[0] * h[0] + h[1] * h[1] < 0.1f) h[0] = -g[1], h[1] = g[0];
        if (g[0] * g[0] + g[1] * g[1] < 0.1f) g[0] = -h[1], g[1] = h[0];
        F.minDir = t * g[0] + b * g[1];
        F.maxDir = t * h[0] + b * h[1];
    }

    // 2. guide strokes clear the faces they pass near and give them their
    // direction.
    struct Sphere {
        comms::cVec3 centre;
        float radius;
    };
    std::vector<std::vector<comms::cVec3>> mapped;
    std::vector<Sphere> spheres;
    for (const std::vector<comms::cVec3>& stroke : strokes) {
        if (stroke.empty()) continue;
        std::vector<comms::cVec3> points;
        comms::cVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        for (comms::cVec3 p : stroke) {
            voxel::TransformPoint(worldToVolume, p);
            points.push_back(p);
            for (int i = 0; i < 3; ++i) lo[i] = std::fmin(lo[i], p[i]), hi[i] = std::fmax(hi[i], p[i]);
        }
        spheres.push_back({(lo + hi) * 0.5f, (hi - lo).Length()});
        mapped.push_back(std::move(points));
    }
    if (!mapped.empty()) {
        for (int f = 0; f < n; ++f)
            for (const Sphere& s : spheres)
                if (s.radius > ApproxSqrt(s.centre.DistanceSq(faces[f].centroid))) {
                    faces[f].maxEigen = faces[f].minEigen = 0;
                    break;
                }
        FaceCentroidGrid grid;
        grid.FileFaces(*this);
        // The drawn stroke and its mirror images: one copy per set flag.
        std::vector<int> mirrors{0};
        for (int axis = 0; axis < 3; ++axis)
            if (mirrorFlags & (1 << axis)) mirrors.push_back(axis + 1);
        for (const std::vector<comms::cVec3>& points : mapped)
            for (size_t i = 0; i + 1 < points.size(); ++i)
                for (int mirror : mirrors) {
                    comms::cVec3 p = points[i], e = (points[i + 1] - points[i]).Normalized();
                    if (mirror) p[mirror - 1] = -p[mirror - 1], e[mirror - 1] = -e[mirror - 1];
                    grid.ForEachNear(p, [&](int face, float d2) {
                        if (!(d2 < 4.0f)) return;
                        CrossFieldFace& F = faces[face];
                        if (F.maxEigen != 0) return;
                        F.maxEigen = 1;
                        F.maxDir = e;
                    });
                }
    }

    // 3. faces with an edge in the symmetry plane follow that edge.
    symmetryPlaneVertices.Reset();
    if (symmetryAxis >= 0 && symmetryAxis <= 2) {
        for (int f = 0; f < n; ++f) {
            if (!FaceAlive(f)) continue;
            int first = -1, second = -1;
            const scene::HalfEdge* h = mesh.Face(f)->halfEdge;
            for (int k = 0; k < 3; ++k, h = h->next)
                if (std::fabs(h->origin->position[symmetryAxis]) < 0.0001f) first = h->origin->index;
            h = mesh.Face(f)->halfEdge;
            for (int k = 0; k < 3; ++k, h = h->next)
                if (h->origin->index != first && std::fabs(h->origin->position[symmetryAxis]) < 0.0001f)
                    second = h->origin->index;
            if (first < 0 || second < 0) continue;
            comms::cVec3 d = mesh.Vertex(second)->position - mesh.Vertex(first)->position;
            if (d.Normalize() > 0) {
                d[symmetryAxis] = 0;
                d.Normalize();
                CrossFieldFace& F = faces[f];
                F.maxDir = d;
                F.maxEigen = 1;
                F.minEigen = 0;
            }
            symmetryPlaneVertices.Set(first, true);
            symmetryPlaneVertices.Set(second, true);
        }
    }

    // 4. local frames: angles of the field and of the edges.
    for (int f = 0; f < n; ++f) {
        if (!FaceAlive(f)) continue;
        comms::cVec3 p0, p1, p2;
        FaceCorners(f, p0, p1, p2);
        const comms::cVec3 X = (p1 - p0).Normalized();
        const comms::cVec3 N = comms::cVec3::Cross(p2 - p0, p1 - p0).Normalized();
        const comms::cVec3 Y = comms::cVec3::Cross(X, N).Normalized();
        CrossFieldFace& F = faces[f];
        F.angle = Atan2Of(F.maxDir, X, Y);
        F.edgeSlot[0].angle = 0;
        F.edgeSlot[1].angle = Atan2Of(p2 - p1, X, Y);
        F.edgeSlot[2].angle = Atan2Of(p0 - p2, X, Y);
    }

    // 5. transport across each interior edge.
    for (int f = 0; f < n; ++f) {
        if (!FaceAlive(f)) continue;
        for (int k = 0; k < 3; ++k) {
            const scene::HalfEdge* h = FaceEdge(f, k);
            faces[f].transport[k] = 0;
            if (!h->opposite || !h->opposite->face->halfEdge) continue;
            const int g = int(h->opposite->face->index), j = EdgeIndex(h->opposite);
            faces[f].transport[k] = faces[f].edgeSlot[k].angle - faces[g].edgeSlot[j].angle + kPi;
        }
    }
}

// The faces whose principal directions fix the field: curved one way and
// all but flat the other (a cylinder, a crease, a rim). At 0.9 the flanks
// of every bump, bulge and dent of a rough surface passed too: each pinned
// a pair of singular points of its own, and a rocky sphere's result kept
// only 89-91 % of its vertices at four edges (99 % and more at 0.999, on
// smooth models as before).
constexpr float kFixedReliability = 0.999f;

void CrossFieldQuadrangulator::PropagateCrossField() {
    const int n = faces.count;
    BitArray fixed, done, visited;
    comms::cList<int32_t> list;
    for (int f = 0; f < n; ++f) {
        CrossFieldFace& F = faces[f];
        if (FaceAlive(f) && Reliability(f) > kFixedReliability && F.maxEigen > 0.05f) {
            fixed.Set(f, true);
            done.Set(f, true);
            visited.Set(f, true);
            list.Add(f);
        } else {
            F.maxEigen = F.minEigen = 0;
        }
    }
    int frontBegin = 0;
    for (int wave = 0; wave < kMostWaves && frontBegin < list.count; ++wave) {
        const int frontEnd = list.count;
        for (int i = frontBegin; i < frontEnd; ++i) {
            const int f = list[i];
            CrossFieldFace& F = faces[f];
            const bool isFixed = fixed.Test(f);
            if (!isFixed) F.minEigen = F.maxEigen = 1;
            float sum = 0;
            int counted = 0;
            for (int k = 0; k < 3; ++k) {
                const scene::HalfEdge* h = FaceEdge(f, k);
                if (!h->opposite || !h->opposite->face->halfEdge) continue;
                const int g = int(h->opposite->face->index);
                if (!visited.Test(g)) {
                    list.Add(g);
                    visited.Set(g, true);
                }
                if (!done.Test(g) || isFixed) continue;
                const float c = faces[g].angle + F.transport[k];
                if (counted == 0) F.angle = c;
                float x = c - F.angle;
                int jump = 0;
                while (x > kQuarterPi) x -= kHalfPi, --jump;
                while (x < -kQuarterPi) x += kHalfPi, ++jump;
                F.edgeSlot[k].periodJump = jump;
                sum += x;
                ++counted;
            }
            if (counted > 0) F.angle += sum / float(counted);
        }
        for (int i = frontBegin; i < frontEnd; ++i) done.Set(list[i], true);
        frontBegin = frontEnd;
    }
    // A face that no wave reached (a part of the surface without a fixed
    // face: a smooth sphere, a model curved alike every way) would keep its
    // own principal direction, but with zero eigenvalues it would have no
    // reliability and no smoothing pass would ever touch it: its quads
    // followed the noise of the tessellation. It is smoothed like any
    // other face that is not fixed, and starts from the meridians about
    // the z axis (the axis laid into the face): one smooth field with a
    // pole at either end, as a UV sphere's rows give it. From the noise of
    // an uneven tessellation (a coarsened copy's, a voxel surface's) the
    // smoothing left a hundred singular points on a sphere.
    for (int f = 0; f < n; ++f) {
        if (!FaceAlive(f) || visited.Test(f)) continue;
        CrossFieldFace& F = faces[f];
        F.minEigen = F.maxEigen = 1;
        comms::cVec3 p0, p1, p2;
        FaceCorners(f, p0, p1, p2);
        const comms::cVec3 X = (p1 - p0).Normalized();
        const comms::cVec3 N = comms::cVec3::Cross(p2 - p0, p1 - p0).Normalized();
        const comms::cVec3 Y = comms::cVec3::Cross(X, N).Normalized();
        comms::cVec3 d = comms::cVec3(0, 0, 1) - N * N.z;
        if (d.LengthSq() < 1e-6f) d = comms::cVec3(1, 0, 0) - N * N.x;
        F.angle = Atan2Of(d, X, Y);
    }
}

void CrossFieldQuadrangulator::SmoothCrossField() {
    const int n = faces.count;
    // Each pass finds the singularities again; only the jumps change.
    CacheFans();
    // The live neighbour across each edge (-1 none), read once: the passes
    // change angles and levels only.
    std::vector<int32_t> across(size_t(n) * 3, -1);
    ForEachItem(n, [&](int f) {
        if (!FaceAlive(f)) return;
        const scene::HalfEdge* h = mesh.Face(f)->halfEdge;
        for (int e = 0; e < 3; ++e, h = h->next)
            if (h->opposite && h->opposite->face->halfEdge)
                across[size_t(f) * 3 + size_t(e)] = int32_t(h->opposite->face->index);
    });
    // The passes read the neighbours' angles and levels from packed copies
    // (taken again each pass, as the singularities lower levels); each
    // face's reliability is fixed.
    std::vector<float> angle(static_cast<size_t>(n)), reliability(static_cast<size_t>(n));
    std::vector<uint8_t> level(static_cast<size_t>(n));
    ForEachItem(n, [&](int f) { reliability[size_t(f)] = Reliability(f); });
    for (int pass = 0; pass < kSmoothingPasses; ++pass) {
        ForEachItem(n, [&](int f) {
            angle[size_t(f)] = faces[f].angle;
            level[size_t(f)] = faces[f].level;
        });
        for (int f = 0; f < n; ++f) {
            if (!FaceAlive(f)) continue;
            CrossFieldFace& F = faces[f];
            const float r = reliability[size_t(f)];
            if (!(r < 0.9f || pass == 0)) continue;
            const bool write = r <= 0.9f || pass != 0;
            const int32_t* g3 = &across[size_t(f) * 3];
            int top = -100;
            int used[3], edges[3], k = 0;
            for (int e = 0; e < 3; ++e)
                if (g3[e] >= 0) top = std::max(top, int(level[size_t(g3[e])]));
            for (int e = 0; e < 3; ++e) {
                const int g = g3[e];
                if (g < 0 || level[size_t(g)] != top) continue;
                used[k] = g;
                edges[k++] = e;
            }
            if (k == 0) continue;
            float base = 0;
            for (int i = 0; i < k; ++i) base += angle[size_t(used[i])] + F.transport[edges[i]];
            base /= float(k);
            while (base > kHalfPi) base -= kHalfPi;
            while (base < 0) base += kHalfPi;
            float best = 0, bestEnergy = 0;
            for (int c = 0; c < k; ++c) {
                const float candidate = base + float(c) * kHalfPi / float(k);
                float energy = 0;
                for (int i = 0; i < k; ++i) {
                    float y = angle[size_t(used[i])] + F.transport[edges[i]] - candidate;
                    while (y < -kQuarterPi) y += kHalfPi;
                    while (y >= kQuarterPi) y -= kHalfPi;
                    energy += y * y;
                }
                if (c == 0 || energy < bestEnergy) best = candidate, bestEnergy = energy;
            }
            if (write) F.angle = angle[size_t(f)] = best;
        }
        FindSingularities(pass);
    }
    RelaxCrossField(across);
    DropFans();
}

void CrossFieldQuadrangulator::RelaxCrossField(const std::vector<int32_t>& across) {
    const int n = faces.count;
    if (n == 0) return;
    // As many iterations as twice the triangles of a wanted quad: the
    // mean reaches about a quad's width.
    if (wantedPolycount <= 0) return;
    const int iterations = std::clamp(2 * n / wantedPolycount, 0, 400);
    if (iterations == 0) return;
    // The cross of each face as the unit complex number of four times its
    // angle; each iteration every free face takes the mean of its own and
    // its neighbours' crosses carried into its frame (all faces at once,
    // so the result does not depend on the order of the faces).
    const size_t count = static_cast<size_t>(n);
    std::vector<float> crossX(count), crossY(count), nextX(count), nextY(count), carry(count * 6);
    std::vector<uint8_t> free(count);
    ForEachItem(n, [&](int f) {
        const CrossFieldFace& F = faces[f];
        crossX[size_t(f)] = std::cos(4 * F.angle), crossY[size_t(f)] = std::sin(4 * F.angle);
        free[size_t(f)] = FaceAlive(f) && !(Reliability(f) > 0.9f);
        for (int e = 0; e < 3; ++e) {
            carry[size_t(f) * 6 + size_t(e) * 2] = std::cos(4 * F.transport[e]);
            carry[size_t(f) * 6 + size_t(e) * 2 + 1] = std::sin(4 * F.transport[e]);
        }
    });
    for (int it = 0; it < iterations; ++it) {
        ForEachItem(n, [&](int f) {
            float x = crossX[size_t(f)], y = crossY[size_t(f)];
            if (free[size_t(f)]) {
                for (int e = 0; e < 3; ++e) {
                    const int g = across[size_t(f) * 3 + size_t(e)];
                    if (g < 0) continue;
                    const float c = carry[size_t(f) * 6 + size_t(e) * 2], s = carry[size_t(f) * 6 + size_t(e) * 2 + 1];
                    x += crossX[size_t(g)] * c - crossY[size_t(g)] * s;
                    y += crossX[size_t(g)] * s + crossY[size_t(g)] * c;
                }
                const float len = std::sqrt(x * x + y * y);
                if (len > 1e-12f) x /= len, y /= len;
                else x = crossX[size_t(f)], y = crossY[size_t(f)];
            }
            nextX[size_t(f)] = x, nextY[size_t(f)] = y;
        });
        crossX.swap(nextX), crossY.swap(nextY);
    }
    ForEachItem(n, [&](int f) {
        if (free[size_t(f)]) faces[f].angle = std::atan2(crossY[size_t(f)], crossX[size_t(f)]) / 4;
    });
    FindSingularities(kSmoothingPasses - 1);
}

void CrossFieldQuadrangulator::ComputePeriodJumps() {
    // Each face writes its own level and jumps from its neighbours' angles.
    ForEachItem(faces.count, [&](int f) {
        CrossFieldFace& F = faces[f];
        F.level = 10;
        if (!FaceAlive(f)) return;
        const scene::HalfEdge* h = mesh.Face(f)->halfEdge;
        for (int k = 0; k < 3; ++k, h = h->next) {
            if (!h->opposite || !h->opposite->face->halfEdge) continue;
            float x = faces[int(h->opposite->face->index)].angle + F.transport[k] - F.angle;
            int jump = 0;
            while (x > kQuarterPi) x -= kHalfPi, --jump;
            while (x <= -kQuarterPi) x += kHalfPi, ++jump;
            F.edgeSlot[k].periodJump = jump;
        }
    });
}

void CrossFieldQuadrangulator::CacheFans() {
    const int nv = mesh.vertices.Count();
    fanStart.assign(size_t(nv) + 1, 0);
    fanTurn.assign(size_t(nv), 0.0f);
    fanState.assign(size_t(nv), 0);
    // The walk of FieldIndexAt, once to count, once to record.
    auto walk = [&](int v, int32_t* slots) {
        scene::HalfEdge* start = mesh.Vertex(v)->halfEdge;
        if (!start || !start->face->halfEdge) return 0;
        const comms::cVec3 c = mesh.Vertex(v)->position;
        float angleSum = 0, transportSum = 0;
        int count = 0;
        uint8_t state = 1;
        scene::HalfEdge* h = start;
        for (int guard = FanGuard(); guard > 0; --guard) {
            const int f = int(h->face->index), k = EdgeIndex(h);
            if (slots) {
                const comms::cVec3 A = (h->next->origin->position - c).Normalized();
                const comms::cVec3 D = (h->next->next->origin->position - c).Normalized();
                angleSum += std::atan2(comms::cVec3::Cross(A, D).Length(), A.Dot(D));
                transportSum += faces[f].transport[k];
                slots[count] = f * 3 + k;
            }
            ++count;
            h = h->next->next->opposite;
            if (!h || !h->face->halfEdge) break;
            if (h == start) {
                state = 2;
                break;
            }
        }
        if (slots) {
            fanTurn[size_t(v)] = angleSum - 2 * kPi + transportSum;
            fanState[size_t(v)] = state;
        }
        return count;
    };
    ForEachItem(nv, [&](int v) { fanStart[size_t(v) + 1] = walk(v, nullptr); });
    for (int v = 0; v < nv; ++v) fanStart[size_t(v) + 1] += fanStart[size_t(v)];
    fanSlot.assign(size_t(fanStart[size_t(nv)]), 0);
    ForEachItem(nv, [&](int v) { walk(v, fanSlot.data() + fanStart[size_t(v)]); });
}

void CrossFieldQuadrangulator::DropFans() {
    std::vector<int32_t>().swap(fanStart);
    std::vector<int32_t>().swap(fanSlot);
    std::vector<float>().swap(fanTurn);
    std::vector<uint8_t>().swap(fanState);
}

float CrossFieldQuadrangulator::FieldIndexAt(int v, bool& closed) {
    closed = false;
    if (v >= 0 && size_t(v) + 1 < fanStart.size()) {
        if (fanState[size_t(v)] == 0) return 0;
        closed = fanState[size_t(v)] == 2;
        int jumpSum = 0;
        for (int32_t i = fanStart[size_t(v)]; i < fanStart[size_t(v) + 1]; ++i)
            jumpSum += faces[fanSlot[size_t(i)] / 3].edgeSlot[fanSlot[size_t(i)] % 3].periodJump;
        return 0.63661975f * fanTurn[size_t(v)] + float(jumpSum);
    }
    scene::HalfEdgeVertex* vertex = mesh.Vertex(v);
    scene::HalfEdge* start = vertex->halfEdge;
    if (!start || !start->face->halfEdge) return 0;
    const comms::cVec3 c = vertex->position;
    float angleSum = 0, transportSum = 0;
    int jumpSum = 0;
    scene::HalfEdge* h = start;
    for (int guard = FanGuard(); guard > 0; --guard) {
        const comms::cVec3 A = (h->next->origin->position - c).Normalized();
        const comms::cVec3 D = (h->next->next->origin->position - c).Normalized();
        angleSum += std::atan2(comms::cVec3::Cross(A, D).Length(), A.Dot(D));
        const int f = int(h->face->index), k = EdgeIndex(h);
        transportSum += faces[f].transport[k];
        jumpSum += faces[f].edgeSlot[k].periodJump;
        h = h->next->next->opposite;
        if (!h || !h->face->halfEdge) break;
        if (h == start) {
            closed = true;
            break;
        }
    }
    return 0.63661975f * (angleSum - 2 * kPi + transportSum) + float(jumpSum);
}

void CrossFieldQuadrangulator::FindSingularities(int pass) {
    singularVertices.SetCount(0);
    ComputePeriodJumps();
    const int nv = mesh.vertices.Count();
    if (vertexValence.count < nv) vertexValence.AddValues(4, nv - vertexValence.count);
    const int depth = std::min(pass / 3, 1);
    // Every vertex's valence from its closed fan, each vertex on its own;
    // then the singular ones in vertex order lower the levels around them.
    ForEachItem(nv, [&](int v) {
        vertexValence[v] = 4;
        bool closed = false;
        const float index = FieldIndexAt(v, closed);
        if (!closed) return;
        if (index < -0.5f)
            vertexValence[v] = 3;
        else if (index > 0.5f)
            vertexValence[v] = 5;
    });
    for (int v = 0; v < nv; ++v) {
        if (vertexValence[v] == 4) continue;
        singularVertices.Add(v);
        LowerLevelsAround(v, depth);
    }
}

void CrossFieldQuadrangulator::LowerLevelsAround(int vertex, int depth) {
    scene::HalfEdge* start = mesh.Vertex(vertex)->halfEdge;
    if (!start || !start->face->halfEdge) return;
    comms::cList<int32_t> noted;
    noted.SetCapacity(32);
    scene::HalfEdge* h = start;
    for (int guard = FanGuard(); guard > 0; --guard) {
        uint8_t& level = faces[int(h->face->index)].level;
        // Lowered once per visit, never below 0.
        if (level > 0) --level;
        if (depth > 0) noted.Add(h->next->origin->index);
        h = h->next->next->opposite;
        if (!h || !h->face->halfEdge || h == start) break;
    }
    if (depth > 0)
        for (int w : noted) LowerLevelsAround(w, depth - 1);
}

}  // namespace retopo

namespace retopo {

namespace {

float WrapPi(float x) {
    while (x > kPi) x -= 2 * kPi;
    while (x <= -kPi) x += 2 * kPi;
    return x;
}

}  // namespace

int CrossFieldQuadrangulator::SpreadHighIndexSingularities(int approxPolycount) {
    if (approxPolycount <= 0) return 0;
    double area = 0;
    for (int f = 0; f < faces.count; ++f)
        if (FaceAlive(f)) area += double(faces[f].area);
    if (!(area > 0)) return 0;
    const float quad = float(std::sqrt(area / double(approxPolycount)));
    const float radius = 3 * quad, spread = 0.5f * radius;
    const int nv = mesh.vertices.Count();
    std::vector<int> targets;
    for (int v = 0; v < nv; ++v) {
        bool closed = false;
        if (const float index = FieldIndexAt(v, closed); closed && std::fabs(index) >= 1.5f) targets.push_back(v);
    }
    int done = 0;
    BitArray inDisc;
    std::vector<int> disc, fan;
    for (const int v : targets) {
        scene::HalfEdge* start = mesh.Vertex(v)->halfEdge;
        const comms::cVec3 c = mesh.Vertex(v)->position;
        fan.clear();
        comms::cVec3 N(0, 0, 0);
        scene::HalfEdge* h = start;
        for (int guard = FanGuard(); guard > 0 && h && h->face->halfEdge; --guard) {
            fan.push_back(int(h->face->index));
            N += faces[fan.back()].normal * faces[fan.back()].area;
            h = h->next->next->opposite;
            if (h == start) break;
        }
        if (fan.size() < 3 || N.Normalize() <= 0) continue;
        comms::cVec3 T = comms::cVec3::Cross(N, comms::cVec3(1, 0, 0));
        if (T.LengthSq() < 0.1f) T = comms::cVec3::Cross(N, comms::cVec3(0, 1, 0));
        T.Normalize();
        const comms::cVec3 B = comms::cVec3::Cross(N, T);
        // The field in the chart of the tangent plane, as a fourfold angle.
        auto chartAngle = [&](int f) {
            comms::cVec3 p0, p1, p2;
            FaceCorners(f, p0, p1, p2);
            const comms::cVec3 X = (p1 - p0).Normalized();
            return 4 * (std::atan2(X.Dot(B), X.Dot(T)) + faces[f].angle);
        };
        auto chartPoint = [&](int f) {
            const comms::cVec3 d = faces[f].centroid - c;
            return std::pair<float, float>(d.Dot(T), d.Dot(B));
        };
        // The field's turns round the fan, counted anticlockwise in the chart.
        float turns = 0, around = 0;
        for (size_t i = 0; i < fan.size(); ++i) {
            const int f = fan[i], g = fan[(i + 1) % fan.size()];
            turns += WrapPi(chartAngle(g) - chartAngle(f));
            const auto [x0, y0] = chartPoint(f);
            const auto [x1, y1] = chartPoint(g);
            around += WrapPi(std::atan2(y1, x1) - std::atan2(y0, x0));
        }
        if (std::fabs(around) < kPi) continue;
        const int m = int(std::lround(turns / (2 * kPi))) * (around > 0 ? 1 : -1);
        if (std::abs(m) < 2) continue;
        // The disc: faces reached across edges whose centroids lie within
        // the radius and which face the same way as the chart.
        disc.clear();
        for (int f : fan)
            if (!inDisc.Test(f)) inDisc.Set(f, true), disc.push_back(f);
        for (size_t i = 0; i < disc.size(); ++i) {
            const scene::HalfEdge* e = mesh.Face(disc[i])->halfEdge;
            for (int k = 0; k < 3; ++k, e = e->next) {
                if (!e->opposite || !e->opposite->face->halfEdge) continue;
                const int g = int(e->opposite->face->index);
                if (inDisc.Test(g) || !(faces[g].centroid.DistanceSq(c) < radius * radius) ||
                    faces[g].normal.Dot(N) < 0.3f)
                    continue;
                inDisc.Set(g, true);
                disc.push_back(g);
            }
        }
        // |m| points of one quarter turn each on a circle round the vertex:
        // the product of (w - a_j) over them, w mirrored for negative turns.
        const int count = std::abs(m);
        auto field = [&](int f) {
            auto [x, y] = chartPoint(f);
            if (m < 0) y = -y;
            float arg = 0;
            for (int j = 0; j < count; ++j) {
                const float a = 2 * kPi * float(j) / float(count);
                arg += std::atan2(y - spread * std::sin(a), x - spread * std::cos(a));
            }
            return m < 0 ? -arg : arg;
        };
        // Turned to meet the field outside the disc.
        float sx = 0, sy = 0;
        for (int f : disc) {
            const auto [x, y] = chartPoint(f);
            if (x * x + y * y < 4 * spread * spread * 0.5625f) continue;
            const float d = chartAngle(f) - field(f);
            sx += std::cos(d), sy += std::sin(d);
        }
        const float turn = sx * sx + sy * sy > 0 ? std::atan2(sy, sx) : 0;
        for (int f : disc) {
            comms::cVec3 p0, p1, p2;
            FaceCorners(f, p0, p1, p2);
            const comms::cVec3 X = (p1 - p0).Normalized();
            faces[f].angle = (field(f) + turn) / 4 - std::atan2(X.Dot(B), X.Dot(T));
        }
        for (int f : disc) inDisc.Set(f, false);
        ++done;
    }
    if (done) FindSingularities(kSmoothingPasses - 1);
    return done;
}

}  // namespace retopo
