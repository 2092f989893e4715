// What the next click of a building mode would create, drawn every frame
// over the mesh: the cap of the nearest hole, the face of an added point,
// the polygon or quad being built (whose last point follows the pointer) and
// the preview selection of the strokes mode.
#include <cmath>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/paint_scene.h"

namespace retopo {

using comms::cVec3;
namespace RS = comms::RenderSystem;

namespace {

// Works out the geometry a click would produce and keeps the moving part of PendingChain under the
// pointer. DrawConstructionPreviews is the entry: it takes the pen hit from the current scene,
// chooses by work mode, lets UpdateQuadPreview or UpdateFloatingPoint rewrite the chain, then
// draws it. Both updaters read the mesh's hover state, so that has to be current before the call.
// Without a pen hit the chain is not moved, but it is still drawn.
constexpr uint32_t kCyan = 0xff00ffffu;
constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kYellow = 0xffffff00u;

cVec3 Unit(const cVec3& v) {
    const float l = v.Length();
    // A zero or non-finite length gives the zero vector, which keeps NaN out of the corner
    // positions.
    return l > 0 && std::isfinite(l) ? v / l : cVec3(0, 0, 0);
}

cVec3 ViewDirection() {
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    return camera ? camera->forward : cVec3(0, 0, -1);
}

bool IsBaseVertex(int v, const CutPoint& p0, const CutPoint& p1) { return v == p0.Vertex || v == p1.Vertex; }

}  // namespace

// The chain holds the quad as five points: 0 and 1 are the base edge, 2 is joined to 1, 3 to 0,
// and 4 closes the outline. On a border edge the quad bridges to that edge; elsewhere the far edge
// is computed from the pointer, scaled and snapped.
void UV_map_Tool::UpdateQuadPreview(const cVec3& h) {
    if (PendingChain.NValues != 5) return;
    ClusteredMesh& mesh = Mesh;
    CutPoint* e = PendingChain.Values;
    const cVec3 p0 = e[0].Position, p1 = e[1].Position;
    const cVec3 m = (p0 + p1) * 0.5f;
    const int ha = mesh.Hover.EdgeA, hb = mesh.Hover.EdgeB;
    const int b0 = std::min(e[0].Vertex, e[1].Vertex), b1 = std::max(e[0].Vertex, e[1].Vertex);
    // On a corner of the base edge the pointer hovers the base edge too:
    // right after a quad closes it rests on the corner just clicked, where
    // the side edge meets the new base, and the strip stays on the base.
    auto onBaseCorner = [&]() {
        for (int v : {ha, hb})
            if ((v == e[0].Vertex || v == e[1].Vertex) && ScreenDistance(mesh.PositionOf(v), h) < 8.0f) return true;
        return false;
    };
    // The order of the tests matters: the later ones use ha and hb as vertices, which needs both
    // to be non-negative. An edge with more than one face is no border edge.
    const bool follow = ha < 0 || hb < 0 || (std::min(ha, hb) == b0 && std::max(ha, hb) == b1) ||
                        mesh.EdgeFaces.Count(EdgeKey(ha, hb)) > 1 || onBaseCorner();
    if (!follow) {
        // Bridging to the hovered border edge.
        bool shareFace = false;
        PairTable::Iterator it;
        mesh.EdgeFaces.BeginKey(EdgeKey(ha, hb), it);
        while (const int* f = mesh.EdgeFaces.NextValue(it)) {
            PairTable::Iterator jt;
            mesh.EdgeFaces.BeginKey(EdgeKey(e[0].Vertex, e[1].Vertex), jt);
            while (const int* g = mesh.EdgeFaces.NextValue(jt)) shareFace |= *f == *g;
        }
        auto point = [&](int v) {
            CutPoint c;
            c.Vertex = v;
            c.Position = mesh.PositionOf(v);
            return c;
        };
        // The hovered edge belongs to a face of the base edge, so the base jumps there and points
        // 2 to 4 fold back onto it.
        if (shareFace) {
            e[0] = point(ha), e[1] = point(hb);
            e[2] = e[1], e[3] = e[0], e[4] = e[0];
        } else if (EdgeExtrudeMethod != 3) {
            const cVec3 pa = mesh.PositionOf(ha), pb = mesh.PositionOf(hb);
            // Takes the pairing with the shorter sides, which keeps the quad from twisting. With
            // p0 (0, 0), p1 (1, 0), pa (0, 1) and pb (1, 1) the unswapped sides total 2.83 against
            // 2, so point 2 becomes hb, above p1.
            const bool swap = (p0 - pb).Length() + (p1 - pa).Length() > (p0 - pa).Length() + (p1 - pb).Length();
            e[2] = point(swap ? hb : ha);
            e[3] = point(swap ? ha : hb);
        }
        return;
    }
    // On the base's midpoint there is no pull direction, so the chain stays as it was.
    if ((h - m).Length() == 0) return;

    const cVec3 d = Unit(h - m);
    const cVec3 base = p1 - p0;
    // The part of the base square to the pull direction d.
    const cVec3 ep = Unit(base - d * base.Dot(d));
    cVec3 c0, c1;
    switch (EdgeExtrudeMethod) {
    case 1:
        // The far edge stands square to the pull: a base from (-1, 0) to (1, 0) with h at (2, 2)
        // gives c1 (2.5, 1.5) and c0 (1.5, 2.5).
        c1 = h + ep * (p1 - m).Dot(ep);
        c0 = h + ep * (p0 - m).Dot(ep);
        break;
    case 3:
        c0 = c1 = h;
        // State 1 holds point 2 and state 2 holds point 3 while the other corner follows the
        // pointer. When trading places shortens the sides, the state flips with the corners, so
        // the same position stays held.
        if (QuadCornerState == 1) c1 = e[2].Position;
        else if (QuadCornerState == 2) c0 = e[3].Position;
        if ((QuadCornerState == 1 || QuadCornerState == 2) &&
            (p0 - c0).Length() + (p1 - c1).Length() > (p0 - c1).Length() + (p1 - c0).Length()) {
            std::swap(c0, c1);
            QuadCornerState = 3 - QuadCornerState;
        }
        break;
    case 0: {
        // Mirrors the base in the plane halfway between m and h: for a base from (-1, 0) to (1, 0)
        // and h at (2, 2), p1 goes to (2, 1) and p0 to (2, 3). A base point already beyond that
        // plane stays put.
        const cVec3 n = (h + m) * 0.5f;
        auto corner = [&](const cVec3& pk) {
            const cVec3 v = n - pk;
            if (d.Dot(v) < 0) return pk;
            return n - (ep * ep.Dot(v) - d * d.Dot(v));
        };
        c0 = corner(p0), c1 = corner(p1);
        break;
    }
    default:
        c1 = p1 - m + h;
        c0 = p0 - m + h;
        break;
    }
    // Scales the far edge about its centre; a pen radius of 15 against 10 makes it 1.5 times as
    // long.
    const float r = ClosedQuadRadius > 0 ? paint::PenRadius / ClosedQuadRadius : 1.0f;
    const cVec3 q = (c0 + c1) * 0.5f;
    c0 = q + (c0 - q) * r;
    c1 = q + (c1 - q) * r;

    // Corners snap to a near vertex, then onto the sculpture.
    auto snapCorner = [&](CutPoint& entry, cVec3 c) {
        // The vertex a corner already holds is tried first, so the corner does not hop between
        // near candidates while the pointer moves.
        int v = entry.Vertex;
        if (!(v >= 0 && !IsBaseVertex(v, e[0], e[1]) && ScreenDistance(mesh.PositionOf(v), c) < SnapForce))
            v = mesh.PickVisibleVertex(c, 8.0f);
        if (v >= 0) c = mesh.PositionOf(v);
        int face = -1;
        c = mesh.SnapToSurface(c, ViewDirection(), &face, true);
        entry.Vertex = v;
        entry.Position = c;
    };
    snapCorner(e[2], c1);
    snapCorner(e[3], c0);
}

void UV_map_Tool::UpdateFloatingPoint(const cVec3& h) {
    ClusteredMesh& mesh = Mesh;
    CutPoint point;
    // A hovered edge wins over a hovered vertex, and both win over a free point.
    if (mesh.Hover.EdgeA >= 0 && mesh.Hover.EdgeB >= 0) {
        point.Position = h;
        point.EdgeA = mesh.Hover.EdgeA;
        point.EdgeB = mesh.Hover.EdgeB;
    } else if (mesh.Hover.Vertex >= 0 && mesh.Hover.Vertex < mesh.Positions.NValues) {
        point.Vertex = mesh.Hover.Vertex;
        point.Position = mesh.Positions[point.Vertex];
        if (mesh.GetVertClearance(point.Vertex) > 0) {
            RS::SetDepthTest(false);
            DrawVertexMarker(mesh, point.Vertex, kWhite);
        }
    } else {
        point.Position = h;
    }
    const int n = PendingChain.NValues;
    if (n == 0) PendingChain.Add(point);
    else PendingChain[n - 1] = point;
    // With three or more placed points, coming near the first one copies it into the last entry
    // and closes the outline. Two placed points enclose no face, so that count is left out.
    if (n > 0 && (n - 1 == 1 || n - 1 >= 3) && ScreenDistance(point.Position, PendingChain[0].Position) < 8.0f)
        PendingChain[PendingChain.NValues - 1] = PendingChain[0];
}

void UV_map_Tool::DrawConstructionPreviews() {
    ClusteredMesh& mesh = Mesh;
    const scene::PaintScene* s = scene::CurrentPaintScene;
    const bool onSurface = s && s->PenHit.Hit;
    const cVec3 h = s ? s->PenHit.Point : cVec3(0, 0, 0);
    RS::SetDepthTest(false);
    RS::ResetShaderOverride();

    if (IsAddCapsMode() && onSurface) {
        DynArray<int> loop;
        mesh.FindBorderChain(loop, h);
        if (loop.NValues > 2) {
            for (int i = 0; i < loop.NValues; ++i) {
                const cVec3 a = mesh.PositionOf(loop[i]), b = mesh.PositionOf(loop[(i + 1) % loop.NValues]);
                // With Shift the border is outlined twice, the second time 5 percent of the way to
                // the pointer; otherwise a spoke runs from each border vertex.
                if (app::IsShiftPressed()) {
                    app::DrawLine3D(a, b, kCyan, kCyan);
                    app::DrawLine3D(a * 0.95f + h * 0.05f, b * 0.95f + h * 0.05f, kCyan, kCyan);
                } else {
                    app::DrawLine3D(a, h, kCyan, kCyan);
                }
            }
            RS::FlushAll();
        }
    }

    if (IsAddPointsMode() && onSurface) {
        DynArray<int> corners;
        if (PointsFaceAt(h, corners)) {
            for (int i = 0; i < corners.NValues; ++i) {
                const cVec3 c = mesh.PositionOf(corners[i]);
                app::DrawLine3D(h, c, kCyan, kCyan);
                app::DrawLine3D(mesh.PositionOf(corners[(i + 1) % corners.NValues]), c, kCyan, kCyan);
            }
            RS::FlushAll();
        }
    }

    if (BuildsPolygon()) {
        const int mode = GetWorkMode();
        if (onSurface) {
            if (mode == 4 && PendingChain.NValues == 5) UpdateQuadPreview(h);
            else if (mode == 3) UpdateFloatingPoint(h);
        }
        RS::SetDepthTest(false);
        RS::ResetShaderOverride();
        // An undo or a delete may have taken the chain's vertices away.
        if (ChainRefersToGoneVertices(mesh, PendingChain)) PendingChain.NValues = 0;
        for (int i = 1; i < PendingChain.NValues; ++i)
            app::DrawLine3D(PendingChain[i - 1].Position, PendingChain[i].Position, kWhite, kWhite);
        for (int i = 0; i < PendingChain.NValues; ++i) {
            const CutPoint& p = PendingChain[i];
            // White marks a point on a vertex, yellow one on an edge; a free point gets no marker.
            if (p.Vertex >= 0) app::DrawDebugMarker(p.Position.x, p.Position.y, p.Position.z, 8.0f, kWhite);
            else if (p.EdgeA >= 0) app::DrawDebugMarker(p.Position.x, p.Position.y, p.Position.z, 8.0f, kYellow);
        }
        RS::FlushAll();
    }

    if (GetWorkMode() == 12 && !app::Frame().buttons[1]) {
        // While button 1 is up the selection follows the hovered vertex; once it is down the
        // selection is left alone. Vertices and weights are parallel lists and change together.
        mesh.SelVerts.NValues = mesh.SelWeights.NValues = 0;
        if (mesh.Hover.Vertex >= 0) mesh.SelVerts.Add(mesh.Hover.Vertex), mesh.SelWeights.Add(1.0f);
    }
}

}  // namespace retopo
