// Screen-space picking of the retopology and UV mesh: distances of projected
// points, the nearest visible vertex, a candidate face around a point, a box
// against a screen line, the UV vertex under a UV point and the UV edge
// lines of the UV view.
#include "retopo/uv/screen_picks.h"

#include <cfloat>
#include <cmath>

#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_view.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"

namespace retopo {

using comms::cVec2;
using comms::cVec3;

namespace {

// Projects world points to the screen and measures or tests them there, then draws UV edges as
// screen lines. The two distance functions answer this large value when the depth test fails or
// the result isn't finite, so callers need just one comparison with a pixel limit. The face and
// box tests instead decide by which side of projected lines a point falls on.
constexpr float kFar = 100000.0f;

float PixelDistance(const cVec3& a, const cVec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // A NaN would slip through a caller's test of the form "distance > limit, so reject"; the far
    // value is rejected there.
    return std::isfinite(d) ? d : kFar;
}

}  // namespace

float ScreenDistance(const cVec3& a, const cVec3& b) {
    const cVec3 pa = paint::WorldToScreenCopy(a), pb = paint::WorldToScreenCopy(b);
    if (!(std::fabs(pa.z - pb.z) <= 20.0f)) return kFar;
    return PixelDistance(pa, pb);
}

float ScreenDistanceViewBias(const cVec3& a, const cVec3& b, bool noDepthTest) {
    const cVec3 pa = paint::WorldToScreenCopy(a), pb = paint::WorldToScreenCopy(b);
    if (!noDepthTest) {
        const float m = ui::opt::ViewBias > 1.5f ? ui::opt::ViewBias : 1.5f;
        // The test is one-sided, so argument order matters: with a limit of 1.5, a at depth 10 and
        // b at 12 fails, while b at 5 passes.
        if (pa.z - pb.z < -m) return kFar;
    }
    return PixelDistance(pa, pb);
}

// Chooses by world distance first and checks pixels just for that winner, so a vertex closer on
// screen but farther in space isn't tried.
int ClusteredMesh::PickVisibleVertex(const cVec3& p, float maxPixels) const {
    float best = FLT_MAX;
    int found = -1;
    for (int v = 0; v < Positions.NValues; ++v) {
        if (!VisibleVerts.Test(v)) continue;
        const float d = (Positions[v] - p).Length();
        if (d < best) best = d, found = v;
    }
    if (found < 0) return -1;
    return ScreenDistance(Positions[found], p) < maxPixels ? found : -1;
}

bool ClusteredMesh::CandidateFaceContainsPoint(const DynArray<int>& verts, const cVec3& p) const {
    if (verts.NValues < 3 || !CanAddFace(verts)) return false;
    DynArray<cVec3> poly;
    for (int i = 0; i < verts.NValues; ++i) {
        cVec3 s = PositionOf(verts[i]);
        paint::WorldToScreenClipped(s);
        poly.Add(s);
    }
    poly.Add(poly[0]);
    cVec3 q = p;
    paint::WorldToScreenClipped(q);
    int crossings = 0;
    for (int i = 1; i < poly.NValues; ++i) {
        cVec3 P = poly[i - 1], Q = poly[i];
        if (P.x > Q.x) std::swap(P, Q);
        // Counts edges on one side of the point; an odd count means inside. The half-open x range
        // counts a shared corner once: at q.x = 10, the edge from 0 to 10 matches and the one from
        // 10 to 20 doesn't. It also skips vertical edges, which would divide by zero.
        if (P.x < q.x && q.x <= Q.x && q.y < (Q.y - P.y) * (q.x - P.x) / (Q.x - P.x) + P.y) ++crossings;
    }
    return (crossings & 1) != 0;
}

bool BoxStraddlesScreenLine(const float box[6], float x0, float y0, float x1, float y1) {
    bool above = false, below = false;
    for (int k = 0; k < 8; ++k) {
        cVec3 c((k & 4) ? box[3] + 1 : box[0] - 1, (k & 2) ? box[4] + 1 : box[1] - 1, (k & 1) ? box[5] + 1 : box[2] - 1);
        paint::WorldToScreenClipped(c);
        const float s = (c.x - x0) * (y1 - y0) - (c.y - y0) * (x1 - x0);
        if (s > 0) above = true;
        else below = true;
    }
    return above && below;
}

void ClusteredMesh::DrawUVEdge(int uvA, int uvB, uint32_t colour) const {
    if (uvA == -1) return;
    const cVec2 a = UVOf(UVVerts, uvA), b = UVOf(UVVerts, uvB);
    const cVec2 sa = UVToScreen(a.x, a.y), sb = UVToScreen(b.x, b.y);
    ui::DrawLineZ1(sa.x, sa.y, sb.x, sb.y, 0, colour);
}

void ClusteredMesh::DrawFaceUVEdges(int face, uint32_t colour) const {
    // Rings end on their first entry, so a quad's five entries give four lines without a
    // wrap-around.
    int previous = -1;
    ForEachRingEntry(FaceUVs, face, [&](int t) {
        if (previous >= 0) DrawUVEdge(previous, t, colour);
        previous = t;
    });
}

}  // namespace retopo
