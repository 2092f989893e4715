#include "paint/pen_shape_hooks.h"

#include "app/input_hooks.h"
#include "app/paintroom_hooks.h"
#include "app/stroke_hooks.h"
#include "paint/paint_hooks.h"
#include "paint/pen_shape.h"
#include "scene/scene_hooks.h"

namespace paint {

namespace {

bool PenShapeCurrent() { return CurrentPen != nullptr; }

bool ZeroPressureRadius(float* out) {
    if (!CurrentPen) return false;
    if (out) *out = CurrentPen->ZeroPressureRadius;
    return true;
}

bool PenShapeRadius(app::stroke_hooks::PenShapeRadius* out) {
    if (!CurrentPen) return false;
    if (out) {
        out->minRadiusFraction = CurrentPen->ZeroPressureRadius;
        out->radiusJitter = CurrentPen->RadiusVariation;
        out->jitterFollowsPressure = CurrentPen->RadiusVariationDependsOnPressure;
    }
    return true;
}

bool PenJitter(float* amount, bool* followsPressure) {
    if (!CurrentPen) return false;
    if (amount) *amount = CurrentPen->Jitter;
    if (followsPressure) *followsPressure = CurrentPen->JitterDependsOnPressure;
    return true;
}

// The pen radius and the current shape's picture size, for the texel density
// of the pen pattern.
bool PenPattern(float* radius, float* sizeS, float* sizeT) {
    if (!CurrentPen) return false;
    float r = 0.0f;
    if (!app::input_hooks::GetPenParam("GeneralPen::PenRadius", &r)) r = 0.0f;
    float s = 0.0f, t = 0.0f;
    CurrentPen->GetPictureSize(&s, &t);
    if (radius) *radius = r;
    if (sizeS) *sizeS = s;
    if (sizeT) *sizeT = t;
    return true;
}

}  // namespace

void InstallPenHooks() {
    paint_hooks::Get().zeroPressureRadius = ZeroPressureRadius;
    app::paintroom_hooks::Get().penShapeCurrent = PenShapeCurrent;
    app::stroke_hooks::Get().penShapeRadius = PenShapeRadius;
    scene::scene_hooks::Table& scene = scene::scene_hooks::Get();
    scene.penJitter = PenJitter;
    scene.penPattern = PenPattern;
}

}  // namespace paint
