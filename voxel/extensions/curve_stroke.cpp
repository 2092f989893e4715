// Curve strokes: the samples a drag records into the stroke set, the radius
// taper and smoothing that shape the stroke while it goes on, the sinking of
// its ends into the surface, and the merge of the built curves into the
// volume when it ends.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "comms/io/polymesh.h"
#include "comms/widgets/values.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/extensions/curve_build.h"
#include "voxel/tool/frame_input.h"
#include "voxel/tool/voxel_dabs.h"
#include "scene/model/paint_scene.h"
#include "voxel/data/cursor_point.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/brush/tool_input.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/core/volume.h"
#include "ui/options/option_values.h"

namespace voxel {

using comms::cVec3;

namespace {

cVec3 PositionOf(const CurveSet& set, int point) {
    const float* p = set.points[point].position;
    return {p[0], p[1], p[2]};
}

void Store(CurveSet& set, int point, const cVec3& p) {
    float* at = set.points[point].position;
    at[0] = p.x, at[1] = p.y, at[2] = p.z;
}

bool Finite(const cVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The knots a walk along the curve visits: every knot, and knot 0 again at
// the end of a closed curve.
int Visits(const SplineCurve& c) {
    const int n = c.Knots.Count();
    return c.closed && n > 0 ? n + 1 : n;
}

}  // namespace

void CurveSet::AddStrokePoint(const cVec3& position, float radius, float depth, const cVec3& normal) {
    if (!CurveCount()) NewCurve();
    if (currentCurve < 0 || currentCurve >= CurveCount()) currentCurve = CurveCount() - 1;
    const float at[3] = {position.x, position.y, position.z};
    const float unit[3] = {1, 1, 1};
    const int point = AddPoint(at, unit);
    points[point].flag = 0;
    const float up[3] = {normal.x, normal.y, normal.z};
    CurveKnot k = CurveKnot::Make(point, up, 0);
    k.flags = 0;
    k.scale[0] = k.scale[1] = radius;
    k.scale[2] = radius * depth;
    SplineCurve* c = curves[currentCurve];
    c->Knots.Add(k);
    c->dirty = 1;
    c->strokeCurve = 1;
}

void CurveSet::AddStrokeSample(const cVec3& position, float radius, const float* up) {
    if (!CurveCount()) NewCurve();
    if (currentCurve < 0 || currentCurve >= CurveCount()) currentCurve = CurveCount() - 1;
    SplineCurve* c = curves[currentCurve];
    const int n = c->Knots.Count();
    if (n > 1) {
        const int before = c->Knots[n - 2].Point(), last = c->Knots[n - 1].Point();
        if (before < points.Count() && last < points.Count() &&
            PositionOf(*this, before).Distance(position) < minPointSpacing) {
            // Thinning: a sample too near the one before replaces the last.
            Store(*this, last, position);
            for (float& r : points[last].radius) r = radius;
            c->dirty = 1;
            return;
        }
    }
    const float at[3] = {position.x, position.y, position.z};
    const float radii[3] = {radius, radius, radius};
    const int point = AddPoint(at, radii);
    AppendKnot(currentCurve, point, up);
    currentPoint = -1;
}

void CurveSet::TaperStroke(int curve) {
    if (curve < 0 || curve >= CurveCount()) return;
    SplineCurve& c = *curves[curve];
    const int m = Visits(c), n = c.Knots.Count();
    float L = 0, Rmax = 0;
    for (int v = 0; v < m; ++v) {
        const int p = c.Knots[v % n].Point();
        if (p >= points.Count()) return;
        Rmax = std::max(Rmax, points[p].radius[0]);
        if (v) L += PositionOf(*this, p).Distance(PositionOf(*this, c.Knots[(v - 1) % n].Point()));
    }
    if (!(L > 0)) return;
    float s = 0;
    for (int v = 0; v < m; ++v) {
        const int p = c.Knots[v % n].Point();
        if (v) s += PositionOf(*this, p).Distance(PositionOf(*this, c.Knots[(v - 1) % n].Point()));
        const float r = (1 - s * s / (L * L)) * Rmax;
        for (float& k : points[p].radius) k = r;
    }
    c.dirty = 1;
}

void SplineCurve::SmoothStroke(CurveSet& set, float a, bool snap) {
    const int n = Knots.Count(), m = Visits(*this);
    for (const CurveKnot& k : Knots)
        if (k.Point() >= set.points.Count()) return;
    std::vector<cVec3> P(static_cast<size_t>(m)), N(static_cast<size_t>(m));
    for (int v = 0; v < m; ++v) {
        const CurveKnot& k = Knots[v % n];
        P[size_t(v)] = PositionOf(set, k.Point());
        N[size_t(v)] = cVec3(k.up[0], k.up[1], k.up[2]);
    }
    for (int j = 1; j <= m - 2; ++j) {
        const size_t prev = size_t((j + m - 1) % m), next = size_t((j + 1) % m);
        cVec3 p = (P[size_t(j)] + (P[prev] + P[next]) * a) / (2 * a + 1);
        cVec3 up = (N[prev] + N[next]) * 0.5f;
        up.Normalize();
        CurveKnot& k = Knots[j % n];
        k.up[0] = up.x, k.up[1] = up.y, k.up[2] = up.z;
        if (snap && up.LengthSq() > 0) {
            int face = -1;
            const cVec3 hit = scene::AppScene.RayCast(p, up, &face);
            if (Finite(hit)) p = hit;
        }
        if (Finite(p)) Store(set, k.Point(), p);
    }
    dirty = 1;
}

void SplineCurve::DiveEnd(CurveSet& set, VolumeObject& volume, bool lastEnd, bool outward) {
    const int n = Knots.Count();
    if (!n) return;
    const int point = Knots[lastEnd ? n - 1 : 0].Point();
    if (point < set.points.Count()) {
        cVec3 p = PositionOf(set, point);
        volume.WorldToVolume(p);
        float r = set.points[point].radius[0];
        volume.WorldLengthToVolume(r);
        const cVec3 g = volume.SurfaceNormalAt(p, false);
        if (g.LengthSq() > 0 && std::isfinite(r)) {
            p = outward ? p + g * r : p - g * r;
            volume.VolumeToWorld(p);
            if (Finite(p)) Store(set, point, p);
        }
    }
    dirty = 1;
}

void CurveSet::MergeIntoVolume(VolumeObject& volume, bool subtract) {
    const bool preview = previewQuality != 0;
    previewQuality = 0;
    for (int c = 0; c < CurveCount(); ++c) {
        SplineCurve* curve = curves[c];
        if (!curve->mesh) continue;
        if (preview) curve->BuildMesh(*this);
        if (!curve->mesh || !curve->mesh->polygons.count) continue;
        volume.MergeMesh(*curve->mesh, comms::cMat4::Identity, subtract ? 1 : 0, false, false, 2, -1);
    }
    // No mark of a finished merge is raised: nothing in the tool waits on one.
    UpdateSceneBoxFromVolume(&volume);
}

void BuildCurvesIntoVolume(CurveSet& set, VolumeObject& volume, bool, bool inverted) {
    // The text's curves carry the typed text as their mesh; both kinds merge
    // what their curves built. The curves stay for further edits.
    set.MergeIntoVolume(volume, inverted);
}

}  // namespace voxel

// ---------------------------------------------------------------------------
// The brush run along a curve

namespace voxel {

namespace {

// A random number of the jitters: -1 .. 1 in steps of 1/16384.
float JitterUnit() { return float(std::rand() % 32769 - 16384) / 16384.0f; }

}  // namespace

int SplineCurve::StrokeBrush(CurveSet& set, VolumeObject& volume, float spacing, bool rotateAlongMotion,
                             float positionJitter, float rotationJitter, float radiusJitter, float depthJitter,
                             bool invert) {
    const int n = Knots.Count();
    paint::BasicPenShape* pen = paint::CurrentPen;
    if (n < 2 || !pen || spacing == 0) return 0;
    for (const CurveKnot& k : Knots)
        if (k.Point() >= set.points.Count()) return 0;
    // The centre line as the geometry builder makes it, the radius keyed by
    // the points alone and the up vector from the surface near each point.
    std::vector<float> params;
    if (!BuildCentreLine(*this, set, params)) return 0;
    const int m = int(params.size());
    radiusSpline.Clear();
    upSpline.Clear();
    for (int v = 0; v < m; ++v) {
        const CurveKnot& k = Knots[v % n];
        const float* r = set.points[k.Point()].radius;
        radiusSpline.AddKey(params[size_t(v)], cVec3(r[0], r[1], r[2]), 0, 0, 0);
        cVec3 p = PositionOf(set, k.Point());
        volume.WorldToVolume(p);
        cVec3 up = -volume.SurfaceNormalAt(p, false);
        volume.VolumeDirToWorld(up);
        if (!(up.Normalize() > 0) || !Finite(up)) up = cVec3(0, 0, 1);
        upSpline.AddKey(params[size_t(v)], up, 0, 0, 0);
    }

    auto radiusAt = [&](float t, float profileT) {
        const float r = radiusSpline.Interpolate(t).x * ProfileFactor(profileT, 1, 100000);
        return r < 0.01f || !std::isfinite(r) ? 0.01f : r;
    };
    // The radius-relative length.
    const int coarse = 50 * m;
    float A = 0;
    cVec3 prev = spline.PointAt(0);
    for (int l = 1; l <= coarse; ++l) {
        const float t = float(l) / float(coarse);
        const cVec3 P = spline.PointAt(t);
        A += P.Distance(prev) / radiusAt(t, t);
        prev = P;
    }
    if (!(A > 0) || !std::isfinite(A)) return 0;
    const double wanted = std::isfinite(spacing) ? double(A) * spacing : double(A) * 100;
    // At least one dab: a short curve would otherwise step by A / 0.
    const int D = wanted >= 1 && wanted < 1e7 ? int(wanted) : (wanted < 1e7 ? 1 : 10000000);
    const int F = std::max(coarse, 8 * D);
    const float step = A / float(D);

    if (paint::CurrentStripIndex > 0 && paint::CurrentStrip) paint::CurrentStrip->LoadItemData();
    // The dabs take the pen's plain shape: the focal shift is switched off
    // and left off.
    ui::opt::GeneralPen.FocalShift = 0;
    const float savedRadius = paint::BrushRadius;
    const bool savedRotate = pen->RotateAlongMotion;
    const float savedAmplitude = pen->RotationAmplitude;
    DabOperations& ops = FrameDabOperations ? *FrameDabOperations : EngineDabOperations();
    const float depthSetting = pen->DepthModulator;

    int dabs = 0;
    float threshold = 0, running = 0;
    cVec3 lastDab(0, 0, 0);
    bool firstDab = true;
    prev = spline.PointAt(0);
    for (int w = 1; w <= F; ++w) {
        const float t1 = float(w) / float(F), t0 = float(w - 1) / float(F);
        const cVec3 P = spline.PointAt(t1);
        const float before = running;
        running += P.Distance(prev) / radiusAt((float(w) - 0.5f) / float(F), t1);
        prev = P;
        if (!(before <= threshold && running > threshold)) continue;
        const float t = t0 + (t1 - t0) * ((threshold - before) / (running - before));
        const float R = radiusSpline.Interpolate(t).x;
        cVec3 position = spline.PointAt(t);
        cVec3 up = upSpline.Interpolate(t);
        if (!(up.Normalize() > 0)) up = cVec3(0, 0, 1);
        if (positionJitter > 0) position += comms::RandomUnitVector() * (R * positionJitter);
        if (rotationJitter != 0) pen->RotationAmplitude = rotationJitter;
        if (rotateAlongMotion) pen->RotateAlongMotion = true;
        const float depthFactor = depthJitter == 0 ? 1.0f : std::max(0.0f, 1 + depthJitter * JitterUnit());
        float radiusFactor = radiusJitter > 0 ? std::max(0.01f, 1 + radiusJitter * JitterUnit()) : 1.0f;
        radiusFactor *= ProfileFactor(t1, 1, 100000);
        int face = -1;
        const cVec3 onSurface = scene::AppScene.RayCast(position, -up, &face);
        if (Finite(onSurface)) position = onSurface;
        paint::BrushRadius = R * radiusFactor;
        // The dab as a stroke of full pressure would leave it: down onto the
        // surface, coming from the last dab along the curve. The dab reads
        // its frame and pressure straight from this state; the voxel tool
        // keeps no stroke history of its own to step or trim.
        paint::StrokeState& st = paint::Stroke;
        st.PenNormal = st.DabNormal = st.PrevPenNormal = -up;
        st.PrevPoint = firstDab ? position : lastDab;
        st.CurPoint = position;
        cVec3 tangent = spline.segments.count ? spline.TangentAt(spline.Locate(t1)) : cVec3(0, 0, 0);
        if (tangent.Normalize() > 0 && Finite(tangent)) st.Direction = tangent;
        st.Radius = st.PrevRadius = R * radiusFactor;
        paint::PenPressure = st.PrevPressure = 1;
        lastDab = position;
        firstDab = false;
        cVec3 at = position;
        volume.WorldToVolume(at);
        float r = R * radiusFactor;
        volume.WorldLengthToVolume(r);
        comms::cVec4 d;
        volume.worldToVolume.Transform4(d, comms::cVec4(-up, 0.0f));
        cVec3 down(d.x, d.y, d.z);
        down.Normalize();
        if (Finite(at) && std::isfinite(r) && r > 0) {
            if (volume.surfaceMode) {
                ops.ApplySurfaceStroke(volume, at, r, 0, cVec3(0, 0, 0), 1);
            } else {
                const float depth = depthSetting * depthFactor;
                ops.ApplySegment(volume, at, down, depth, at, down, depth, r, r, invert, 1, 1);
            }
            ++dabs;
        }
        pen->RotateAlongMotion = savedRotate;
        pen->RotationAmplitude = savedAmplitude;
        paint::BrushRadius = savedRadius;
        while (threshold < running) threshold += step;
    }
    return dabs;
}

int CurveSet::StrokeBrushAll(VolumeObject& volume, float spacing, bool rotateAlongMotion, float positionJitter,
                             float rotationJitter, float radiusJitter, float depthJitter, bool invert) {
    int dabs = 0;
    for (int c = 0; c < CurveCount(); ++c)
        dabs += curves[c]->StrokeBrush(*this, volume, spacing, rotateAlongMotion, positionJitter, rotationJitter,
                                       radiusJitter, depthJitter, invert);
    UpdateSceneBoxFromVolume(&volume);
    return dabs;
}

}  // namespace voxel
