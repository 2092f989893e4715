// Measurements on the curved surface of the faces: points along an edge, the
// tangent frame at a micro-vertex, the curvature around one, and the centre
// and radius of a face in texture space and in space.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/services/ring_offsets.h"
#include "paint/pens/general_pen.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/commands/commands.h"

namespace scene {

using comms::cVec3;
using comms::cVec4;

namespace {

// The side of a face that runs between two vertices: loop entries k and
// k + 1 of the face's corner loop, run from k to k + 1 unless backwards.
struct EdgeSide {
    int face = -1;
    int side = 0;
    // Set when the caller's a and b run against the face's loop. Parameters measured from a must
    // then be flipped to 1 - x before they are used along the side.
    bool backwards = false;
};

// A negative or too large corner index fails before anything is read. The vertex index is checked
// as unsigned, and on that second failure the output has already been written, so callers must
// test the result.
bool CornerVertex(const PaintScene& scene, int corner, uint32_t& vertex) {
    if (corner < 0 || corner >= scene.Corners.NValues) return false;
    vertex = scene.Corners[corner].VertexIndex;
    return vertex < uint32_t(scene.Vertices.NValues);
}

// The first face filed under the edge (a, b) and the side of its first four
// that the edge is.
bool FindEdgeSide(const PaintScene& scene, int a, int b, EdgeSide& out) {
    if (a < 0 || b < 0) return false;
    // The smaller index goes first, so (a, b) and (b, a) reach the same entry. The direction lost
    // here is recovered below by comparing with the loop.
    const UniKey2 key(uint32_t(std::min(a, b)), uint32_t(std::max(a, b)));
    const int* f = scene.EdgeFaces.Get(key);
    if (!f || *f < 0 || *f >= scene.Faces.NValues) return false;
    // Five entries hold the four sides of a quad, the last entry closing the loop. The counter may
    // run past five, but the store is guarded and n is clamped before the search.
    int loop[5];
    int n = 0;
    ForEachLoopEntry(scene, *f, [&](int c) {
        if (n < 5) loop[n] = c;
        ++n;
    });
    n = std::min(n, 5);
    for (int k = 0; k + 1 < n && k < 4; ++k) {
        uint32_t va = 0, vb = 0;
        if (!CornerVertex(scene, loop[k], va) || !CornerVertex(scene, loop[k + 1], vb)) return false;
        if (va == uint32_t(a) && vb == uint32_t(b)) {
            out = {*f, k, false};
            return true;
        }
        if (va == uint32_t(b) && vb == uint32_t(a)) {
            out = {*f, k, true};
            return true;
        }
    }
    return false;
}

// Patch parameter of the point at v along side k, run from its first entry.
void SideParameter(int side, float v, float& s, float& t) {
    // The four sides walk round the unit square, each starting where the previous one ends: side 2
    // at v = 0.25 gives (0.75, 1), and at v = 1 it reaches (0, 1), the start of side 3.
    switch (side) {
        case 0: s = v, t = 0; break;
        case 1: s = 1, t = v; break;
        case 2: s = 1 - v, t = 1; break;
        default: s = 0, t = 1 - v; break;
    }
}

cVec3 SideVertexPosition(const PaintScene& scene, int face, int entry) {
    int k = 0;
    cVec3 p(0, 0, 0);
    ForEachLoopEntry(scene, face, [&](int c) {
        uint32_t v = 0;
        // The counter must advance before the vertex test, so that entries with a bad vertex still
        // count. If the wanted entry is missing or invalid, the origin is returned.
        if (k++ == entry && CornerVertex(scene, c, v)) p = scene.Vertices[int(v)].Position;
    });
    return p;
}

// The values are in loop order, not row order: q[1] sits at (1, 0), q[2] at (1, 1) and q[3] at (0,
// 1).
template <class T>
T Bilinear4(const T q[4], float m, float n) {
    return q[0] + (q[1] - q[0]) * m + (q[3] - q[0]) * n + (q[2] - q[1] - q[3] + q[0]) * (m * n);
}

// The length by the fast square root of its square (the bit pattern halved
// and rebiased).
float FastLength(float squared) {
    uint32_t bits;
    std::memcpy(&bits, &squared, 4);
    // An approximation: 4.0 gives exactly 2.0, while 2.0 gives 1.5 instead of about 1.414. Zero
    // gives a tiny positive number, not zero.
    bits = (bits >> 1) + 0x1FC00000u;
    float r;
    std::memcpy(&r, &bits, 4);
    return r;
}

}  // namespace

// Blends the four corners first, then hands the result to the patch sampler if the face has
// micro-vertices. An invalid face gives the origin and the normal (0, 0, 1). The blended normal is
// not normalised, and the position is in model units.
cVec3 PaintScene::SampleFaceSurface(int face, float s, float t, cVec3* normal) {
    cVec3 position(0, 0, 0), n(0, 0, 1);
    int loop[4];
    if (face >= 0 && face < Faces.NValues && FirstFourLoopEntries(*this, face, loop)) {
        cVec3 p[4], m[4];
        for (int k = 0; k < 4; ++k) {
            const FaceCorner& c = Corners[loop[k]];
            p[k] = c.VertexIndex < uint32_t(Vertices.NValues) ? Vertices[int(c.VertexIndex)].Position : cVec3(0, 0, 0);
            m[k] = c.NormalIndex < uint32_t(Normals.NValues) ? Normals[int(c.NormalIndex)] : cVec3(0, 0, 0);
        }
        position = Bilinear4(p, s, t);
        n = Bilinear4(m, s, t);
        const FacePatch& f = Faces[face];
        if (f.MicroVertices && f.Width > 0 && f.Height > 0) SamplePatchPosition(&position, face, s, t, &n);
    }
    if (normal) *normal = n;
    return position;
}

// Tries eight points along the side, from v = 0.0625 to 0.9375, and keeps the one farthest from
// the point at the same v on the straight line between the end vertices. Without a matching edge
// it returns the origin and leaves both outputs unwritten.
cVec3 PaintScene::FindEdgeBulge(int a, int b, float* parameter, cVec3* normal) {
    EdgeSide e;
    if (!FindEdgeSide(*this, a, b, e)) return cVec3(0, 0, 0);
    const cVec3 first = SideVertexPosition(*this, e.face, e.side);
    const cVec3 second = SideVertexPosition(*this, e.face, e.side + 1);
    cVec3 bestPoint(0, 0, 0), bestNormal(0, 0, 0);
    // Starting below zero lets the first sample win even at distance zero, so a perfectly straight
    // edge still yields a point and a normal.
    float bestV = 0, bestD = -1;
    for (int i = 0; i < 8; ++i) {
        const float v = 0.0625f + 0.125f * float(i);
        float s, t;
        SideParameter(e.side, v, s, t);
        cVec3 n;
        const cVec3 q = SampleFaceSurface(e.face, s, t, &n);
        const float d = (q - (first + (second - first) * v)).LengthSq();
        if (d > bestD) {
            bestD = d, bestV = v, bestPoint = q, bestNormal = n;
        }
    }
    // Converted to run from a to b: a best v of 0.0625 on a backwards side is reported as 0.9375.
    if (parameter) *parameter = e.backwards ? 1.0f - bestV : bestV;
    if (normal) *normal = bestNormal;
    return bestPoint;
}

// Takes x measured from a, as FindEdgeBulge reports it, so feeding that parameter back gives the
// same surface point. x is not clamped.
cVec3 PaintScene::EvaluateEdgePoint(int a, int b, float x, cVec3* normal) {
    EdgeSide e;
    if (!FindEdgeSide(*this, a, b, e)) return cVec3(0, 0, 0);
    float s, t;
    SideParameter(e.side, e.backwards ? 1.0f - x : x, s, t);
    return SampleFaceSurface(e.face, s, t, normal);
}

// On an invalid reference the outputs keep their old values, so callers should initialise them.
void PaintScene::GetTexelFrame(const PatchTexelRef& ref, cVec3* tangent, cVec3* normal, cVec3* bitangent) {
    int loop[4];
    if (ref.Face < 0 || ref.Face >= Faces.NValues || ref.Width <= 0 || ref.Height <= 0 ||
        !FirstFourLoopEntries(*this, ref.Face, loop))
        return;
    cVec3 T[4], B[4], N[4];
    for (int i = 0; i < 4; ++i) {
        const FaceCorner& c = Corners[loop[i]];
        T[i] = c.Tangent;
        B[i] = c.Bitangent;
        N[i] = c.NormalIndex < uint32_t(Normals.NValues) ? Normals[int(c.NormalIndex)] : cVec3(0, 0, 0);
    }
    // The half shifts to the texel centre: column 0 of width 4 gives 0.125.
    const float m = (float(ref.Column) + 0.5f) / float(ref.Width);
    const float n = (float(ref.Row) + 0.5f) / float(ref.Height);
    cVec3 t = Bilinear4(T, m, n), b = Bilinear4(B, m, n), nn;
    // During map export the frame is built on the base normal, with tangent and bitangent each
    // made perpendicular to it but not to each other. Otherwise the blended vectors are returned
    // without normalising.
    if (ui::MapExportRunning && ref.Point) {
        nn = ref.Point->BaseNormal.Normalized();
        t = (t - nn * t.Dot(nn)).Normalized();
        b = (b - nn * b.Dot(nn)).Normalized();
    } else {
        nn = Bilinear4(N, m, n);
    }
    if (tangent) *tangent = t;
    if (normal) *normal = nn;
    if (bitangent) *bitangent = b;
}

// Joins the ring's points into a closed polygon and compares how far the normals spread across its
// edges with its area. On a sphere of radius R the magnitude is about 4 / R, in inverse display
// units; the sign depends on the ring's direction.
float PaintScene::EstimateCurvature(int face, int column, int row) {
    const int radius = std::clamp(int(paint::CurvatureRingRadius), 2, 10);
    if (radius >= app::RingOffsetTable.count) return 0.0f;
    const comms::cList<app::RingOffset>& ring = app::RingOffsetTable[radius];
    // Kept per thread and reused between calls, so the counts must be reset or the previous ring's
    // points would be mixed in.
    static thread_local DynArray<cVec3> positions, normals;
    positions.NValues = normals.NValues = 0;
    const float scale = AppScene.DisplayScale;
    for (int i = 0; i < ring.count; ++i) {
        // The table's order matters, since consecutive points become polygon edges. An unresolved
        // point is skipped and its neighbours are joined directly.
        const PatchTexelRef ref = ResolvePatchTexel(face, column + ring[i].dx, row + ring[i].dy, nullptr, true);
        if (!ref.Point) continue;
        positions.Add(ref.Point->Position * scale);
        normals.Add(ref.Point->Normal);
    }
    const int count = positions.NValues;
    if (count <= 2) return 0.0f;
    cVec3 centre(0, 0, 0), axis(0, 0, 0);
    for (int k = 0; k < count; ++k) centre += positions[k], axis += normals[k];
    centre *= 1.0f / float(count);
    axis.Normalize();
    auto flat = [&](const cVec3& x) { return x - axis * x.Dot(axis); };
    float num = 0, den = 0;
    for (int k = 0; k < count; ++k) {
        // For k = 0 this wraps to the last point, which closes the ring.
        const int p = (k + count - 1) % count;
        const cVec3 a = flat(positions[p] - centre), b = flat(positions[k] - centre);
        const cVec3 m = flat(normals[p]) + flat(normals[k]);
        num += m.Dot(cVec3::Cross(b - a, axis));
        den += FastLength(cVec3::Cross(b, a).LengthSq());
    }
    return den > 0 ? 2.0f * num / den : 0.0f;
}

// Returns the average texture coordinate in x and y, and in w the distance to the farthest corner
// used, so the circle need not be the smallest one. A face without usable corners gives all zeros.
cVec4 PaintScene::GetFaceUVCircle(int face) const {
    float u[4], v[4];
    int n = 0;
    ForEachLoopEntry(*this, face, [&](int c) {
        if (n >= 4 || c < 0 || c >= Corners.NValues) return;
        u[n] = Corners[c].U, v[n] = Corners[c].V;
        ++n;
    });
    if (n == 0) return cVec4(0, 0, 0, 0);
    float cu = 0, cv = 0;
    for (int k = 0; k < n; ++k) cu += u[k], cv += v[k];
    cu /= float(n), cv /= float(n);
    float r = 0;
    for (int k = 0; k < n; ++k) r = std::max(r, std::sqrt((u[k] - cu) * (u[k] - cu) + (v[k] - cv) * (v[k] - cv)));
    return cVec4(cu, cv, 0, r);
}

cVec4 PaintScene::GetFaceSphere(int face) const {
    static thread_local DynArray<cVec3> points;
    points.NValues = 0;
    // The loop's closing entry repeats its first, so the first is skipped to keep that vertex from
    // weighing twice in the centre.
    bool first = true;
    ForEachLoopEntry(*this, face, [&](int c) {
        uint32_t v = 0;
        if (!first && CornerVertex(*this, c, v)) points.Add(Vertices[int(v)].Position);
        first = false;
    });
    if (points.NValues == 0) return cVec4(0, 0, 0, 0);
    cVec3 centre(0, 0, 0);
    for (const cVec3& p : points) centre += p;
    centre *= 1.0f / float(points.NValues);
    float r = 0;
    for (const cVec3& p : points) r = std::max(r, p.Distance(centre));
    // Centre and radius are in model units, without DisplayScale.
    return cVec4(centre.x, centre.y, centre.z, r);
}

}  // namespace scene
