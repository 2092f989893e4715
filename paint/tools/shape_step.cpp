// The per-frame stroke-shape step of the tool base: moving a shape while
// Space is held, typed sizes on a Space tap, starting rectangles and circles,
// closing a lasso or spline on its first point, dropping an idle contour,
// finishing a shape into the current tool, and the recent store file picked
// in an options panel.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/startup/app_main.h"
#include "app/input/input_boxes.h"
#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "paint/tools/basic_tool.h"
#include "paint/pens/selection_shapes.h"
#include "paint/tools/spline_panel.h"
#include "paint/tools/store_files.h"
#include "paint/tools/stroke_shapes.h"
#include "ui/commands/pen_modes.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "retopo/uv/transform_control.h"
#include "scene/model/app_frame.h"
#include "ui/panels/panels.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"

namespace paint {

namespace {

// A contour is dropped once the left button has been up for more than this many milliseconds.
constexpr uint32_t kContourIdleMs = 500;
constexpr uint32_t kCloseMarkerFill = 0x8000FF00, kCloseMarkerOutline = 0xFF00FF00;

// A value offered at the pointer; true with the accepted number. A text
// without a leading number counts as 0.
bool OfferValue(const float pointer[2], const char* format, float value, float* out) {
    char buffer[app::kInputTextBoxSize];
    std::snprintf(buffer, sizeof buffer, format, double(value));
    // The pointer's y counts from the bottom and the text box's from the top, so y is flipped:
    // with a height of 600, a pointer at y 100 puts the box at 500. When the box returns false,
    // the output value is left untouched.
    const float* screen = ui::ScreenRect();
    const float height = screen[3] > 0 ? screen[3] : 0.0f;
    if (!app::InputTextBox(int(pointer[0]), int(height - pointer[1]), buffer)) return false;
    *out = float(std::atof(buffer));
    return true;
}

// The reference painter is offered the area first; only when it declines does the active tool get
// a dab with the same x, y, width and height.
void ApplyArea(const float area[4]) {
    if (!ReferencePainterTakesArea(area)) GetActiveTool()->DoDab(area[0], area[1], area[2], area[3]);
}

// The Space tap: a typed size for circles and rectangles, a typed value for
// the spline's transform handle. True when a circle or rectangle value was
// accepted (the frame ends with it).
bool SpaceTap(const float pointer[2]) {
    StrokeShapeState& s = ShapeState();
    // In an orthographic view sizes are offered and read in model units, otherwise in pixels.
    const bool units = ui::OrthographicView;
    const float upp = GetUnitsPerPixel();
    float value = 0;
    if (ShapeMode == kShapeCircle) {
        const float r = s.radii[0];
        // The number offered is the diameter, not the radius. At 0.02 units per pixel a radius of
        // 50 pixels is offered as 2; typing 3 gives 3 / 0.02 / 2 = 75 pixels.
        if (!OfferValue(pointer, "%.04f", units ? 2 * r * upp : 2 * r, &value)) return false;
        const float radius = units && upp > 0 ? value / upp / 2 : value / 2;
        s.radii[0] = s.radii[1] = radius;
        s.applyArea[0] = s.centre[0] - radius, s.applyArea[1] = s.centre[1] - radius;
        s.applyArea[2] = s.applyArea[3] = 2 * radius;
        ApplyArea(s.applyArea);
        return true;
    }
    if (ShapeMode == kShapeRectangle) {
        const float old = s.rect[2];
        if (!OfferValue(pointer, "%.04f", units ? old * upp : old, &value)) return false;
        float w = units && upp > 0 ? value / upp : value;
        // The height follows the width in proportion: a 200 by 100 rectangle typed as 300 becomes
        // 300 by 150. With an old width of zero there is no proportion to keep, so the result is a
        // square.
        s.rect[3] = old != 0 ? s.rect[3] * w / old : w;
        s.rect[2] = w;
        // A negative size is turned positive by moving the corner: x 100 with width -40 becomes x
        // 60 with width 40. The covered area stays the same.
        if (s.rect[2] < 0) s.rect[0] += s.rect[2], s.rect[2] = -s.rect[2];
        if (s.rect[3] < 0) s.rect[1] += s.rect[3], s.rect[3] = -s.rect[3];
        for (int i = 0; i < 4; ++i) s.applyArea[i] = s.rect[i];
        ApplyArea(s.applyArea);
        return true;
    }
    // Typed values need a spline in transform mode with the pointer on a rotate or scale handle;
    // the move handle takes none.
    const bool splineShape = ShapeMode == kShapeSpline || (StrokeMode == kStrokeModeSplineEx && ShapeMode != 0);
    if (splineShape && s.transformMode && s.handleUnder != retopo::kHandleNone &&
        s.handleUnder != retopo::kHandleMove) {
        const bool rotate = s.handleUnder == retopo::kHandleRotate;
        // The box starts at the neutral value, 0 for an angle and 1 for a scale, so accepting it
        // as it stands asks for no change.
        if (!OfferValue(pointer, "%.02f", rotate ? 0.0f : 1.0f, &value)) return false;
        float centre[2];
        SplineCentroid(centre);
        float sx = 1, sy = 1, angle = 0;
        if (rotate) angle = value;
        // The uniform scale handle sets both factors; the X and Y handles leave the other one at
        // 1.
        if (s.handleUnder == retopo::kHandleScale || s.handleUnder == retopo::kHandleScaleX) sx = value;
        if (s.handleUnder == retopo::kHandleScale || s.handleUnder == retopo::kHandleScaleY) sy = value;
        const comms::cMat3 m = retopo::MakeScreenTransform(centre[0], centre[1], 0, 0, sx, sy, angle);
        for (StrokePoint& q : StrokePointList) {
            retopo::TransformScreenPoint(m, q.pt2D[0], q.pt2D[1]);
            q.OnSurface = 0;
        }
    }
    // Also reached after a spline transform, so the caller carries on with the frame and handles
    // the changed points like any others.
    return false;
}

}  // namespace

// Runs once per frame on the state kept in ShapeState(). The pointer is compared with that of the
// last frame, the difference moves the shape, and then the switch starts, tracks or closes it. A
// finished shape is only flagged there and applied at the end, from applyArea.
void StrokeShapeStep() {
    StrokeShapeState& s = ShapeState();
    BasicTool* tool = GetActiveTool();
    float p[2];
    ShapePointer(p);
    const bool mode20 = StrokeMode == kStrokeModeSplineEx;

    // 1. The end of a move-drag; a tap of Space offers a value.
    if (s.moveDrag && (!app::IsKeyPressed(kKeySpace) || (ShapeMode == kShapeNone && !mode20))) {
        // Movement during the hold is what tells a drag from a tap: only a hold that moved nothing
        // goes on to SpaceTap.
        s.moveDrag = false;
        if (ShapeMode != kShapeNone && !s.movedDuringDrag && SpaceTap(p)) {
            // This return skips the update further down, so the pointer is stored here; otherwise
            // the next frame would measure its movement from an older position.
            s.lastPointer[0] = p[0], s.lastPointer[1] = p[1];
            return;
        }
    }
    // 2. Moving.
    if (!s.lastPointerTaken) {
        // On the first call there is no earlier pointer, so the current one is taken and the first
        // difference is zero instead of a jump.
        s.lastPointer[0] = p[0], s.lastPointer[1] = p[1];
        s.lastPointerTaken = true;
    }
    const float dx = p[0] - s.lastPointer[0], dy = p[1] - s.lastPointer[1];
    const bool moved = dx != 0 || dy != 0;
    // Movement counts only when there is something to move: stored points, or a shape described by
    // a rectangle or by centre and radii.
    if (s.moveDrag && moved &&
        (StrokePointList.Count() > 0 || ShapeMode == kShapeSquare || ShapeMode == kShapeEllipse ||
         ShapeMode == kShapeRectangle || ShapeMode == kShapeCircle))
        s.movedDuringDrag = true;
    // This moves the stored points only; rectangles and circles are shifted by the same difference
    // in their own cases below.
    if (s.moveDrag && (ShapeMode != kShapeNone || mode20) && moved) {
        for (StrokePoint& q : StrokePointList) {
            q.pt2D[0] += dx, q.pt2D[1] += dy;
            q.OnSurface = 0;
        }
    }
    // Updated on frames without a drag too, so a drag that begins later starts from the current
    // position.
    s.lastPointer[0] = p[0], s.lastPointer[1] = p[1];

    // 3. Capability.
    if (!tool->AllowsAreaStrokes()) ShapeMode = kShapeNone;
    // The extended spline mode runs the step whatever the tool allows, even though ShapeMode may
    // just have been cleared.
    const bool run = (tool->AllowsAreaStrokes() && !tool->HandlesSplineStroke() && ShapeMode != kShapeNone) || mode20;
    bool finished = false;
    if (!run) {
        BuildSplinePanel(false);
    } else {
        // 4. The shape step.
        // Outside the free view area only a press the program holds counts.
        const bool down = PointerOverViewport(p) ? app::IsKeyPressed(1) : app::GetHeldLeftButton();
        // Refreshed while the button is held, so the contour's idle time counts from the last held
        // frame.
        if (down) s.lastLeftTime = app::Ticks();
        DrawStrokeHelpers(nullptr, kShapeLineColour);
        if (!app::IsNavigatingView()) {
            // The extended spline mode is handled as a spline whatever ShapeMode holds.
            const int shape = mode20 ? kShapeSpline : ShapeMode;
            switch (shape) {
            case kShapeSquare:
            case kShapeRectangle:
                if (s.moveDrag) s.rect[0] += dx, s.rect[1] += dy;
                // Only the first held frame sets the rectangle here; once present is set, this
                // block is skipped.
                if (!s.present && down) {
                    float start[2];
                    ShapeStartPointer(start);
                    s.rect[0] = start[0], s.rect[1] = start[1];
                    float w = p[0] - start[0], h = p[1] - start[1];
                    // Both sides take the shorter length and keep their own direction. A drag of
                    // -30 by 50 gives -30 by 30; the height is taken from the width already
                    // changed.
                    if (ShapeMode == kShapeSquare) w = std::copysign(std::min(std::fabs(w), std::fabs(h)), w),
                                                   h = std::copysign(std::fabs(w), h);
                    s.rect[2] = w, s.rect[3] = h;
                    s.present = true;
                }
                break;
            case kShapeLasso:
            case kShapeContour:
            case kShapeSpline: {
                // With the button up for too long the contour is forgotten, and the present test
                // that follows then ends the case.
                if (shape == kShapeContour && !down && app::Ticks() - s.lastLeftTime > kContourIdleMs) {
                    s.present = false;
                    StrokePointList.NValues = 0;
                }
                if (!s.present) break;
                // The pointer joins the list as a temporary last point so that the bounds include
                // it. It must be popped again before the points are counted for closing, or it
                // would stay in the stroke.
                StrokePoint band = MakeStrokePoint(p[0], p[1]);
                band.Radius = ui::opt::GeneralPen.PenRadius;
                StrokePointList.Add(band);
                float lo[2] = {100000, 100000}, hi[2] = {-100000, -100000};
                for (const StrokePoint& q : StrokePointList)
                    for (int a = 0; a < 2; ++a)
                        lo[a] = std::fmin(lo[a], q.pt2D[a]), hi[a] = std::fmax(hi[a], q.pt2D[a]);
                // The margin widens the bounds on all four sides, so each size grows by twice its
                // value. Points from (100, 50) to (180, 90) with a margin of 10 give x 90, y 40,
                // width 100, height 60.
                const float m = MaskBorderMargin();
                s.applyArea[0] = lo[0] - m, s.applyArea[1] = lo[1] - m;
                s.applyArea[2] = hi[0] - lo[0] + 2 * m, s.applyArea[3] = hi[1] - lo[1] + 2 * m;
                StrokePointList.Pop();
                const bool splineOutsideAdd = shape == kShapeSpline && !s.addMode;
                // Closing needs at least two stored points, and a spline must be in add mode; the
                // extended spline mode is never closed here.
                if (StrokePointList.Count() >= 2 && !splineOutsideAdd && !mode20) {
                    const StrokePoint& first = StrokePointList[0];
                    const float ex = p[0] - first.pt2D[0], ey = p[1] - first.pt2D[1];
                    // Compares squared distances, so kLassoCloseSq is the square of the closing
                    // radius.
                    if (ex * ex + ey * ey < kLassoCloseSq) {
                        ui::FillRect(first.pt2D[0] - 4, first.pt2D[1] - 4, 8, 8, kCloseMarkerFill);
                        const float frame[4] = {first.pt2D[0] - 4, first.pt2D[1] - 4, 8, 8};
                        ui::DrawRectFrame(frame, 0, kCloseMarkerOutline);
                        // A contour shows the marker as well, but a press on it finishes only a
                        // lasso or a spline.
                        if (down && (shape == kShapeLasso || shape == kShapeSpline)) {
                            if (shape == kShapeSpline) {
                                // A spline can bulge beyond its control points, so the area is
                                // measured again on the sampled closed curve.
                                StrokePointList_t curve;
                                SampleSplineStroke(curve, true, false, 0, true);
                                lo[0] = lo[1] = 100000, hi[0] = hi[1] = -100000;
                                for (const StrokePoint& q : curve)
                                    for (int a = 0; a < 2; ++a)
                                        lo[a] = std::fmin(lo[a], q.pt2D[a]), hi[a] = std::fmax(hi[a], q.pt2D[a]);
                                // If sampling gave no points, the limits keep their reversed start
                                // values and the bounds of the control points stay in use.
                                if (hi[0] >= lo[0]) {
                                    s.applyArea[0] = lo[0] - m, s.applyArea[1] = lo[1] - m;
                                    s.applyArea[2] = hi[0] - lo[0] + 2 * m, s.applyArea[3] = hi[1] - lo[1] + 2 * m;
                                }
                            }
                            s.present = false;
                            finished = true;
                        }
                    }
                }
                break;
            }
            case kShapeEllipse:
            case kShapeCircle:
                if (s.moveDrag) s.centre[0] += dx, s.centre[1] += dy;
                if (!s.present && down) {
                    ShapeStartPointer(s.centre);
                    s.radii[0] = std::fabs(p[0] - s.centre[0]), s.radii[1] = std::fabs(p[1] - s.centre[1]);
                    // A circle takes the larger of the two distances: 30 across and 40 up give a
                    // radius of 40.
                    if (ShapeMode == kShapeCircle) s.radii[0] = s.radii[1] = std::max(s.radii[0], s.radii[1]);
                    s.present = true;
                }
                break;
            default: break;
            }
        }
        comms::RenderSystem::FlushAll();
    }
    // 6. Apply a finished shape.
    if (finished) {
        float* a = s.applyArea;
        // The centre comes out the same before or after the sizes are made positive: x 100 with
        // width -40 gives 80, and so does x 60 with width 40.
        SetStrokeCentre(a[0] + a[2] / 2, a[1] + a[3] / 2);
        if (a[2] < 0) a[0] += a[2], a[2] = -a[2];
        if (a[3] < 0) a[1] += a[3], a[3] = -a[3];
        SetReferenceDepthFromPick();
        ApplyArea(a);
        // The points stay in the list while the area is applied and are dropped only afterwards.
        StrokePointList.NValues = 0;
    }
    // 7. The recent store file picked in an options panel.
    LoadPickedStoreFile();
}

void CheckStrokeMode() { ui::EnsurePenModeAvailable(); }

// The paint model is refreshed before the shape step, so a shape finished in this frame is applied
// after that refresh. The pen mode is checked last, once the step has made its own changes to
// ShapeMode.
void ToolFrameHooks() {
    BasicTool* tool = GetActiveTool();
    if (tool->DrawsSceneNow()) scene::RefreshPaintModel();
    StrokeShapeStep();
    CheckStrokeMode();
}

}  // namespace paint
