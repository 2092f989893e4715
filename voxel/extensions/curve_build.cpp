// The geometry of a curve: the centre line through the knots, parameterised
// so that parts with small radii get more of 0..1, the frames and radii
// keyed per knot, the tube with its profile, and the render preview. The
// merge into the volume consumes the same mesh, so what is shown is what is
// merged.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/io/polymesh.h"
#include "comms/render/batches.h"
#include "scene/draw/scene_draw.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/extensions/curve_build.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/layers/model_preview.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

namespace {

constexpr float kPi = 3.1415927f;

cVec3 Position(const CurveSet& set, const CurveKnot& k) {
    const float* p = set.points[k.Point()].position;
    return {p[0], p[1], p[2]};
}

cVec3 Normalised(cVec3 v) {
    v.Normalize();
    return v;
}

float Clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

cVec3 ViewDirection() {
    if (const comms::cViewer* camera = comms::cRender::GetCurrentCamera()) return camera->forward;
    return cVec3(0, 0, 1);
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

// The curve owns its tube mesh, its preview and its profile mesh. DropMeshes releases only the two
// built ones, since the profile mesh is an input that has to outlast a rebuild.
SplineCurve::~SplineCurve() {
    DropMeshes();
    delete profileMesh;
}

void SplineCurve::DropMeshes() {
    delete mesh;
    mesh = nullptr;
    delete renderMesh;
    renderMesh = nullptr;
}

// Outside 0..1 the curve goes on straight along its end tangent, with extrapolation as the length
// of one whole unit of t: t = -0.1 with 50 gives a point 5 units before the start.
cVec3 CurvePointAt(const comms::CurveSpline& spline, float t, float extrapolation) {
    if (t < 0) return spline.PointAt(0) + Normalised(CurveTangentAt(spline, 0)) * (t * extrapolation);
    if (t > 1) return spline.PointAt(1) + Normalised(CurveTangentAt(spline, 1)) * ((t - 1) * extrapolation);
    return spline.PointAt(t);
}

// The parameter is clamped, so past an end this is the end's own tangent. A spline without
// segments gives the zero vector.
cVec3 CurveTangentAt(const comms::CurveSpline& spline, float t) {
    if (spline.segments.count == 0) return cVec3(0, 0, 0);
    return spline.TangentAt(spline.Locate(Clamp01(t)));
}

// The factor by which the cross-section is scaled at t, for mean radius r and curve length L.
// Unlisted types give 1, a plain tube, as do the cap types when the length or the cap size is not
// positive.
float SplineCurve::ProfileFactor(float t, float r, float L) const {
    const int type = profileType;
    if (type >= 1 && type <= 5) {
        if (!(L > 0)) return 1;
        // The share of 0..1 that an end cap takes up, three radii long for types 3 to 5. With r =
        // 2, L = 20 and profileParam = 1 it is 0.1 for types 1 and 2 and 0.3 for the others.
        const float f = (type <= 2 ? r : 3 * r) / L * profileParam;
        if (!(f > 0)) return 1;
        float k = 1;
        const bool front = t < f, back = t > 1 - f;
        // Both run from 1 at the tip to 0 where the cap meets the body. For f = 0.1 and t = 0.05,
        // a is 0.5, which gives 0.87 on the round cap and 0.5 on the cone.
        const float a = (f - t) / f, b = (t - 1 + f) / f;
        switch (type) {
            case 1:
                if (front) k *= std::sqrt(std::max(0.0f, 1 - a * a));
                if (back) k *= std::sqrt(std::max(0.0f, 1 - b * b));
                break;
            case 2:
                if (front) k *= 1 - a;
                if (back) k *= 1 - b;
                break;
            default:
                // The head widens from 0 at the tip to 1.5 at its base, and past that the factor
                // is back at 1, which makes the shoulder of an arrow. Type 3 has it at the end, 4
                // at the start and 5 at both.
                if ((type == 4 || type == 5) && front) k *= 1.5f * (1 - a);
                if ((type == 3 || type == 5) && back) k *= 1.5f * (1 - b);
                break;
        }
        return k;
    }
    if (type >= 6 && type <= 8) {
        const float e = std::max(profileParam, 0.0f), c = Clamp01(t);
        float k = 1;
        if (type == 7 || type == 8) k *= std::pow(c, e);
        if (type == 6 || type == 8) k *= std::pow(1 - c, e);
        // Brings the middle back to 1: with e = 1 the two tapers multiply to 0.25 at t = 0.5, and
        // 0.5 squared is 0.25 as well.
        if (type == 8) k /= std::pow(0.5f, 2 * e);
        return k;
    }
    if (type >= 9 && type <= 11) {
        // Folds t so that w is 0 at both ends and 1 in the middle, which makes these shapes
        // symmetric.
        float w = 2 * t;
        if (w > 1) w = 2 - w;
        w = Clamp01(w);
        const float v = 1 - w;
        float k = std::sqrt(1 - v * v);
        if (type == 10) k *= std::exp(-v * v);
        // Makes a waist between two bulges: the middle (v = 0) gives 0.5, while halfway out (v =
        // 0.5) gives about 1.11.
        if (type == 11) k *= 2 * (1.25f - std::exp(-2 * v * v));
        return k;
    }
    return 1;
}

comms::cRect SplineCurve::MeshBounds() const {
    const comms::cRect none(10000, 10000, -20000, -20000);
    if (!mesh) return none;
    VolumeBox box;
    // The box starts inside out, so the first vertex sets both its sides.
    for (int a = 0; a < 3; ++a) box.min[a] = 10000, box.max[a] = -10000;
    for (const cVec3& p : mesh->positions) {
        const float v[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) box.min[a] = std::min(box.min[a], v[a]), box.max[a] = std::max(box.max[a], v[a]);
    }
    if (!(box.max[0] > box.min[0])) return none;
    return BoxScreenRect(box);
}

bool BuildCentreLine(SplineCurve& curve, const CurveSet& set, std::vector<float>& params) {
    const int n = curve.Knots.Count();
    if (n < 2) return false;
    // A loop visits knot 0 once more at the end, through the modulo in knot(), so the closing
    // segment gets its own share of the parameter.
    const int m = curve.closed || curve.filledInside ? n + 1 : n;
    auto knot = [&](int visit) -> const CurveKnot& { return curve.Knots[visit % n]; };
    auto spacing = [&](int visit) {
        const CurveKnot& k = knot(visit);
        // The floor of 0.5 keeps the sum of two spacings at 1 or more, so tiny or zero radii
        // cannot blow up the division below.
        return std::max(0.5f, set.points[k.Point()].radius[0] * k.scale[0]);
    };
    std::vector<float> running(static_cast<size_t>(m), 0.0f);
    // Equal distances weigh more where the radii are small: 10 units between radii 1 and 1 add 5,
    // between 1 and 4 only 2. BuildMesh works out the same parameters itself, so a change here
    // belongs there too.
    for (int v = 1; v < m; ++v)
        running[size_t(v)] = running[size_t(v) - 1] +
                             Position(set, knot(v)).Distance(Position(set, knot(v - 1))) / (spacing(v) + spacing(v - 1));
    const float total = running[size_t(m) - 1];
    // Written as a negated comparison so that a NaN total fails as well as a zero one.
    if (!(total > 0) || !Finite(total)) return false;
    params.assign(size_t(m), 0.0f);
    std::vector<comms::CurvePoint> control(static_cast<size_t>(m));
    for (int v = 0; v < m; ++v) {
        float t = running[size_t(v)] / total;
        // Rounding in the running sum could leave the last visit just beside 1, so it is set
        // outright.
        if (v == m - 1 || t > 1) t = 1;
        params[size_t(v)] = t;
        const cVec3 P = Position(set, knot(v));
        comms::CurvePoint& c = control[size_t(v)];
        c.x = P.x, c.y = P.y, c.z = P.z;
        c.param = t;
        c.corner = knot(v).flags & CurveKnot::kSharp;
    }
    curve.spline.Build(control.data(), m, curve.closed || curve.filledInside);
    return true;
}

// Rebuilds everything derived from the knots, in an order that matters: measures, plane, centre
// line, then frames and keys, which sample the new spline, and last the meshes, which read all of
// these. With fewer than two knots both built meshes are dropped.
void SplineCurve::BuildMesh(CurveSet& set) {
    const int n = Knots.Count();
    if (n < 2) {
        DropMeshes();
        return;
    }
    for (const CurveKnot& k : Knots)
        if (k.Point() >= set.points.Count()) return;  // a knot that names no point
    radiusSpline.Clear();
    upSpline.Clear();

    CurveBuildFrame f;
    f.knots = n;
    f.visits = closed || filledInside ? n + 1 : n;
    const int m = f.visits;
    auto knot = [&](int visit) -> CurveKnot& { return Knots[visit % n]; };
    auto spacing = [&](int visit) {
        const CurveKnot& k = knot(visit);
        return std::max(0.5f, set.points[k.Point()].radius[0] * k.scale[0]);
    };

    // Lengths, the centroid and the mean radius.
    float avgR = 0;
    for (int v = 0; v < m; ++v) {
        const CurveKnot& k = knot(v);
        const cVec3 P = Position(set, k);
        f.centroid += P;
        avgR += set.points[k.Point()].radius[0] * k.scale[0];
        if (v == 0) continue;
        const float d = P.Distance(Position(set, knot(v - 1)));
        f.length += d;
        f.paramTotal += d / (spacing(v) + spacing(v - 1));
    }
    f.centroid = f.centroid / float(m);
    avgR /= float(m);
    // The mean divides the sample and ring counts further down in surface mode, so it must not
    // reach zero. Capping it at 1 stops thick curves from getting too few samples.
    if (avgR < 0.001f) avgR = 0.01f;
    if (avgR > 1) avgR = 1;
    f.averageRadius = avgR;
    if (!(f.paramTotal > 0) || !Finite(f.paramTotal) || !Finite(f.length)) return;

    // The plane of the curve.
    const cVec3 view = ViewDirection();
    // The cross products round the centroid add up to a vector along the normal of the loop the
    // knots enclose. Knots on one straight line give zero.
    cVec3 N(0, 0, 0);
    for (int j = 1; j < m; ++j)
        N += cVec3::Cross(Position(set, knot(j)) - f.centroid, Position(set, knot(j - 1)) - f.centroid);
    if (m <= 2 || N.LengthSq() == 0) {
        // A straight curve has no plane of its own, so it takes a normal square to both the view
        // and the line. A line that points along the view leaves zero again, and then the view
        // direction serves.
        N = cVec3::Cross(view, Position(set, knot(m - 1)) - f.centroid);
        if (N.LengthSq() == 0) N = view;
    }
    N.Normalize();
    f.planeNormal = N;

    // The centre line.
    std::vector<comms::CurvePoint> control(static_cast<size_t>(m));
    std::vector<float> params(static_cast<size_t>(m));
    float running = 0;
    for (int v = 0; v < m; ++v) {
        const CurveKnot& k = knot(v);
        const cVec3 P = Position(set, k);
        if (v > 0) {
            const float d = P.Distance(Position(set, knot(v - 1)));
            running += d / (spacing(v) + spacing(v - 1));
            f.lengthRel += 2 * d / (spacing(v) + spacing(v - 1));
        }
        float t = running / f.paramTotal;
        if (v == m - 1 || t > 1) t = 1;
        params[size_t(v)] = t;
        comms::CurvePoint& c = control[size_t(v)];
        c.x = P.x, c.y = P.y, c.z = P.z;
        c.param = t;
        c.corner = k.flags & CurveKnot::kSharp;
        if (c.corner) f.allSmooth = false;
        const float* r = set.points[k.Point()].radius;
        f.maxRadius = std::max(f.maxRadius, cVec3(r[0], r[1], r[2]).Length());
    }
    spline.Build(control.data(), m, closed || filledInside);

    // Frames and keys.
    cVec3 U = N;
    for (int v = 0; v < m; ++v) {
        CurveKnot& k = knot(v);
        const float t = params[size_t(v)];
        // The tangent is a difference over 0.01 on each side of the knot. At the ends CurvePointAt
        // supplies the point beyond the curve, so no special case is needed.
        const cVec3 T = Normalised(CurvePointAt(spline, t + 0.01f, 1) - CurvePointAt(spline, t - 0.01f, 1));
        k.tangent[0] = T.x, k.tangent[1] = T.y, k.tangent[2] = T.z;
        float twist = 0;
        if (strokeCurve || (k.flags & CurveKnot::kExplicitUp)) {
            U = cVec3(k.up[0], k.up[1], k.up[2]);
        } else {
            k.up[0] = U.x, k.up[1] = U.y, k.up[2] = U.z;
            twist = k.angles[1] * kPi / 180.0f;
        }
        const cVec3 S = Normalised(cVec3::Cross(U, T));
        const float* r = set.points[k.Point()].radius;
        radiusSpline.AddKey(t, cVec3(k.scale[0] * r[0], k.scale[1] * r[1], k.scale[2] * r[2]), 0, 0, 0);
        // Turns U about the tangent by the knot's twist: 0 degrees keeps U, 90 degrees gives S.
        upSpline.AddKey(t, U * std::cos(twist) + S * std::sin(twist), 0, 0, 0);
    }

    // Counts.
    VolumeObject* volume = CurrentVolume;
    f.surfaceMode = volume && volume->surfaceMode;
    if (volume) {
        float one = 1;
        volume->WorldLengthToVolume(one);
        if (Finite(one) && one > 0) f.volInv = one;
    }
    // Surface mode takes about one sample per mean radius of length: length 20, volInv 1 and avgR
    // 0.5 give 42. Otherwise it is 100 per knot.
    const double samples = f.surfaceMode ? double(f.length) * f.volInv / avgR + 2 : double(n) * 100;
    const double ring = double(f.maxRadius) * f.volInv * 2 / (f.surfaceMode ? avgR : 1) + 3;
    // A damaged point (a radius or position of no sensible size) builds
    // nothing rather than an unbounded mesh.
    if (!(samples < 1e6) || !(ring < 1e5)) return;
    f.samples = std::max(2, int(samples));
    f.ringSize = std::max(8, int(ring));
    f.angleStep = 2 * kPi / float(f.ringSize);

    delete mesh;
    mesh = new comms::PolyMesh();
    // The order is a priority: a stroke curve is a ribbon even when it is filled, and a filled
    // loop of three or more knots ignores its profile mesh. The cushion builder may return another
    // mesh than the one passed in, hence the assignment.
    if (strokeCurve)
        BuildRibbonMesh(*this, set, f, *mesh);
    else if (filledInside && n > 2)
        mesh = BuildCushionMesh(*this, set, f, mesh);
    else if (profileMesh)
        BuildBentMesh(*this, set, f, *mesh);
    else
        BuildTubeMesh(*this, set, f, *mesh);

    delete renderMesh;
    renderMesh = nullptr;
    // The stroke modes' curves take the same previews as every other curve:
    // the program's preview builders are the smooth one and the flat,
    // decimating one, and either gives these small tube meshes at once.
    if (mesh && mesh->polygons.count) renderMesh = profileMesh ? BuildPreviewMeshLarge(*mesh) : BuildPreviewMesh(*mesh);
}

void CurveSet::DrawMeshes(int shader) {
    if (!comms::cRender::GetRenderer()) return;
    comms::cMat4 copies[8];
    const int n = MoveDabInstances(copies);
    comms::cMat4 toVolume = comms::cMat4::Identity, toWorld = comms::cMat4::Identity;
    if (CurrentVolume) toVolume = CurrentVolume->worldToVolume, toWorld = CurrentVolume->volumeToWorld;
    for (int i = 0; i < n; ++i) {
        // A symmetry copy works in volume space, so its matrix sits between the step into the
        // volume and the step back to the world.
        comms::cRender::SetWorldMatrix(toVolume * copies[i] * toWorld);
        for (int c = 0; c < CurveCount(); ++c) {
            comms::StaticMesh* preview = curves[c]->renderMesh;
            if (!preview || preview->GetNumIndices() <= 0) continue;
            // -1 keeps the shader the preview already has; another value is set on the preview and
            // stays there after the draw.
            if (shader != -1) preview->SetShader(shader);
            preview->Draw();
        }
    }
    comms::cRender::SetWorldMatrix(comms::cMat4::Identity);
}

void CurveSet::Draw(bool showPoints) {
    namespace R = comms::cRender;
    if (!R::GetRenderer()) return;
    comms::cMat4 copies[8];
    const int n = MoveDabInstances(copies);
    comms::cMat4 toVolume = comms::cMat4::Identity, toWorld = comms::cMat4::Identity;
    if (CurrentVolume) toVolume = CurrentVolume->worldToVolume, toWorld = CurrentVolume->volumeToWorld;
    // First dimly through the surface, then lit where they are in front.
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass turns the depth test on and leaves it on for the point spheres that
        // follow.
        comms::RenderSystem::SetDepthTest(pass == 1);
        if (pass == 0) R::SetCullMode(0);
        for (int c = 0; c < CurveCount(); ++c) {
            comms::StaticMesh* preview = curves[c]->renderMesh;
            if (!preview || preview->GetNumIndices() <= 0) continue;
            const int shader = preview->shader;
            if (shader != -1) {
                R::SetShader(shader);
                scene::SetSceneShaderConstants(shader, 1.0f);
                const int colour = R::GetShaderConstant(shader, "Color");
                const float k = c == currentCurve ? 1.2f : 0.75f;
                // The hidden pass is black at 0.2 alpha; the visible one is brighter for the
                // current curve, 1.2 against 0.75.
                const float ghost[4] = {0, 0, 0, 0.2f}, lit[4] = {k, k, k, 1};
                if (colour != -1) R::SetConstantFloat4(colour, pass == 0 ? ghost : lit);
            }
            for (int i = 0; i < n; ++i) {
                R::SetWorldMatrix(toVolume * copies[i] * toWorld);
                preview->Draw();
            }
        }
    }
    R::SetWorldMatrix(comms::cMat4::Identity);
    if (!showPoints) return;
    float cursor[2] = {0, 0};
    app::GetCursorPos2D(cursor);
    const int picked = PickNearest(cursor[0], cursor[1]).point;
    for (int i = 0; i < points.Count(); ++i) {
        const CurvePoint& p = points[i];
        const float mean = (p.radius[0] + p.radius[1] + p.radius[2]) / 3;
        if (i == picked)
            app::DrawDebugSphere(p.position[0], p.position[1], p.position[2], 1.3f * mean, 0xB0FF0000u, true);
        else
            app::DrawDebugSphere(p.position[0], p.position[1], p.position[2], 1.25f * mean, 0x70FF0000u, true);
    }
}

// Sweeps an elliptical ring along the centre line and joins each kept ring to the one before with
// quads. It needs the splines and counts BuildMesh has just made, including at least two samples,
// since Ns - 1 is a divisor.
void BuildTubeMesh(SplineCurve& curve, const CurveSet& set, const CurveBuildFrame& f, comms::PolyMesh& out) {
    const int Ns = f.samples;
    const float q = 1.0f / float(Ns);
    const float L = f.length;
    int size = f.ringSize;
    float step = f.angleStep;
    if (set.previewQuality) {
        // Preview quality keeps about a third of the vertices, 24 becoming 9, and the step is
        // recomputed so that the ring still closes.
        size = size / 3 + 1;
        step = 2 * kPi / float(size);
    }
    float t0 = 0, t1 = 1;
    // Round caps reach out past the end knots. With a mean radius of 2, L = 20 and profileParam =
    // 1, f0 is 0.1 and t0 about -0.091, which puts the tip some 1.8 units before the first knot.
    if (curve.profileType == 1 && L > 0) {
        const cVec3 R0 = curve.radiusSpline.Interpolate(0), R1 = curve.radiusSpline.Interpolate(1);
        const float f0 = (R0.y + R0.z) / 2 / L * curve.profileParam;
        const float f1 = (R1.y + R1.z) / 2 / L * curve.profileParam;
        if (1 + f0 != 0) t0 = -f0 / (1 + f0);
        if (1 + f1 != 0) t1 = 1 + f1 / (1 + f1);
    }
    auto product = [&](float t) {
        const cVec3 r = curve.radiusSpline.Interpolate(Clamp01(t));
        return r.x * r.y * r.z;
    };
    cVec3 Tprev(0, 0, 0);
    bool first = true;
    for (int u = 0; u < Ns; ++u) {
        const float s = std::min(1.0f, float(u) / float(Ns - 1));
        float t = t0 + (t1 - t0) * s;
        // Taken before t is clamped, because the caps need points beyond the ends; the radius and
        // up splines are then read inside 0..1.
        const cVec3 C = CurvePointAt(curve.spline, t, L);
        const cVec3 T = Normalised(CurveTangentAt(curve.spline, t));
        const cVec3 Tf = Normalised(CurveTangentAt(curve.spline, t + q));
        const cVec3 Tb = Normalised(CurveTangentAt(curve.spline, t - q));
        t = Clamp01(t);
        const cVec3 R = curve.radiusSpline.Interpolate(t);
        const float meanR = (R.y + R.z) / 2;
        const float Pb = curve.ProfileFactor(s - q, meanR, L) * product(t - q);
        const float Pf = curve.ProfileFactor(s + q, meanR, L) * product(t + q);
        const bool isEnd = u == 0 || u == Ns - 1;
        // Outside surface mode, rings are left out where the curve hardly turns and the section
        // hardly changes, by at most 0.3 percent. The end rings and their neighbours are kept, and
        // Pf is tested for zero before it divides.
        const bool ring = f.surfaceMode || Tf.Dot(Tb) < 0.99f || T.Dot(Tprev) < 0.9999f || Pf == 0 ||
                          std::fabs(1 - Pb / Pf) > 0.003f || isEnd || u == 1 || u == Ns - 2;
        if (!ring) continue;
        Tprev = T;
        const cVec3 up = curve.upSpline.Interpolate(t);
        // The part of up along the tangent is removed so that the ring stands square to the curve;
        // H completes the frame.
        cVec3 G = Normalised(up - T * T.Dot(up));
        cVec3 H = Normalised(cVec3::Cross(G, T));
        G = G * R.z;
        H = H * R.y;
        if (curve.profileType != 0) {
            const float p = curve.ProfileFactor(s, meanR, L);
            G = G * p, H = H * p;
        }
        if (RunBrushAlongCurve) G = G * 0.1f, H = H * 0.1f;  // a thin guide for the brush run
        const int b = out.positions.count;
        // An open end puts the whole ring at the centre point, which closes the tube while every
        // ring keeps the same vertex count. A closed curve without sharp knots keeps its end rings
        // open.
        const bool open = !isEnd || (curve.closed && f.allSmooth);
        for (int i = 0; i < size; ++i) {
            if (!open) {
                out.positions.Add(C);
                continue;
            }
            const float a = step * float(i);
            float c = std::cos(a);
            // Scales the half of the ring facing away from up: a backScale of 0 makes it flat, 1
            // leaves it an ellipse.
            if (c < 0) c *= curve.backScale;
            out.positions.Add(C + G * c + H * std::sin(a));
        }
        // Left-out rings add no vertices, so the previous kept ring lies exactly size positions
        // back.
        if (!first)
            for (int i = 0; i < size; ++i) {
                const int j = (i + 1) % size;
                out.AddHeader(4, 0, 0);
                out.AddCorner(b + i);
                out.AddCorner(b + j);
                out.AddCorner(b + j - size);
                out.AddCorner(b + i - size);
            }
        first = false;
    }
}

}  // namespace voxel
