// Fitting a freshly flattened chart onto the mesh's previous uvs of the same
// face corners, so that re-unwrapping leaves a chart where the user had
// placed it.

#include <vector>

#include "retopo/uv/abf/unwrap_chart.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_geometry.h"

namespace retopo {
namespace {

constexpr int kMaxRingSteps = 100;

// The previous uv of the chart corner at v of a face from sourceFace: the UV
// ring entry at the last position of v's source vertex in the vertex ring.
bool PreviousUV(const ClusteredMesh& mesh, int sourceFace, const ChartVertex* v, comms::cVec2& out) {
    if (!v) return false;
    int position = -1, k = 0;
    ForEachRingEntry(mesh.FaceVerts, sourceFace, [&](int w) {
        if (w == v->sourceVertex) position = k;
        ++k;
    });
    if (position < 0) return false;
    int uv = -1;
    k = 0;
    ForEachRingEntry(mesh.FaceUVs, sourceFace, [&](int t) {
        if (k++ == position) uv = t;
    });
    if (uv < 0 || uv >= mesh.UVVerts.NValues) return false;
    out = comms::cVec2(mesh.UVVerts[uv].TexU, mesh.UVVerts[uv].TexV);
    return true;
}

// The corners of a face's ring from its first edge, each once.
template <class Visit>
void ForEachCorner(const ChartFace& face, Visit visit) {
    const ChartEdge* e = face.edge;
    for (int step = 0; e && step < kMaxRingSteps; ++step) {
        visit(e->vertex);
        e = e->next;
        if (e == face.edge) break;
    }
}

}  // namespace

void UnwrapCluster::AlignToPreviousUV(const ClusteredMesh& mesh) {
    std::vector<comms::cVec2> original(size_t(vertices.count));
    for (int i = 0; i < vertices.count; ++i) original[size_t(i)] = vertices[i].uv;

    // Orientation: minus twice the signed areas of the matched faces, new
    // and old.
    double newArea = 0, oldArea = 0;
    for (int f = 0; f < faces.count; ++f) {
        const ChartFace& face = faces[f];
        if (!face.edge) continue;
        double sumNew = 0, sumOld = 0;
        bool matched = true, first = true;
        comms::cVec2 lastNew, lastOld;
        auto corner = [&](const ChartVertex* v) {
            comms::cVec2 previous;
            if (!PreviousUV(mesh, face.sourceFace, v, previous)) {
                matched = false;
                return;
            }
            if (!first) {
                sumNew += double(v->uv.x - lastNew.x) * (v->uv.y + lastNew.y);
                sumOld += double(previous.x - lastOld.x) * (previous.y + lastOld.y);
            }
            first = false;
            lastNew = v->uv;
            lastOld = previous;
        };
        ForEachCorner(face, corner);
        corner(face.edge->vertex);  // closes the polygon
        if (!matched) continue;
        newArea += sumNew;
        oldArea += sumOld;
    }
    if (oldArea != 0 && newArea != 0 && vertices.count > 0 && newArea * oldArea < 0) {
        double mean = 0;
        for (int i = 0; i < vertices.count; ++i) mean += vertices[i].uv.x;
        const float m = float(mean / vertices.count);
        for (int i = 0; i < vertices.count; ++i) vertices[i].uv.x = 2 * m - vertices[i].uv.x;
    }

    // Normal equations of e ~ a c - b d + tx, f ~ b c + a d + ty.
    double s = 0, sc = 0, sd = 0, p = 0, q = 0, se = 0, sf = 0, n = 0;
    for (int f = 0; f < faces.count; ++f) {
        const ChartFace& face = faces[f];
        ForEachCorner(face, [&](const ChartVertex* v) {
            comms::cVec2 previous;
            if (!PreviousUV(mesh, face.sourceFace, v, previous)) return;
            const double c = v->uv.x, d = v->uv.y, e = previous.x, g = previous.y;
            s += c * c + d * d;
            sc += c;
            sd += d;
            p += c * e + d * g;
            q += c * g - d * e;
            se += e;
            sf += g;
            n += 1;
        });
    }
    const float m[16] = {float(s),  0,         float(sc),  float(sd), 0,         float(s),  float(-sd), float(sc),
                         float(sc), float(-sd), float(n), 0,         float(sd), float(sc), 0,          float(n)};
    const float r[4] = {float(p), float(q), float(se), float(sf)};
    float x[4];
    // The matched corners must cover two distinct chart positions, else the
    // system is singular (rounding may hide that from the solver).
    const double spread = n * s - (sc * sc + sd * sd);
    if (n == 0 || !(spread > 1e-9 * n * s) || !Solve4x4(m, r, x)) {
        for (int i = 0; i < vertices.count; ++i) vertices[i].uv = original[size_t(i)];
        return;
    }
    const float a = x[0], b = x[1], tx = x[2], ty = x[3];
    for (int i = 0; i < vertices.count; ++i) {
        const comms::cVec2 uv = vertices[i].uv;
        vertices[i].uv = comms::cVec2(a * uv.x - b * uv.y + tx, b * uv.x + a * uv.y + ty);
    }
}

}  // namespace retopo
