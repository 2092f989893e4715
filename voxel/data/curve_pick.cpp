// The curve sets in the viewport: the per-frame rebuild of the dirty curves
// with the radius drag, the segment under the cursor, where a click would
// put the next point (on the surface, or on the view plane through the
// current point) and how the symmetry plane keeps new points on its side.
#include <cmath>

#include "app/inputquery.h"
#include "comms/render/render.h"
#include "comms/widgets/picking.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/basic_tool.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/draw2d.h"
#include "voxel/data/cursor_point.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"

namespace voxel {

using comms::cVec3;

namespace {

cVec3 PositionOf(const CurveSet& set, int point) {
    const float* p = set.points[point].position;
    return {p[0], p[1], p[2]};
}

float MeanRadius(const CurveSet& set, int point) {
    const float* r = set.points[point].radius;
    return (r[0] + r[1] + r[2]) / 3.0f;
}

bool ValidPoint(const CurveSet& set, int point) { return point >= 0 && point < set.points.Count(); }

cVec3 ViewDirection() {
    if (const comms::cViewer* camera = comms::cRender::GetCurrentCamera()) return camera->forward;
    return cVec3(0, 0, 1);
}

comms::cMat4 ModelMatrix() {
    comms::cMat4 m = comms::cMat4::Identity;
    if (paint::BasicTool* tool = paint::GetActiveTool()) tool->GetObjectTransform(&m);
    return m;
}

// The symmetry plane in world space (its normal oriented as the set's
// points lie, see SnapToSymmetryPlane); false without symmetry.
bool SymmetryPlane(const CurveSet& set, cVec3& origin, cVec3& normal) {
    const int flags = paint::SymmetryFlags & 7;
    if (!flags) return false;
    const cVec3 axis = flags & 4 ? cVec3(0, 0, 1) : flags & 2 ? cVec3(0, 1, 0) : cVec3(1, 0, 0);
    const comms::cMat4 m = ModelMatrix();
    const comms::cVec4 o = m.TransformPoint(paint::SymmetryCentre);
    origin = cVec3(o.x, o.y, o.z);
    if (o.w != 0 && o.w != 1) origin = origin / o.w;
    comms::cVec4 d;
    m.Transform4(d, comms::cVec4(axis, 0.0f));
    normal = cVec3(d.x, d.y, d.z);
    if (!(normal.Normalize() > 0)) return false;
    constexpr float kOnPlane = 1e-5f;
    for (int i = 0; i < set.points.Count(); ++i) {
        const float e = (PositionOf(set, i) - origin).Dot(normal);
        if (std::fabs(e) <= kOnPlane) continue;
        if (e < 0) normal = -normal;
        return true;
    }
    // Every point on the plane: the side facing the camera.
    if (const comms::cViewer* camera = comms::cRender::GetCurrentCamera()) {
        const cVec3 toCentre = camera->params.orthographic ? cVec3(0, 0, 0) : origin - camera->params.eye;
        if (toCentre.Dot(normal) > 0) normal = -normal;
    }
    return true;
}

}  // namespace

cVec3 CursorOnViewPlane(const cVec3& point, float x, float y) {
    const comms::cSeg ray = ui::GetPointerPickRay(x, y);
    cVec3 d = ray.end - ray.start;
    if (!(d.Normalize() > 0)) return point;
    const cVec3 n = ViewDirection();
    const cVec3 a = ray.start, b = ray.start + d * 40000.0f;
    const float ea = (a - point).Dot(n), eb = (b - point).Dot(n);
    if (!((ea <= 0 && eb >= 0) || (ea >= 0 && eb <= 0)) || ea == eb) return point;
    const float t = ea / (ea - eb);
    const cVec3 hit = a + (b - a) * t;
    if (!std::isfinite(hit.x) || !std::isfinite(hit.y) || !std::isfinite(hit.z)) return point;
    return hit;
}

bool CurveSet::SnapToSymmetryPlane(cVec3& point) const {
    if (!SnapCurveToSymmPlane) return false;
    cVec3 origin, normal;
    if (!SymmetryPlane(*this, origin, normal)) return false;
    const float e = (point - origin).Dot(normal);
    if (e > 0) return false;
    point = point - normal * e;
    return true;
}

bool CurveSet::IsClose(const cVec3& point) const {
    if (!SnapCurveToSymmPlane) return false;
    cVec3 origin, normal;
    if (!SymmetryPlane(*this, origin, normal)) return false;
    return std::fabs((point - origin).Dot(normal)) <= kOnSymmetryPlane;
}

bool CurveSet::ProjectCursor(cVec3& out) {
    if (VoxelCursor.onSurface) {
        out = VoxelCursor.point;
        return true;
    }
    float cursor[2] = {0, 0};
    app::GetCursorPos2D(cursor);
    const comms::cSeg ray = ui::GetPointerPickRay(cursor[0], cursor[1]);
    if ((ray.end - ray.start).LengthSq() == 0) return false;  // no view to project through
    if (currentCurve < 0 || currentCurve >= CurveCount()) currentCurve = CurveCount() - 1;
    cVec3 through(0, 0, 0);
    if (ValidPoint(*this, currentPoint)) {
        through = PositionOf(*this, currentPoint);
    } else if (SplineCurve* c = Current(); c && c->Knots.Count() && ValidPoint(*this, c->Knots[c->Knots.Count() - 1].Point())) {
        through = PositionOf(*this, c->Knots[c->Knots.Count() - 1].Point());
    }
    out = CursorOnViewPlane(through, cursor[0], cursor[1]);
    SnapToSymmetryPlane(out);
    return true;
}

bool CurveSet::PickSegment(float x, float y, int& farEnd, int& nearEnd) const {
    const comms::cSeg ray = ui::GetPointerPickRay(x, y);
    if ((ray.end - ray.start).LengthSq() == 0) return false;
    const cVec3 view = ViewDirection();
    float best = 3.4028235e38f;
    bool found = false;
    for (int c = 0; c < curves.Count(); ++c) {
        const DynArray<CurveKnot>& knots = curves[c]->Knots;
        for (int j = 1; j < knots.Count(); ++j) {
            const int pj = knots[j].Point(), pk = knots[j - 1].Point();
            if (!ValidPoint(*this, pj) || !ValidPoint(*this, pk)) continue;
            const cVec3 a = PositionOf(*this, pj), b = PositionOf(*this, pk);
            const cVec3 e = b - a;
            const float l2 = e.LengthSq();
            if (!(l2 > 0)) continue;
            comms::cSeg segment;
            segment.Set(a, b);
            cVec3 onRay, onSegment;
            comms::ClosestPointsBetweenSegments(comms::SegClampStart, ray, segment, onRay, onSegment);
            const float w = (onSegment - a).Dot(e) / l2;
            if (!(w >= 0 && w <= 1)) continue;
            const float radius = (1 - w) * MeanRadius(*this, pj) + w * MeanRadius(*this, pk);
            if (!(radius > onRay.Distance(onSegment))) continue;
            const float depth = onSegment.Dot(view);
            if (!(depth < best)) continue;
            best = depth;
            found = true;
            farEnd = w < 0.5f ? pk : pj;
            nearEnd = w < 0.5f ? pj : pk;
        }
    }
    return found;
}

void CurveSet::DragUpdate() {
    if (!ValidPoint(*this, currentPoint)) currentPoint = -1;
    if (!radiusDragActive) return;
    if (!app::IsKeyPressed(2)) {
        radiusDragActive = 0;
        return;
    }
    if (currentPoint == -1) return;
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    const comms::cVec2 cursor = ui::PointerToScreen(pointer[0], pointer[1]);
    cVec3 S = PositionOf(*this, currentPoint);
    paint::WorldToScreenClipped(S);
    float ux = dragOrigin[0] - S.x, uy = dragOrigin[1] - S.y;
    const float len = std::sqrt(ux * ux + uy * uy);
    if (!(len > 0)) return;
    ux /= len, uy /= len;
    const float p = ux * (cursor.x - S.x) + uy * (cursor.y - S.y);
    if (!std::isfinite(p)) return;
    const float k = std::exp((p - radiusDragScale) / 80.0f);
    for (float& r : points[currentPoint].radius) r *= k;
    radiusDragScale = p;
    const float* at = points[currentPoint].position;
    const float same[3] = {at[0], at[1], at[2]};
    MovePoint(currentPoint, same, false);
}

void CurveSet::RebuildDirty() {
    DragUpdate();
    previewQuality = 1;
    for (int c = 0; c < curves.Count(); ++c) {
        SplineCurve* curve = curves[c];
        if (!curve->dirty) continue;
        RedrawRect.Union(curve->MeshBounds());
        curve->BuildMesh(*this);
        curve->dirty = 0;
        RedrawRect.Union(curve->MeshBounds());
    }
    for (int i = 0; i < points.Count(); ++i) {
        const float r = MeanRadius(*this, i);
        const cVec3 p = PositionOf(*this, i);
        VolumeBox box;
        for (int a = 0; a < 3; ++a) box.min[a] = (&p.x)[a] - r, box.max[a] = (&p.x)[a] + r;
        RedrawRect.Union(BoxScreenRect(box));
    }
}

}  // namespace voxel
