// Angle-based flattening (the ABF++ form): a Newton iteration on the
// Lagrangian of "stay close to the 3D angles" under the constraints that
// every triangle sums to pi, every interior vertex to 2 pi, and the sines
// around every interior vertex balance. The per-triangle blocks are
// eliminated in closed form, so each step solves only a square system over
// two unknowns per interior vertex.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/opennl/opennl.h"
#include "retopo/uv/abf/unwrap_chart.h"

namespace retopo {
namespace {

constexpr float kPi = float(M_PI);

// Angles are numbered by half-edge: angle 3t + k belongs to the k-th half-edge of triangle t and
// lies at the vertex that half-edge leaves. Vertex data is indexed by interior number, and
// vertexResidual holds the angle sums in its first half and the sine balances in its second.
struct AngleSystem {
    int interiorCount = 0, faceCount = 0, angleCount = 0;
    std::vector<float> alpha, beta, sine, cosine, weight, angleResidual;
    std::vector<float> faceResidual, vertexResidual, faceMultiplier, planarMultiplier, lengthMultiplier;
    std::vector<float> faceBStar, faceDStar;
    // One vector per angle: component i is the weighted derivative of the constraint that the
    // triangle's corner i puts on this angle. It is the angle sum if the angle lies at that
    // corner, otherwise the sine balance. NewtonStep fills it while assembling and reads it back
    // after the solve.
    std::vector<comms::cVec3> jacobian;
    std::vector<ChartFace*> triangles;  // in numbering order
    std::vector<ChartVertex*> interior; // by interior number
    int walkLimit = 0;                  // bounds every walk around a vertex

    void Init(int vertices, int faces) {
        interiorCount = vertices;
        faceCount = faces;
        angleCount = 3 * faces;
        for (auto* l : {&alpha, &beta, &sine, &cosine, &weight, &angleResidual})
            l->assign(size_t(angleCount), 0.0f);
        for (auto* l : {&faceResidual, &faceMultiplier, &faceBStar, &faceDStar}) l->assign(size_t(faceCount), 0.0f);
        vertexResidual.assign(size_t(2 * interiorCount), 0.0f);
        planarMultiplier.assign(size_t(interiorCount), 0.0f);
        lengthMultiplier.assign(size_t(interiorCount), 1.0f);
        jacobian.assign(size_t(angleCount), comms::cVec3(0, 0, 0));
    }

    bool IsInterior(const ChartVertex* v) const { return v && v->interior; }

    // Calls f(e) for every half-edge leaving v.
    template <class F>
    void Around(const ChartVertex* v, F&& f) const {
        const ChartEdge* start = v->edge;
        const ChartEdge* e = start;
        for (int n = 0; e && n < walkLimit; ++n) {
            f(e);
            e = e->next->next->pair;
            if (e == start) break;
        }
    }

    // Wheel reads these cached values and not alpha, so this has to run after each change of the
    // angles and before the next residuals or step.
    void Trig() {
        for (int a = 0; a < angleCount; ++a) {
            sine[size_t(a)] = std::sin(alpha[size_t(a)]);
            cosine[size_t(a)] = std::cos(alpha[size_t(a)]);
        }
    }

    // The sine-wheel residual of v (a = -1) or its derivative by angle a.
    float Wheel(const ChartVertex* v, int a) const {
        float s1 = 1, s2 = 1;
        Around(v, [&](const ChartEdge* e) {
            const int e1 = e->next->index, e2 = e->next->next->index;
            if (a == e1) {
                s1 *= cosine[size_t(e1)];
                s2 = 0;
            } else {
                s1 *= sine[size_t(e1)];
            }
            if (a == e2) {
                s1 = 0;
                s2 *= cosine[size_t(e2)];
            } else {
                s2 *= sine[size_t(e2)];
            }
        });
        return s1 - s2;
    }

    // The derivative of the Lagrangian by one angle. The sum constraint enters through the angle's
    // own vertex, and the sine balance through the other two, since a vertex's wheel does not
    // contain the angles at that vertex.
    float Gradient(const ChartEdge* e, int t) const {
        const size_t a = size_t(e->index);
        float g = (alpha[a] - beta[a]) * weight[a] + faceMultiplier[size_t(t)];
        if (IsInterior(e->vertex)) g += planarMultiplier[size_t(e->vertex->index)];
        for (const ChartVertex* v : {e->next->vertex, e->next->next->vertex})
            if (IsInterior(v)) g += lengthMultiplier[size_t(v->index)] * Wheel(v, e->index);
        return g;
    }

    // Returns the sum of squares, not its root, and stores the negated values because they are the
    // right-hand side of the Newton system.
    float Residuals() {
        float norm = 0;
        for (int t = 0; t < faceCount; ++t) {
            // A braced list is evaluated from left to right, so e[0] is set before the later
            // entries read it.
            const ChartEdge* e[3] = {triangles[size_t(t)]->edge, e[0]->next, e[0]->next->next};
            for (const ChartEdge* k : e) {
                const float g = Gradient(k, t);
                angleResidual[size_t(k->index)] = -g;
                norm += g * g;
            }
            const float d = alpha[size_t(e[0]->index)] + alpha[size_t(e[1]->index)] + alpha[size_t(e[2]->index)] - kPi;
            faceResidual[size_t(t)] = -d;
            norm += d * d;
        }
        for (int i = 0; i < interiorCount; ++i) {
            const ChartVertex* v = interior[size_t(i)];
            if (!v->edge) continue;
            float sum = 0;
            Around(v, [&](const ChartEdge* e) { sum += alpha[size_t(e->index)]; });
            const float p = sum - 2 * kPi, q = Wheel(v, -1);
            vertexResidual[size_t(i)] = -p;
            vertexResidual[size_t(interiorCount + i)] = -q;
            norm += p * p + q * q;
        }
        return norm;
    }

    // Per triangle, the angle and face unknowns are expressed through the vertex multipliers,
    // which leaves a system in those alone. After the solve the eliminated changes are recovered
    // in reverse order. If the solve fails, angles and multipliers keep their values.
    bool NewtonStep() {
        using namespace opennl;
        nlNewContext();
        nlSolverParameteri(NL_NB_VARIABLES, 2 * interiorCount);
        nlSolverParameteri(NL_LEAST_SQUARES, 0);
        nlBegin(NL_SYSTEM);
        nlBegin(NL_MATRIX);
        // The right-hand side starts with the vertex residuals; the triangles add their share
        // below.
        for (int i = 0; i < 2 * interiorCount; ++i) nlAddIRightHandSide(i, vertexResidual[size_t(i)]);

        for (int t = 0; t < faceCount; ++t) {
            const ChartEdge* e[3] = {triangles[size_t(t)]->edge, e[0]->next, e[0]->next->next};
            const ChartVertex* v[3] = {e[0]->vertex, e[1]->vertex, e[2]->vertex};
            float wi[3], b[3];
            for (int k = 0; k < 3; ++k) wi[k] = 1.0f / weight[size_t(e[k]->index)];
            const float bstar = angleResidual[size_t(e[0]->index)] * wi[0] +
                                angleResidual[size_t(e[1]->index)] * wi[1] +
                                angleResidual[size_t(e[2]->index)] * wi[2] - faceResidual[size_t(t)];
            // The inverse of the triangle's one-by-one block for its face multiplier. With three
            // weights of 1 it is 1/3.
            const float dstar = 1.0f / (wi[0] + wi[1] + wi[2]);
            faceBStar[size_t(t)] = bstar;
            faceDStar[size_t(t)] = dstar;
            for (int k = 0; k < 3; ++k) b[k] = bstar * dstar - angleResidual[size_t(e[k]->index)];
            float c[3][3];
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) c[r][k] = r == k ? dstar - wi[k] : dstar;

            // Up to six constraint rows: the planar and the length row of
            // each interior corner, with their weighted Jacobian rows.
            int rowVar[6];
            float jac[6][3];
            int rows = 0;
            for (int i = 0; i < 3; ++i) {
                comms::cVec3* store[3] = {&jacobian[size_t(e[0]->index)], &jacobian[size_t(e[1]->index)],
                                          &jacobian[size_t(e[2]->index)]};
                // Cleared first so that a corner on the border leaves 0 and not a value from the
                // previous step.
                for (int k = 0; k < 3; ++k) (&store[k]->x)[i] = 0;
                if (!IsInterior(v[i])) continue;
                const int id = v[i]->index;
                float* pl = jac[rows];
                float* ln = jac[rows + 1];
                rowVar[rows] = id;
                rowVar[rows + 1] = interiorCount + id;
                for (int k = 0; k < 3; ++k) {
                    pl[k] = k == i ? wi[i] : 0.0f;
                    ln[k] = k == i ? 0.0f : Wheel(v[i], e[k]->index) * wi[k];
                    (&store[k]->x)[i] = k == i ? pl[k] : ln[k];
                }
                nlAddIRightHandSide(rowVar[rows], pl[i] * b[i]);
                float lnRight = 0;
                for (int k = 0; k < 3; ++k)
                    if (k != i) lnRight += ln[k] * b[k];
                nlAddIRightHandSide(rowVar[rows + 1], lnRight);
                rows += 2;
            }
            // The triangle's block of J C J^T.
            for (int r = 0; r < rows; ++r) {
                float jc[3];
                for (int k = 0; k < 3; ++k) jc[k] = jac[r][0] * c[0][k] + jac[r][1] * c[1][k] + jac[r][2] * c[2][k];
                for (int a = 0; a < rows; ++a) {
                    const float value = jac[a][0] * jc[0] + jac[a][1] * jc[1] + jac[a][2] * jc[2];
                    // Triangles that share a vertex add to the same entries, so the coefficients
                    // must accumulate and not be overwritten.
                    nlAddIJCoefficient(rowVar[a], rowVar[r], value);
                }
            }
        }
        nlEnd(NL_MATRIX);
        nlEnd(NL_SYSTEM);
        const bool solved = nlSolve();

        if (solved) {
            for (int t = 0; t < faceCount; ++t) {
                const ChartEdge* e[3] = {triangles[size_t(t)]->edge, e[0]->next, e[0]->next->next};
                const ChartVertex* v[3] = {e[0]->vertex, e[1]->vertex, e[2]->vertex};
                float pre[3] = {0, 0, 0};
                for (int k = 0; k < 3; ++k) {
                    const comms::cVec3& j = jacobian[size_t(e[k]->index)];
                    for (int i = 0; i < 3; ++i) {
                        if (!IsInterior(v[i])) continue;
                        const int var = k == i ? v[i]->index : interiorCount + v[i]->index;
                        pre[k] += (&j.x)[i] * float(nlGetVariable(var));
                    }
                }
                // The change of the face multiplier has to come first, because each of the three
                // angle changes below subtracts it.
                const float dl = (faceBStar[size_t(t)] - (pre[0] + pre[1] + pre[2])) * faceDStar[size_t(t)];
                faceMultiplier[size_t(t)] += dl;
                for (int k = 0; k < 3; ++k) {
                    const size_t a = size_t(e[k]->index);
                    float& angle = alpha[a];
                    angle += (angleResidual[a] - dl) / weight[a] - pre[k];
                    if (!(angle >= 0)) angle = 0;  // NaN as well
                    if (angle > kPi) angle = kPi;
                }
            }
            for (int i = 0; i < interiorCount; ++i) {
                planarMultiplier[size_t(i)] += float(nlGetVariable(i));
                lengthMultiplier[size_t(i)] += float(nlGetVariable(interiorCount + i));
            }
        }
        // Deleted on success and on failure alike, and only here, because nlGetVariable above
        // still reads the solution from the current context.
        nlDeleteContext(nlGetCurrent());
        return solved;
    }
};

}  // namespace

bool UnwrapCluster::FlattenAngles() {
    // The limit is compared with the squared norm. The floor of 0.01 holds up to 9980 vertices;
    // 20000 vertices give 0.02002.
    const float limit = std::max((vertices.count + 20) * 1e-6f, 0.01f);
    AngleSystem sys;
    sys.walkLimit = edges.count + 1;
    for (int i = 0; i < vertices.count; ++i)
        if (vertices[i].interior) {
            // The index fields of vertices, faces and half-edges are overwritten with the solver's
            // numbering, so values held there before the call are lost, even if it returns false.
            vertices[i].index = int(sys.interior.size());
            sys.interior.push_back(&vertices[i]);
        }
    for (int f = 0; f < faces.count; ++f) {
        ChartFace& face = faces[f];
        // A face without an edge or a second edge is left out of the system, whereas one whose
        // third edge is missing ends the whole call.
        if (!face.edge || !face.edge->next) continue;
        if (!face.edge->next->next) return false;
        const int t = int(sys.triangles.size());
        face.index = t;
        face.edge->index = 3 * t;
        face.edge->next->index = 3 * t + 1;
        face.edge->next->next->index = 3 * t + 2;
        sys.triangles.push_back(&face);
    }
    sys.Init(int(sys.interior.size()), int(sys.triangles.size()));
    for (int t = 0; t < sys.faceCount; ++t) {
        const ChartEdge* e = sys.triangles[size_t(t)]->edge;
        float a[3];
        TriangleCornerAngles(e->vertex->position, e->next->vertex->position, e->next->next->vertex->position, a);
        for (int k = 0; k < 3; ++k) {
            sys.alpha[size_t(3 * t + k)] = sys.beta[size_t(3 * t + k)] = a[k];
            sys.weight[size_t(3 * t + k)] = 1;
        }
    }
    for (const ChartVertex* v : sys.interior) {
        if (!v->edge) continue;
        float sum = 0;
        sys.Around(v, [&](const ChartEdge* e) { sum += sys.beta[size_t(e->index)]; });
        // The target angles around an interior vertex are scaled to sum to 2 pi, so a cone tip
        // whose angles sum to pi gets the factor 2. Each angle lies at one vertex, so scaling one
        // vertex does not disturb another, but the triangles may then no longer sum to pi.
        const float factor = sum != 0 ? 2 * kPi / sum : 0.0f;
        sys.Around(v, [&](const ChartEdge* e) {
            const size_t a = size_t(e->index);
            sys.beta[a] = sys.alpha[a] = factor * sys.beta[a];
        });
    }
    // With no interior vertex there is nothing to solve for; the result is false and faceAngles is
    // not written.
    if (sys.interiorCount < 1) {
        sys.Trig();
        sys.Residuals();
        return false;
    }
    sys.Trig();
    for (int it = 0; it < 15; ++it) {
        const float norm = sys.Residuals();
        // The earliest exit is at it = 3, after three Newton steps, even if the start already
        // meets the limit. The angles are written out only here, three per triangle in numbering
        // order.
        if (norm < limit && it > 2) {
            faceAngles.SetCount(sys.angleCount);
            for (int a = 0; a < sys.angleCount; ++a) faceAngles[a] = sys.alpha[size_t(a)];
            return true;
        }
        if (!sys.NewtonStep()) return false;
        sys.Trig();
    }
    return false;
}

}  // namespace retopo
