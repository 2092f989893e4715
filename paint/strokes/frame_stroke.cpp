#include "paint/strokes/frame_stroke.h"
#include "paint/strokes/smooth_stroke_values.h"

#include <cmath>

#include "app/appmain.h"
#include "app/paintroom_state.h"
#include "app/stroke_state.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/strokes/dab_faces.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"

namespace paint {

int SegmentClicks = 0;

namespace {
bool g_smoothStroke = false;
float g_smoothStrokeAmount = 8;
}  // namespace

bool SmoothStrokeOn() { return g_smoothStroke; }
bool& SmoothStrokeFlag() { return g_smoothStroke; }
float& SmoothStrokeValue() { return g_smoothStrokeAmount; }
float SmoothStrokeAmount() { return g_smoothStrokeAmount; }
void SetSmoothStroke(bool on, float amount) {
    g_smoothStroke = on;
    g_smoothStrokeAmount = amount;
}

bool GetPenShapeRadius(PenShapeRadius* out) {
    if (!CurrentPen) return false;
    if (out) {
        out->minRadiusFraction = CurrentPen->ZeroPressureRadius;
        out->radiusJitter = CurrentPen->RadiusVariation;
        out->jitterFollowsPressure = CurrentPen->RadiusVariationDependsOnPressure;
    }
    return true;
}

void PublishPen(const PenFrame& pen) {
    PenDown = pen.penDown;
    PenPressure = pen.pressureFactor;
    Stroke.PrevPressure = pen.previousFactors[0];
    BrushRadius = pen.effectiveRadius;
}

void ApplyFrameDab() {
    StrokeSeed = app::Frame().strokeSeed;
    if (comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera()) {
        Stroke.ViewDir = camera->forward;
        Stroke.ViewUp = camera->up;
    }
    ApplyPenDab(scene::AppScene, app::StrokeStep().effectiveRadius);
}

void StoreStrokeHit() {
    const scene::PaintScene& sc = scene::AppScene;
    const scene::SurfacePick& hit = sc.PenHit;
    if (!hit.Hit || hit.Face < 0 || hit.Face >= sc.Faces.NValues) return;
    comms::cVec3 sum(0, 0, 0);
    DynArray<int> corners;
    sc.GetFaceCorners(hit.Face, corners);
    for (int i = 0; i < corners.NValues; ++i) {
        const int corner = corners[i];
        if (corner < 0 || corner >= sc.Corners.NValues) continue;
        const uint32_t n = sc.Corners[corner].NormalIndex;
        if (n < uint32_t(sc.Normals.NValues)) sum += sc.Normals[int(n)];
    }
    if (sum.Normalize() > 0 && std::isfinite(sum.x) && std::isfinite(sum.y) && std::isfinite(sum.z))
        Stroke.PenNormal = sum;
}

bool LastDabPoint(float out[3]) {
    if (!Stroke.Scene) return false;
    out[0] = Stroke.CurPoint.x, out[1] = Stroke.CurPoint.y, out[2] = Stroke.CurPoint.z;
    return true;
}

void UpdateStrokeGeometry() { SetupStrokeCurve(); }

// In the first frames without drawing the stroke engine closes the stroke:
// its changes become one undo step (none when nothing changed). Only then:
// an idle frame after an undo would otherwise record the restored faces as
// a new step and lose the redo.
void FinishPlainStroke() {
    const bool* drew = app::PaintRoom().strokeActiveHistory;
    if (drew[0] || drew[1]) EndStroke();
}

void RefreshPenNormal() {
    const comms::cVec3 n = ApplyStrokeOperation();
    if (n.LengthSq() > 0 && std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) Stroke.PenNormal = n;
}

}  // namespace paint
