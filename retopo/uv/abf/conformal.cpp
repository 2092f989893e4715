// The conformal map of a prepared chart, its planar projection and its
// alignment to the smallest enclosing rectangle.

#include <cfloat>
#include <cmath>
#include <vector>

#include "platform/opennl/opennl.h"
#include "retopo/uv/abf/unwrap_chart.h"

namespace retopo {
namespace {

// One chart waits up to 20 seconds for another's solve and polls every 20 ms, about 1000 tries
// before it gives up.
constexpr uint32_t kSolverWaitMs = 20000;
constexpr int kSolverPollMs = 20;

// Takes the solver flag, waiting for another solve to end; false when it
// stayed taken.
bool TakeSolver() {
    const uint32_t start = UnwrapSolverTicks();
    // exchange returns the value from before, so only the caller that read false has taken the
    // flag; a separate test and set would let two callers in.
    while (UnwrapSolverBusy.exchange(true)) {
        // The unsigned difference stays right when the tick counter wraps: from 4294967290 to 10
        // it gives 16 ms.
        if (uint32_t(UnwrapSolverTicks() - start) >= kSolverWaitMs) return false;
        UnwrapSolverSleep(kSolverPollMs);
    }
    return true;
}

// The test comes after the narrowing, so a double too large for float becomes 0 just as NaN does.
float Finite(double v) {
    const float f = float(v);
    return std::isfinite(f) ? f : 0.0f;
}

}  // namespace

// Solves for all uvs at once by least squares, with two equations per triangle that ask for its
// given corner angles in UV. Prepare must have run: it sets the pins and leaves only triangles
// with a complete ring, which the loop below follows without null checks.
bool UnwrapCluster::UnwrapConformal(bool useAngleFlattening) {
    // Without two pins the system has no unique solution.
    if (!pinA || !pinB) return false;
    if (!TakeSolver()) return false;
    if (useAngleFlattening) FlattenAngles();
    // Unknown 2i is the u and 2i + 1 the v of the vertex at list position i. The rows find their
    // unknowns through index, so it must match the position again here.
    for (int i = 0; i < vertices.count; ++i) vertices[i].index = i;

    using namespace opennl;
    nlNewContext();
    nlSolverParameteri(NL_NB_VARIABLES, 2 * vertexTotal);
    nlSolverParameteri(NL_LEAST_SQUARES, 1);
    solverContext = nlGetCurrent();
    nlMakeCurrent(solverContext);
    nlBegin(NL_SYSTEM);
    const int a = pinA->index, b = pinB->index;
    // Angles alone leave position, rotation and scale open, which are four numbers. Locking both
    // coordinates of the two pins fixes exactly these.
    nlLockVariable(2 * a);
    nlLockVariable(2 * a + 1);
    nlLockVariable(2 * b);
    nlLockVariable(2 * b + 1);
    nlSetVariable(2 * a, pinA->uv.x);
    nlSetVariable(2 * a + 1, pinA->uv.y);
    nlSetVariable(2 * b, pinB->uv.x);
    nlSetVariable(2 * b + 1, pinB->uv.y);
    // A vertex that no triangle uses has no row: left free, its unknowns
    // would make the system singular and the whole chart fail. It stays
    // where it is.
    for (int i = 0; i < vertices.count; ++i) {
        const ChartVertex& v = vertices[i];
        if (v.edge || &v == pinA || &v == pinB) continue;
        nlLockVariable(2 * i);
        nlLockVariable(2 * i + 1);
        nlSetVariable(2 * i, v.uv.x);
        nlSetVariable(2 * i + 1, v.uv.y);
    }
    nlBegin(NL_MATRIX);
    const bool useFlat = faceAngles.count > 0;
    for (int f = 0; f < faces.count; ++f) {
        const ChartEdge* e = faces[f].edge;
        const ChartVertex* q[3] = {e->vertex, e->next->vertex, e->next->next->vertex};
        float ang[3];
        // A triangle beyond the end of faceAngles falls back to its 3D angles, so a short list is
        // never read past its end.
        if (useFlat && 3 * f + 2 < faceAngles.count) {
            for (int k = 0; k < 3; ++k) ang[k] = faceAngles[3 * f + k];
        } else {
            TriangleCornerAngles(q[0]->position, q[1]->position, q[2]->position, ang);
        }
        float s[3] = {std::sin(ang[0]), std::sin(ang[1]), std::sin(ang[2])};
        const float m = std::max(s[0], std::max(s[1], s[2]));
        // The corner with the largest sine goes third; the order stays cyclic.
        auto rotate = [&] {
            const ChartVertex* tq = q[2];
            const float ta = ang[2], ts = s[2];
            q[2] = q[1], ang[2] = ang[1], s[2] = s[1];
            q[1] = q[0], ang[1] = ang[0], s[1] = s[0];
            q[0] = tq, ang[0] = ta, s[0] = ts;
        };
        // One rotation turns the order 0, 1, 2 into 2, 0, 1. Sines (0.9, 0.5, 0.6) become (0.6,
        // 0.9, 0.5) and, as the largest is now second, (0.5, 0.6, 0.9) after another turn. The
        // comparison with m is exact because m is a copy of one of the three.
        if (s[2] != m) {
            rotate();
            if (s[1] == m) rotate();
        }
        // By the law of sines this is the length of side 1-3 over side 1-2. Dividing by the
        // largest sine keeps it at most 1 for triangle angles; three zero sines give 1 instead of
        // a division by zero.
        const float ratio = s[2] != 0 ? s[1] / s[2] : 1.0f;
        const float cosine = std::cos(ang[0]) * ratio, sine = s[0] * ratio;
        const int u1 = 2 * q[0]->index, u2 = 2 * q[1]->index, u3 = 2 * q[2]->index;
        // The two rows state p3 = p1 + ratio * R * (p2 - p1), R being the turn by the first
        // corner's angle, one row for u and one for v. With angles of 45, 45 and 90 degrees,
        // cosine and sine are both 0.5, so p1 = (0, 0) and p2 = (1, 0) ask for p3 = (0.5, 0.5).
        nlBegin(NL_ROW);
        nlCoefficient(u1, cosine - 1);
        nlCoefficient(u1 + 1, -sine);
        nlCoefficient(u2, -cosine);
        nlCoefficient(u2 + 1, sine);
        nlCoefficient(u3, 1);
        nlEnd(NL_ROW);
        nlBegin(NL_ROW);
        nlCoefficient(u1, sine);
        nlCoefficient(u1 + 1, cosine - 1);
        nlCoefficient(u2, -sine);
        nlCoefficient(u2 + 1, -cosine);
        nlCoefficient(u3 + 1, 1);
        nlEnd(NL_ROW);
    }
    nlEnd(NL_MATRIX);
    nlEnd(NL_SYSTEM);
    const bool solved = nlSolve();
    for (int i = 0; i < vertices.count; ++i) {
        ChartVertex& v = vertices[i];
        if (solved)
            v.uv = comms::cVec2(Finite(nlGetVariable(2 * i)), Finite(nlGetVariable(2 * i + 1)));
        else
            v.uv = comms::cVec2(0, 0);
    }
    UnwrapSolverBusy.store(false);
    nlDeleteContext(solverContext);
    solverContext = nullptr;
    return solved;
}

// Projects onto the plane through the mean triangle corner, square to the summed cross products,
// so large triangles weigh more in the normal. When that sum has no length, as for an empty chart,
// the uvs and AllChartsPlanar stay as they were.
void UnwrapCluster::ProjectPlanar() {
    comms::cVec3 corners(0, 0, 0), normal(0, 0, 0);
    int count = 0;
    for (int f = 0; f < faces.count; ++f) {
        const ChartEdge* e = faces[f].edge;
        if (!e || !e->next || !e->next->next || !e->vertex || !e->next->vertex || !e->next->next->vertex) continue;
        const comms::cVec3 &p1 = e->vertex->position, &p2 = e->next->vertex->position,
                           &p3 = e->next->next->vertex->position;
        corners += p1 + p2 + p3;
        count += 3;
        normal += comms::cVec3::Cross(p2 - p1, p3 - p1);
    }
    comms::cVec3 c = corners;
    if (count) c *= 1.0f / float(count);
    if (!(normal.Length() > 0)) return;
    const comms::cVec3 n = normal.Normalized();
    comms::cVec3 t = comms::cVec3::Cross(comms::cVec3(1, 0, 0), n);
    // The x axis crossed with the normal gets short when the two are nearly parallel; below 0.1,
    // about 6 degrees, the y axis gives a stable direction instead.
    if (t.Length() < 0.1f) t = comms::cVec3::Cross(comms::cVec3(0, 1, 0), n);
    t.Normalize();
    // Both axes have unit length, so uvs keep the model's scale, and b, t, n are right-handed, so
    // the chart is not mirrored seen from its normal. For n = (0, 0, 1) the point (2, 3, 0) gets
    // uv (-2, -3), a half turn.
    const comms::cVec3 b = comms::cVec3::Cross(t, n).Normalized();
    float radius = 0;
    for (int i = 0; i < vertices.count; ++i) radius = std::max(radius, vertices[i].position.Distance(c));
    // The flatness tolerance grows with the chart: a radius of 16384 allows a distance of 1 from
    // the plane. The flag is only ever cleared here, so one uneven chart decides for all charts
    // projected since it was set.
    const float r = radius / 16384.0f, d0 = c.Dot(n);
    for (int i = 0; i < vertices.count; ++i) {
        ChartVertex& v = vertices[i];
        v.uv = comms::cVec2(b.Dot(v.position), t.Dot(v.position));
        if (std::fabs(n.Dot(v.position) - d0) > r) AllChartsPlanar = false;
    }
}

// Tries the directions of the convex hull's edges, since a smallest enclosing rectangle has a side
// along one of them. It relies on the interior marks from Prepare; with fewer than two boundary
// vertices the uvs stay unchanged.
void UnwrapCluster::AlignToMinAreaRect() {
    std::vector<comms::cVec2> boundary;
    for (int i = 0; i < vertices.count; ++i)
        if (!vertices[i].interior) boundary.push_back(vertices[i].uv);
    constexpr size_t kSamples = 300;
    std::vector<comms::cVec2> pts;
    if (boundary.size() > kSamples) {
        // The search below is cubic in the number of points, hence the cap. Samples are spread
        // evenly over the list: of 600 points, every second one is taken. The rectangle then
        // encloses the samples, and a skipped point may lie slightly outside it.
        for (size_t j = 0; j < kSamples; ++j) pts.push_back(boundary[j * boundary.size() / kSamples]);
    } else {
        pts = boundary;
    }
    if (pts.size() < 2) return;

    // Each hull point's two hull edges are the candidate directions.
    std::vector<comms::cVec2> candidates;
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        comms::cVec2 out(0, 0), out2(0, 0);
        for (size_t r = 0; r < n; ++r) {
            if (r == i) continue;
            const comms::cVec2 d = pts[r] - pts[i];
            const comms::cVec2 perp(d.y, -d.x);
            int pos = 0, neg = 0;
            for (size_t b = 0; b < n; ++b) {
                if (b == i || b == r) continue;
                const float side = perp.Dot(pts[b] - pts[i]);
                pos += side > 0;
                neg += side < 0;
            }
            // No point on one side of the line from i to r makes it a hull edge. Points on the
            // line count for neither side, so collinear runs still qualify. A point inside the
            // hull leaves both directions zero and adds no candidate.
            if (pos == 0) out = d;
            if (neg == 0) out2 = d;
        }
        for (comms::cVec2 d : {out, out2})
            if (d.Length() > 0) {
                d.Normalize();
                candidates.push_back(d);
            }
    }
    float best = FLT_MAX;
    comms::cVec2 winner(0, 0);
    bool found = false;
    for (const comms::cVec2& d : candidates) {
        const comms::cVec2 perp(d.y, -d.x);
        float hlo = FLT_MAX, hhi = -FLT_MAX, llo = FLT_MAX, lhi = -FLT_MAX;
        for (const comms::cVec2& p : pts) {
            const float h = d.Dot(p), l = perp.Dot(p);
            hlo = std::min(hlo, h), hhi = std::max(hhi, h);
            llo = std::min(llo, l), lhi = std::max(lhi, l);
        }
        const float area = (lhi - llo) * (hhi - hlo);
        // The strict comparison keeps the first of equal areas, and an area that is NaN or
        // infinite never wins.
        if (area < best) best = area, winner = d, found = true;
    }
    if (!found) return;
    const comms::cVec2 perp(winner.y, -winner.x);
    for (int i = 0; i < vertices.count; ++i) {
        const comms::cVec2 uv = vertices[i].uv;
        // The second axis is the first turned clockwise, so this mirrors as well as turns: for
        // winner (1, 0) the uv (x, y) becomes (x, -y).
        vertices[i].uv = comms::cVec2(winner.Dot(uv), perp.Dot(uv));
    }
}

}  // namespace retopo
