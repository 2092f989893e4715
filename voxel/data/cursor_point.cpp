// The voxel tool's cursor point: the surface pick of every frame, the plane
// drag of the plane modes, the pick-plane moves of the right button, volume
// picking and the mirrored flags of the listed branches.
#include "voxel/data/cursor_point.h"

#include <algorithm>
#include <cmath>

#include "app/input/input_queries.h"
#include "comms/widgets/viewer.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/picks/surface_pick.h"
#include "ui/options/draw2d.h"
#include "ui/panels/panels.h"
#include "voxel/data/curve_strokes.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/spatial.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/brush/volume_pick.h"
#include "voxel/tool/area_dab.h"
#include "voxel/tool/pick_surface.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/render/voxel_frame.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

VoxelCursorState VoxelCursor;
cVec3 FirstPick{0, 0, 0};
cVec3 FirstDir{0, 0, 1};
float AutoMoveForward = 0;
bool FirstDirPicked = false;
int WhatToDoWithRMB = kPickPlanePoint;

namespace {

constexpr float kPickDistance = 100000.0f;
constexpr int kLeftButton = 1, kRightButton = 2;

// The pick ran in the last PickAt call (so its result may stand in the paint
// scene's cursor record).
bool PickRanThisCall = false;
// The answer of a tool that picked on its own in the last PickAt call.
struct AnsweredPick {
    bool set = false;
    cVec3 point{0, 0, 0}, inward{0, 0, 1};
};
AnsweredPick Answered;

cVec3 ViewDirection(const cVec3& fallback) {
    if (comms::cViewer* camera = comms::cRender::GetCurrentCamera()) {
        cVec3 f = camera->forward;
        if (f.Normalize() > 0) return f;
    }
    return fallback;
}

// The interface takes the input: the pointer is over a widget, the view is
// navigated, or Alt is held.
bool InterfaceTakesInput() {
    return app::IsUiCapturingInput() || app::IsNavigatingView() || app::IsAltPressed();
}

bool Finite(const cVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool RoomActive() { return GetVoxelTool().Active != 0; }

// The central-difference gradient of the samples (step 1) at a volume point.
cVec3 FieldGradient(VolumeObject& volume, const cVec3& p) {
    auto at = [&](float x, float y, float z) { return volume.SampleTrilinear(x, y, z, false); };
    return {at(p.x + 1, p.y, p.z) - at(p.x - 1, p.y, p.z), at(p.x, p.y + 1, p.z) - at(p.x, p.y - 1, p.z),
            at(p.x, p.y, p.z + 1) - at(p.x, p.y, p.z - 1)};
}

}  // namespace

bool IsPlaneDragMode(int mode) {
    // An extension's drag switch (not its draw-on-plane switch, which sets
    // up the drawing plane of a stroke) moves the brush point on the plane.
    if (CurrentVoxExtension) return CurrentVoxExtension->UsesDrag();
    return mode == 17 && !app::IsShiftPressed();
}

bool IsPickPlaneMode(int mode) { return mode == 9 || mode == 10; }

// Branch only. The Rasp file counts among the tools that draw on a plane,
// but its file is a slab round the stroke's points: on the plane through the
// press that faces the view, a drag across the sphere's front runs under the
// bulge and the slab hollows a tunnel out of sight while the skin it was
// dragged across stays as it was. It keeps picking the surface it files.
bool IsDrawingPlaneMode(int mode) { return mode == 9; }

cVec3 DrawingPlaneNormal(const cVec3& view) {
    if (PickPlaneKind == 0) {
        cVec3 d = FirstDir;
        if (FirstDirPicked && d.Normalize() > 0 && Finite(d)) return d;
        return view;
    }
    const DynArray<cVec3>& p = PickSurface.points;
    if (p.Count() >= 3) {
        cVec3 n = cVec3::Cross(p[1] - p[0], p[2] - p[0]);
        if (n.Normalize() > 0 && Finite(n)) return n.Dot(view) < 0 ? -n : n;
    }
    return view;
}

bool IsSurfacePlacementMode(int mode) { return mode == 31 || mode == 38; }

bool CtrlFreesPlaneDrag(int) { return false; }

bool KeepsPointWhileDragging(int mode) { return mode == 16 || mode == 21 || mode == 22; }

bool VoxelPickMissed() { return VoxelCursor.rayMissed; }
void ClearVoxelPickMiss() { VoxelCursor.rayMissed = false; }

namespace {

// The point of the plane drag under the ray: on the plane through the anchor
// that faces the view, or with Ctrl on the line through the anchor along the
// surface normal, as far from it. False without an anchor or when the ray
// misses the plane.
bool DragPlanePoint(const cVec3& origin, const cVec3& direction, const cVec3& view, cVec3& point) {
    const VoxelCursorState& c = VoxelCursor;
    if (!c.anchorValid) return false;
    comms::cPlane plane;
    plane.Set(c.anchor, view);
    cVec3 hit;
    if (!plane.RayIntersect(origin, direction, nullptr, &hit) || !Finite(hit)) return false;
    point = hit;
    if (app::IsCtrlPressed() != CtrlFreesPlaneDrag(CurrentVoxMode)) {
        const cVec3 d = hit - c.anchor;
        const float length = d.Length();
        if (length > 0) {
            const float along = (d / length).Dot(c.normal);
            if (along != 0) point = c.anchor + c.normal * (length * (along > 0 ? 1.0f : -1.0f));
        }
    }
    return true;
}

// The ray through a pointer position (as the tool's pick takes it) and the
// view's direction.
void PointerRay(float x, float y, cVec3& origin, cVec3& direction, cVec3& view) {
    const comms::cSeg seg = ui::GetPointerPickRay(x, y);
    origin = seg.start;
    direction = seg.end - seg.start;
    if (!(direction.Normalize() > 0)) direction = cVec3(0, 0, -1);
    view = ViewDirection(direction);
}

// The depth limit of a pick along the ray after a surface point: no deeper
// than that point, with a margin of one brush radius so that the surface
// under a resting or gliding cursor is found again (a jump onto a surface
// far behind is still refused).
float DepthLimitAfter(const cVec3& previous, const cVec3& origin, const cVec3& direction, const cVec3& view) {
    const float margin = paint::PenRadius > 0 ? paint::PenRadius : 0.0f;
    const float limit = view.Dot(previous) + margin;
    const float along = view.Dot(direction);
    if (along > 0) {
        const float t = (limit - view.Dot(origin)) / along;
        if (std::isfinite(t) && t < kPickDistance) return t;
    }
    return kPickDistance;
}

// A pointer far from where the last pick saw it (a late frame on a busy
// machine takes many moves at once) may have glided along a surface that
// recedes by more than the depth limit allows over that way, as a sphere
// does towards its rim. The pick then follows the way from the last pick's
// window point in short steps, each limited by the step before, as frames
// that kept up with the pointer would have picked it: it ends on the surface
// it glided along, and a step that finds nothing (a gap, a surface far
// behind) leaves the pick a miss. True with the point under the pointer.
bool GlideToPointer(const cVec3& start, const float from[2], float x, float y, cVec3& point,
                    VolumeObject** hitVolume, VolumeInstance* entry) {
    constexpr float kStepPixels = 6.0f;
    constexpr int kMostSteps = 1000;
    const float dx = x - from[0], dy = y - from[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(length) || length <= kStepPixels) return false;
    const int steps = std::min(int(std::ceil(length / kStepPixels)), kMostSteps);
    cVec3 previous = start;
    for (int i = 1; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        cVec3 origin, direction, view;
        PointerRay(from[0] + dx * t, from[1] + dy * t, origin, direction, view);
        cVec3 p = origin;
        if (!PickVolumeSurfaces(p, direction, false, DepthLimitAfter(previous, origin, direction, view), hitVolume,
                                false, entry))
            return false;
        previous = p;
    }
    point = previous;
    return true;
}

}  // namespace

bool DragPlanePointAt(float x, float y, cVec3& point) {
    cVec3 origin, direction, view;
    PointerRay(x, y, origin, direction, view);
    return DragPlanePoint(origin, direction, view, point);
}

bool SurfacePointAt(float x, float y, cVec3& point) {
    cVec3 origin, direction, view;
    PointerRay(x, y, origin, direction, view);
    cVec3 p = origin;
    VolumeObject* hitVolume = nullptr;
    VolumeInstance entry;
    if (!PickVolumeSurfaces(p, direction, false, kPickDistance, &hitVolume, false, &entry)) return false;
    point = p;
    return true;
}

void VoxelSculptTool::PickSurfacePoint(cVec3& screenPoint) {
    VoxelCursorState& c = VoxelCursor;
    const int mode = CurrentVoxMode;
    const bool active = RoomActive();
    const bool left = app::IsKeyPressed(kLeftButton);
    const bool right = app::IsKeyPressed(kRightButton);
    const bool takesInput = InterfaceTakesInput();

    // 1. The ray through the cursor.
    cVec3 origin, direction, view;
    PointerRay(screenPoint.x, screenPoint.y, origin, direction, view);
    c.ray.SetRay(origin, direction, 0.001f);
    cVec3 working = origin;
    const float from[2] = {c.screen[0], c.screen[1]};
    const bool fromSurface = c.onSurface && c.screenValid;
    c.screen[0] = screenPoint.x, c.screen[1] = screenPoint.y;
    c.screenValid = true;

    // 2. The depth limit: no deeper than the previous surface point. While
    // the button is held, a pick that found nothing within the limit (a cut
    // just made deeper than the margin, or cells under the pen still being
    // rebuilt, which the ray passes through) keeps the limit of the stroke's
    // last surface point: without it the next pick, even the next one in the
    // same frame, finds the far side of the volume, and the stroke's next
    // segment joins the two through the volume, which a carving tool cuts
    // into a tunnel. The stroke waits at its last point until the surface
    // under the pointer is there again.
    if (!left) c.strokeOnSurface = false;
    const bool limited = c.onSurface || c.strokeOnSurface;
    const float maxDepth =
        limited ? DepthLimitAfter(c.onSurface ? c.point : c.strokePoint, origin, direction, view) : kPickDistance;

    // 3. The plane drag.
    if (active && IsPlaneDragMode(mode) && left && !takesInput) {
        c.onSurface = false;
        c.hitVolume = nullptr;
        if (!DragPlanePoint(origin, direction, view, c.point)) return;
        c.onSurface = true;
        screenPoint = c.point;
        return;
    }

    // 3b. The drawing plane of Branch: a stroke that began on a surface runs
    // on the plane its press set up, so that a branch drawn outward off the
    // surface grows into the open instead of lying on the surface. A ray
    // that misses the plane (parallel to it) leaves the point where it was.
    if (!left || !active || !IsDrawingPlaneMode(mode)) {
        c.drawPlaneValid = false;
        c.drawArmed = true;
    } else if (c.drawPlaneValid && !takesInput) {
        comms::cPlane plane;
        plane.Set(c.drawPoint, c.drawNormal);
        cVec3 hit;
        c.rayMissed = false;
        c.hitVolume = nullptr;
        if (plane.RayIntersect(origin, direction, nullptr, &hit) && Finite(hit)) c.point = hit;
        c.onSurface = true;
        screenPoint = c.point;
        ToolPickPoint = VoxelPickPoint = c.point;
        return;
    }
    const bool pressStartsPlane = active && left && IsDrawingPlaneMode(mode) && c.drawArmed && !takesInput;
    if (left && !takesInput) c.drawArmed = false;

    // 3c. A brush that holds its pick during the stroke (Snake clay, Swirl
    // clay, the general brush with "initialPos") does not pick the surface
    // again while the button is held: the stroke goes on in the plane
    // through its last point that faces the view, on the surface or beside
    // it. So a snake pulled off the sphere follows the pointer out into the
    // air instead of stopping (and moving nothing) where the ray leaves the
    // surface. One that only falls back to the stroke (the general brush
    // with "pickEmptySpace") takes that plane where the ray meets nothing.
    const bool holdsPick = CurrentVoxExtension && CurrentVoxExtension->ContinuesFromFirstPoint();
    const bool fallsBack = CurrentVoxExtension && CurrentVoxExtension->PicksEmptySpace();
    auto onStrokePlane = [&](cVec3& point) {
        comms::cPlane plane;
        plane.Set(c.strokePoint, view);
        cVec3 at;
        if (!plane.RayIntersect(origin, direction, nullptr, &at) || !Finite(at)) return false;
        point = at;
        return true;
    };
    auto takeStrokePoint = [&](const cVec3& point) {
        c.rayMissed = false;
        c.onSurface = true;
        c.point = c.strokePoint = point;
        screenPoint = point;
        ToolPickPoint = VoxelPickPoint = point;
    };
    if (active && left && !takesInput && holdsPick && c.strokeOnSurface) {
        cVec3 point;
        if (onStrokePlane(point)) {
            takeStrokePoint(point);
            return;
        }
    }

    // 4. The surface pick. A miss leaves the point where it was, but the
    // cursor is no longer on a surface (so the next pick has no depth limit).
    c.rayMissed = true;
    c.onSurface = false;
    c.hitVolume = nullptr;
    bool hit = false;
    VolumeObject* hitVolume = nullptr;
    VolumeInstance entry;
    if (!(KeepsPointWhileDragging(mode) && active && left)) {
        cVec3 p = origin;
        hit = PickVolumeSurfaces(p, direction, false, maxDepth, &hitVolume, false, &entry);
        if (!hit && fromSurface) hit = GlideToPointer(c.point, from, screenPoint.x, screenPoint.y, p, &hitVolume, &entry);
        if (hit) working = p;
    }
    if (!hit && active && left && !takesInput && fallsBack && c.strokeOnSurface) {
        cVec3 point;
        if (onStrokePlane(point)) {
            takeStrokePoint(point);
            return;
        }
    }

    // Volume picking.
    if (hit && (VoxelPickState != 0 || (mode == 15 && left)) && entry.branch) {
        if (VoxelPickState == kPickToggleVisibility) {
            entry.branch->Ghost = !entry.branch->Ghost;
            VoxelPickState = 0;
        } else {
            SetCurrentBranch(entry.branch, false);
        }
        RefreshVoxelLayerTree();
    }

    if (hit) {
        c.rayMissed = false;
        c.onSurface = true;
        c.hitVolume = hitVolume;
        cVec3 n = -paint::Stroke.PenNormal;
        if (n.Normalize() > 0) c.normal = n;
        if (active) {
            if (mode == 11 || mode == 44 || mode == 45) {
                // Onto the brush plane between the shallow (no pressure) and
                // the deep one (full pressure).
                const VolumeObject* target = CurrentVolume ? CurrentVolume : hitVolume;
                if (target) {
                    const float d0 = target->planeMin, d1 = target->planeMax, d2 = target->planeHit;
                    const float k = (d1 - d0) * paint::PenPressure + d0 - d2;
                    if (std::isfinite(k)) working = working + c.normal * k;
                }
            }
            c.anchor = working;
            c.anchorValid = true;
            if (!takesInput) {
                if (!IsPickPlaneMode(mode)) {
                    if (!left) FirstPick = working;
                } else if (right && !left && WhatToDoWithRMB != kRightButtonNavigate) {
                    FirstPick = working;
                    switch (WhatToDoWithRMB) {
                        case kPickPlanePoint:
                            FirstDir = view;
                            FirstDirPicked = true;
                            break;
                        case kPickPointAndDir:
                            FirstDir = -c.normal;
                            FirstDirPicked = true;
                            break;
                        case kPickPointAndDirLocal:
                            if (CurrentVolume) {
                                cVec3 local = working;
                                CurrentVolume->WorldToVolume(local);
                                cVec3 g = FieldGradient(*CurrentVolume, local);
                                CurrentVolume->VolumeVectorToWorld(g);
                                if (g.Normalize() > 0) FirstDir = g, FirstDirPicked = true;
                            }
                            break;
                        default:
                            break;
                    }
                    FirstPick = FirstPick + FirstDir * AutoMoveForward;
                }
            }
            if (IsSurfacePlacementMode(mode)) FirstPick = working;
        }
        c.point = working;
        if (pressStartsPlane) {
            c.drawPoint = working;
            c.drawNormal = DrawingPlaneNormal(view);
            c.drawPlaneValid = true;
        }
        if (left) c.strokePoint = working, c.strokeOnSurface = true;
        screenPoint = working;
        // The tool's pick points: the area operations work at the surface
        // last picked and measure the screen there.
        ToolPickPoint = VoxelPickPoint = working;
    }

    // Mirrored flags, and whether some entry shows the current volume
    // directly.
    c.currentNotShown = true;
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& e = VisibleInstances[i];
        if (!e.branch) continue;
        e.branch->mirrored = IsMirroring(e.transform);
        if (e.volume == CurrentVolume && CurrentVolume && !e.branch->Instance &&
            (!e.branch->Ghost || (GhostVolumes & 1)) && !e.extra)
            c.currentNotShown = false;
    }
}

void VoxelSculptTool::PickAt(float x, float y) {
    PickRanThisCall = false;
    Answered.set = false;
    if (PickSuspended) return;
    // Outside the voxel room only for a tool that works on the volumes
    // (the retopology tool), or with the volumes shown in the paint room.
    paint::BasicTool* tool = paint::GetActiveTool();
    if (!Active && !(tool ? tool->PicksVoxelSurface() : ui::ShowVoxelsInPaintRoom)) return;
    if (const int onMergeObject = PickMergeObjectAt(x, y)) {
        PickRanThisCall = onMergeObject == 1;
        return;
    }
    VisibleInstances.NValues = 0;
    VoxLayerTree.CollectInstances(VisibleInstances, true, true);
    cVec3 screen(x, y, 0);
    PickSurfacePoint(screen);
    PickRanThisCall = true;
    FeedCurveStroke();
}

bool VoxelPickFound() { return PickRanThisCall && VoxelCursor.onSurface; }

void AnswerVoxelPick(const comms::cVec3& point, const comms::cVec3& normal) {
    // Kept apart from the cursor state: the next surface pick keeps its own
    // depth limit.
    Answered.set = true;
    Answered.point = point;
    Answered.inward = normal;
    PickRanThisCall = true;
}

bool ReportVoxelPick(scene::SurfacePick& record, comms::cVec3* inward) {
    if (!PickRanThisCall) return false;
    PickRanThisCall = false;
    const bool answered = Answered.set;
    Answered.set = false;
    if (!answered && !VoxelCursor.onSurface) return false;
    record.Point = answered ? Answered.point : VoxelCursor.point;
    if (inward) *inward = answered ? Answered.inward : VoxelCursor.normal;
    record.Face = -1;
    record.Hit = 1;
    record.Hold = 0;
    return true;
}

}  // namespace voxel

namespace voxel {

void VolumeObject::DrawPickMarker(float radius) {
    const VoxelCursorState& c = VoxelCursor;
    if (!c.onSurface || !(radius > 0) || !std::isfinite(radius)) return;
    if (c.hitVolume && c.hitVolume != this && c.hitVolume->visible == 0) return;
    // A ring of the radius in the surface's tangent plane around the point,
    // and a short tick along the normal.
    comms::cVec3 n = c.normal;
    const float length = n.Length();
    if (!(length > 0)) return;
    n *= 1.0f / length;
    const comms::cVec3 helper = std::fabs(n.x) < 0.9f ? comms::cVec3(1, 0, 0) : comms::cVec3(0, 1, 0);
    comms::cVec3 u = comms::cVec3::Cross(n, helper);
    u *= 1.0f / u.Length();
    const comms::cVec3 v = comms::cVec3::Cross(n, u);
    constexpr int kSegments = 48;
    constexpr uint32_t kRing = 0xC0FFFFFFu, kTick = 0xC0FF8000u;
    // Lifted off the surface a little so that the ring is not buried in it.
    const comms::cVec3 centre = c.point - n * (radius * 0.02f);
    comms::cVec3 last = centre + u * radius;
    for (int i = 1; i <= kSegments; ++i) {
        const float a = 6.2831853f * float(i) / float(kSegments);
        const comms::cVec3 p = centre + u * (radius * std::cos(a)) + v * (radius * std::sin(a));
        comms::RenderSystem::QueueWorldLineColor(last, p, kRing);
        last = p;
    }
    comms::RenderSystem::QueueWorldLineColor(centre, centre - n * (radius * 0.25f), kTick);
    comms::RenderSystem::FlushAll();
}

}  // namespace voxel
