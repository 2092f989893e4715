/*
 * Holds the state of the running stroke and advances it dab by dab. ApplyPenDab takes the scene's
 * pen hit, shifts the finished segment into the history, stores the new end point and updates the
 * symmetric copies. SetupStrokeCurve turns the end points and the reference point into curve
 * coefficients, which StrokeCurvePoint and the geometry functions read, so it must run again after
 * those points change. The line preview borrows the same global state and puts it back. EndStroke
 * then records the undo step.
 */
#include "paint/strokes/stroke_state.h"

#include "paint/strokes/frame_stroke.h"

#include <algorithm>
#include <cmath>

#include "comms/core/half.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/spline_points.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/tool_registry.h"
#include "retopo/tool/topo_symm_tool.h"
#include "scene/picks/cursor_pick.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"
#include "scene/picks/ray_tests.h"
#include "scene/file/paint_undo.h"
#include "scene/file/undo_store.h"
#include "ui/panels/panels.h"

namespace paint {

using comms::cVec3;

StrokeState::StrokeState() {
    // The slots are indexed by mirror bits: 1 for x, 2 for y and 4 for z.
    for (int i = 0; i < 8; ++i) {
        CopyPrev[i] = CopyCur[i] = CopyCentre[i] = CopyNormal[i] = CopyRef[i] = cVec3(0, 0, 0);
    }
}

StrokeState Stroke;

int StrokeMode = 0;
int ShapeMode = 0;
int SymmetryFlags = 0;
int SymmetryMode = 0;
cVec3 SymmetryCentre{0, 0, 0};
cVec3 SymmetryDefaultCentre{0, 0, 0};
float SymmetryBox[6] = {0, 0, 0, 0, 0, 0};
int StrokeSeed = 0;
float PenPressure = 1;
bool FixedStrokeSmoothing = false;
// The pen radius is the option itself, so that every reader sees what the
// pen panel and the presets set.
float& PenRadius = ui::opt::GeneralPen.PenRadius;
bool PenDown = false;
float BrushRadius = 0;
int ProjectionMode = 0;
float StrokeAnchor[2] = {0, 0};
// Holds no points of its own: every access reads DabList, so changes to the dabs show up at once.
const BrushPathView BrushPath;

BrushPathPoint BrushPathView::iterator::operator*() const { return {d_->Radius, d_->Center}; }
size_t BrushPathView::size() const { return size_t(DabList.Dabs.Count()); }
BrushPathPoint BrushPathView::operator[](size_t i) const {
    // The point is built on the fly and returned by value; changing it does not alter the dab.
    const BrushDab& d = DabList.Dabs[int(i)];
    return {d.Radius, d.Center};
}
BrushPathView::iterator BrushPathView::begin() const { return iterator(DabList.Dabs.begin()); }
BrushPathView::iterator BrushPathView::end() const { return iterator(DabList.Dabs.end()); }

const StrokeModeEntry kStrokeModeEntries[19] = {
    {"PENPRESS_DEFAULT", 0, 0},      {"PENPRESS_SOFT", 1, 0},          {"PENPRESS_DOUBLESOFT", 7, 0},
    {"PENPRESS_MIDDLENARROW", 8, 0}, {"PENPRESS_CONSTANT", 2, 0},      {"PENPRESS_POINTS", 3, 0},
    {"PENPRESS_LINES", 4, 0},        {"PENPRESS_CURVES", 5, 0},        {"PENPRESS_CURVES_EX", 20, 0},
    {"PENPRESS_PREVIEW", 6, 0},      {"PENPRESS_MOVE_PREVIEW", 11, 0}, {"DRAW_BY_RECT_HINT", 0, 11},
    {"DRAW_BY_SQUARE_HINT", 0, 1},   {"DRAW_BY_LASSO_HINT", 0, 2},     {"DRAW_CONTOUR_HINT", 0, 3},
    {"DRAW_BY_CIRCLE_HINT", 0, 14},  {"DRAW_BY_ROUND_HINT", 0, 4},     {"DRAW_BY_SPLINE_HINT", 0, 5},
    {"DRAW_BY_SRC_POLY", 9, 0},
};

void ResetStrokeState() {
    // Also drops the pick and scene pointers of the last stroke. SymmetryDefaultCentre,
    // SymmetryBox and the pen radius option keep their values.
    Stroke = StrokeState();
    StrokeMode = ShapeMode = SymmetryFlags = SymmetryMode = StrokeSeed = 0;
    SymmetryCentre = cVec3(0, 0, 0);
    PenPressure = 1;
    FixedStrokeSmoothing = false;
    DabList.Clear();
    PenDown = false;
    BrushRadius = 0;
    ProjectionMode = 0;
    StrokeAnchor[0] = StrokeAnchor[1] = 0;
    ResetRunningStroke();
    DabRadiusFactor() = 1;
}

void ReadPickStrokeState(scene::PickStrokeState& out) {
    out.penDown = PenDown;
    out.pressure = PenPressure;
    out.projectionMode = ProjectionMode;
    out.strokeMode = StrokeMode;
    out.anchor[0] = StrokeAnchor[0];
    out.anchor[1] = StrokeAnchor[1];
    out.brushRadius = BrushRadius;
}

// At t = 0 this is PrevPoint and at t = 1 CurPoint, because SetupStrokeCurve makes A + C equal the
// chord. It is meaningful only after a set-up that left CurveMode true.
cVec3 StrokeCurvePoint(float t) { return Stroke.PrevPoint + Stroke.CurveA * t + Stroke.CurveC * (t * t); }

// ---------------------------------------------------------------- smoothing profile

namespace {

struct ProfilePoint {
    float x, y;
};

// Monotone cubic interpolation through the eight control points: each span
// stays between its end values, flat spans stay flat.
class SmoothingProfile {
public:
    SmoothingProfile() {
        static const ProfilePoint points[kCount] = {{0, 0.49f},     {0.075f, 0.56f}, {0.1f, 0.87f},
                                                    {0.4f, 0.87f},  {0.71f, 0.87f},  {0.76f, 0.42f},
                                                    {0.83f, 0.026f}, {1, 0.06f}};
        for (int i = 0; i < kCount; ++i) p_[i] = points[i];
        float delta[kCount - 1];
        // The x values must strictly increase, or this divides by zero.
        for (int i = 0; i < kCount - 1; ++i) delta[i] = (p_[i + 1].y - p_[i].y) / (p_[i + 1].x - p_[i].x);
        slope_[0] = delta[0];
        slope_[kCount - 1] = delta[kCount - 2];
        for (int i = 1; i < kCount - 1; ++i)
            slope_[i] = delta[i - 1] * delta[i] <= 0 ? 0 : (delta[i - 1] + delta[i]) * 0.5f;
        for (int i = 0; i < kCount - 1; ++i) {
            // A flat span needs zero slope at both ends, otherwise the cubic would bulge above or
            // below it.
            if (delta[i] == 0) {
                slope_[i] = slope_[i + 1] = 0;
                continue;
            }
            const float a = slope_[i] / delta[i], b = slope_[i + 1] / delta[i];
            const float h = a * a + b * b;
            // Slopes outside a circle of radius 3, measured relative to the span's own slope,
            // could overshoot. In the first span a is 1 and b about 7.14, so k is about 0.416 and
            // the slope at x = 0.075 drops from 6.67 to about 2.77.
            if (h > 9) {
                const float k = 3 / std::sqrt(h);
                slope_[i] = k * a * delta[i];
                slope_[i + 1] = k * b * delta[i];
            }
        }
    }
    float operator()(float f) const {
        f = std::clamp(f, 0.0f, 1.0f);
        // The search stops at the last span, so i + 1 stays a valid index even for f = 1.
        int i = 0;
        while (i < kCount - 2 && f > p_[i + 1].x) ++i;
        const float h = p_[i + 1].x - p_[i].x, s = (f - p_[i].x) / h;
        const float s2 = s * s, s3 = s2 * s;
        // The four cubic Hermite weights. At s = 0 they leave the left value and at s = 1 the
        // right one, so neighbouring spans join. An input of 0.5 falls in the flat span and gives
        // 0.87.
        return (2 * s3 - 3 * s2 + 1) * p_[i].y + (s3 - 2 * s2 + s) * h * slope_[i] +
               (-2 * s3 + 3 * s2) * p_[i + 1].y + (s3 - s2) * h * slope_[i + 1];
    }

private:
    static constexpr int kCount = 8;
    ProfilePoint p_[kCount];
    float slope_[kCount];
};

}  // namespace

void BeginStrokeSymmetryPass(int h) { BeginSymmetryPass(h); }
void EndStrokeSymmetryPass(int h) { EndSymmetryPass(h); }

namespace {

// Steps of one symmetric copy h with its new mirrored centre m and normal n.
void UpdateCopy(scene::PaintScene& scene, int h, cVec3 m, const cVec3& n, bool writeNormal) {
    // The caller passes the mirrored pen point and normal; the ray cast replaces that point,
    // starting from the face under the pen.
    StrokeState& s = Stroke;
    int face = s.Pick ? s.Pick->Face : scene.PenHit.Face;
    m = scene.RayCast(m, n, &face);
    // The curve set-up must run between the Begin and End calls and before the Copy arrays are
    // shifted below, since it works on the segment just finished.
    BeginSymmetryPass(h);
    SetupStrokeCurve();
    // The tangent reference of the copy's next segment: the point just before
    // the end of the copy's finished segment, as for the main path.
    const cVec3 r = s.CurveMode ? StrokeCurvePoint(0.99f) : s.PrevPoint;
    s.CopyFace[h] = face;
    EndSymmetryPass(h);
    s.CopyRef[h] = r;
    s.CopyPrevStripOffset[h] = s.CopyStripOffset[h];
    // The old end has to become the start before CopyCur is overwritten.
    s.CopyPrev[h] = s.CopyCur[h];
    s.CopyCur[h] = m;
    if (writeNormal) s.CopyNormal[h] = n;
    s.CopyCentre[h] = (s.CopyPrev[h] + s.CopyCur[h]) * 0.5f;
}

}  // namespace

float CurveSmoothingProfile(float f) {
    static const SmoothingProfile profile;
    // Clamping lets NaN through, and the interpolation would then return NaN as well.
    if (std::isnan(f)) f = 0;
    return profile(f);
}

// ---------------------------------------------------------------- curve set-up

void SetupStrokeCurve() {
    StrokeState& s = Stroke;
    // Updated before the early return, because RadiusAt needs this limit for straight segments
    // too.
    s.MaxRadius = std::max(s.Radius, s.PrevRadius);
    if (StrokeMode == kStrokeLines || !GetActiveTool()->ToolAllowsCurves()) {
        s.CurveMode = false;
        return;
    }
    if (StrokeMode == kStrokeCurves) {
        s.Smoothing = 1;
    } else {
        const cVec3 u1 = (s.PrevPoint - s.History2).Normalized();
        const cVec3 u2 = (s.PrevPoint - s.History1).Normalized();
        const cVec3 u3 = (s.CurPoint - s.PrevPoint).Normalized();
        // The smaller cosine picks the sharper of the turns against the two earlier points, and
        // the clamp keeps acos in its domain. f runs from about 0 for straight motion to about 1
        // for a reversal: a right angle to both gives 0.5 and a smoothing of 0.87.
        const float c = std::clamp(std::min(u3.Dot(u2), u3.Dot(u1)), -0.9999f, 0.9999f);
        float f = std::clamp(std::fabs(std::acos(c)) / 3.1415927f, 0.0f, 1.0f);
        const cVec3 turnNow = cVec3::Cross(s.CurPoint - s.PrevPoint, s.PrevPoint - s.History1);
        const cVec3 turnBefore = cVec3::Cross(s.PrevPoint - s.History1, s.History1 - s.History2);
        // Opposite turn directions mean the path has changed the side it bends to. It is then
        // treated like straight motion, with a smoothing of 0.49.
        if (turnNow.Dot(turnBefore) < 0) f = 0;
        s.Smoothing = std::max(CurveSmoothingProfile(f), 0.1f);
    }
    s.CurveB = s.CurPoint - s.PrevPoint;
    const float b = s.CurveB.Length();
    // RefPoint lies just before the end of the previous segment, so this vector carries that
    // segment's end direction into the new one.
    s.CurveA = s.PrevPoint - s.RefPoint;
    const float a = s.CurveA.Length();
    if (b > 0 && a > 0.001f && FixedStrokeSmoothing) s.Smoothing = 0.5f;
    // Cleared before the tests, so a missing tangent or a chord shorter than 4 units leaves a
    // straight segment.
    s.CurveMode = false;
    if (a == 0 || b < 4 || a < 0.0001f) return;
    // Keeps the tangent's direction and sets its length to chord times smoothing. For a chord of
    // 10 and smoothing 0.5, A is 5 long and CurveASq is 25.
    s.CurveA *= (b / a) * s.Smoothing;
    s.CurveASq = b * b * s.Smoothing * s.Smoothing;
    s.CurveC = s.CurveB - s.CurveA;
    s.CurveDen = 2 * s.CurveC.LengthSq();
    // C is zero when A already equals the chord. The curve is then a straight line, and dividing
    // by CurveDen would fail.
    if (s.CurveDen > 0) {
        s.CurveLin = 3 * s.CurveC.Dot(s.CurveA) / s.CurveDen;
        s.CurveMode = true;
    }
}

float RadiusAt(float t, bool clamp) {
    const StrokeState& s = Stroke;
    if (s.SpotMode) return s.Radius;
    float r = s.PrevRadius + (s.Radius - s.PrevRadius) * t;
    if (clamp) {
        if (r < 1e-10f) r = 1e-10f;
        // Matters for a t outside 0..1: radii 10 to 20 at t = 1.5 give 25, cut back to a MaxRadius
        // of 20. That limit dates from the last SetupStrokeCurve.
        if (r > s.MaxRadius) r = s.MaxRadius;
    }
    return r;
}

// ---------------------------------------------------------------- dab placement

void ApplyPenDab(scene::PaintScene& scene, float radius) {
    StrokeState& s = Stroke;
    BasicPenShape* pen = CurrentPen;

    s.PrevPressureScale = s.PressureScale;
    s.PressureScale = 1;
    if (radius < s.MinRadius) {
        // A radius below the minimum is turned into reduced pressure: 2 against a minimum of 4
        // gives a scale of 0.5 and a radius of 4.
        s.PressureScale = radius / s.MinRadius;
        radius = s.MinRadius;
    }
    // The radius may at most halve between dabs, so a request of 5 after 40 gives 20.
    if (radius < s.PrevRadius / 2) radius = s.PrevRadius / 2;
    if (pen && pen->UseSpacing) pen->DrawBySpots = false;
    comms::RandomSeed(StrokeSeed);

    scene::SurfacePick& pick = scene.PenHit;
    if (!pick.Hit) {
        // Clearing the pick makes the next hit start a new segment rather than connect across the
        // gap.
        s.Pick = nullptr;
        return;
    }
    if (pick.TextureHit) SetUVWrapOrigin(scene, pick.U, pick.V, 0);
    s.Scene = &scene;
    const cVec3 hit = pick.Point;

    cVec3 a = hit, b = s.PrevPoint;
    WorldToScreenClipped(a);
    WorldToScreenClipped(b);
    // The pen has hardly moved in the window. Returning before the history shift keeps
    // near-duplicate points from spoiling the stored directions.
    if (a.Distance(b) < 0.05f && !s.NewPath) {
        s.CurPoint = s.PrevPoint = hit;
        s.Radius = s.PrevRadius = radius;
        return;
    }

    if (!s.Pick || s.SegmentBreak || s.NewPath) {
        // Both ends start at the hit. With RefPoint equal to PrevPoint there is no tangent, so
        // this segment cannot become a curve.
        s.PrevPoint = hit;
        s.History2 = s.History1;
        s.History1 = s.PrevPoint;
        s.RefPoint = s.PrevPoint;
        s.PrevRadius = radius;
    } else {
        // Must run while the old end points are in place: RefPoint is then taken at 0.99 of the
        // finished curve, and the assignments after it shift each point before its source is
        // overwritten.
        SetupStrokeCurve();
        s.History2 = s.History1;
        s.History1 = s.PrevPoint;
        s.RefPoint = s.CurveMode ? StrokeCurvePoint(0.99f) : s.PrevPoint;
        s.PrevPoint = s.CurPoint;
        s.PrevRadius = s.Radius;
    }
    s.Pick = &pick;
    s.NewPath = false;
    s.CurPoint = hit;
    s.SpotMode = StrokeMode == kStrokeSpots || (StrokeMode < kStrokeSpots && pen && pen->DrawBySpots && !pen->UseSpacing);
    s.Radius = radius;
    s.Centre = s.SpotMode ? s.CurPoint : (s.PrevPoint + s.CurPoint) * 0.5f;
    s.PrevStripOffset = s.StripOffset;
    s.DabNormal = s.PenNormal;
    // A dab on the same point keeps the previous direction, as there is no motion to normalize.
    if (s.CurPoint != s.PrevPoint) s.Direction = (s.CurPoint - s.PrevPoint).Normalized();

    if (SymmetryFlags != 0 && SymmetryMode != -1) {
        int passes[7];
        const int count = SymmetryPassOrder(SymmetryFlags, SymmetryMode, passes);
        for (int c = 0; c < count; ++c) {
            const int h = passes[c];
            const cVec3 sign(h & 1 ? -1.0f : 1.0f, h & 2 ? -1.0f : 1.0f, h & 4 ? -1.0f : 1.0f);
            cVec3 m = hit - SymmetryCentre;
            // Mirrors about SymmetryCentre. For h = 5 the signs are (-1, 1, -1), so with centre
            // (10, 0, 0) the hit (12, 3, 4) becomes (8, 3, -4). The normal is a direction and gets
            // the signs without the centre.
            m.MulComponents(sign);
            m += SymmetryCentre;
            cVec3 n = s.PenNormal;
            n.MulComponents(sign);
            UpdateCopy(scene, h, m, n, true);
        }
    } else if (SymmetryMode == -1) {
        // The custom symmetry: the topological symmetry's mirror map of the
        // face under the pen; a face that is no paired quad has no copy.
        retopo::MirrorMap map;
        if (map.BuildForFaceUnderPointer(scene)) {
            const cVec3 m = map.MapPoint(hit);
            cVec3 n = map.MapDirection(hit, s.PenNormal);
            n.Normalize();
            // The custom symmetry uses slot 1 and leaves CopyNormal as it was. If no map can be
            // built, that slot keeps its earlier values.
            UpdateCopy(scene, 1, m, n, false);
        }
    }
}

// ---------------------------------------------------------------- stroke end

void EndStroke() {
    if (Stroke.Scene) scene::ClearDisplacedVertices(*Stroke.Scene);
    // The undo step is pushed even when no dab has set a scene; the clean-up around it needs one.
    scene::AppScene.PushSurfaceUndoStep();
    if (Stroke.Scene) Stroke.Scene->LayerListXml.Set("");  // the pending layer-list text
}

void DrawLinePreview(float x, float y, float z, int fixedPoints) {
    if (fixedPoints < 1) return;
    constexpr uint32_t kYellow = 0xFFFFFF00u;
    StrokeState& s = Stroke;
    const cVec3 target(x, y, z);
    if (StrokeMode == kStrokeLines) {
        const cVec3 line[2] = {target, s.CurPoint};
        ui::DrawTexturePolyline(line, 2, kYellow);
        return;
    }
    if (StrokeMode != kStrokeCurves) return;
    const cVec3 cur = s.CurPoint, prev = s.PrevPoint, ref = s.RefPoint, history1 = s.History1;
    // Plays through the shift ApplyPenDab would make if the target were clicked, so the preview
    // bends like the real segment. History2 can stay untouched because this stroke mode does not
    // read the history for its smoothing.
    SetupStrokeCurve();
    s.History1 = s.PrevPoint;
    s.RefPoint = s.CurveMode ? StrokeCurvePoint(0.99f) : s.PrevPoint;
    s.PrevPoint = s.CurPoint;
    s.CurPoint = target;
    SetupStrokeCurve();
    if (s.CurveMode) {
        cVec3 points[100];
        for (int i = 0; i < 100; ++i) points[i] = StrokeCurvePoint(float(i) / 100.0f);
        ui::DrawTexturePolyline(points, 100, kYellow);
    } else {
        // PrevPoint is already the last fixed point here because of the shift above, so this must
        // be drawn before the restore.
        const cVec3 line[2] = {s.Scene ? s.Scene->PenHit.Point : target, s.PrevPoint};
        ui::DrawTexturePolyline(line, 2, kYellow);
    }
    s.CurPoint = cur;
    s.PrevPoint = prev;
    s.RefPoint = ref;
    s.History1 = history1;
    // Recomputes the coefficients from the restored points; otherwise later distance queries would
    // measure against the preview curve.
    SetupStrokeCurve();
}

void FreeFaceBufferCache() {}

}  // namespace paint
