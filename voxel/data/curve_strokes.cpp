// The cursor pick's share of the curve stroke modes: while the pen is down
// every pick adds the picked point to the stroke set and reshapes the
// stroke; the first pick after the pen is lifted sinks the ends where the
// mode asks for it and merges the stroke into the current volume.
#include "voxel/data/curve_strokes.h"

#include <algorithm>
#include <cmath>

#include "app/input/input_queries.h"
#include "comms/io/polymesh.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "scene/picks/press_position.h"
#include "scene/picks/ray_tests.h"
#include "ui/options/draw2d.h"
#include "voxel/brush/cloth.h"
#include "voxel/data/cursor_point.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/tool/frame_input.h"
#include "voxel/tool/pen_bar.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

float CurveStrokePressure = 0;

namespace {

bool IsCurveStrokeMode(int mode) { return mode >= 34 && mode <= 37; }

// The pointer where the held stroke took its last sample.
float FedPointer[2] = {0, 0};

// The stroke's sample of the mode at the cursor point, the stroke reshaped.
void AddSampleOfMode(CurveSet& set, int mode);

// The view plane through the stroke's last point (the origin for an empty
// stroke) under the cursor, kept on the symmetry plane's side.
cVec3 ViewPlanePoint(CurveSet& set) {
    cVec3 through(0, 0, 0);
    if (const SplineCurve* c = set.Current(); c && c->Knots.Count()) {
        const int p = c->Knots[c->Knots.Count() - 1].Point();
        if (p < set.points.Count()) {
            const float* q = set.points[p].position;
            through.Set(q[0], q[1], q[2]);
        }
    }
    float cursor[2] = {0, 0};
    app::GetCursorPos2D(cursor);
    cVec3 at = CursorOnViewPlane(through, cursor[0], cursor[1]);
    set.SnapToSymmetryPlane(at);
    return at;
}

// A sample of modes 34, 35 and 37: the surface point, or the view plane
// point when the cursor is off the surface (or, placing on the view plane,
// once the stroke has begun); the cursor point then follows it.
void AddSample(CurveSet& set, float radius, bool fromViewPlane, const float* up) {
    const SplineCurve* c = set.Current();
    const bool started = c && c->Knots.Count();
    cVec3 at = VoxelCursor.point;
    if (!VoxelCursor.onSurface || (fromViewPlane && started)) {
        at = ViewPlanePoint(set);
        VoxelCursor.point = at;
        VoxelCursor.onSurface = true;
    }
    set.AddStrokeSample(at, radius, up);
}

// The pen is up: the finished stroke goes into the current volume.
int FinishStroke(CurveSet& set, int mode) {
    const bool any = set.CurveCount() > 0;
    if (!any) {
        CurveStrokePressure = 0;
        return 0;
    }
    VolumeObject* volume = CurrentVolume;
    const bool subtract = GetVoxelTool().IsActionInverted();
    if (volume) {
        if (mode == 35) {
            set.curves[0]->DiveEnd(set, *volume, false, true);
        } else if (mode == 34 && DiveEndsIntoSurface) {
            for (int c = 0; c < set.CurveCount(); ++c) {
                set.curves[c]->DiveEnd(set, *volume, false, !subtract);
                set.curves[c]->DiveEnd(set, *volume, true, !subtract);
            }
        }
        // Every curve built (the last samples may not be yet), then merged.
        set.RebuildDirty();
        set.MergeIntoVolume(*volume, subtract);
    }
    set.Clear();
    set.currentCurve = -1;
    CurveStrokePressure = 0;
    return 1;
}

}  // namespace

int PickMergeObjectAt(float x, float y) {
    if (CurrentVoxMode != 40 || !MergeObject.mesh || !MergeObject.preview) return 0;
    const comms::PolyMesh& mesh = *MergeObject.mesh;
    const comms::cSeg ray = ui::GetPointerPickRay(x, y);
    cVec3 d = ray.end - ray.start;
    if (!(d.Normalize() > 0)) return 2;
    const comms::cMat4& m = VoxelSculptTool::placementMatrix;
    auto placed = [&](int i) {
        const comms::cVec4 p = m.TransformPoint(mesh.positions[i]);
        return cVec3(p.x, p.y, p.z);
    };
    float best = 3.4028235e38f;
    cVec3 point, normal;
    const int entries = mesh.polygons.count, positions = mesh.positions.count;
    for (int at = 0; at < entries;) {
        const int n = mesh.polygons[at].a;
        if (n < 0 || at + 1 + n > entries) break;  // a damaged stream ends the walk
        const comms::RawPolyRecord* c = &mesh.polygons[at + 1];
        at += 1 + n;
        bool valid = n >= 3;
        for (int k = 0; k < n && valid; ++k) valid = c[k].a >= 0 && c[k].a < positions;
        if (!valid) continue;
        const cVec3 p0 = placed(c[0].a);
        for (int k = 2; k < n; ++k) {
            const cVec3 p1 = placed(c[k - 1].a), p2 = placed(c[k].a);
            float u = 0, v = 0;
            const float t = scene::RayTriangleIntersect(ray.start, d, p0, p1, p2, u, v);
            if (t == scene::kRayMiss || !(t >= 0) || !(t < best)) continue;
            best = t;
            point = ray.start + d * t;
            normal = cVec3::Cross(p1 - p0, p2 - p0);
        }
    }
    if (best == 3.4028235e38f) {
        // Nothing under the pointer: the point last picked on the mesh is
        // no cursor point any more, so its ring is not drawn there.
        VoxelCursor.onSurface = false;
        return 2;
    }
    normal.Normalize();
    if (normal.Dot(d) < 0) normal = -normal;  // into the mesh, as the surface pick gives it
    VoxelCursor.point = point;
    VoxelCursor.normal = normal;
    VoxelCursor.onSurface = true;
    return 1;
}

int FeedCurveStroke() {
    const int mode = CurrentVoxMode;
    if (!IsCurveStrokeMode(mode) || CurrentVoxExtension) return 0;
    // Alt or a view drag: the cursor belongs to the navigation.
    if (app::IsAltPressed() || app::IsNavigatingView()) return 0;
    CurveSet& set = GetVoxelTool().SpareCurves;
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    // The stroke runs while the button is held for the view (a mouse drag
    // or the pen on the tablet); the first pick after it ends merges it.
    if (!LeftHeldForViewStroke()) {
        // A slow frame takes the stroke's last moves together with the
        // release: the pick where the button came up is the stroke's end.
        float release[2] = {0, 0};
        if (set.CurveCount() > 0 && scene::KeptReleasePosition(release) && release[0] == pointer[0] &&
            release[1] == pointer[1] && (pointer[0] != FedPointer[0] || pointer[1] != FedPointer[1]))
            AddSampleOfMode(set, mode);
        return FinishStroke(set, mode);
    }
    AddSampleOfMode(set, mode);
    FedPointer[0] = pointer[0], FedPointer[1] = pointer[1];
    return 1;
}

namespace {

void AddSampleOfMode(CurveSet& set, int mode) {
    const float p = paint::PenPressure;
    float& q = CurveStrokePressure;
    q = p > q ? p : (63 * q + p) / 64;
    const float radius = paint::BrushRadius;
    set.minPointSpacing = radius * (p + 0.001f);
    if (mode != 36) set.previewQuality = 1;
    const paint::BasicPenShape* pen = paint::CurrentPen;
    const float depth = pen ? pen->DepthModulator : 1.0f;

    // The cursor's normal points into the matter; the stroke's up vectors
    // point out of it.
    const cVec3 normal = -VoxelCursor.normal;
    const float up[3] = {normal.x, normal.y, normal.z};
    if (mode == 36) {
        if (VoxelCursor.onSurface) set.AddStrokePoint(VoxelCursor.point, radius, depth, normal);
    } else if (mode == 37) {
        AddSample(set, radius, false, up);
        // The muscle's depth: the half below the up vector is flattened by
        // the depth (a depth of no size keeps the round tube).
        const float d = depth * p;
        if (SplineCurve* first = set.CurveCount() ? set.curves[0] : nullptr) {
            first->backScale = d > 0 ? std::max(1.0f, 0.5f / d) : 1.0f;
            for (CurveKnot& k : first->Knots) k.scale[0] = 1, k.scale[1] = 1, k.scale[2] = d;
            first->DropMeshes();
            first->dirty = 1;
        }
    } else {
        AddSample(set, radius, mode == 35, nullptr);
    }

    set.currentPoint = -1;
    set.defaultProfileType = 0;
    if (!set.CurveCount()) return;
    SplineCurve& first = *set.curves[0];
    if (mode == 35) {
        first.profileType = 1;
        set.TaperStroke(0);
        first.SmoothStroke(set, SnakeSmoothSpeed1 * 0.05f, false);
        return;
    }
    const int profile = mode == 37 ? 9 + MuscleType : ProfileType;
    first.profileType = profile;
    set.defaultProfileType = profile;
    set.singleSegment = mode == 34 ? (OnlyOneSegment ? 1 : 0) : 1;
    const float speed = mode == 34 ? SnakeSmoothSpeed2 : mode == 36 ? TubeSmoothSpeed : MuscleSmoothSpeed;
    first.SmoothStroke(set, 0.1f * speed, (mode == 36 || mode == 37) && StickToGround);
}

}  // namespace

}  // namespace voxel
