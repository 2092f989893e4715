// The integer-grid parametrisation of the edge-loop friendly retopology: u
// and v per corner of the cut-open surface whose gradients follow the cross
// field at the wanted quad size, as a sequence of sparse least-squares
// solves in which chosen variables are rounded and locked a group at a
// time: two weighted alignment solves, the symmetry plane, the singular
// points and the seams across the cuts.

#include <algorithm>
#include <cmath>
#include <vector>

#include "comms/core/log.h"
#include "paint/tools/progress_box.h"
#include "retopo/auto/cross_field_engine.h"
#include "scene/mesh/sparse_system.h"

namespace retopo {

namespace {

constexpr float kHalfPi = 3.1415927f / 2;
constexpr double kTransitionWeight = 30000.0;
constexpr double kPinWeight = 10000.0;
constexpr int kMostTransitions = 1250000;
const float kQuarterTurn[8] = {1, 0, -1, 0, 0, 1, 0, -1};  // cosines at r, sines at r + 4

float Round(float x) { return std::floor(x + 0.5f); }

struct TransitionRecord {
    int32_t ownA, ownB, otherA, otherB;
    uint8_t rotation;
};

struct Solver {
    CrossFieldQuadrangulator& engine;
    scene::BigMatrixD system;

    double& Value(int var) { return system.Solution(var, 0); }
    float U(int corner) { return float(Value(2 * corner)); }
    float V(int corner) { return float(Value(2 * corner + 1)); }
    void Solve() {
        system.Solve();
        ++engine.solveCount;
        CopyCorners();
    }
    void CopyCorners() {
        for (int c = 0; c < engine.corners.count; ++c) {
            engine.corners[c].u = U(c);
            engine.corners[c].v = V(c);
        }
    }
    // Locks the variable at its rounded value.
    void RoundAndLock(int var) {
        Value(var) = Round(float(Value(var)));
        system.Lock(var, true);
    }
    // w (a - b)^2 over two variables.
    void AddDifference(int a, int b, double weight) {
        const scene::MatrixTerm row[] = {{a, 1.0}, {b, -1.0}, {-1, 0}};
        system.AddRow(row, weight);
    }
};

}  // namespace

bool FarFromInteger(float x, float tolerance) { return std::fabs(x - std::floor(x + 0.5f)) > tolerance; }

namespace {

// A. transitions across the cut edges, each once.
std::vector<TransitionRecord> CollectCutTransitions(CrossFieldQuadrangulator& e) {
    std::vector<TransitionRecord> transitions;
    for (int f = 0; f < e.faces.count; ++f) {
        if (!e.FaceAlive(f)) continue;
        for (int k = 0; k < 3; ++k) {
            if (e.faceTreeBits[f] >> k & 1) continue;
            const scene::HalfEdge* h = e.FaceEdge(f, k);
            if (!h->opposite || !h->opposite->face->halfEdge) continue;
            const int g = int(h->opposite->face->index);
            if (!(f < g) || int(transitions.size()) > kMostTransitions) continue;
            const int kk = CrossFieldQuadrangulator::EdgeIndex(h->opposite);
            transitions.push_back({e.faces[f].corner[k], e.faces[f].corner[(k + 1) % 3],
                                   e.faces[g].corner[(kk + 1) % 3], e.faces[g].corner[kk],
                                   uint8_t(e.TransitionRotation(f, k))});
        }
    }
    return transitions;
}

// A. the corners at singular vertices.
std::vector<int> CollectSingularCorners(CrossFieldQuadrangulator& e) {
    BitArray singular;
    for (int v : e.singularVertices) singular.Set(v, true);
    std::vector<int> singularCorners;
    for (int c = 0; c < e.corners.count; ++c)
        if (singular.Test(e.corners[c].vertex)) singularCorners.push_back(c);
    return singularCorners;
}

// The two corners of face f on the symmetry plane, if it has exactly two.
bool PlaneCorners(CrossFieldQuadrangulator& e, int f, int& i, int& j) {
    int found[3], n = 0;
    for (int k = 0; k < 3; ++k)
        if (const int c = e.faces[f].corner[k]; c >= 0 && e.symmetryPlaneVertices.Test(e.corners[c].vertex))
            found[n++] = c;
    if (n != 2) return false;
    i = found[0], j = found[1];
    return true;
}

// Which of u (0) or v (1) runs along the plane edge between corners i and j.
int PlaneAxis(CrossFieldQuadrangulator& e, int i, int j) {
    const float du = e.corners[i].u - e.corners[j].u, dv = e.corners[i].v - e.corners[j].v;
    return du * du < dv * dv ? 0 : 1;
}

// B. per face, the gradients of u and v follow the cross field at the
// face's quad size h0 / density, weighted by the face's weight and area.
void AddAlignmentRows(Solver& s, const std::vector<float>& faceWeight, float h0) {
    CrossFieldQuadrangulator& e = s.engine;
    for (int f = 0; f < e.faces.count; ++f) {
        if (!e.FaceAlive(f)) continue;
        const CrossFieldFace& F = e.faces[f];
        if (F.corner[0] < 0 || F.corner[1] < 0 || F.corner[2] < 0) continue;
        const float h = F.density > 0 ? h0 / F.density : h0;
        comms::cVec3 p0, p1, p2;
        e.FaceCorners(f, p0, p1, p2);
        const comms::cVec3 e1 = p1 - p0, e2 = p2 - p0;
        const comms::cVec3 n = comms::cVec3::Cross(e2, e1);
        const float a = n.Length();
        float g = faceWeight[size_t(f)] * a;
        if ((std::fabs(F.maxEigen) - std::fabs(F.minEigen)) / (F.maxEigen + 0.001f) > 0.9f) g *= 10;
        const comms::cVec3 x = e1.Normalized();
        const comms::cVec3 y = comms::cVec3::Cross(x, n.Normalized()).Normalized();
        const float q1x = x.Dot(e1), q1y = y.Dot(e1), q2x = x.Dot(e2), q2y = y.Dot(e2);
        const float C = q1x * q2y - q1y * q2x;
        if (!(C > 0)) continue;
        const float grad[3][2] = {{(q1y - q2y) / C, (q2x - q1x) / C}, {q2y / C, -q2x / C}, {-q1y / C, q1x / C}};
        const float au = float(F.uBranch) * kHalfPi + F.angle, av = float(F.vBranch) * kHalfPi + F.angle;
        const float target[2][2] = {{std::cos(au) / h, std::sin(au) / h}, {std::cos(av) / h, std::sin(av) / h}};
        for (int axis = 0; axis < 2; ++axis)
            for (int i = 0; i < 3; ++i) {
                const int vi = 2 * F.corner[i] + axis;
                for (int j = 0; j < 3; ++j)
                    s.system.Entry(vi, 2 * F.corner[j] + axis) +=
                        g * (grad[i][0] * grad[j][0] + grad[i][1] * grad[j][1]);
                s.system.Rhs(vi, 0) += g * (grad[i][0] * target[axis][0] + grad[i][1] * target[axis][1]);
            }
    }
}

// B. the far side of every cut follows the near side turned by its quarter
// turns.
void AddTransitionRows(Solver& s, const std::vector<TransitionRecord>& transitions) {
    for (const TransitionRecord& t : transitions) {
        const double c = kQuarterTurn[t.rotation], sn = kQuarterTurn[t.rotation + 4];
        const scene::MatrixTerm ru[] = {{2 * t.ownA, c},      {2 * t.ownB, -c},        {2 * t.ownA + 1, sn},
                                        {2 * t.ownB + 1, -sn}, {2 * t.otherB, 1.0},    {2 * t.otherA, -1.0},
                                        {-1, 0}};
        const scene::MatrixTerm rv[] = {{2 * t.ownA, -sn},    {2 * t.ownB, sn},         {2 * t.ownA + 1, c},
                                        {2 * t.ownB + 1, -c}, {2 * t.otherB + 1, 1.0},  {2 * t.otherA + 1, -1.0},
                                        {-1, 0}};
        s.system.AddRow(ru, kTransitionWeight);
        s.system.AddRow(rv, kTransitionWeight);
    }
}

// B. plane edges keep one coordinate equal at both ends.
void PinSymmetryPlaneEdges(Solver& s) {
    CrossFieldQuadrangulator& e = s.engine;
    for (int f = 0; f < e.faces.count; ++f) {
        int i, j;
        if (!e.FaceAlive(f) || !PlaneCorners(e, f, i, j)) continue;
        const int axis = PlaneAxis(e, i, j);
        s.AddDifference(2 * i + axis, 2 * j + axis, kPinWeight);
    }
}

// B. one anchor per part, singular corners first.
void AnchorOneCornerPerPart(Solver& s, const std::vector<int>& singularCorners) {
    CrossFieldQuadrangulator& e = s.engine;
    std::vector<uint8_t> anchored;
    auto anchor = [&](int c) {
        const int part = e.corners[c].vertex < e.vertexPart.count ? e.vertexPart[e.corners[c].vertex] : 0;
        if (part < 0) return;
        if (part >= int(anchored.size())) anchored.resize(size_t(part) + 1, 0);
        if (anchored[size_t(part)]) return;
        anchored[size_t(part)] = 1;
        s.Value(2 * c) = s.Value(2 * c + 1) = 0;
        s.system.Lock(2 * c, true);
        s.system.Lock(2 * c + 1, true);
    };
    for (int c : singularCorners) anchor(c);
    for (int c = 0; c < e.corners.count; ++c) anchor(c);
}

// B. faces whose UV area falls short of the mean weigh more in the next
// solve; returns the whole UV area.
float ReweightShrunkFaces(CrossFieldQuadrangulator& e, std::vector<float>& faceWeight) {
    const int nf = e.faces.count;
    float uvArea2 = 0, sGeo = 0, area = 0;
    std::vector<float> doubleArea(static_cast<size_t>(nf), 0.0f), geometric(static_cast<size_t>(nf), 0.0f);
    for (int f = 0; f < nf; ++f) {
        if (!e.FaceAlive(f)) continue;
        const int* k = e.faces[f].corner;
        if (k[0] < 0 || k[1] < 0 || k[2] < 0) continue;
        const ParamCorner &c0 = e.corners[k[0]], &c1 = e.corners[k[1]], &c2 = e.corners[k[2]];
        const float d = (c2.u - c0.u) * (c1.v - c0.v) - (c2.v - c0.v) * (c1.u - c0.u);
        comms::cVec3 p0, p1, p2;
        e.FaceCorners(f, p0, p1, p2);
        const float gArea = comms::cVec3::Cross(p2 - p0, p1 - p0).Length();
        doubleArea[size_t(f)] = d;
        geometric[size_t(f)] = gArea;
        uvArea2 += d;
        sGeo += gArea;
    }
    const float uvS = sGeo > 0 ? uvArea2 / sGeo : 0;
    comms::LogMessage("uvS=%f sGeo=%f", uvS, sGeo);
    for (int f = 0; f < nf; ++f) {
        const float denominator = uvS * geometric[size_t(f)];
        if (denominator != 0) {
            const float rho = doubleArea[size_t(f)] / denominator;
            float t = rho - 0.3f < 0 ? rho - 0.3f : 0;
            t = std::max(t, -1.0f);
            faceWeight[size_t(f)] *= std::exp(-t);
        }
        area += std::fabs(doubleArea[size_t(f)]) / 2;
    }
    return area;
}

// C. the symmetry plane on whole grid lines.
void LockSymmetryPlaneOnGridLines(Solver& s) {
    CrossFieldQuadrangulator& e = s.engine;
    bool any = false;
    for (int f = 0; f < e.faces.count; ++f) {
        int i, j;
        if (!e.FaceAlive(f) || !PlaneCorners(e, f, i, j)) continue;
        const int axis = PlaneAxis(e, i, j);
        s.RoundAndLock(2 * i + axis);
        s.RoundAndLock(2 * j + axis);
        any = true;
    }
    if (any) s.Solve();
}

// D. singular points onto integers, the nearest first.
void RoundSingularPointsNearestFirst(Solver& s, const std::vector<int>& singularCorners) {
    int rounded = 0;
    bool stale = false;
    for (int pass = 0; pass < 10; ++pass) {
        const float tolerance = 0.1f + 0.05f * float(pass);
        paint::ShowProgressText("Rounding_Singular_Points", rounded, 2 * int(singularCorners.size()));
        bool any = false;
        for (int c : singularCorners)
            for (int var : {2 * c, 2 * c + 1}) {
                const float x = float(s.Value(var));
                const float d = std::fabs(x - Round(x));
                if (0.0001f < d && d < tolerance) {
                    s.RoundAndLock(var);
                    ++rounded;
                    any = true;
                }
            }
        // Between the passes only the singular corners' values are read:
        // the solver updates those alone while it can, and the whole
        // surface is solved once after the last pass.
        if (any) stale = s.system.SolveExpected() || (s.Solve(), false);
    }
    if (stale) s.Solve();
    s.system.ExpectLocks({});
}

// E. seams: the translations across the cuts pinned to integers.
void PinSeamsToIntegers(Solver& s, const std::vector<TransitionRecord>& transitions) {
    for (int pass = 0; pass < 3; ++pass) {
        paint::ShowProgressText("Making_seamless_edges", pass, 3);
        bool changed = false;
        for (const TransitionRecord& t : transitions) {
            const double c = kQuarterTurn[t.rotation], sn = kQuarterTurn[t.rotation + 4];
            for (int axis = 0; axis < 2; ++axis) {
                // u: c u + s v - u'; v: -s u + c v - v'.
                const double cu = axis == 0 ? c : -sn, cv = axis == 0 ? sn : c;
                const scene::MatrixTerm ra0[] = {{2 * t.ownA, cu}, {2 * t.ownA + 1, cv}, {2 * t.otherA + axis, -1.0}};
                const scene::MatrixTerm rb0[] = {{2 * t.ownB, cu}, {2 * t.ownB + 1, cv}, {2 * t.otherB + axis, -1.0}};
                const float tA = float(cu * s.Value(2 * t.ownA) + cv * s.Value(2 * t.ownA + 1) -
                                       s.Value(2 * t.otherA + axis));
                const float tB = float(cu * s.Value(2 * t.ownB) + cv * s.Value(2 * t.ownB + 1) -
                                       s.Value(2 * t.otherB + axis));
                if (!FarFromInteger(tA, 0.05f) && !FarFromInteger(tB, 0.05f)) continue;
                const scene::MatrixTerm ra[] = {ra0[0], ra0[1], ra0[2], {-2, -double(Round(tA))}, {-1, 0}};
                const scene::MatrixTerm rb[] = {rb0[0], rb0[1], rb0[2], {-2, -double(Round(tB))}, {-1, 0}};
                s.system.AddRow(ra, kPinWeight);
                s.system.AddRow(rb, kPinWeight);
                changed = true;
            }
        }
        if (!changed) break;
        s.Solve();
    }
}

}  // namespace

void CrossFieldQuadrangulator::SolveParametrisation(int approxPolycount) {
    solveCount = 0;
    const int nc = corners.count, nf = faces.count;
    if (nc == 0) return;
    paint::ShowProgressText("Creating_Approximate_Parametrisation", 0, 0);
    const std::vector<TransitionRecord> transitions = CollectCutTransitions(*this);
    const std::vector<int> singularCorners = CollectSingularCorners(*this);

    // B. two weighted alignment solves; the first also sets the quad size.
    Solver s{*this, {}};
    s.system.SetOrderingGroup(2);  // u and v of a corner
    // Every singular corner's u and v are locked by the rounding below: the
    // solver orders them last and reads their block of the inverse from the
    // factorisation, and each rounding pass then costs one solve instead of
    // a factorisation.
    std::vector<int> candidates;
    for (int c : singularCorners) candidates.insert(candidates.end(), {2 * c, 2 * c + 1});
    s.system.ExpectLocks(candidates);
    // The vertices' order, worked out while the field was made, orders the
    // corners: those of one vertex together, u before v.
    FinishVertexOrdering();
    if (int(vertexOrder.size()) == VertexCount()) {
        std::vector<std::vector<int>> cornersOf(static_cast<size_t>(VertexCount()));
        bool inRange = true;
        for (int c = 0; c < nc && inRange; ++c) {
            const int v = corners[c].vertex;
            inRange = v >= 0 && v < VertexCount();
            if (inRange) cornersOf[size_t(v)].push_back(c);
        }
        if (inRange) {
            std::vector<int> order;
            order.reserve(size_t(2 * nc));
            for (int v : vertexOrder)
                for (int c : cornersOf[size_t(v)]) order.insert(order.end(), {2 * c, 2 * c + 1});
            s.system.GiveOrdering(std::move(order));
        }
    }
    std::vector<float> faceWeight(static_cast<size_t>(nf), 1.0f);
    float h0 = 10.0f;
    for (int pass = 0; pass < 2; ++pass) {
        s.system.Init(2 * nc, 1);
        AddAlignmentRows(s, faceWeight, h0);
        AddTransitionRows(s, transitions);
        if (pass == 1 && symmetryAxis >= 0) PinSymmetryPlaneEdges(s);
        AnchorOneCornerPerPart(s, singularCorners);
        s.Solve();
        const float area = ReweightShrunkFaces(*this, faceWeight);
        // Without a positive area there is no scale to correct.
        if (pass == 0 && area > 0 && approxPolycount > 0) h0 /= std::sqrt(float(approxPolycount) / area);
    }

    if (symmetryAxis >= 0) LockSymmetryPlaneOnGridLines(s);
    RoundSingularPointsNearestFirst(s, singularCorners);
    PinSeamsToIntegers(s, transitions);
    s.CopyCorners();
    s.system.Clear();
}

}  // namespace retopo
