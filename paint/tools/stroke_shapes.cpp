#include "paint/tools/stroke_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/core/input.h"
#include "comms/core/log.h"
#include "comms/core/winmain.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/frame_tools.h"
#include "paint/pens/selection_shapes.h"
#include "paint/tools/spline_panel.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "platform/win32/window.h"
#include "retopo/uv/transform_control.h"
#include "scene/model/face_loop.h"
#include "scene/picks/press_position.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "scene/picks/scene_widget.h"
#include "ui/kit/curve.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"
#include "ui/options/text_draw.h"
#include "ui/kit/widget_tree.h"
#include "voxel/tool/tool_services.h"

namespace paint {

namespace {

bool g_pointerFixed = false;
float g_fixedPointer[2] = {0, 0};

float PenRadiusNow() { return ui::opt::GeneralPen.PenRadius; }

float Dist2(const float a[2], const float b[2]) {
    const float dx = a[0] - b[0], dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

// The two widget slots of the kit that hold the input while a widget is
// dragged or a frame resized.
bool WidgetHoldsInput() { return ui::DraggedWidget() != nullptr || ui::ResizedFrame() != nullptr; }

bool NoModifierKeysDown() { return !app::IsKeyPressed(16) && !app::IsKeyPressed(17) && !app::IsKeyPressed(18); }

int EffectiveShape() { return StrokeMode == kStrokeModeSplineEx ? kShapeSpline : ShapeMode; }

bool ClosedForEditing() { return StrokeMode != kStrokeModeSplineEx || ShapeState().closedSpline; }

// The nearest point within reach; equal distances go to the lower index.
int NearestPoint(const float p[2], float reach) {
    int best = -1;
    float bestSq = reach * reach;
    for (int i = 0; i < StrokePointList.Count(); ++i) {
        const float d = Dist2(StrokePointList[i].pt2D, p);
        if (d < bestSq || (best == -1 && d == bestSq)) {
            best = i;
            bestSq = d;
        }
    }
    return best;
}

// A point at the pointer with the pick under it.
StrokePoint PointAtPointer(const float p[2], float radius) {
    StrokePoint s = MakeStrokePoint(p[0], p[1]);
    const scene::SurfacePick& pick = scene::AppScene.PenHit;
    s.SpacePos[0] = pick.Point.x, s.SpacePos[1] = pick.Point.y, s.SpacePos[2] = pick.Point.z;
    s.OnSurface = pick.Hit && !pick.Object ? 1 : 0;
    s.Radius = radius;
    return s;
}

bool FarFromLast(const float p[2], float minSq) {
    if (StrokePointList.Count() == 0) return true;
    return Dist2(StrokePointList.Last()->pt2D, p) > minSq;
}

void ClearPenDown() {
    app::Frame().penDown = false;
    PenDown = false;
}

float WindowHeight() {
    win32::Rect r;
    if (comms::GetMainWindow() && win32::GetClientRect(comms::GetMainWindow(), &r)) return float(r.bottom - r.top);
    return 0.0f;
}

}  // namespace

bool PointerOverViewport(const float p[2]) {
    const float* w = ui::WorkRect();
    return p[0] >= w[0] && p[1] >= w[1] && p[0] < w[0] + w[2] && p[1] < w[1] + w[3];
}

namespace {

void GrowByMargin(float rect[4]) {
    const float m = MaskBorderMargin();
    rect[0] -= m;
    rect[1] -= m;
    rect[2] += 2 * m;
    rect[3] += 2 * m;
}

void NormaliseRect(float rect[4]) {
    if (rect[2] < 0) rect[0] += rect[2], rect[2] = -rect[2];
    if (rect[3] < 0) rect[1] += rect[3], rect[3] = -rect[3];
}

// The bounding box of the points, grown by the shape margin; false for an
// empty list.
bool PointBounds(const StrokePoint* p, int n, float rect[4]) {
    float lo[2] = {100000, 100000}, hi[2] = {-100000, -100000};
    for (int i = 0; i < n; ++i)
        for (int a = 0; a < 2; ++a) {
            lo[a] = std::min(lo[a], p[i].pt2D[a]);
            hi[a] = std::max(hi[a], p[i].pt2D[a]);
        }
    if (hi[0] < lo[0]) return false;
    rect[0] = lo[0], rect[1] = lo[1], rect[2] = hi[0] - lo[0], rect[3] = hi[1] - lo[1];
    GrowByMargin(rect);
    return true;
}

void CycleKind(StrokePoint& p) {
    if (!p.Sharp && !p.BSpline) {
        p.Sharp = 1;
    } else if (p.Sharp) {
        p.Sharp = 0;
        p.BSpline = 1;
    } else {
        p.Sharp = 0;
        p.BSpline = 0;
    }
}

// A click on a segment's end in mode 20: the segment moves to the end of the
// list with the clicked point last, so that adding continues it.
void ContinueSegmentAt(int i) {
    StrokePointList_t& list = StrokePointList;
    const int n = list.Count();
    const bool starts = i == 0 || list[i - 1].LastPoint;
    const bool ends = i == n - 1 || list[i].LastPoint;
    int from = -1, to = -1;
    bool reverse = false;
    if (starts) {
        from = i;
        to = i;
        while (to < n - 1 && !list[to].LastPoint) ++to;
        reverse = true;
    } else if (ends) {
        to = i;
        from = i;
        while (from > 0 && !list[from - 1].LastPoint) --from;
    }
    if (from < 0) return;
    std::vector<StrokePoint> cut(list.begin() + from, list.begin() + to + 1);
    list.RemoveRange(from, to - from + 1);
    if (list.Count() > 0) list.Last()->LastPoint = 1;
    if (reverse) std::reverse(cut.begin(), cut.end());
    for (StrokePoint& p : cut) {
        p.LastPoint = 0;
        list.Add(p);
    }
    StrokeShapeState& s = ShapeState();
    s.addMode = true;
    s.editMode = s.transformMode = false;
}

void DrawPointLines(const StrokePoint* p, int n, PointTransform transform, uint32_t colour) {
    for (int i = 0; i + 1 < n; ++i) {
        if (p[i].LastPoint) continue;
        DrawStrokeLine(transform, p[i].pt2D, p[i + 1].pt2D, colour);
    }
}

void MarkCircles(float x, float y, uint32_t colour) {
    for (int k = 0; k < 6; ++k) app::DrawCircle2D(x, y, 14.0f - 0.5f * float(k), colour);
}

// ---- surface queries of the replay ----

comms::cVec3 CornerPosition(const scene::PaintScene& sc, int corner) {
    const uint32_t vi = sc.Corners[corner].VertexIndex;
    return vi < uint32_t(sc.Vertices.NValues) ? sc.Vertices[int(vi)].Position * sc.DisplayScale
                                               : comms::cVec3(0, 0, 0);
}

bool BoxesMeet(const comms::cBounds& box, const comms::cVec3& lo, const comms::cVec3& hi) {
    for (int i = 0; i < 3; ++i)
        if (box.max[i] < lo[i] || box.min[i] > hi[i]) return false;
    return true;
}

// Calls fn(a, b, c, face) for the fan triangles of the visible faces whose
// cells meet the box lo..hi (display units).
template <class Fn>
void ForEachTriangleNear(const scene::PaintScene& sc, const comms::cVec3& lo, const comms::cVec3& hi, Fn&& fn) {
    const int nc = sc.Corners.NValues;
    auto visit = [&](int f) {
        if (f < 0 || f >= sc.Faces.NValues || !sc.Faces[f].Visible) return;
        int first = -1, previous = -1;
        scene::ForEachFaceCorner(sc, f, [&](int i, int corner) {
            if (corner < 0 || corner >= nc) return false;
            if (i == 0) {
                first = corner;
                return true;
            }
            if (i > 1) fn(CornerPosition(sc, first), CornerPosition(sc, previous), CornerPosition(sc, corner), f);
            previous = corner;
            return true;
        });
    };
    UniHash<UniKey3, scene::CellBoundsRecord>::Iterator coarseIt;
    sc.CoarseCellBounds.Begin(coarseIt);
    for (int ci; (ci = sc.CoarseCellBounds.NextIndex(coarseIt)) >= 0;) {
        const auto* coarse = sc.CoarseCellBounds.NodeAt(ci);
        if (!BoxesMeet(coarse->value.Box, lo, hi)) continue;
        UniHash<UniKey3, UniKey3>::Iterator fineIt;
        sc.CoarseCellRecords.BeginKey(coarse->key, fineIt);
        while (const UniKey3* cell = sc.CoarseCellRecords.NextValue(fineIt)) {
            const scene::CellBoundsRecord* fine = sc.CellBounds.Get(*cell);
            if (!fine || !BoxesMeet(fine->Box, lo, hi)) continue;
            UniHash<UniKey3, int>::Iterator faceIt;
            sc.CellFaces.BeginKey(*cell, faceIt);
            while (const int* f = sc.CellFaces.NextValue(faceIt)) visit(*f);
        }
    }
}

// The position moved onto the surface along the line through it in the
// direction; itself when the line misses.
comms::cVec3 SnapToSurface(const comms::cVec3& p, const comms::cVec3& direction) {
    comms::cVec3 d = direction;
    if (!(d.Normalize() > 0)) return p;
    int face = -1;
    return scene::AppScene.RayCast(p, d, &face);
}

void ShowProgressTitle(int k, int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%d%%", n > 1 ? int(int64_t(k) * 100 / (n - 1)) : 100);
    app::SetWindowTitle(text);
}

// The frame step once with the replay's input.
void RunReplayFrame(const app::InjectedFrameInput& input) {
    app::SetInjectedFrameInput(&input);
    app::TestObj();
    app::SetInjectedFrameInput(nullptr);
}

}  // namespace

StrokeShapeState& ShapeState() {
    static StrokeShapeState state;
    return state;
}

ui::One2DCurve& PressureFlowGraph() {
    static ui::One2DCurve* curve = new ui::One2DCurve();
    return *curve;
}

float PressureProfileAt(float x) {
    ui::One2DCurve& c = PressureFlowGraph();
    if (c.PointCount() == 0) return 1.0f;
    c.Rebuild();  // an edited curve empties its value table
    return c.GetValue(x);
}

void ResetStrokeShapes() {
    ShapeState() = StrokeShapeState();
    StrokePointList.Free();
    PressureFlowGraph().Points.ResetMembers(&PressureFlowGraph().Points);
    g_pointerFixed = false;
}

bool InSplineMode() { return ShapeMode == kShapeSpline || StrokeMode == kStrokeModeSplineEx; }

namespace {

void ShapePointerOf(const float m[2], float out[2]) {
    const float h = WindowHeight();
    out[0] = m[0];
    out[1] = h > 0 ? h - m[1] : m[1];  // the engine counts y up from the bottom
}

}  // namespace

void ShapePointer(float out[2]) {
    if (g_pointerFixed) {
        out[0] = g_fixedPointer[0];
        out[1] = g_fixedPointer[1];
        return;
    }
    const comms::cVec2& m = comms::cInput::GetMousePos();
    const float at[2] = {m.x, m.y};
    ShapePointerOf(at, out);
}

void ShapeStartPointer(float out[2]) {
    float m[2];
    if (!g_pointerFixed && scene::TakePressMousePosition(m)) ShapePointerOf(m, out);
    else ShapePointer(out);
}

void SetShapePointerForTests(const float* pointer) {
    g_pointerFixed = pointer != nullptr;
    if (pointer) g_fixedPointer[0] = pointer[0], g_fixedPointer[1] = pointer[1];
}

// ---------------------------------------------------------------- handlers

bool StrokeShapePress() {
    StrokeShapeState& s = ShapeState();
    float p[2];
    ShapePointer(p);
    s.press[0] = p[0], s.press[1] = p[1];
    s.pressPicked = -1;
    if (WidgetHoldsInput() || app::IsNavigatingView()) return false;
    BasicTool* tool = GetActiveTool();
    const bool mode20 = StrokeMode == kStrokeModeSplineEx;
    const bool spline = InSplineMode();

    if (ShapeMode == kShapeContour) {
        if (!tool->HandlesSplineStroke() && !s.moveDrag && FarFromLast(p, kContourStepSq)) {
            StrokePoint q = PointAtPointer(p, PenRadiusNow());
            q.OnSurface = 0;
            StrokePointList.Add(q);
            s.present = true;
            if (mode20) {
                ClearPenDown();
                return true;
            }
        }
    }
    if (spline && s.transformMode) {
        if (s.handleUnder != -1) {
            s.draggedHandle = s.handleUnder;
            WriteSplineUndo();
        }
        s.transformPointer[0] = p[0], s.transformPointer[1] = p[1];
        s.transform = comms::cMat3::Identity;
        if (mode20) {
            ClearPenDown();
            return true;
        }
    } else if (spline && s.editMode) {
        bool picked = false;
        const int hit = NearestPoint(p, kEditReach);
        if (hit >= 0) {
            s.draggedPoint = hit;
            s.pressPicked = hit;
            s.dragRef[0] = p[0], s.dragRef[1] = p[1];
            picked = true;
        } else if (StrokePointList.Count() > 0) {
            const int h = FindSplineSegment(p, kSegmentReach, ClosedForEditing(), nullptr);
            if (h != -1) {
                WriteSplineUndo();
                StrokePointList.Insert(h + 1, PointAtPointer(p, 0.0f));
                s.draggedPoint = h + 1;
                s.dragRef[0] = p[0], s.dragRef[1] = p[1];
                picked = true;
            }
        }
        if (!picked) {
            s.editMode = false;
            s.addMode = true;
        } else {
            ClearPenDown();
            return true;
        }
    }
    if (!s.transformMode && ((spline && !s.editMode) || ShapeMode == kShapeLasso) && !app::IsNavigatingView()) {
        if (FarFromLast(p, kClickStepSq)) {
            if (spline) WriteSplineUndo();
            StrokePointList.Add(PointAtPointer(p, PenRadiusNow()));
            s.present = true;
            if (mode20) {
                ClearPenDown();
                return true;
            }
        }
    }
    s.contourInProgress = false;
    return false;
}

bool StrokeShapeMove() {
    StrokeShapeState& s = ShapeState();
    if (WidgetHoldsInput()) {
        s.present = false;
        return false;
    }
    float p[2];
    ShapePointer(p);
    const bool down = app::IsKeyPressed(1);
    if (!s.previousButtonTaken) {
        s.previousButton = down;
        s.previousButtonTaken = true;
    }
    const bool wasDown = s.previousButton;
    s.previousButton = down;
    switch (ShapeMode) {
    case kShapeSquare:
    case kShapeRectangle:
        if (!s.present) break;
        if (down) {
            float w = p[0] - s.rect[0], h = p[1] - s.rect[1];
            if (ShapeMode == kShapeSquare) {
                if (std::fabs(w) > std::fabs(h))
                    w = std::copysign(std::fabs(h), w);
                else
                    h = std::copysign(std::fabs(w), h);
            }
            s.rect[2] = w, s.rect[3] = h;
        } else if (!wasDown) {
            s.present = false;
            s.rect[0] = p[0], s.rect[1] = p[1];
        }
        break;
    case kShapeEllipse:
    case kShapeCircle:
        if (!s.present) break;
        if (down) {
            float rx = std::fabs(p[0] - s.centre[0]), ry = std::fabs(p[1] - s.centre[1]);
            if (ShapeMode == kShapeCircle) rx = ry = std::max(rx, ry);
            s.radii[0] = rx, s.radii[1] = ry;
        } else if (!wasDown) {
            s.present = false;
            s.centre[0] = p[0], s.centre[1] = p[1];
        }
        break;
    case kShapeContour:
        if (down && !GetActiveTool()->HandlesSplineStroke() && !app::IsUiCapturingInput() &&
            StrokePointList.Count() > 0 && !s.moveDrag && FarFromLast(p, kContourStepSq)) {
            StrokePoint q = PointAtPointer(p, PenRadiusNow());
            q.OnSurface = 0;
            StrokePointList.Add(q);
            s.present = true;
        }
        break;
    default: break;
    }
    return false;
}

bool SplinePointRightClick() {
    if (!InSplineMode()) return false;
    if (app::IsUiCapturingInput() && !app::IsTweakingPenParams()) return true;
    float p[2];
    ShapePointer(p);
    const int hit = NearestPoint(p, kRightClickReach);
    if (hit < 0) return false;
    WriteSplineUndo();
    CycleKind(StrokePointList[hit]);
    app::Frame().buttons[1] = false;
    app::SetHeldRightButton(false);
    return true;
}

void FinishShape(bool askTool, bool pushUndo) {
    StrokeShapeState& s = ShapeState();
    BasicTool* tool = GetActiveTool();
    if (askTool && tool->HandlesSplineStroke()) return;
    // An outline drawn point by point is bounded by its points.
    if ((ShapeMode == kShapeLasso || ShapeMode == kShapeContour || ShapeMode == kShapeSpline) &&
        StrokePointList.Count() > 0) {
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (const StrokePoint& q : StrokePointList)
            for (int a = 0; a < 2; ++a) lo[a] = std::min(lo[a], q.pt2D[a]), hi[a] = std::max(hi[a], q.pt2D[a]);
        const float m = MaskBorderMargin();
        s.rect[0] = lo[0] - m - 2, s.rect[1] = lo[1] - m - 2;
        s.rect[2] = hi[0] - lo[0] + 4 + 2 * m, s.rect[3] = hi[1] - lo[1] + 4 + 2 * m;
    }
    float* r = s.rect;
    SetStrokeCentre(r[0] + r[2] / 2, r[1] + r[3] / 2);
    NormaliseRect(r);
    SetReferenceDepthFromPick();
    if (pushUndo) WriteSplineUndo();
    if (!ReferencePainterTakesArea(r)) tool->DoDab(r[0], r[1], r[2], r[3]);
    StrokePointList.NValues = 0;
}

bool StrokeShapeRelease() {
    StrokeShapeState& s = ShapeState();
    float p[2];
    ShapePointer(p);
    bool finish = false;
    switch (ShapeMode) {
    case kShapeEllipse:
    case kShapeCircle:
        if (s.present) {
            s.rect[0] = s.centre[0] - s.radii[0];
            s.rect[1] = s.centre[1] - s.radii[1];
            s.rect[2] = 2 * s.radii[0];
            s.rect[3] = 2 * s.radii[1];
            GrowByMargin(s.rect);
            finish = true;
        }
        break;
    case kShapeSquare:
    case kShapeRectangle: finish = s.present; break;
    case kShapeContour:
        finish = StrokePointList.Count() > 1;
        s.contourInProgress = false;
        break;
    default: break;
    }
    if (StrokeMode == kStrokeModeSplineEx && s.editMode && s.pressPicked >= 0 &&
        s.pressPicked < StrokePointList.Count() && std::fabs(p[0] - s.press[0]) < 4 &&
        std::fabs(p[1] - s.press[1]) < 4) {
        WriteSplineUndo();
        StrokePointList[s.pressPicked].Radius = PenRadiusNow();
        ContinueSegmentAt(s.pressPicked);
    }
    s.pressPicked = -1;
    if (finish) {
        FinishShape(true, false);
        s.present = false;
        s.rect[0] = p[0], s.rect[1] = p[1];
    }
    return false;
}

bool StrokeShapeDoubleClick() {
    StrokeShapeState& s = ShapeState();
    const bool lasso = ShapeMode == kShapeLasso;
    const bool spline = InSplineMode() && s.addMode;
    if (!lasso && !spline) return false;
    if (StrokePointList.Count() < 2 || !s.present) return false;
    if (spline) {
        ApplySplineStroke();
        return false;
    }
    StrokePointList.Add(StrokePointList[0]);
    PointBounds(StrokePointList.Values, StrokePointList.Count(), s.rect);
    FinishShape(false, true);
    float p[2];
    ShapePointer(p);
    s.present = false;
    s.rect[0] = p[0], s.rect[1] = p[1];
    return false;
}

bool StrokeShapeKey(int key) {
    StrokeShapeState& s = ShapeState();
    const bool spline = InSplineMode();
    const bool chosen = ShapeMode != kShapeNone || StrokeMode == kStrokeModeSplineEx;
    float p[2];
    ShapePointer(p);
    if (key == kKeySpace && NoModifierKeysDown() && chosen) {
        // Every chosen shape may be moved or given a typed size; only a
        // contour waits for the button.
        // The key repeats while held: the drag starts once.
        if (!s.moveDrag && (app::IsKeyPressed(1) || ShapeMode != kShapeContour)) {
            s.moveDrag = true;
            s.movedDuringDrag = false;
            WriteSplineUndo();
            s.lastPointer[0] = p[0], s.lastPointer[1] = p[1];
            s.lastPointerTaken = true;
        }
        return true;
    }
    if (key == kKeyEscape) {
        ClearLineStrokeState();
        if (!s.present || !NoModifierKeysDown()) return false;
        if (!spline) {
            StrokePointList.NValues = 0;
            return false;
        }
        if (s.addMode) {
            s.addMode = false;
            s.editMode = true;
            if (StrokePointList.Count() > 0) StrokePointList.Last()->LastPoint = 1;
        } else {
            WriteSplineUndo();
            StrokePointList.NValues = 0;
        }
        return true;
    }
    if (key == kKeyBackspace) {
        if (!s.present || !NoModifierKeysDown() || StrokePointList.Count() == 0) return false;
        WriteSplineUndo();
        StrokePointList.Pop();
        return true;
    }
    if (!spline) return false;
    if (key == kKeyEnter) {
        comms::LogMessage("%d ApplySpline\n", int(app::Ticks()));
        ApplySplineStroke();
        scene::LastKey = 0;
        return true;
    }
    if (key == kKeyPeriod && NoModifierKeysDown()) {
        const int hit = NearestPoint(p, kDeleteReach);
        if (hit < 0) return false;
        WriteSplineUndo();
        StrokePointList.RemoveRange(hit, 1);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- drawing

void DrawStrokeHelpers(PointTransform transform, uint32_t colour) {
    StrokeShapeState& s = ShapeState();
    BuildSplinePanel(InSplineMode());
    for (StrokePoint& q : StrokePointList) {
        if (!q.OnSurface) continue;
        comms::cVec3 w(q.SpacePos[0], q.SpacePos[1], q.SpacePos[2]);
        WorldToScreenClipped(w);
        q.pt2D[0] = w.x, q.pt2D[1] = w.y;
    }
    if (StrokePointList.Count() == 0) {
        s.addMode = true;
        s.editMode = s.transformMode = false;
    }
    float p[2];
    ShapePointer(p);
    const bool rubberBand = PointerOverViewport(p) && !app::IsNavigatingView();
    const bool mode20 = StrokeMode == kStrokeModeSplineEx;
    switch (EffectiveShape()) {
    case kShapeSquare:
    case kShapeRectangle:
        if (s.present) {
            const float* r = s.rect;
            const float a[2] = {r[0], r[1]}, b[2] = {r[0] + r[2], r[1]}, c[2] = {r[0] + r[2], r[1] + r[3]},
                        d[2] = {r[0], r[1] + r[3]};
            DrawStrokeLine(transform, a, b, colour);
            DrawStrokeLine(transform, b, c, colour);
            DrawStrokeLine(transform, c, d, colour);
            DrawStrokeLine(transform, d, a, colour);
            DrawSizeLabel(r[0] + r[2] + 4, r[1], r[2], r[3]);
        }
        break;
    case kShapeLasso:
    case kShapeContour:
        if (s.present) {
            const bool band = rubberBand;
            if (band) StrokePointList.Add(PointAtPointer(p, PenRadiusNow()));
            DrawPointLines(StrokePointList.Values, StrokePointList.Count(), transform, colour);
            if (band) StrokePointList.Pop();
        }
        break;
    case kShapeEllipse:
    case kShapeCircle:
        if (s.present) {
            const float step = 0.19634955f;
            for (int k = 0; k < 32; ++k) {
                const float a0 = step * float(k), a1 = step * float(k + 1);
                const float u[2] = {s.centre[0] + s.radii[0] * std::cos(a0), s.centre[1] + s.radii[1] * std::sin(a0)};
                const float v[2] = {s.centre[0] + s.radii[0] * std::cos(a1), s.centre[1] + s.radii[1] * std::sin(a1)};
                DrawStrokeLine(transform, u, v, colour);
            }
            DrawSizeLabel(s.centre[0] + s.radii[0] + 4, s.centre[1] - 16, 2 * s.radii[0], 2 * s.radii[1]);
        }
        break;
    case kShapeSpline: {
        if (StrokePointList.Count() > 0) s.present = true;
        if (!s.present) break;
        const bool band = s.addMode && rubberBand;
        if (band) StrokePointList.Add(PointAtPointer(p, PenRadiusNow()));
        if (s.editMode) {
            const int hit = NearestPoint(p, kEditReach);
            if (hit >= 0) {
                MarkCircles(StrokePointList[hit].pt2D[0], StrokePointList[hit].pt2D[1], kPointMarkerColour);
            } else if (StrokePointList.Count() > 0) {
                float nearest[2];
                if (FindSplineSegment(p, kSegmentReach, ClosedForEditing(), nearest) != -1)
                    MarkCircles(nearest[0], nearest[1], kCurveMarkerColour);
            }
            if (app::IsKeyPressed(1) && s.draggedPoint >= 0 && s.draggedPoint < StrokePointList.Count()) {
                if (std::fabs(p[0] - s.dragRef[0]) > 3 || std::fabs(p[1] - s.dragRef[1]) > 3)
                    s.dragRef[0] = s.dragRef[1] = -100;
                if (s.dragRef[0] == -100 && s.dragRef[1] == -100) {
                    const StrokePoint moved = PointAtPointer(p, StrokePointList[s.draggedPoint].Radius);
                    StrokePoint& q = StrokePointList[s.draggedPoint];
                    q.pt2D[0] = moved.pt2D[0], q.pt2D[1] = moved.pt2D[1];
                    std::memcpy(q.SpacePos, moved.SpacePos, sizeof q.SpacePos);
                    q.OnSurface = moved.OnSurface;
                }
            } else if (!app::IsKeyPressed(1)) {
                s.draggedPoint = -1;
            }
        }
        if (StrokePointList.Count() > 0) {
            StrokePointList_t samples;
            SampleSplineStroke(samples, ClosedForEditing(), mode20, 0, true);
            DrawPointLines(samples.Values, samples.Count(), transform, colour);
            if (!s.hideLines)
                DrawPointLines(StrokePointList.Values, StrokePointList.Count(), transform, kControlPolygonColour);
        }
        if (mode20 && !s.constantRadius) {
            for (StrokePoint& q : StrokePointList) {
                if (q.Radius == 0) q.Radius = PenRadiusNow();
                if (q.OnSurface && q.Radius > 0)
                    app::DrawCircle3D(comms::cVec3(q.SpacePos[0], q.SpacePos[1], q.SpacePos[2]),
                                      comms::cVec3(0, 0, 0), q.Radius, kRadiusCircleColour);
            }
        }
        if (band) StrokePointList.Pop();
        if (!s.transformMode) {
            for (int i = 0; i < StrokePointList.Count(); ++i) {
                const StrokePoint& q = StrokePointList[i];
                const bool under = p[0] >= q.pt2D[0] - 2 && p[0] <= q.pt2D[0] + 2 && p[1] >= q.pt2D[1] - 2 &&
                                   p[1] <= q.pt2D[1] + 2;
                ui::FillRect(q.pt2D[0] - 2, q.pt2D[1] - 2, 5, 5, under ? 0xFFFFFFFFu : kPointMarkerColour);
                if (s.pointsDialogOpen) {
                    char label[16];
                    std::snprintf(label, sizeof label, "#%d", i + 1);
                    ui::DrawText12(q.pt2D[0] + 4, q.pt2D[1] - 4, label, 0xFFFFFFFF);
                }
            }
        } else {
            if (s.draggedHandle == -1) {
                SplineCentroid(s.transformCentre);
                s.handleUnder = retopo::TransformControlHandleAt(s.transformCentre[0], s.transformCentre[1], p);
            }
            if (!app::IsKeyPressed(1)) {
                s.draggedHandle = -1;
            } else if (s.draggedHandle != -1) {
                const comms::cMat3 step = retopo::TransformControlStep(
                    s.draggedHandle, s.transformPointer[0], s.transformPointer[1], p, s.transformCentre[0],
                    s.transformCentre[1]);
                s.transform = s.transform * step;
                s.transformPointer[0] = p[0], s.transformPointer[1] = p[1];
                bool identity = true;
                for (int k = 0; k < 9; ++k)
                    if (std::fabs(step.m[k] - comms::cMat3::Identity.m[k]) > 1e-6f) identity = false;
                if (!identity) {
                    for (StrokePoint& q : StrokePointList) {
                        retopo::TransformScreenPoint(step, q.pt2D[0], q.pt2D[1]);
                        q.OnSurface = 0;
                    }
                }
            }
        }
        break;
    }
    default: break;
    }
    comms::RenderSystem::FlushAll();
}

// ---------------------------------------------------------------- replay

void RedistributeEqualArc(std::vector<StrokePoint>& samples, bool threeD, int maxIntervals, bool constantRadius,
                          float penRadius) {
    const int n = int(samples.size());
    if (n < 2) return;
    auto distance = [threeD](const StrokePoint& a, const StrokePoint& b) {
        float sum = 0;
        if (threeD) {
            for (int i = 0; i < 3; ++i) sum += (b.SpacePos[i] - a.SpacePos[i]) * (b.SpacePos[i] - a.SpacePos[i]);
        } else {
            for (int i = 0; i < 2; ++i) sum += (b.pt2D[i] - a.pt2D[i]) * (b.pt2D[i] - a.pt2D[i]);
        }
        return std::sqrt(sum);
    };
    float total = 0;
    for (int i = 1; i < n; ++i) total += distance(samples[i - 1], samples[i]);
    int intervals = n - 1;
    if (maxIntervals > 0 && intervals > maxIntervals) intervals = maxIntervals;
    const float mean = total / float(intervals) * 0.9999f;
    if (!(mean > 0)) return;
    auto floorOf = [](double v) { return std::lround(v - 0.49999999999); };
    std::vector<StrokePoint> out;
    out.push_back(samples[0]);
    float s = 0;
    for (int i = 1; i < n; ++i) {
        const StrokePoint& a = samples[i - 1];
        const StrokePoint& b = samples[i];
        const float len = distance(a, b);
        const float s0 = s, s1 = s + len / mean;
        for (long k = floorOf(s0) + 1; k <= floorOf(s1); ++k) {
            const float t = s1 > s0 ? (float(k) - s0) / (s1 - s0) : 1.0f;
            StrokePoint q = a;
            for (int c = 0; c < 2; ++c) q.pt2D[c] = a.pt2D[c] + (b.pt2D[c] - a.pt2D[c]) * t;
            for (int c = 0; c < 3; ++c) q.SpacePos[c] = a.SpacePos[c] + (b.SpacePos[c] - a.SpacePos[c]) * t;
            if (threeD) {
                comms::cVec3 d(a.Direction[0] + (b.Direction[0] - a.Direction[0]) * t,
                               a.Direction[1] + (b.Direction[1] - a.Direction[1]) * t,
                               a.Direction[2] + (b.Direction[2] - a.Direction[2]) * t);
                d.Normalize();
                q.Direction[0] = d.x, q.Direction[1] = d.y, q.Direction[2] = d.z;
            }
            q.StrokeParam = a.StrokeParam + (b.StrokeParam - a.StrokeParam) * t;
            q.Radius = constantRadius ? penRadius : a.Radius + (b.Radius - a.Radius) * t;
            q.LastPoint = 0;
            out.push_back(q);
        }
        s = s1;
    }
    if (threeD && !out.empty()) out.back().LastPoint = 1;
    samples.swap(out);
}

std::vector<ReplayDab> PlanSplineReplay(const std::vector<StrokePoint>& samples, bool threeD, bool liftBetween,
                                        bool firstPointFlag, float maxRadius) {
    std::vector<ReplayDab> plan;
    const int n = int(samples.size());
    if (n == 0) return plan;
    const float R = maxRadius > 0.01f ? maxRadius : 0.01f;
    for (int k = -2; k < n; ++k) {
        const int i = k > 0 ? k : 0;
        const StrokePoint& q = samples[i];
        ReplayDab d;
        d.point = i;
        d.x = q.pt2D[0], d.y = q.pt2D[1];
        d.radiusFactor = q.Radius / R;
        d.penDown = k >= 0;
        if (k == 0 && firstPointFlag) d.penDown = false;
        if (i > 0 && samples[i - 1].LastPoint) d.penDown = false;
        if (n < 2)
            d.pressure = kMaxPenPressure;
        else
            d.pressure = int(PressureProfileAt(q.StrokeParam) * float(kMaxPenPressure));
        if (k > 0 && samples[k - 1].LastPoint) {
            if (liftBetween) d.liftBefore = true, d.penDown = false;
            d.extraRuns = threeD ? 3 : 2;
        }
        plan.push_back(d);
    }
    return plan;
}

namespace {

bool AllOnSurface() {
    for (const StrokePoint& q : StrokePointList)
        if (!q.OnSurface) return false;
    return true;
}

// The samples split at segment ends, each piece redistributed.
void RedistributeSegments(std::vector<StrokePoint>& samples, bool threeD, bool constantRadius) {
    std::vector<StrokePoint> out, piece;
    for (size_t i = 0; i < samples.size(); ++i) {
        piece.push_back(samples[i]);
        if (samples[i].LastPoint || i + 1 == samples.size()) {
            RedistributeEqualArc(piece, threeD, 1024, constantRadius, PenRadiusNow());
            if (!piece.empty()) piece.back().LastPoint = 1;
            out.insert(out.end(), piece.begin(), piece.end());
            piece.clear();
        }
    }
    samples.swap(out);
}

void ApplyShapeSpline() {
    StrokeShapeState& s = ShapeState();
    std::vector<StrokePoint> saved(StrokePointList.begin(), StrokePointList.end());
    StrokePointList_t polygon;
    SampleSplineStroke(polygon, true, false, 0, true);
    StrokePointList.NValues = 0;
    for (const StrokePoint& q : polygon) StrokePointList.Add(q);
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const StrokePoint& q : StrokePointList)
        for (int a = 0; a < 2; ++a) lo[a] = std::min(lo[a], q.pt2D[a]), hi[a] = std::max(hi[a], q.pt2D[a]);
    if (hi[0] >= lo[0]) {
        const float m = MaskBorderMargin();
        s.rect[0] = lo[0] - m - 2, s.rect[1] = lo[1] - m - 2;
        s.rect[2] = hi[0] - lo[0] + 4 + 2 * m, s.rect[3] = hi[1] - lo[1] + 4 + 2 * m;
    }
    BasicTool* tool = GetActiveTool();
    float* r = s.rect;
    SetStrokeCentre(r[0] + r[2] / 2, r[1] + r[3] / 2);
    NormaliseRect(r);
    SetReferenceDepthFromPick();
    if (!ReferencePainterTakesArea(r)) tool->DoDab(r[0], r[1], r[2], r[3]);
    StrokePointList.NValues = 0;
    for (const StrokePoint& q : saved) StrokePointList.Add(q);
}

}  // namespace

std::vector<StrokePoint> ReplaySamples(bool* screenMode, float* maxRadius) {
    StrokeShapeState& st = ShapeState();
    ui::One2DCurve& profile = PressureFlowGraph();
    if (profile.PointCount() == 0) {
        profile.AddPoint(0, 1, 0);
        profile.AddPoint(1, 1, 0);
    }
    profile.Rebuild();
    BasicTool* tool = GetActiveTool();
    const int flags = tool->GetStrokeFlags();
    const bool screen = (flags & 7) == 2 || !AllOnSurface();
    const float penRadius = PenRadiusNow();
    for (StrokePoint& q : StrokePointList)
        if (q.Radius < 0.00001f) q.Radius = penRadius;

    std::vector<StrokePoint> samples;
    if (screen) {
        float spacing = tool->GetDabSpacing();
        if (spacing < 1) spacing = 4;
        StrokePointList_t out;
        SampleSplineStroke(out, st.closedSpline, false, spacing, true);
        samples.assign(out.begin(), out.end());
        bool cut = false;
        for (size_t i = 0; i + 1 < samples.size(); ++i)
            if (samples[i].LastPoint) cut = true;
        if (!cut) RedistributeEqualArc(samples, false, 0, st.constantRadius, penRadius);
    } else {
        for (StrokePoint& q : StrokePointList) {
            const float r = st.constantRadius ? penRadius : q.Radius;
            const comms::cVec3 pos(q.SpacePos[0], q.SpacePos[1], q.SpacePos[2]);
            const comms::cVec3 dir(q.Direction[0], q.Direction[1], q.Direction[2]);
            const comms::cVec3 n = EstimateSurfaceNormal(pos + dir * (r / 2), r, 0);
            q.Direction[0] = n.x, q.Direction[1] = n.y, q.Direction[2] = n.z;
        }
        StrokePointList_t out;
        SampleSplineStroke(out, st.closedSpline, true, tool->GetDabSpacing() * penRadius, true);
        samples.assign(out.begin(), out.end());
        for (StrokePoint& q : samples) {
            comms::cVec3 n(q.Direction[0], q.Direction[1], q.Direction[2]);
            n.Normalize();
            const comms::cVec3 snapped = SnapToSurface(comms::cVec3(q.SpacePos[0], q.SpacePos[1], q.SpacePos[2]), n);
            q.SpacePos[0] = snapped.x, q.SpacePos[1] = snapped.y, q.SpacePos[2] = snapped.z;
            q.Direction[0] = n.x, q.Direction[1] = n.y, q.Direction[2] = n.z;
        }
        RedistributeSegments(samples, true, st.constantRadius);
    }
    float R = 0.01f;
    for (const StrokePoint& q : samples) R = std::max(R, q.Radius);
    if (!screen && !st.constantRadius) ui::opt::GeneralPen.PenRadius = R;
    if (screenMode) *screenMode = screen;
    if (maxRadius) *maxRadius = R;
    return samples;
}

namespace {

void ReplayMode20() {
    bool screen = true;
    float R = 0.01f;
    comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    // The camera state goes aside before the normals are taken from it.
    const bool threeD = !((GetActiveTool()->GetStrokeFlags() & 7) == 2 || !AllOnSurface());
    if (threeD && camera) camera->PushState();
    const std::vector<StrokePoint> samples = ReplaySamples(&screen, &R);
    const bool liftBetween = (GetActiveTool()->GetStrokeFlags() & 8) != 0;

    // The stroke engine keeps no first-point flag of its own: the first point
    // is drawn.
    const std::vector<ReplayDab> plan = PlanSplineReplay(samples, !screen, liftBetween, false, R);
    const int n = int(samples.size());
    const float* viewport = ui::WorkRect();
    const float* window = ui::ScreenRect();
    const float windowHeight = WindowHeight();
    bool progressShown = false;
    for (size_t j = 0; j < plan.size(); ++j) {
        const ReplayDab& d = plan[j];
        const int k = int(j) - 2;
        const StrokePoint& q = samples[d.point];
        float x = d.x, y = d.y;
        if (!screen) {
            comms::cVec3 nrm(q.Direction[0], q.Direction[1], q.Direction[2]);
            if (nrm.x == 0 && nrm.y == 0 && nrm.z == 0) continue;
            const comms::cVec3 pos =
                SnapToSurface(comms::cVec3(q.SpacePos[0], q.SpacePos[1], q.SpacePos[2]), nrm);
            if (camera) {
                camera->SetLookAt(pos + nrm * (q.Radius / 2), pos, 60.0f, camera->params.viewport, 0.1f, 2000.0f);
                const float vcx = viewport[0] + viewport[2] / 2, vcy = viewport[1] + viewport[3] / 2;
                const float wcx = window[0] + window[2] / 2, wcy = window[1] + window[3] / 2;
                camera->SetProjectionOffset(2 * (vcx - wcx), 2 * (wcy - vcy));
                camera->UpdateCamera();
            }
            x = viewport[0] + viewport[2] / 2;
            y = viewport[1] + viewport[3] / 2;
        }
        app::InjectedFrameInput input;
        input.pointer[0] = x;
        input.pointer[1] = windowHeight > 0 ? windowHeight - y : y;
        input.penDown = d.penDown;
        input.pressure = d.pressure;
        app::SetHeldLeftButton(true);
        app::SetHeldRightButton(false);
        DabRadiusFactor() = d.radiusFactor;
        if (d.extraRuns > 0) {
            // A segment starts: the stroke engine forgets the previous dab,
            // on the surface after each run with the carried distance.
            SetStrokeSegmentBreak(true);
            for (int r = 0; r < d.extraRuns; ++r) {
                RunReplayFrame(input);
                if (!screen) ResetPreviousDab(true);
            }
            if (screen) ResetPreviousDab(false);
            SetStrokeSegmentBreak(false);
        }
        RunReplayFrame(input);
        if (k >= 0 && (k & 7) == 7) {
            ShowProgressTitle(k, n);
            progressShown = true;
        }
    }
    // The percentage goes when the replay ends, not at the next event.
    if (progressShown) app::SetWindowTitle(app::Frame().title.c_str());
    app::SetHeldLeftButton(false);
    ClearPenDown();
    if (!screen) {
        voxel::RefreshVoxelAfterStroke();
        if (camera) {
            camera->PopState();
            camera->UpdateCamera();
        }
        app::TestObj();
    }
}

}  // namespace

void ApplySplineStroke() {
    const float savedDepth = ui::opt::GeneralPen.DeepDegree;
    const float savedFactor = DabRadiusFactor();
    if (StrokeMode == kStrokeModeSplineEx)
        ReplayMode20();
    else
        ApplyShapeSpline();
    ui::opt::GeneralPen.DeepDegree = savedDepth;
    DabRadiusFactor() = savedFactor;
    const float* w = ui::ScreenRect();
    comms::cRender::SetScissorRect(comms::cBounds2(w[0], w[1], w[0] + w[2], w[1] + w[3]));
}

comms::cVec3 EstimateSurfaceNormal(const comms::cVec3& position, float radius, int depth) {
    // Per sub-object: the area-weighted normal of the triangles meeting the
    // box, and the distance of the nearest one.
    struct Sum {
        comms::cVec3 normal{0, 0, 0};
        float nearest = 1000000.0f;
    };
    std::vector<Sum> objects;
    const scene::PaintScene& sc = scene::AppScene;
    const comms::cVec3 lo = position - comms::cVec3(radius, radius, radius);
    const comms::cVec3 hi = position + comms::cVec3(radius, radius, radius);
    ForEachTriangleNear(sc, lo, hi, [&](const comms::cVec3& a, const comms::cVec3& b, const comms::cVec3& c, int face) {
        const comms::cVec3 tmin(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z}));
        const comms::cVec3 tmax(std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z}));
        if (tmax.x < lo.x || tmax.y < lo.y || tmax.z < lo.z || tmin.x > hi.x || tmin.y > hi.y || tmin.z > hi.z)
            return;
        const size_t object = sc.Faces[face].SubObject;
        if (objects.size() <= object) objects.resize(object + 1);
        Sum& s = objects[object];
        s.normal += comms::cVec3::Cross(b - a, c - a);
        const comms::cVec3 closest = scene::ClosestPointOnTriangle(position, a, b, c);
        s.nearest = std::min(s.nearest, closest.Distance(position));
    });
    comms::cVec3 result(0, 0, 0);
    float best = 1000000.0f;
    for (const Sum& s : objects) {
        if (s.nearest < best) {
            best = s.nearest;
            result = s.normal;
        }
    }
    result.Normalize();
    comms::cVec3 voxelSum(0, 0, 0);
    if (voxel::VoxelSurfaceNormalSum(position, radius, &voxelSum)) result += voxelSum;
    result.Normalize();
    if (result.x == 0 && result.y == 0 && result.z == 0 && depth <= 4)
        return EstimateSurfaceNormal(position, radius * 1.4142f, depth + 1);
    return result;
}

// ---------------------------------------------------------------- text form and undo

void WriteSplineText(BinStream& stream) {
    EnsureSplinePointClass();
    SplineGrabber grabber;
    for (const StrokePoint& q : StrokePointList) {
        SplinePoint* sp = new SplinePoint();
        sp->FromStrokePoint(q);
        grabber.pts.Add(sp);
    }
    XmlNode tree;
    grabber.SaveToXml(&tree, &grabber, nullptr);
    DString text;
    tree.Write(text, 0);
    if (text.length > 0) stream.Write(text.text, text.length);
}

void ReadSplineText(BinStream& stream) {
    EnsureSplinePointClass();
    const int64_t left = int64_t(stream.Size()) - stream.ReadPos();
    std::vector<char> text(size_t(left > 0 ? left : 0) + 1, 0);
    if (left > 0) {
        const int got = stream.Read(text.data(), int(left));
        text[size_t(got > 0 ? got : 0)] = 0;
    }
    StrokePointList.NValues = 0;
    XmlNode tree;
    if (tree.Parse(text.data()) <= 0 || std::strcmp(tree.GetTag(), SplineGrabber::kClassName) != 0) {
        hooks::Log("Spline text refused: not a %s record", SplineGrabber::kClassName);
        return;
    }
    SplineGrabber grabber;
    ErrorCollector silent;
    grabber.LoadFromXml(&tree, &grabber, &silent, nullptr);
    if (grabber.pts.Count() == 0) return;
    for (int i = 0; i < grabber.pts.Count(); ++i) {
        const SplinePoint* sp = grabber.pts[i];
        if (!sp) continue;
        StrokePoint q = MakeStrokePoint(sp->pt2D[0], sp->pt2D[1]);
        for (int a = 0; a < 3; ++a) q.SpacePos[a] = sp->SpacePos[a];
        q.Radius = sp->Radius;
        q.OnSurface = sp->OnSurface;
        q.Sharp = sp->Sharp;
        q.BSpline = sp->BSpline;
        q.LastPoint = sp->LastPoint;
        StrokePointList.Add(q);
    }
    ShapeState().present = true;
}

void WriteSplineUndo() {
    FILE_WriteBinStream out(scene::NextUndoFileName(), false);
    out.WriteDWORD(int(kSplineUndoTag));
    WriteSplineText(out);
    scene::PushUndoChunk(out);
}

uint32_t SelCurveUndo::GetTag() { return kSplineUndoTag; }

void SelCurveUndo::Apply(BinStream& stream) {
    WriteSplineUndo();  // the points as they are now, for the way back
    ReadSplineText(stream);
}

void AddToolUndoMakers() { scene::AddUndoMaker(new SelCurveUndo()); }

bool PrepareToolInput(scene::ToolInput event) {
    switch (event) {
    case scene::ToolInput::LeftDoubleClick: return StrokeShapeDoubleClick();
    case scene::ToolInput::RightDown: return SplinePointRightClick();
    case scene::ToolInput::LeftUp: return StrokeShapeRelease();
    case scene::ToolInput::PointerMove: return StrokeShapeMove();
    default: return false;
    }
}

bool LeftDownFallback() { return StrokeShapePress(); }

void SplineCentroid(float out[2]) {
    out[0] = out[1] = 0;
    const int n = StrokePointList.Count();
    if (n == 0) return;
    double x = 0, y = 0;
    for (const StrokePoint& q : StrokePointList) x += q.pt2D[0], y += q.pt2D[1];
    out[0] = float(x / n);
    out[1] = float(y / n);
}

}  // namespace paint
