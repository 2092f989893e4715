/*
 * Keeps one program-wide set of pressure curves and evaluates them for strokes. The edited flag
 * decides who owns a curve's points: ResetPressureCurves overwrites those without it from the
 * given tool's ranges and leaves valid edited ones alone. Evaluation goes through a smooth curve
 * cached in each PressureCurve, remade when the points no longer match the copy it was built from,
 * so code that changes points need not invalidate anything.
 */
#include "paint/tools/pressure_curves.h"

#include <algorithm>
#include <mutex>

#include "paint/tools/basic_tool.h"
#include "ui/kit/curve.h"
#include "ui/panels/panels.h"

namespace paint {

namespace {

// Built at the first call. The entries are indexed by PressureCurveId, so their order must follow
// that enum.
PressureCurve* Curves() {
    static PressureCurve curves[kPressureCurveCount] = {
        {"RadiusCurve", {}, false}, {"DepthCurve", {}, false},  {"OpacityCurve", {}, false},
        {"SpecCurve", {}, false},   {"SmoothCurve", {}, false},
    };
    return curves;
}

constexpr float kCurveTolerance = 0.01f;

// Takes 1.005 and refuses 1.02; NaN fails both comparisons and is refused too.
bool Inside(float v) { return v >= -kCurveTolerance && v <= 1.0f + kCurveTolerance; }

void DefaultRange(BasicTool& tool, int id, float out[2]) {
    switch (id) {
    case kRadiusCurve: tool.GetRadiusCurveRange(out); break;
    case kDepthCurve: tool.GetDepthCurveRange(out); break;
    case kOpacityCurve: tool.GetOpacityCurveRange(out); break;
    case kSpecularCurve: tool.GetSpecularCurveRange(out); break;
    default: tool.GetSmoothingCurveRange(out); break;
    }
}

}  // namespace

// An id out of range lands on the nearest curve: -1 gives radius, 7 gives smoothing.
PressureCurve& GetPressureCurve(int id) { return Curves()[std::clamp(id, 0, kPressureCurveCount - 1)]; }

bool IsPressureCurveValid(const PressureCurve& curve) {
    if (curve.points.empty()) return false;
    for (const CurvePoint& p : curve.points)
        if (!Inside(p.x) || !Inside(p.y)) return false;
    return curve.points.front().kind == kCurveEndPoint && curve.points.back().kind == kCurveEndPoint;
}

void ResetPressureCurves(BasicTool& tool) {
    // Runs before the rebuilding loop so that a curve losing its flag here gets default points in
    // the same call.
    for (int id = 0; id < kPressureCurveCount; ++id)
        if (!IsPressureCurveValid(Curves()[id])) Curves()[id].edited = false;
    for (int id = 0; id < kPressureCurveCount; ++id) {
        PressureCurve& c = Curves()[id];
        if (c.edited) continue;
        // A range of 0.2 to 1 becomes the points (0, 0.2) and (1, 1).
        float range[2] = {0, 1};
        DefaultRange(tool, id, range);
        c.points.clear();
        c.points.push_back({0.0f, range[0], kCurveEndPoint});
        c.points.push_back({1.0f, range[1], kCurveEndPoint});
        ui::RefreshPressureCurve(id);
    }
}

void ClearPressureCurveEdits() {
    // The points stay as they are until the next ResetPressureCurves replaces them.
    for (int id = 0; id < kPressureCurveCount; ++id) Curves()[id].edited = false;
}

namespace {

bool SamePoints(const std::vector<CurvePoint>& a, const std::vector<CurvePoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].kind != b[i].kind) return false;
    return true;
}

}  // namespace

float EvaluatePressureCurve(const PressureCurve& curve, float p) {
    if (curve.points.empty()) return 0.0f;
    // Strokes read the curves from worker passes too: the remaking and the
    // first table build happen under the lock.
    static std::mutex lock;
    // One lock serves all curves and is held until the return, so GetValue never reads a shape
    // that another thread is remaking here.
    std::lock_guard<std::mutex> hold(lock);
    if (!curve.shape || !SamePoints(curve.points, curve.shapeOf)) {
        if (!curve.shape) curve.shape = std::make_shared<ui::One2DCurve>();
        ui::One2DCurve& c = *curve.shape;
        // The shape object is reused, so its old points go before the new ones are added.
        c.Points.ResetMembers(&c.Points);
        for (const CurvePoint& q : curve.points) c.AddPoint(q.x, q.y, q.kind);
        c.Rebuild();
        // Copied after the rebuild; the next call with the same points then skips the remaking.
        curve.shapeOf = curve.points;
    }
    return curve.shape->GetValue(p);
}

bool CustomRadiusCurve(float p, float* out) {
    const PressureCurve& c = Curves()[kRadiusCurve];
    // On false *out is not written.
    if (!c.edited || !IsPressureCurveValid(c)) return false;
    *out = EvaluatePressureCurve(c, p);
    return true;
}

}  // namespace paint
