// The handle kinds: what each draws, where it is hit, how it moves, the
// value it publishes and how it takes a typed one.
#include "voxel/primitives/handle_kinds.h"

#include <cmath>

#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/draw/scene_overlay.h"
#include "ui/options/draw2d.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;
namespace RS = comms::RenderSystem;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDegreesPerRadian = 180.0f / kPi;
constexpr int kCircleSegments = 64;
// Goes with kCircleSegments: 64 steps of 5.625 degrees make exactly 360, so the two change
// together or the circle stays open or overlaps itself.
constexpr float kCircleStepDegrees = 5.625f;
// Added to the depth that a hit test returns, so handles at similar depths rank by kind before
// they rank by distance: 100 for the disc, 1000 for the frame and for a sphere with a pick radius,
// 100000 for the rotator's band.
constexpr float kDiscBias = 100, kFrameBias = 1000, kSphereBias = 1000, kRingBandBias = 100000;

// A zero, infinite or NaN length gives the zero vector instead of a division by zero.
// DrawViewCircle relies on this to notice a degenerate cross product.
cVec3 Unit(const cVec3& v) {
    const float l = v.Length();
    return l > 0 && std::isfinite(l) ? v * (1.0f / l) : cVec3(0, 0, 0);
}

// The ray's hit with the plane through `at`, and its depth (the ray
// direction times the hit point); false when parallel.
bool PlaneHit(const comms::cSeg& ray, const cVec3& at, const cVec3& normal, cVec3& hit, float& depth) {
    comms::cPlane plane;
    plane.Set(at, normal);
    if (!plane.RayIntersect(ray.start, ray.dir, nullptr, &hit)) return false;
    // Measured from the world origin, not from the ray's start. The two differ by ray.start times
    // ray.dir, the same amount for every plane tested with one ray, so the order of the hits is
    // unaffected.
    depth = ray.dir.Dot(hit);
    return true;
}

void FlushWorldBatches() { RS::Flush(false, true, false, true); }

// A linked handle moved by d, at most once a frame.
void MoveOnce(BaseDrawingPrim* h, const cVec3& d) {
    // The flag is shared through the handle itself, so a corner that belongs to two dragged
    // connectors takes d once, not twice. A null link is skipped, so callers need no test of their
    // own.
    if (!h || h->Moved) return;
    h->Moved = 1;
    h->Pos += d;
}

// The connectors' common start: the cylinder mesh, the free drag, the
// connector colour.
void ConnectorDefaults(ObjectBasedPrim& h, const char* mesh) {
    h.SetMesh(mesh, true);
    h.Constraint = kDragFree;
    h.Color = 0xffa0a000u;
}

// One rotation step about the axis from the pointer's last (v0) to its
// current direction (v1), both unit; with Ctrl the turn doubles and goes in
// quarter-pi steps, the rest kept in snapRest.
float RotationStep(const cVec3& v0, const cVec3& v1, const cVec3& axis, float& totalAngle, float& snapRest) {
    // The sine part is projected on the axis, which gives the turn its sign: positive from v0 to
    // v1 about the axis.
    float step = std::atan2(-cVec3::Cross(v1, v0).Dot(axis), v0.Dot(v1));
    if (!std::isfinite(step)) step = 0;
    const bool snap = app::IsCtrlPressed();
    const float snapStep = 3.1415927f / 4;
    if (snap) step *= 2;
    totalAngle += step;
    snapRest += step;
    if (snap) {
        // At most one step is given out per call and the surplus waits in snapRest. If the pointer
        // turns 30 degrees per call, that doubles to 60: the first call returns 45 and keeps 15,
        // the second has 75, returns 45 and keeps 30. The comparison is strict, so a rest of
        // exactly one step waits for more movement.
        step = 0;
        if (snapRest > snapStep) step = snapStep, snapRest -= snapStep;
        if (snapRest < -snapStep) step = -snapStep, snapRest += snapStep;
    }
    return step;
}

}  // namespace

void DrawViewCircle(const cVec3& c, float r, uint32_t colour) {
    const cVec3 view = HandleViewDirection();
    // A vector at right angles to the view lies in the plane of the circle. Looking along X makes
    // this product zero, so the Y axis takes over; the view cannot be parallel to both.
    cVec3 d = Unit(cVec3::Cross(view, cVec3(1, 0, 0)));
    if (d.Dot(d) == 0) d = Unit(cVec3::Cross(view, cVec3(0, 1, 0)));
    const comms::cMat3 turn = comms::cMat3::RotationAxisAngle(view, kCircleStepDegrees);
    RS::ResetShaderOverride();
    cVec3 prev = c + d * r;
    for (int i = 0; i < kCircleSegments; ++i) {
        // The turn is about the view direction itself, so d stays in the circle's plane, and after
        // 64 turns the last point meets the first but for rounding.
        d = d * turn;
        const cVec3 next = c + d * r;
        ui::DrawLine2DColors(prev, next, colour, colour);
        prev = next;
    }
    FlushWorldBatches();
}

// ---------------------------------------------------------------------------
// CubePrim

CubePrim::CubePrim() {
    SetMesh("ToolsPresets//Cube.obj", true);
    Constraint = kDragCustomLine;
    LineAxis = DirA;
}

void CubePrim::Draw(uint32_t colour) {
    LineAxis = DirA;
    // Outside the plane constraint the position is derived from Distance, Offset and the link on
    // each draw. A change made to Pos alone is lost here, so whoever moves the cube must also
    // update those fields.
    if (Constraint != kDragCustomPlane) {
        Pos = DirA * Distance + Offset;
        if (Link) Pos += Link->Pos;
    }
    // The nudged copy serves the frame only. Pos stays exactly on the link, so the published value
    // is not disturbed.
    cVec3 p = Pos;
    // The segment from the link never has zero length.
    if (Link && Pos == Link->Pos) p += Unit(cVec3::Cross(DirB, DirA)) * 0.01f;
    // Without a link the frame spans one unit above the cube, which is why the length below is
    // taken as 1.
    const cVec3 b = Link ? Link->Pos : Pos + cVec3(0, 1, 0);
    float w = 0.1f;
    if (ScreenSize > 0) {
        const float l = Link ? (p - Link->Pos).Length() : 1.0f;
        // The frame takes its width as a fraction of the segment length. A wanted width of 0.3 at
        // 6 units from the link gives 0.05, so the cube keeps its pixel size however far out it
        // sits.
        if (l > 0) w = PixelsToWorld(Pos, ScreenSize) / l;
    }
    Transform = MakeSegmentFrame(b, p, 1, w, 1, 0, &DirB, &DirA);
    DrawMesh(colour);
    if (!Link) return;
    if (Constraint == kDragFree || Constraint == kDragCustomLine) {
        if (ValueEdited) {
            ValueEdited = 0;
            // A value typed over 0 gives no ratio: the cube stays.
            if (OldValue != 0) {
                // Values are percentages, so their ratio scales the distance: 150 typed over 100
                // takes a Distance of 4 to 6. Pos is scaled along with it because the value is
                // worked out again from Pos just below, while the mesh was already drawn and
                // follows in the next Draw.
                const float r = Value / OldValue;
                Pos = Link->Pos + (Pos - Link->Pos) * r;
                Distance *= r;
            }
            DragState = 2;
        }
        if (DragState) {
            HasValue = 1;
            // Both distances are projections on DirA. Grabbed at 4 and now at 6 reads 150; a grab
            // level with the link has no reference distance, so the old value stays.
            const float atGrab = (GrabPos - Link->Pos).Dot(DirA);
            if (atGrab != 0) Value = 100 * (Pos - Link->Pos).Dot(DirA) / atGrab;
        }
    } else if (Constraint == kDragCustomPlane) {
        if (ValueEdited) {
            ValueEdited = 0;
            if (OldValue != 0) ScaleFactor = Value / OldValue;
            DragState = 2;
        }
        if (DragState) {
            HasValue = 1;
            // The exponential keeps the rate positive and symmetric: no offset reads 100, 69
            // pixels to the right about 199, 69 to the left about 50.
            Value = 100 * std::exp(0.01f * (HandleWindowX(Pos) - HandleWindowX(Link->Pos)));
        }
    }
}

void CubePrim::Drag(float lastX, float lastY, float curX, float curY) {
    TranslatingDrag(lastX, lastY, curX, curY);
    if (!Link) return;
    // Stores the new position in the field that places the cube, since the next Draw would
    // otherwise put it back, except under the plane constraint.
    if (Offset.Length() > 0)
        Offset = Pos - Link->Pos;
    else
        Distance = (Pos - Link->Pos).Length();
}

// ---------------------------------------------------------------------------
// ArrowPrim

ArrowPrim::ArrowPrim() {
    SetMesh("ToolsPresets//Cone.obj", true);
    Constraint = kDragCustomLine;
    LineAxis = Dir;
    // The fallback matters for Ctrl drags: with a step of 0 they would move the base by nothing.
    SnapStep = scene::CurrentGridStep > 0 ? scene::CurrentGridStep : 1.0f;
}

void ArrowPrim::Draw(uint32_t colour) {
    if (!Base) return;
    LineAxis = Dir;
    // The tip is derived from the base on each draw, so dragging lasts only through what it does
    // to Base.
    Pos = Base->Pos + Dir * TipOffset;
    const float s = ScreenSize > 0 ? ScreenSize : 12;
    // A tip on its base keeps the last shape.
    const float l = (Pos - Base->Pos).Length();
    if (l > 0) Transform = MakeSegmentFrame(Base->Pos, Pos, 1, PixelsToWorld(Pos, s) / l, 1, 0);
    if (ValueEdited) {
        ValueEdited = 0;
        // The base moves by the difference: 5 typed over 2 shifts it 3 along Dir, which must be a
        // unit vector for this to hold. Pos was set above, so the tip follows in the next Draw.
        Base->Pos += Dir * (Value - OldValue);
        DragState = 2;
    }
    HasValue = 1;
    Value = (Pos - GrabPos).Dot(Dir);
    DrawMesh(colour);
}

void ArrowPrim::Drag(float lastX, float lastY, float curX, float curY) {
    cVec3 p0, p1;
    ProjectPair(Pos, lastX, lastY, curX, curY, p0, p1);
    const cVec3 d = p1 - p0;
    cVec3 m = d;
    if (app::IsCtrlPressed()) {
        const float step = 0.5f * SnapStep;
        // Movement along Dir is collected until it exceeds half a SnapStep. With SnapStep 1, two
        // moves of 0.3 leave the base still at first, then move it 0.5 and keep 0.1. One call
        // gives at most one step.
        SnapRest += d.Dot(Dir);
        m = cVec3(0, 0, 0);
        if (SnapRest > step) {
            SnapRest -= step;
            m = Dir * step;
        } else if (SnapRest < -step) {
            SnapRest += step;
            m = Dir * -step;
        }
    }
    // The tip takes the unsnapped movement even with Ctrl held; the next Draw sets it back to
    // TipOffset from the base.
    Pos += d;
    if (Base) Base->Pos += m;
    if (Target) Target->Pos += m;
}

// ---------------------------------------------------------------------------
// RingRadiusPrim

RingRadiusPrim::RingRadiusPrim() {
    SetMesh("ToolsPresets//Ring.obj", true);
    Constraint = kDragFree;
    Color = 0xffff0000u;
    PlaneNormal = cVec3(0, 1, 0);
}

void RingRadiusPrim::Draw(uint32_t colour) {
    cVec3 p1(0, 0, 0), p2(0, 1, 0);
    if (From) {
        p1 = From->Pos;
        // With one end missing a unit segment stands in, so the division by the length below
        // leaves Radius unchanged.
        p2 = To ? To->Pos : p1 + cVec3(0, 1, 0);
    }
    Pos = p1 * (1 - T) + p2 * T;
    const float l = (p2 - p1).Length();
    // The radius goes in as a fraction of the segment length: 3 on a segment of 6 gives 0.5. Ends
    // that coincide give 0 instead of a division by zero.
    Transform = MakeSegmentFrame(p1, p2, T, l > 0 ? Radius / l : 0, 1, 0);
    DrawMesh(colour);
    if (ValueEdited) {
        // ValueScale converts between shown and stored size. At 0.5 a Radius of 3 reads 6, and
        // typing 8 stores 4. The ring was drawn above, so the new size shows from the next Draw.
        Radius = Value * ValueScale;
        ValueEdited = 0;
        DragState = 2;
    }
    if (DragState) {
        HasValue = 1;
        if (ValueScale != 0) Value = Radius / ValueScale;
    }
}

void RingRadiusPrim::Drag(float lastX, float lastY, float curX, float curY) {
    cVec3 p0, p1;
    ProjectPair(Pos, lastX, lastY, curX, curY, p0, p1);
    // A last point on the ring's centre gives no ratio: the radius stays.
    const float before = (p0 - Pos).Length();
    // Scaling by a ratio avoids a jump when the grab is off the ring's line: a pointer going from
    // 2 to 3 units off the centre multiplies the radius by 1.5.
    if (before > 0) Radius *= (p1 - Pos).Length() / before;
}

// ---------------------------------------------------------------------------
// RotatorPrim

RotatorPrim::RotatorPrim() {
    SetMesh("ToolsPresets//Sector.obj", true);
    Constraint = kDragCustomPlane;
    DeltaRotation.SetIdentity();
}

void RotatorPrim::Draw(uint32_t colour) {
    if (!Centre) return;
    // Both sums are cleared while no drag runs, so a new grab counts from zero and inherits no
    // leftover snap movement.
    if (!DragState) TotalAngle = SnapRest = 0;
    PlaneNormal = Axis;
    Pos = Centre->Pos + Dir * Distance;
    Transform = MakeSegmentFrame(Centre->Pos, Pos, 1, 0.05f, 1, 0, &Axis, &Dir);
    DrawMesh(colour);
    if (DragState) {
        const cVec3 f = Unit(Dir), v = Unit(GrabPos - Centre->Pos);
        // The signed angle from the sector's present direction to the grab direction, about Axis.
        const float a = std::atan2(cVec3::Cross(f, v).Dot(Axis), v.Dot(f));
        if (ValueEdited) {
            // The minus sign comes from measuring towards the grab direction: turning Dir by x
            // lowers the angle by x. With 30 shown and 90 typed the turn is -60, and once Dir has
            // taken it the angle is 90.
            DeltaRotation = cMat4::RotationAround(Centre->Pos, Axis, -(Value * kPi / 180 - a) * kDegreesPerRadian);
            ValueEdited = 0;
            DragState = 2;
        }
        Value = a * kDegreesPerRadian;
    }
    HasValue = 1;
}

void RotatorPrim::Drag(float lastX, float lastY, float curX, float curY) {
    if (!Centre) return;
    // The pointer is followed in the plane facing the camera, though the turn is about Axis. Draw
    // sets PlaneNormal to Axis, so it has to be replaced here before the projection.
    PlaneNormal = HandleViewDirection();
    Constraint = kDragCustomPlane;
    cVec3 p0, p1;
    ProjectPair(Pos, lastX, lastY, curX, curY, p0, p1);
    StepAngle = RotationStep(Unit(p0 - Centre->Pos), Unit(p1 - Centre->Pos), Axis, TotalAngle, SnapRest);
    DeltaRotation = cMat4::RotationAround(Centre->Pos, Axis, StepAngle * kDegreesPerRadian);
}

// ---------------------------------------------------------------------------
// BoundSpherePrim

BoundSpherePrim::BoundSpherePrim() {
    SetMesh("ToolsPresets//Sphere.obj", false);
    Constraint = kDragFree;
    PickBySphere = 1;
}

void BoundSpherePrim::Draw(uint32_t colour) {
    WorldRadius = PixelsToWorld(Pos, ScreenSize);
    // The segment is one unit long, so the width fraction equals the world radius.
    Transform = MakeSegmentFrame(Pos, Pos + cVec3(0, 0, 1), 0, WorldRadius, 1, 0);
    DrawMesh(colour);
}

float BoundSpherePrim::HitTest(comms::cSeg ray) {
    if (!Enabled) return kHandleMiss;
    if (PickRadius > 0) {
        const float d = RayHitSphere(ray, Pos, PickRadius);
        // A miss is passed on without the bias, or it would no longer compare equal to
        // kHandleMiss.
        return d == kHandleMiss ? d : d + kSphereBias;
    }
    // Without a pick radius the size is read from the Transform of the last Draw, so the pick
    // follows the sphere as drawn.
    const comms::cVec4 c4 = Transform.TransformPoint(cVec3(0, 0, 0));
    const comms::cVec4 e4 = Transform.TransformPoint(cVec3(1, 1, 1));
    const cVec3 centre(c4.x, c4.y, c4.z);
    return RayHitSphere(ray, centre, (cVec3(e4.x, e4.y, e4.z) - centre).Length() * 1.5f);
}

void BoundSpherePrim::Drag(float lastX, float lastY, float curX, float curY) {
    // However many owners forward the drag, the sphere moves once a frame.
    if (Moved) return;
    TranslatingDrag(lastX, lastY, curX, curY);
    Moved = 1;
}

// ---------------------------------------------------------------------------
// CircleBoundPrim

CircleBoundPrim::CircleBoundPrim() { Constraint = kDragFree; }

void CircleBoundPrim::Draw(uint32_t colour) { DrawViewCircle(Centre ? Centre->Pos : Pos, Radius, colour); }

float CircleBoundPrim::HitTest(comms::cSeg ray) {
    if (!Enabled) return kHandleMiss;
    cVec3 hit;
    float depth = 0;
    if (!PlaneHit(ray, Pos, HandleViewDirection(), hit, depth)) return kHandleMiss;
    return (hit - Pos).Length() < Radius ? depth + kDiscBias : kHandleMiss;
}

void CircleBoundPrim::Drag(float lastX, float lastY, float curX, float curY) {
    TranslatingDrag(lastX, lastY, curX, curY);
}

// ---------------------------------------------------------------------------
// CircleRotatorPrim

CircleRotatorPrim::CircleRotatorPrim() {
    Constraint = kDragCustomPlane;
    DeltaRotation.SetIdentity();
}

void CircleRotatorPrim::Draw(uint32_t colour) {
    if (!Centre) return;
    if (!DragState) TotalAngle = SnapRest = 0;
    DrawViewCircle(Centre->Pos, Radius, colour);
    if (!DragState) return;
    if (ValueEdited) {
        // The typed angle counts from the grab, so only what is still missing is turned: 20
        // degrees done and 90 typed gives 70.
        DeltaRotation = cMat4::RotationAround(Centre->Pos, HandleViewDirection(),
                                              (Value * kPi / 180 - TotalAngle) * kDegreesPerRadian);
        ValueEdited = 0;
        DragState = 2;
    }
    Value = TotalAngle * kDegreesPerRadian;
    HasValue = 1;
}

float CircleRotatorPrim::HitTest(comms::cSeg ray) {
    if (!Enabled || !Centre) return kHandleMiss;
    cVec3 hit;
    float depth = 0;
    if (!PlaneHit(ray, Centre->Pos, HandleViewDirection(), hit, depth)) return kHandleMiss;
    const float d = (hit - Centre->Pos).Length();
    // With Radius 10 the band runs from 9 to 11, both ends excluded. The inside is left free for
    // other handles.
    return 0.9f * Radius < d && d < 1.1f * Radius ? depth + kRingBandBias : kHandleMiss;
}

void CircleRotatorPrim::Drag(float lastX, float lastY, float curX, float curY) {
    if (!Centre) return;
    const cVec3 view = HandleViewDirection();
    PlaneNormal = view;
    Constraint = kDragCustomPlane;
    cVec3 p0, p1;
    // Projected through the centre handle, since Draw does not keep this handle's own Pos up to
    // date.
    ProjectPair(Centre->Pos, lastX, lastY, curX, curY, p0, p1);
    StepAngle = RotationStep(Unit(p0 - Centre->Pos), Unit(p1 - Centre->Pos), view, TotalAngle, SnapRest);
    DeltaRotation = cMat4::RotationAround(Centre->Pos, view, StepAngle * kDegreesPerRadian);
}

// ---------------------------------------------------------------------------
// PlaneBoundPrim

PlaneBoundPrim::PlaneBoundPrim() = default;

cVec3 PlaneBoundPrim::Corner(int c) const {
    const bool inner = c >= 4;
    const int k = c & 3;
    // Bit 0 of the corner picks the negative U side, and the upper two corners of a ring the
    // negative V side: 0 is (+,+), 1 (-,+), 2 (+,-), 3 (-,-). Widths are full, so OuterU 4 and
    // OuterV 2 put corner 3 at -2 along U and -1 along V.
    const float su = (k & 1) ? -1.0f : 1.0f, sv = k < 2 ? 1.0f : -1.0f;
    const float u = inner ? InnerU : OuterU, v = inner ? InnerV : OuterV;
    return Pos + AxisU * (u * su / 2) + AxisV * (v * sv / 2);
}

void PlaneBoundPrim::Draw(uint32_t colour) {
    const uint32_t outline = (colour & 0xffffffu) | 0x80000000u;
    float opacity = FillOpacity * 255;
    // Clamped before the cast, because a negative float has no defined unsigned value and one
    // above 255 would spill out of the alpha byte. An opacity of 0.5 gives 127.
    opacity = opacity < 0 ? 0 : opacity > 255 ? 255 : opacity;
    const uint32_t fill = (colour & 0xffffffu) | (uint32_t(opacity) << 24);
    cVec3 p[8];
    for (int c = 0; c < 8; ++c) p[c] = Corner(c);
    // Follows the outline as 0, 1, 3, 2. Plain counting order would draw the diagonals, since
    // corners 1 and 2 are opposite.
    static const int kLines[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    for (int ring = 0; ring < 2; ++ring) {
        if (!(ring == 0 ? DrawOuter : DrawInner)) continue;
        for (const auto& l : kLines) ui::DrawLine2DColors(p[l[0] + 4 * ring], p[l[1] + 4 * ring], outline, outline);
    }
    // Two triangles for each side of the frame, joining the outer corners 0-3 to the inner 4-7, so
    // the inner rectangle stays unfilled.
    static const int kBand[8][3] = {{2, 0, 4}, {2, 4, 6}, {4, 0, 5}, {5, 0, 1},
                                    {5, 1, 7}, {7, 1, 3}, {6, 7, 3}, {6, 3, 2}};
    for (const auto& t : kBand) ui::FillTriangle2D(p[t[0]], p[t[1]], p[t[2]], fill);
    FlushWorldBatches();
}

float PlaneBoundPrim::HitTest(comms::cSeg ray) {
    cVec3 hit;
    float depth = 0;
    const cVec3 n = Unit(cVec3::Cross(AxisU, AxisV));
    if (!PlaneHit(ray, Pos, n, hit, depth)) return kHandleMiss;
    const cVec3 h = hit - Pos;
    // Doubled offsets compare directly with the full widths: a hit 1.5 along U counts as 3 and
    // lies within an OuterU of 4. Points on either edge still hit, and an inner width of 0 leaves
    // no hole.
    const float a = std::fabs(2 * AxisU.Dot(h)), b = std::fabs(2 * AxisV.Dot(h));
    if (a > std::fabs(OuterU) || b > std::fabs(OuterV)) return kHandleMiss;
    // The hole inside the inner rectangle.
    if (a < std::fabs(InnerU) && b < std::fabs(InnerV)) return kHandleMiss;
    return depth + kFrameBias;
}

void PlaneBoundPrim::Drag(float lastX, float lastY, float curX, float curY) {
    // The constructor sets no constraint, so the drag chooses the view plane itself before
    // translating.
    Constraint = kDragViewPlane;
    TranslatingDrag(lastX, lastY, curX, curY);
}

// ---------------------------------------------------------------------------
// Connectors

ActiveFaceConnector::ActiveFaceConnector() {
    ConnectorDefaults(*this, "ToolsPresets//Cube.obj");
}

void ActiveFaceConnector::Draw(uint32_t colour) {
    const int n = Corners.Count();
    if (n < 3) return;
    cVec3 centre(0, 0, 0), sum(0, 0, 0);
    for (int i = 0; i < n; ++i) centre += Corners[i]->Pos;
    centre = centre * (1.0f / float(n));
    for (int i = 0; i < n; ++i) {
        const cVec3& c = Corners[i]->Pos;
        // Summing the corner products averages the normal of a face that is not quite flat, and a
        // corner on a straight edge adds nothing. The corner order decides the side: (0,0), (1,0),
        // (1,1), (0,1) in the XY plane gives -Z.
        sum += cVec3::Cross(c - Corners[(i + n - 1) % n]->Pos, c - Corners[(i + 1) % n]->Pos);
    }
    const cVec3 normal = Unit(sum), edge = Unit(Corners[1]->Pos - Corners[0]->Pos);
    const float s = PixelsToWorld(Pos, 5);
    const cMat4 full = MakeSegmentFrame(centre, centre + normal * s, 0, 1, 1, 0, &normal, &edge);
    const cMat4 half = MakeSegmentFrame(centre, centre + normal * (s / 2), 0, 1, 1, 0, &normal, &edge);
    Pos = centre;
    if (DragState) {
        // A Ctrl drag moves the face along its normal.
        FreeAxis = normal;
        for (int i = 0; i < n; ++i)
            if (!Corners[i]->DragState) Corners[i]->FreeAxis = normal;
    }
    if (DragState || Hovered || Selected) {
        Transform = full;
        DrawMesh(colour);
    } else {
        Transform = half;
        // The mask caps the alpha at 0x60, so an idle connector shows faint as well as half size.
        DrawMesh(colour & 0x60ffffffu);
    }
    // Left at full size whichever cube was drawn, so code that reads Transform after Draw does not
    // see the shrunken one.
    Transform = full;
}

void ActiveFaceConnector::Drag(float lastX, float lastY, float curX, float curY) {
    cVec3 p0, p1;
    ProjectPair(Pos, lastX, lastY, curX, curY, p0, p1);
    const cVec3 d = p1 - p0;
    // One shared offset keeps the face's shape. The connector's own Pos is not touched, as Draw
    // puts it back at the middle of the corners.
    for (int i = 0; i < Corners.Count(); ++i) MoveOnce(Corners[i], d);
}

ActiveLineConnector::ActiveLineConnector() {
    ConnectorDefaults(*this, "ToolsPresets//Cylinder.obj");
}

void ActiveLineConnector::Draw(uint32_t colour) {
    if (!From || !To || !From->Visible || !To->Visible) return;
    const float len = (To->Pos - From->Pos).Length();
    const float w = PixelsToWorld((From->Pos + To->Pos) * 0.5f, 1.8f);
    // Set before the choice between cylinder and plain line, so Transform fits the ends in both
    // cases. The two ratios multiply to one half at any length: length 10 and width 0.1 give 0.01
    // and 50. If either is zero the last shape is kept.
    if (len > 0 && w > 0) Transform = MakeSegmentFrame(From->Pos, To->Pos, 0.5f, w / len, len / w / 2, 0);
    if (DragState || Hovered || Selected) {
        DrawMesh(colour);
        return;
    }
    RS::ResetShaderOverride();
    ui::DrawLine2D(From->Pos, To->Pos, colour);
    FlushWorldBatches();
}

void ActiveLineConnector::Drag(float lastX, float lastY, float curX, float curY) {
    cVec3 p0, p1;
    ProjectPair(Pos, lastX, lastY, curX, curY, p0, p1);
    const cVec3 d = p1 - p0;
    MoveOnce(From, d);
    MoveOnce(To, d);
}

PassiveLineConnector::PassiveLineConnector() {
    ConnectorDefaults(*this, "ToolsPresets//Cylinder.obj");
    Passive = 1;
}

void PassiveLineConnector::Draw(uint32_t colour) {
    if (!From || !To || !From->Visible || !To->Visible) return;
    RS::SetDepthTest(true);
    ui::DrawLine2D(From->Pos, To->Pos, colour);
    FlushWorldBatches();
}

float HandleWindowX(const cVec3& p) {
    // The conversion overwrites its argument with window coordinates, so it works on a copy.
    cVec3 s = p;
    paint::WorldToScreenClipped(s);
    return s.x;
}

}  // namespace voxel
