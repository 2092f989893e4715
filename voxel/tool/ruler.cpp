/*
 * Measures distances between picked points and estimates how many polygons the merge object will
 * give. RunRulerFrame gathers the input, RulerFrame advances the shared Ruler state and returns
 * what to show, and the drawing then reads both that result and Ruler.start. RunSizeEstimates
 * works apart from the ruler: it picks three box areas, builds a matrix from the volume's axes,
 * stores the estimate and then serves a pending auto-scale. State lives in plain globals without
 * locking, and the ruler detects presses and mode changes by comparing with its previous call.
 */
#include "voxel/tool/ruler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/input/input_queries.h"
#include "comms/io/polymesh.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/kit_services.h"
#include "ui/options/draw2d.h"
#include "ui/kit/localized_text.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/brush/cloth.h"
#include "voxel/brush/volume_pick.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/tool/tool_services.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

RulerState Ruler;
SketchPlaneRecord SketchPlanes[3];
bool AutoScaleRequested = false;

namespace {

constexpr uint32_t kPolylineColour = 0xFF00FFFF;
constexpr uint32_t kFirstPassColour = 0x50FF0000;
constexpr uint32_t kLineColour = 0xFFFF0000;
// The markers are yellow (0xFFFFFF00).
constexpr int kHintMilliseconds = 100;
constexpr float kPointSpacingPixels = 3;
constexpr float kEmptyBox = 10000;

// Takes the point by value because the projection overwrites its argument; the caller's world
// point stays usable for measuring.
cVec3 Screen(cVec3 p) {
    paint::WorldToScreenClipped(p);
    return p;
}

void Clear(DynArray<cVec3>& list) { list.RemoveRange(0, list.Count()); }

const char* Localized(const char* key) {
    const char* t = ui::GetLocalizedText(key);
    return t && *t ? t : key;
}

}  // namespace

// Sub-mode 0 and the polyline modes fall to the default and keep the whole vector. With d = (3, 4,
// 5), sub-mode 4 gives (3, 4, 0): RulerFrame then reports length 5 and, for the dropped part,
// height 5.
cVec3 RulerVector(int subMode, const cVec3& d) {
    switch (subMode) {
        case 1: return {d.x, 0, 0};
        case 2: return {0, d.y, 0};
        case 3: return {0, 0, d.z};
        case 4: return {d.x, d.y, 0};
        case 5: return {0, d.y, d.z};
        case 6: return {d.x, 0, d.z};
        default: return d;
    }
}

// Without a scene the display scale counts as 1. A zero or non-finite scale is left out of the
// division, so the result is the bare product of the two measurement scales.
float RulerUnitFactor() {
    const float scale = scene::CurrentPaintScene ? scene::CurrentPaintScene->DisplayScale : 1.0f;
    const float f = MeasurementScales[0] * MeasurementScales[1];
    if (!(scale != 0) || !std::isfinite(scale)) return f;
    return f / scale;
}

RulerOutput RulerFrame(const RulerInput& in) {
    RulerState& r = Ruler;
    RulerOutput out;
    // The first call adopts the current button and sub-mode as the previous ones, so a button
    // already held does not count as a press.
    if (!r.started) {
        r.started = true;
        r.previousLeft = in.left;
        r.previousSubMode = in.subMode;
    }
    if (in.subMode != r.previousSubMode || in.escape) Clear(r.points);
    const bool press = in.left && !r.previousLeft, release = !in.left && r.previousLeft;
    const bool straight = in.subMode <= 6;
    // Each return after the edge test runs this first. A path that skipped it would see the same
    // press, release or mode change again on the next call.
    auto remember = [&] {
        r.previousLeft = in.left;
        r.previousSubMode = in.subMode;
    };
    // While the button is up the start follows the pick, and a miss keeps the last point found.
    // Holding the button freezes the start, and the distance runs from there to the current pick.
    if (straight && !in.left) {
        if (in.hit) r.start = in.hitPoint;
        remember();
        return out;
    }
    if (!straight && !in.interfaceHoldsInput) {
        if (in.left) {
            if (in.subMode == 9) {
                if (press && in.hit) r.start = in.hitPoint;
            } else {
                // Sub-mode 7 keeps its points between presses, so a new stroke is joined to the
                // end of the last one; sub-mode 8 starts over here.
                if (in.subMode == 8 && press) Clear(r.points);
                if (in.hit) {
                    bool add = r.points.Count() == 0;
                    if (!add) {
                        const cVec3 a = Screen(r.points[r.points.Count() - 1]), b = Screen(in.hitPoint);
                        const float dx = a.x - b.x, dy = a.y - b.y;
                        // Squared pixel distances are compared. An offset of (2, 2) gives 8, not
                        // above 9, and is skipped; (3, 1) gives 10 and is added. The same world
                        // distance therefore yields more points when zoomed in.
                        add = dx * dx + dy * dy > kPointSpacingPixels * kPointSpacingPixels;
                    }
                    if (add) {
                        if (r.points.Count() == 0) r.start = in.hitPoint;
                        r.points.Add(in.hitPoint);
                    }
                }
            }
        } else if (in.subMode == 9) {
            // The trace has to run before the start is moved below, since it still needs the point
            // where the drag began.
            if (release && in.hit) {
                const cVec3 a = Screen(r.start), b = Screen(in.hitPoint);
                const float from[2] = {a.x, a.y}, to[2] = {b.x, b.y};
                TraceSurfacePath(from, to, r.points);
            }
            if (in.hit) r.start = in.hitPoint;
        }
    }
    if (straight && !in.hit) {
        remember();
        return out;
    }
    const cVec3 d = RulerVector(in.subMode, in.hitPoint - r.start);
    out.corner = r.start + d;
    out.measured = true;
    if (straight) {
        out.length = d.Length() * in.unitFactor;
        // The length of what RulerVector left out, from the corner to the picked point; it is 0 in
        // sub-mode 0.
        out.height = (r.start + d - in.hitPoint).Length() * in.unitFactor;
    } else {
        const int step = in.subMode == 9 ? 2 : 1;
        double sum = 0;
        for (int i = 0; i + 1 < r.points.Count(); i += step) {
            sum += r.points[i].Distance(r.points[i + 1]);
            out.segments.Add(r.points[i]);
            out.segments.Add(r.points[i + 1]);
        }
        out.length = float(sum) * in.unitFactor;
    }
    if (!std::isfinite(out.length)) out.length = 0;
    if (!std::isfinite(out.height)) out.height = 0;
    char text[256];
    if (straight)
        std::snprintf(text, sizeof text, "%s: %f, %s: %f", Localized("Length"), out.length, Localized("Height"),
                      out.height);
    else
        std::snprintf(text, sizeof text, "%s: %f", Localized("Length"), out.length);
    // A polyline of zero length leaves the text empty, which RunRulerFrame takes as no hint.
    // Straight modes show their text even at 0.
    if (in.subMode < 7 || out.length > 0) out.text = text;
    // Sub-mode 8 gets no passes, sub-mode 7 one once it has points and none before, and the others
    // two.
    out.linePasses = in.subMode == 8 || (in.subMode == 7 && r.points.Count() == 0) ? 0 : in.subMode == 7 ? 1 : 2;
    out.drawLines = out.linePasses > 0;
    out.drawMarkers = in.subMode < 7;
    remember();
    return out;
}

void RunRulerFrame(int subMode, bool hit, const cVec3& hitPoint, bool left) {
    RulerInput in;
    in.subMode = subMode;
    in.hit = hit;
    in.hitPoint = hitPoint;
    in.left = left;
    in.interfaceHoldsInput = app::IsUiCapturingInput();
    in.escape = app::IsKeyPressed(27);
    in.unitFactor = RulerUnitFactor();
    const RulerOutput out = RulerFrame(in);
    if (!out.measured) return;
    for (int i = 0; i + 1 < out.segments.Count(); i += 2) {
        const cVec3 a = Screen(out.segments[i]), b = Screen(out.segments[i + 1]);
        ui::DrawLineZ1(a.x, a.y, b.x, b.y, 0, kPolylineColour);
    }
    if (!out.text.empty()) ui::ShowTimedHint(out.text.c_str(), kHintMilliseconds);
    // The first pass uses the colour with alpha 0x50, the second the opaque one, so a single pass
    // draws only the faint line. Both draw two legs, start to corner and corner to pick.
    for (int pass = 0; pass < out.linePasses; ++pass) {
        const bool second = pass == 1;
        DrawRuler({Ruler.start, out.corner, second ? kLineColour : kFirstPassColour, kLineColour, uint8_t(second)});
        DrawRuler({out.corner, hitPoint, second ? kLineColour : kFirstPassColour, kLineColour, uint8_t(second)});
    }
    if (out.drawMarkers) {
        const cVec3 marks[2] = {Ruler.start, out.corner};
        comms::widget_hooks::DrawMarkers3D(marks, 2, 4.0f, comms::cColor(1, 1, 0, 1));
    }
}

void ClearRulerPoints() { Clear(Ruler.points); }

// ---------------------------------------------------------------------------

void SketchPlaneAreas(const SketchPlaneRecord planes[3], float areas[3]) {
    cVec3 lo{kEmptyBox, kEmptyBox, kEmptyBox}, hi{-kEmptyBox, -kEmptyBox, -kEmptyBox};
    for (int i = 0; i < 3; ++i) {
        const SketchPlaneRecord& p = planes[i];
        if (!p.hasImage || !(p.width > 0) || !(p.height > 0) || !(p.crop[2] > 0) || !(p.crop[3] > 0)) continue;
        const float su = p.worldWidth / p.width, sv = p.worldHeight / p.height;
        cVec3 normal = cVec3::Cross(p.axisU, p.axisV);
        const float nl = normal.Length();
        if (nl > 0) normal = normal * (1.0f / nl);
        for (int c = 0; c < 4; ++c) {
            // Crop corners are taken relative to the image centre, then scaled to world size. An
            // image 200 wide with crop x 50 and crop width 100 gives x = -50 and 50.
            const float x = p.crop[0] + ((c & 1) ? p.crop[2] : 0) - p.width / 2;
            const float y = p.crop[1] + ((c & 2) ? p.crop[3] : 0) - p.height / 2;
            const cVec3 q = p.origin + p.axisU * (x * su) + p.axisV * (y * sv);
            for (float side : {-kEmptyBox, kEmptyBox}) {
                const cVec3 e = q + normal * side;
                lo = {std::fmin(lo.x, e.x), std::fmin(lo.y, e.y), std::fmin(lo.z, e.z)};
                hi = {std::fmax(hi.x, e.x), std::fmax(hi.y, e.y), std::fmax(hi.z, e.z)};
            }
        }
    }
    const cVec3 s = hi - lo;
    const bool usable = s.x > 0 && s.y > 0 && s.z > 0 && s.x < kEmptyBox && s.y < kEmptyBox && s.z < kEmptyBox;
    areas[0] = usable ? 2 * s.y * s.z : 0;
    areas[1] = usable ? 2 * s.x * s.z : 0;
    areas[2] = usable ? 2 * s.x * s.y : 0;
}

float FastSqrtFromBits(float x) {
    if (!(x > 0)) return 0;
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    bits = (bits - 0x800000u) / 2 + 0x20000000u;
    float r;
    std::memcpy(&r, &bits, 4);
    return r;
}

// The first three rows of the matrix are the transformed unit axes; the cross product of two of
// them tells how much a box face between them grows. The areas must come in the order YZ, XZ, XY.
// The identity with areas 2, 2, 2 gives 2 * (2 + 2 + 2) = 12.
int EstimatePolycount(const comms::cMat4& m, const float areas[3]) {
    const cVec3 a{m[0], m[1], m[2]}, b{m[4], m[5], m[6]}, c{m[8], m[9], m[10]};
    auto area = [](const cVec3& u, const cVec3& v) {
        const cVec3 w = cVec3::Cross(u, v);
        return FastSqrtFromBits(w.Dot(w));
    };
    const double e = 2.0 * (double(area(a, b)) * areas[2] + double(area(c, b)) * areas[0] +
                            double(area(a, c)) * areas[1]);
    if (!std::isfinite(e) || e < 0) return 0;
    // Clamped before the cast, because converting a double beyond the int range is undefined.
    return e > 2147483647.0 ? 2147483647 : int(e);
}

// Scaling lengths by s scales areas by s squared, so the factor brings the estimate to about four
// times the vertex count. With 1000 vertices and an estimate of 16000, s is sqrt(4000 / 16000) =
// 0.5. The request is cleared before the checks, so a rejected one is not retried.
bool ApplyAutoScale(comms::cMat4& matrix, int vertexCount, int estimate) {
    AutoScaleRequested = false;
    if (estimate <= 0 || vertexCount <= 0) return false;
    const float s = std::sqrt(4.0f * float(vertexCount) / float(estimate));
    if (!std::isfinite(s) || !(s > 0)) return false;
    matrix = matrix * comms::cMat4::ScalingAroundUniform(cVec3{0, 0, 0}, s);
    return true;
}

void RunSizeEstimates() {
    VolumeObject* v = CurrentVolume;
    // Without a volume the old estimate stays, and so does a pending request, until a call finds
    // one.
    if (!v) return;
    float sketch[3];
    // The areas the merge object's load stores beside it.
    const float* areas = MergeObject.projectedAreas;
    if (CurrentVoxMode == 32) {
        SketchPlaneAreas(SketchPlanes, sketch);
        areas = sketch;
    }
    // The unit axes into the volume's space, then through the merge transform.
    comms::cMat4 m;
    m.SetIdentity();
    for (int a = 0; a < 3; ++a) {
        cVec3 u{a == 0 ? 1.0f : 0.0f, a == 1 ? 1.0f : 0.0f, a == 2 ? 1.0f : 0.0f};
        v->WorldVectorToVolume(u);
        if (CurrentVoxMode != 32) {
            // Only the 3x3 part of the placement is applied: these are directions, and its
            // translation must not affect the areas.
            const comms::cMat4& t = GetVoxelTool().CHandler.CP.placement[3];
            u = {u.x * t[0] + u.y * t[4] + u.z * t[8], u.x * t[1] + u.y * t[5] + u.z * t[9],
                 u.x * t[2] + u.y * t[6] + u.z * t[10]};
        }
        m[4 * a] = u.x, m[4 * a + 1] = u.y, m[4 * a + 2] = u.z;
    }
    // Stored before the auto-scale, which needs it. After a scaling the number still describes the
    // old matrix until the next call.
    EstimatedPolycount = EstimatePolycount(m, areas);
    if (AutoScaleRequested) {
        if (MergeObjectLoaded()) {
            comms::PolyMesh* object = CurrentMergeObject();
            ApplyAutoScale(GetVoxelTool().CHandler.CP.placement[3], object ? object->positions.count : 0,
                           EstimatedPolycount);
        }
        AutoScaleRequested = false;
    }
}

void VoxelSculptTool::AutoScale() { AutoScaleRequested = true; }

void TraceSurfacePath(const float from[2], const float to[2], DynArray<cVec3>& out) {
    // The screen segment walked at the ruler's point spacing: each step
    // picks the volumes under its pixel, so the path follows the surface
    // and leaves out the stretches over empty space.
    const float dx = to[0] - from[0], dy = to[1] - from[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(length)) return;
    // Ten pixels give ceil(10 / 3) = 4 steps, so five rays 2.5 pixels apart, both ends included. A
    // zero length still gives one step, which keeps the division below valid. Beyond 4096 steps
    // the spacing widens instead.
    const int steps = std::min(4096, std::max(1, int(std::ceil(length / kPointSpacingPixels))));
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        const comms::cSeg ray = ui::GetPickRay(from[0] + dx * t, from[1] + dy * t);
        if (ray.IsDegenerate()) return;
        cVec3 p = ray.start;
        if (PickVolumeSurfaces(p, ray.dir, true, 1e30f, nullptr, false, nullptr)) out.Add(p);
    }
}

}  // namespace voxel
