// Per-point and per-vertex functions of the brushes and region operations:
// pen picture factors, selection-cut fields, pose, stroke tube, surface mask
// stroke, piece blend, the drag and copy brushes and the selection search;
// and the pen frame of a volume.
#include "voxel/core/brush_callbacks.h"

#include <cmath>

#include "comms/render/batches.h"
#include "comms/widgets/viewer.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/core/scene_probes.h"
#include "voxel/core/surface_dab.h"
#include "voxel/core/volume.h"

namespace voxel {

// Computes what the brushes and region cuts do at a single point: a field function takes a
// position and returns a value, while a vertex function changes the mask or position it is given.
// The inputs come from the parameter blocks defined here, together with the stroke state and the
// current volume, so those must be set before a pass and left alone during it. Fields are built
// around 0.5 as the wall, with a ramp or slope setting how fast they change across it. Pen
// pictures scale the mask stroke and the patterned drags through one shared factor.
SelectionCutParams SelectionCut;
PoseParams Pose;
TubeFieldParams TubeField;
MaskStrokeParams MaskStroke;
float MaskFalloffExponent = 0;
DragCopyParams DragCopy;
float CopyExtrusion = 0;
bool CopyOnlySurface = false;

namespace {

inline float Clamp(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }
inline float Clamp01(float v) { return Clamp(v, 0, 1); }

// The pictures' factor at a world point; the mask subtracts its first base
// level when firstBase is set, else its second.
float PictureFactor(const comms::cVec3& world, const comms::cVec3* direction, bool firstBase) {
    // Stays 1 when neither picture gives a reading. The result is not clamped: a channel below its
    // base level makes it negative. With channel 200 over base 100 the mask term is 100 / 255 =
    // 0.39, or 0.61 when inverted.
    float f = 1;
    paint::PenPictureRead read;
    if (paint::ReadPenMaskPicture(world, direction, read)) {
        float m = (read.channel[1] - read.baseLevel[firstBase ? 0 : 1]) / 255.0f;
        if (paint::PenMaskInverted()) m = 1 - m;
        f *= m;
    }
    if (paint::ReadPenMaterialPicture(world, direction, read)) {
        const float b = read.channel[1] - read.baseLevel[0];
        f *= (read.channel[3] / 255.0f * b) / 256.0f;
    }
    return f;
}

}  // namespace

// ---- pen picture factors

float EvalBrushPatterns(const comms::cVec3& point, const comms::cVec3* direction, bool clamp) {
    comms::cVec3 world = point;
    if (CurrentVolume) CurrentVolume->VolumeToWorld(world);
    const float f = PictureFactor(world, direction, paint::PenMaskUsesFirstBaseLevel());
    // Stretches the middle of the factor to the full range: 0.5 or less gives 0, 0.625 gives 0.5,
    // and 0.75 or more gives 1.
    return clamp ? Clamp01(4 * f - 2) : f;
}

float PenPatternFactorWorld(const comms::cVec3& point, const comms::cVec3* direction, bool clamp) {
    const float f = PictureFactor(point, direction, false);
    // Unlike EvalBrushPatterns, the lower bound is -1, so a factor under 0.5 comes out negative:
    // 0.25 gives -1 and 0.5 gives 0.
    return clamp ? Clamp(4 * f - 2, -1, 1) : f;
}

// ---- selection-cut fields

namespace {

struct CutTerms {
    float d;  // depth against the reference shape
    float s;  // selection value in volume units
};

CutTerms CutAt(float x, float y, float z) {
    CutTerms t;
    t.d = ReferenceSurfaceDistance(x, y, z);
    // The depth uses the point as given; only this copy is overwritten with screen coordinates for
    // the selection lookup.
    comms::cVec3 p(x, y, z);
    paint::WorldToScreen(p);
    t.s = paint::MaskShapeDistance(p.x, p.y) * SelectionCut.scale;
    return t;
}

}  // namespace

float SelectionCutFieldFlat(float x, float y, float z) {
    const SelectionCutParams& c = SelectionCut;
    const CutTerms k = CutAt(x, y, z);
    // The slab starts at the reference shape and reaches 2 * halfDepth along positive d. With
    // halfDepth 10 and slope -0.2, d = 0 and d = 20 give 0.5, d = 10 gives 2.5 and d = -5 gives
    // -0.5. The negative slope is what makes the inside the high side.
    const float t = (std::fabs(k.d - c.halfDepth) - c.halfDepth) * c.slope + 0.5f;
    float r = std::fmin(0.5f - k.s * c.slope, t);
    if (c.oneSided) r = std::fmin(r, 0.5f - t / 4);
    return r;
}

float SelectionCutFieldBevel(float x, float y, float z) {
    const SelectionCutParams& c = SelectionCut;
    const CutTerms k = CutAt(x, y, z);
    // Here the slab is centred on the reference shape, from -halfDepth to halfDepth, unlike the
    // flat cut.
    const float t = (std::fabs(k.d) - c.halfDepth) * c.slope + 0.5f;
    // Two walls leaning opposite ways, of which the lower value wins, so the cut narrows as the
    // depth grows either way. With cosine 0.8, sine 0.6, slope -0.2, s = 5 and d = 5 they give 0.7
    // and 1.9, hence 0.7. With sine 0 both equal the flat cut's upright wall.
    float r = std::fmin(std::fmin(0.5f - (k.s * c.bevelCos - k.d * c.bevelSin) * c.slope,
                                  0.5f - (k.s * c.bevelCos + k.d * c.bevelSin) * c.slope),
                        t);
    if (c.oneSided) r = std::fmin(r, 0.5f - t / 4);
    return r;
}

float SelectionCutFieldRound(float x, float y, float z) {
    const SelectionCutParams& c = SelectionCut;
    const CutTerms k = CutAt(x, y, z);
    // The distance still missing to a selection value of halfDepth, 0 from there inwards. Together
    // with d it measures a circle of radius halfDepth, which rounds the rim: halfDepth 10, s = 4
    // and d = 8 give q = 6 and a length of 10, exactly on the wall at 0.5.
    const float q = c.halfDepth - std::fmin(k.s, c.halfDepth);
    float r = (std::sqrt(k.d * k.d + q * q) - c.halfDepth) * c.slope + 0.5f;
    if (c.oneSided) r = std::fmin(r, 0.5f - k.d / 4);
    return r;
}

// ---- pose

void PoseDeformPoint(const comms::cVec3& p, comms::cVec3& out, int32_t strength) {
    float b = float(strength) / 65536.0f;
    // Strength 32 is 0.00049 and counts as 0; 33 is 0.0005035 and moves the point.
    if (b < 0.0005f) b = 0;
    const PoseParams& pose = Pose;
    // The shorter list bounds the loop, so unequal lists are not read past their end.
    const size_t n = std::min(pose.matrices.size(), pose.normals.size());
    comms::cVec3 sum(0, 0, 0);
    float total = 0;
    for (size_t i = 0; i < n; ++i) {
        // A piece still has weight up to 4 units behind its plane, which makes neighbouring pieces
        // blend instead of tearing at the border. Signed distances 2 and -1 give 6 and 3, squared
        // 36 and 9, so shares of 0.8 and 0.2.
        const float a = std::fmax(0.0f, pose.normals[i].Dot(p - pose.centre) + 4);
        const float w = a * a;
        if (!(w > 0)) continue;
        const comms::cVec4 q = pose.matrices[i].TransformPoint(p);
        sum += comms::cVec3(q.x, q.y, q.z) * w;
        total += w;
    }
    if (!(total > 0)) {
        out = p;
        return;
    }
    // Written last, so out may be the same vector as p.
    out = p * (1 - b) + (sum / total) * b;
}

void BlendPieceDisplacementCallback(const SurfaceDabVertex& vertex, comms::cVec3& position, uint32_t mask) {
    const float g = std::fmax(0.0f, (float(mask) - 1) / 65536.0f);
    if (!(g > 0)) return;
    // Weights and displacements are taken at the gathered place, while the sum is added to
    // position; what has already moved position does not change them.
    const comms::cVec3 at(vertex.gathered[0], vertex.gathered[1], vertex.gathered[2]);
    comms::cVec3 sum(0, 0, 0);
    float total = 0;
    for (size_t i = 0; i < Pose.normals.size(); ++i) {
        // The same squared weighting as in PoseDeformPoint, but with a margin of 16 units.
        const float e = std::fmax(0.0f, Pose.normals[i].Dot(at - Pose.centre) + 16);
        const float w = e * e;
        if (!(w > 0)) continue;
        sum += PieceDisplacement(at, int(i)) * w;
        total += w;
    }
    // A vertex that no piece weighs stays where it is.
    if (total > 0) position += (sum / total) * g;
}

// ---- pen frame

void VolumeObject::GetPenFrame(comms::cVec3& first, comms::cVec3& second, comms::cVec3& third, bool useStroke) {
    paint::StrokeState& s = paint::Stroke;
    // The shared stroke state is altered for the PenLocalFrame call and put back at the end, so
    // nothing else may read it meanwhile, and a return added in between would leave it mirrored.
    const comms::cVec3 m = s.MirrorSigns;
    const comms::cVec3 pen = s.PenNormal, stroke = s.Direction, reference = s.DabNormal;
    // The signs go into the three vectors below instead; m must be copied before this reset.
    s.MirrorSigns.Set(1, 1, 1);  // the base axis factors
    s.PenNormal.MulComponents(m);
    s.Direction.MulComponents(m);
    s.DabNormal.MulComponents(m);
    paint::PenLocalFrame(first, second, third, useStroke);
    WorldDirToVolume(first);
    WorldDirToVolume(second);
    WorldDirToVolume(third);
    if (s.FlipFrame) third.Negate();
    s.MirrorSigns = m;
    s.PenNormal = pen, s.Direction = stroke, s.DabNormal = reference;
}

// ---- stroke tube

float StrokeTubeField(float x, float y, float z) {
    float t = 0;
    const comms::cVec3 o = paint::GetStrokeOffset(comms::cVec3(x, y, z), t);
    // Lets the radius keep growing or shrinking up to one segment length beyond either end, but no
    // further.
    t = Clamp(t, -1, 2);
    const TubeFieldParams& p = TubeField;
    float r = p.radiusSlope * t + p.startRadius;
    // Written as a negated test so that a NaN radius also becomes 0.1.
    if (!(r >= 0.1f)) r = 0.1f;
    const float ramp = p.ramp > 0 ? p.ramp : 4.0f;
    return (r - o.Length()) / ramp + 0.5f;
}

// ---- surface mask stroke

void PaintSurfaceMaskCallback(CellVertex* vertex, CellVertex*, CellVertex*) {
    if (!vertex) return;
    const MaskStrokeParams& k = MaskStroke;
    const comms::cVec3 pos(vertex->position[0], vertex->position[1], vertex->position[2]);
    float t = 0;
    const comms::cVec3 o = paint::SegmentOffsetFree(pos, k.a, k.b, t);
    // Since t may run past the ends, the radius is capped at the larger end radius: radii 2 and 6
    // at t = 1.5 would give 8 and stay 6. On the tapering side it can reach 0, where the stroke
    // stops.
    const float h = std::fmin((1 - t) * k.r0 + t * k.r1, std::fmax(k.r0, k.r1));
    if (!(h > 0)) return;
    float x = k.u.Dot(o) / h, y = k.v.Dot(o) / h;
    const float z = k.w.Dot(o) / h;
    float q = 1 - x * x - y * y;
    // Must use q before its floor is applied, so that points outside the pen's circle get d = 0
    // and no paint. The floor only keeps d / q finite at the rim. For x = 0.6, y = 0, z = 0.4: q =
    // 0.64, d = 0.48, ratio 0.75.
    float d = q - z * z;
    q = std::fmax(q, 0.001f);
    d = std::fmax(d, 0.0f);
    x = Clamp(x, -1, 1), y = Clamp(y, -1, 1);
    float f = (paint::CurrentPen ? paint::CurrentPen->Depth(x, y, 0) : 1.0f) * (d / q);
    const float s = MaskFalloffExponent;
    // The setting acts by its square: 0.5 gives the exponent 2, so a base of 0.64 becomes 0.41.
    if (s > 0) f *= std::pow(std::fmax(0.0f, 1 - x * x - y * y), 8 * s * s);
    const comms::cVec3 penDirection = paint::Stroke.PenNormal;
    const float w = EvalBrushPatterns(pos, &penDirection) * ((1 - t) * k.p0 + t * k.p1) * f;
    // Only NaN differs from itself; such a weight must not reach the integer conversions below.
    if (!(w == w)) return;
    const int m = vertex->freeze;
    if (paint::HideMaskMode) {
        if (!(w > 0)) return;
        // Hiding uses the freeze value 1 as its mark, and erasing removes just that value, leaving
        // other freeze amounts as they are.
        if (!k.erase)
            vertex->freeze = 1;
        else if (m == 1)
            vertex->freeze = 0;
        return;
    }
    if (k.accumulate) {
        // A full weight adds or removes a tenth of the range per call, so repeated passes build
        // up.
        const float e = w * 65535.0f * 0.1f;
        const float next = k.erase ? std::fmax(float(m) - e, 0.0f) : std::fmin(float(m) + e, 65535.0f);
        vertex->SetMaskValue(int(next));
        return;
    }
    const int v = int(Clamp01(w) * 65535.0f) & 0xFFFF;
    // Without accumulation the stroke sets a level, and painting the same place again changes
    // nothing. Weight 0.5 gives v = 32767: painting raises a mask of 20000 to 32767, erasing
    // lowers a mask of 50000 to 32768.
    vertex->SetMaskValue(k.erase ? std::min(m, 65535 - v) : std::max(m, v));
}

// ---- selection search

void FindPointInsideSelection(comms::cVec3& p, const comms::cVec3& d) {
    const auto finite = [](const comms::cVec3& a) {
        return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
    };
    if (!finite(p) || !finite(d)) return;
    comms::cVec3 f(0, 0, -1);
    if (const comms::cViewer* camera = comms::RenderSystem::GetCamera()) f = camera->forward;
    if (CurrentVolume) CurrentVolume->WorldDirToVolume(f);
    // u and v span the plane across d, so a candidate keeps its position along d.
    comms::cVec3 u = comms::cVec3::Cross(d, f);
    u.Normalize();
    comms::cVec3 v = comms::cVec3::Cross(u, d);
    v.Normalize();
    float radius = 3;
    for (int i = 0; i < 15000; ++i) {
        const int i1 = comms::RandomIntInRange(0, 32768), i2 = comms::RandomIntInRange(0, 32768);
        const comms::cVec3 candidate = p + v * (radius * float(i1 - 16384) / 16384.0f) +
                                       u * (radius * float(i2 - 16384) / 16384.0f);
        comms::cVec3 screen = candidate;
        if (CurrentVolume) CurrentVolume->VolumeToWorld(screen);
        paint::WorldToScreenClipped(screen);
        if (paint::MaskShapeDistance(screen.x, screen.y) > 0) {
            p = candidate;
            return;
        }
        // Widens after a miss, while p stays the centre: the try with i = 100 uses radius 8.
        radius += 0.05f;
    }
}

// ---- drag and copy brushes

namespace {

template <bool Points, bool Patterned>
float DragValue(float x, float y, float z) {
    const DragCopyParams& k = DragCopy;
    if (!k.source) return 0;
    const comms::cVec3 p(x, y, z);
    const comms::cVec3 v = Points ? paint::PenPushVectorAtPoints(p) : paint::PenPushVectorOnSegments(p);
    float depth = k.penDepth * k.rA;
    // At depth 0.5 and radius 12 the offset is 6 on segments and 1.98 at points.
    if (Points) depth *= 0.33f;
    if (!k.pushSign) depth = -depth;
    if (Patterned) {
        comms::cVec3 w = p;
        if (CurrentVolume) CurrentVolume->VolumeToWorld(w);
        depth *= PenPatternFactorWorld(w, &k.penDirection, false);
    }
    // The lattice is not moved; the point takes the value found at the offset place, so the
    // content appears shifted by the opposite vector.
    const comms::cVec3 q = p + v * depth;
    const float value = k.source->SampleTrilinear(q.x, q.y, q.z, k.fromBackup) / 65535.0f;
    return k.invert ? 1 - value : value;
}

// Parameter along the segment, clamped, and the offset from its axis.
float TubeParameter(const comms::cVec3& p, comms::cVec3& offset) {
    const DragCopyParams& k = DragCopy;
    offset = p - k.a;
    // Needs a unit axis. With length 10, a point 12 along gets t = 1 and keeps an offset of 2
    // along the axis, which rounds the tube's ends.
    const float t = Clamp01(offset.Dot(k.axis) / k.length);
    offset -= k.axis * (t * k.length);
    return t;
}

// The copy tube's shape at p (0..1); 0 where the radius is not positive.
float CopyShape(const comms::cVec3& p) {
    const DragCopyParams& k = DragCopy;
    comms::cVec3 q;
    const float t = TubeParameter(p, q);
    const float r = k.rA + t * k.dr;
    if (!(r > 0)) return 0;
    const float ramp = k.ramp > 0 ? k.ramp : 4.0f;
    float shape = Clamp01((r - q.Length()) / ramp + 0.5f);
    if (k.penShapeKind > 5) {
        const float d = paint::PenShapeValue2D(q.Dot(k.penSide) / r, q.Dot(k.penUp) / r);
        // The lower value keeps only what lies inside both the tube and the pen's outline.
        shape = std::fmin(shape, Clamp01(d * k.rA / ramp + 0.5f));
    }
    return shape;
}

// How solid the scene is at the copy's probe point, 0..1.
float CopyProbe(const comms::cVec3& p, const comms::cVec3& along) {
    comms::cVec3 w = p;
    if (CurrentVolume) CurrentVolume->VolumeToWorld(w);
    const comms::cVec3 probe = w - along * CopyExtrusion;
    return ProbeInstancesMax(probe.x, probe.y, probe.z, true) / 65535.0f;
}

}  // namespace

float DragValueSegments(float x, float y, float z) { return DragValue<false, false>(x, y, z); }
float DragValuePoints(float x, float y, float z) { return DragValue<true, false>(x, y, z); }
float DragValueSegmentsPatterned(float x, float y, float z) { return DragValue<false, true>(x, y, z); }
float DragValuePointsPatterned(float x, float y, float z) { return DragValue<true, true>(x, y, z); }

float DragValueTube(float x, float y, float z) {
    const DragCopyParams& k = DragCopy;
    if (!k.source) return 0;
    const comms::cVec3 p(x, y, z);
    comms::cVec3 q;
    const float t = TubeParameter(p, q);
    comms::cVec3 dir = k.dA + k.dd * t;
    dir.FastNormalize();
    const float r = k.rA + t * k.dr;
    // A radius of 0 or less: every point lies on or beyond the wall.
    const float h = r > 0 ? std::fmin(q.Length() / r, 1.0f) : 1.0f;
    const float s = k.sA + t * k.ds;
    // The push is full on the axis and fades to nothing at the wall: h = 0 gives 1, 0.5 gives
    // 0.4375, 1 gives 0. Capping h at 1 leaves outside points unmoved.
    const float l = 1 - (h * (2 - h)) * (h * (2 - h));
    const comms::cVec3 at = r > 0 ? p + dir * (l * r * s) : p;
    const float value = k.source->SampleTrilinear(at.x, at.y, at.z, true) / 65535.0f;
    return k.invert ? 1 - value : value;
}

float CopyTubeEmptyValue(float x, float y, float z) {
    const comms::cVec3 p(x, y, z);
    const float shape = CopyShape(p);
    // Skips the scene probe for points outside the tube.
    if (!(shape > 0)) return 0;
    return (1 - CopyProbe(p, DragCopy.penAxis)) * shape;
}

float CopyTubeSolidValue(float x, float y, float z) {
    const comms::cVec3 p(x, y, z);
    const float shape = CopyShape(p);
    if (!(shape > 0)) return 0;
    float e = CopyProbe(p, DragCopy.penDirection);
    // Folds the solid interior back down: 0.9 stays 0.9, so there is no jump, 0.95 becomes 0.45
    // and 1 becomes 0.
    if (CopyOnlySurface && e > 0.9f) e = (1 - e) * 9;
    return shape * e;
}

}  // namespace voxel
