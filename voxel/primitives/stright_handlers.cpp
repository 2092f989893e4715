// The voxel tool's transform gizmo: the axis between its pivots, the parts
// along it, their picking, dragging and drawing, the drag matrix, the axis
// commands, the exact value typed with the space bar, the member table with
// its mask, and free-form mode with its pose list.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "app/input/input_boxes.h"
#include "app/input/input_queries.h"
#include "comms/core/parsefloat.h"
#include "ClassEngine/slider_range.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/values.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "ui/kit/widget_tree.h"
#include "voxel/primitives/handles.h"
#include "voxel/primitives/primitives.h"
#include "voxel/settings/member_registrar.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

// Static, so every gizmo shares this pair of directions across the axis. AlignToCamera and FitAxis
// renew them and fall back on the previous values when no direction can be worked out.
cVec3 StrightHandlers::GizmoSide{1, 0, 0};
cVec3 StrightHandlers::GizmoThird{0, 0, 1};

namespace {

constexpr int kPrimaryButton = 1;
constexpr int kSpaceKey = 32;
constexpr uint32_t kHoverColour = 0xff00ff00u;
constexpr float kPi = 3.1415927f;

// The values index kPartFiles, so the two must keep the same order.
enum PartKind { kCylinder, kPyramid, kCube, kSphere, kOctahedron, kGear, kSector };
const char* const kPartFiles[7] = {"ToolsPresets//Cylinder.obj", "ToolsPresets//Pyramid.obj",
                                   "ToolsPresets//Cube.obj",     "ToolsPresets//Sphere.obj",
                                   "ToolsPresets//Octahedron.obj", "ToolsPresets//Gear.obj",
                                   "ToolsPresets//Sector.obj"};

// One part of the gizmo. hover is the number HoverPart takes when the part is hit, and 0 marks a
// part that cannot be picked or an empty slot. t is the place on the axis, 0 at the first pivot
// and 1 at the second.
struct PartRow {
    int hover, kind;
    float t, width, length;
    int sideMode;
    uint32_t colour;
};
constexpr PartRow kRod{0, kCylinder, 0.5f, 0.005f, 100, 0, 0x8fffff00u};
constexpr PartRow kPivot1{4, kSphere, 0, 0.02f, 1, 0, 0x8f00aa00u};
constexpr PartRow kPivot2{5, kSphere, 1, 0.02f, 1, 0, 0x8f00bb00u};
// Replaces kPivot2 while PivotOnly is set. It keeps hover 5, so picking and dragging work the
// same.
constexpr PartRow kPivot2Only{5, kPyramid, 1, 0.04f, 2, 0, 0x8f00bb00u};
constexpr PartRow kModeSwitch{1, kCube, 0.3f, 0.015f, 8, 0, 0x8fbb0000u};
// The handles by mode: first, second, third (hover 0 when the mode has none).
constexpr PartRow kHandles[3][3] = {
    {{2, kOctahedron, 0.8f, 0.05f, 1, 0, 0x8fbb0000u}, {3, kPyramid, 0.67f, 0.08f, -1.2f, 0, 0x8fbb0000u}, {}},
    {{2, kSector, 0.82f, 0.1f, 0.7f, 1, 0x8fbb0000u},
     {3, kGear, 0.64f, 0.06f, 0.5f, 0, 0x8fbb0000u},
     {6, kSector, 0.82f, 0.1f, 0.75f, 2, 0x8fbb0000u}},
    {{2, kCube, 0.8f, 0.05f, 1, 0, 0x8fbb0000u}, {3, kCube, 0.64f, 0.03f, 2, 0, 0x8fbb0000u}, {}}};

HandleMeshEntry* PartMesh(int kind) { return GetHandleMesh(kPartFiles[kind], kind != kSphere); }

// The fallback covers a zero vector as well as a length that is NaN or infinite.
cVec3 SafeNormal(const cVec3& v, const cVec3& fallback) {
    const float l = v.Length();
    return l > 0 && std::isfinite(l) ? v * (1.0f / l) : fallback;
}

cVec3 Point(const cMat4& m, const cVec3& p) {
    const comms::cVec4 r = m.TransformPoint(p);
    return cVec3(r.x, r.y, r.z);
}

// The ray's hit with the plane through p with normal n; false when parallel.
bool RayPlane(const comms::cSeg& ray, const cVec3& p, const cVec3& n, cVec3& hit) {
    // On failure hit is left alone, so callers keep the last good point. t may be negative, which
    // accepts a plane behind the ray's start.
    const float d = ray.dir.Dot(n);
    if (std::fabs(d) < 1e-12f) return false;
    const float t = (p - ray.start).Dot(n) / d;
    if (!std::isfinite(t)) return false;
    hit = ray.start + ray.dir * t;
    return true;
}

comms::cSeg PointerRay() {
    float mouse[2] = {0, 0};
    app::GetCursorPos2D(mouse);
    return HandlePickRay(mouse[0], mouse[1]);
}

// The angle in degrees from start to current about the first pivot,
// measured in the plane of start and X.
float DragAngle(const cVec3& pivot, const cVec3& start, const cVec3& current, const cVec3& X) {
    // w is X with its part along u removed, so a0 is 0 and the result is minus the angle of v.
    // With u along x, X along y and the pointer moved to y, a1 is 90 degrees and the result is
    // -90.
    const cVec3 u = SafeNormal(start - pivot, cVec3(1, 0, 0));
    const cVec3 v = SafeNormal(current - pivot, cVec3(1, 0, 0));
    const cVec3 w = SafeNormal(X - u * u.Dot(X), cVec3(0, 1, 0));
    const float a0 = std::atan2(w.Dot(u), u.Dot(u)), a1 = std::atan2(w.Dot(v), u.Dot(v));
    return (a0 - a1) * 180 / kPi;
}

}  // namespace

StrightHandlers::StrightHandlers() {
    FreeFormList.SetParent(this);
    FreeForm.SetParent(this);
    MergeList.SetParent(this);
    ResetValues();
    ResetMatrices();
    GizmoSide = comms::RandomUnitVector();
    GizmoThird = comms::RandomUnitVector();
}

StrightHandlers::~StrightHandlers() = default;

// The neutral values, 0 for shifts and angles and 1 for scales, are the ones BuildDragMatrix
// skips, so after this call it adds nothing.
void StrightHandlers::ResetValues() {
    DirectShift = 0;
    AbsoluteShift = cVec3(0, 0, 0);
    Spin = Rotation = Pitch = 0;
    DirScale = OvrScale = 1;
}

void StrightHandlers::ResetMatrices() {
    TotalMatrix.SetIdentity();
    CommittedMatrix.SetIdentity();
    DragMatrix.SetIdentity();
}

// A zero direction falls back to the y axis. While no drag runs, FitAxis sets the length again on
// the next Process, so the length given here is usually temporary.
void StrightHandlers::SetAxis(const cVec3& p1, const cVec3& direction, float length) {
    PivotPt1 = p1;
    PivotPt2 = p1 + SafeNormal(direction, cVec3(0, 1, 0)) * length;
    AlignToCamera();
}

// The side is the view direction with its part along the axis removed. Looking straight down the
// axis leaves nothing, and the previous side is kept. The third direction is built from the new
// side, so it comes second.
void StrightHandlers::AlignToCamera() {
    const cVec3 A = SafeNormal(PivotPt2 - PivotPt1, cVec3(0, 1, 0));
    const cVec3 f = HandleViewDirection();
    GizmoSide = SafeNormal(f - A * A.Dot(f), GizmoSide);
    GizmoThird = SafeNormal(cVec3::Cross(A, GizmoSide), GizmoThird);
}

void StrightHandlers::FitAxis() {
    // During a drag the length is left alone, or a second pivot being pulled would snap back to
    // the fixed length.
    if (DragActive == 0) {
        cVec3 D = PivotPt2 - PivotPt1;
        const float d = D.Length();
        D = d > 0 ? D * (1.0f / d) : cVec3(1, 0, 0);
        float len = GizmoLength;
        comms::cViewer* camera = HandleCamera();
        if (ScreenBased && camera) {
            cVec3 q1 = PivotPt1, q2 = PivotPt1 + camera->up;
            paint::WorldToScreenClipped(q1);
            paint::WorldToScreenClipped(q2);
            // s is how far the camera's up vector reaches on screen at the first pivot, so
            // dividing by it keeps the gizmo's apparent size steady. With GizmoLength 50 and s 25,
            // the axis becomes 5 units long.
            const float s = (q2 - q1).Length();
            // A pivot that projects nowhere keeps the axis as it is.
            if (s > 0 && std::isfinite(s)) len = GizmoLength / s * 2.5f;
            else len = d > 0 ? d : GizmoLength;
        }
        PivotPt2 = PivotPt1 + D * len;
    }
    // The axis may have moved, so the side is made perpendicular to it again before the third
    // direction is derived.
    const cVec3 A = SafeNormal(PivotPt2 - PivotPt1, cVec3(0, 1, 0));
    GizmoSide = SafeNormal(GizmoSide - A * A.Dot(GizmoSide), GizmoSide);
    GizmoThird = SafeNormal(cVec3::Cross(A, GizmoSide), GizmoThird);
}

// Returns true when the press is taken. It relies on the HoverPart left by the last Process, so
// picking must have run before the press.
bool StrightHandlers::OnMouseDown() {
    if (!Active) return false;
    if (UseFreeForm) {
        BasePrim* s = FreeForm.object;
        WidgetsScheme* placer = s ? s->GetPlacer() : nullptr;
        return placer ? placer->OnMouseDown() : false;
    }
    // The switch steps the mode 0, 1, 2 and back to 0 without starting a drag.
    if (HoverPart == 1) {
        Mode = (Mode + 1) % 3;
        return true;
    }
    if (HoverPart == 0) return false;
    // Hover parts 2 to 6 become drag parts 0 to 4: first handle, second handle, first pivot,
    // second pivot, third handle. -1 means no drag.
    DragPart = HoverPart - 2;
    app::GetCursorPos2D(PressPos);
    // The press is projected on a plane through a point of the axis at or near the grabbed part,
    // not through the first pivot.
    cVec3 R = PivotPt1;
    switch (HoverPart) {
        case 2: R = PivotPt1 * 0.2f + PivotPt2 * 0.8f; break;
        case 3: R = PivotPt1 * 0.36f + PivotPt2 * 0.64f; break;
        case 5: R = PivotPt2; break;
        case 6: R = PivotPt1 * 0.18f + PivotPt2 * 0.82f; break;
        default: break;
    }
    cVec3 n = GizmoSide;
    // The second handle, and the first one in scale mode, use a plane that contains the axis, so a
    // pull along the axis is measured in full.
    if (!(DragPart > 1 || (DragPart == 0 && Mode < 2))) {
        const cVec3 D = PivotPt2 - PivotPt1;
        n = SafeNormal(cVec3::Cross(cVec3::Cross(GizmoSide, D), D), GizmoSide);
    }
    cVec3 hit;
    if (RayPlane(PointerRay(), R, n, hit)) DragCurrent = hit;
    // Start and current are equal even if the ray missed the plane, so the drag begins without a
    // jump.
    DragStart = DragCurrent;
    DragMatrix.SetIdentity();
    DragActive = 1;
    return true;
}

// Multiplies onto DragMatrix, so the caller must set it to identity first. Factors apply from left
// to right, and neutral values are skipped.
void StrightHandlers::BuildDragMatrix(const cVec3& A, const cVec3& C) {
    cMat4& M = DragMatrix;
    if (AbsoluteShift.LengthSq() != 0) M = M * cMat4::Translation(AbsoluteShift);
    if (Pitch != 0) M = M * cMat4::RotationAround(PivotPt1, C, -Pitch);
    if (Rotation != 0) M = M * cMat4::RotationAround(PivotPt1, SafeNormal(GizmoSide - A * A.Dot(GizmoSide), GizmoSide), Rotation);
    if (DirectShift != 0) M = M * cMat4::Translation(A * DirectShift);
    if (Spin != 0) M = M * cMat4::RotationAround(PivotPt1, A, Spin);
    // Stretches along the axis only: the inverse of B gives coordinates in the axis frame, and Bs
    // puts them back with the axis row scaled. With DirScale 2, a point 3 units along from the
    // first pivot goes to 6 and keeps its sideways offset. This assigns M instead of multiplying
    // onto it.
    if (DirScale != 1) {
        auto rows = [&](const cVec3& second) {
            cMat4 B;
            B.SetIdentity();
            const cVec3 r[3] = {cVec3::Cross(A, C), second, C};
            for (int i = 0; i < 3; ++i) B.m[4 * i] = r[i].x, B.m[4 * i + 1] = r[i].y, B.m[4 * i + 2] = r[i].z;
            return B;
        };
        const cMat4 B = rows(A), Bs = rows(A * DirScale);
        cMat4 inverse;
        if (cMat4::Invert(B, inverse))
            M = cMat4::Translation(-PivotPt1) * inverse * Bs * cMat4::Translation(PivotPt1);
    }
    // Assigned as well, so an overall scale replaces whatever was built above.
    if (OvrScale != 1) M = cMat4::ScalingAroundUniform(PivotPt1, OvrScale);
}

// One step per frame: fit the axis, commit a finished drag, read the pointer, build the drag
// matrix, pick, then draw. The order matters, because the commit needs the matrices of the
// previous call and picking needs the new ones.
void StrightHandlers::Process() {
    if (!Active) {
        DragPart = -1;
        DragActive = 0;
        hovered = false;
        return;
    }
    if (UseFreeForm) {
        FreeFormStep();
        return;
    }
    AlignToCamera();
    FitAxis();
    // With the button up, the last total becomes the base for the next drag. The second pivot must
    // be moved before DragMatrix is reset below, since it follows the finished drag.
    if (!app::IsKeyPressed(kPrimaryButton)) {
        CommittedMatrix = TotalMatrix;
        if (ApplyToPivot2) PivotPt2 = Point(DragMatrix, PivotPt2);
        DragPart = -1;
        // Values are cleared only after a drag. Those typed into the panel while idle must survive
        // until BuildDragMatrix has used them.
        if (DragActive != 0) ResetValues();
        DragActive = 0;
    }
    DragMatrix.SetIdentity();
    const comms::cSeg ray = PointerRay();
    const cVec3 A = SafeNormal(PivotPt2 - PivotPt1, cVec3(0, 1, 0));
    const cVec3 C = SafeNormal(cVec3::Cross(GizmoSide, A), GizmoThird);
    if (DragPart != -1) {
        // The plane passes through DragStart for the whole drag. The pivots, the third handle and
        // the free move use the plane facing the view; the others use the one across GizmoSide.
        const cVec3 n = (DragPart > 1 || (DragPart == 0 && Mode == 0)) ? HandleViewDirection() : GizmoSide;
        cVec3 H;
        if (RayPlane(ray, DragStart, n, H)) {
            // The pivots move by the step since the last call, while the other values are measured
            // from DragStart and so do not accumulate error.
            const cVec3 delta = H - DragCurrent;
            DragCurrent = H;
            // Moving the first pivot carries the second along, so the axis keeps its direction and
            // length; dragging the second pivot moves that one alone.
            if (DragPart == 2) PivotPt1 = PivotPt1 + delta, PivotPt2 = PivotPt2 + delta;
            if (DragPart == 3) PivotPt2 = PivotPt2 + delta;
            // The small term avoids a division by zero when the drag starts on the pivot. Going
            // from distance 2 to 3 gives about 1.5.
            const float ratio = ((DragCurrent - PivotPt1).Length() + 0.001f) / ((DragStart - PivotPt1).Length() + 0.001f);
            if (DragPart == 0) {
                if (Mode == 0) AbsoluteShift = DragCurrent - DragStart;
                if (Mode == 1) Rotation = DragAngle(PivotPt1, DragStart, DragCurrent, GizmoThird);
                if (Mode == 2) OvrScale = ratio;
            }
            if (DragPart == 4) Pitch = -DragAngle(PivotPt1, DragStart, DragCurrent, GizmoSide);
            if (DragPart == 1) {
                if (Mode == 0) DirectShift = (DragCurrent - DragStart).Dot(A);
                // Four degrees for each unit moved sideways, so 10 units turn by 40 degrees.
                if (Mode == 1) Spin = 4 * (DragCurrent - DragStart).Dot(C);
                if (Mode == 2) DirScale = ratio;
            }
        }
    }
    BuildDragMatrix(A, C);
    // Values typed while idle have just gone into DragMatrix and are cleared so that they apply
    // once. If they made a change, DragActive marks it as a drag, and the next call with the
    // button up commits it.
    if (DragActive == 0) {
        ResetValues();
        cMat4 identity;
        identity.SetIdentity();
        if (!DragMatrix.ApproxEqual(identity, 1e-6f)) DragActive = 1;
    }
    auto frame = [&](const PartRow& r) {
        return MakeSegmentFrame(PivotPt1, PivotPt2, r.t, r.width, r.length, r.sideMode);
    };
    const PartRow& pivot2 = PivotOnly ? kPivot2Only : kPivot2;
    const PartRow* handles[3] = {&kHandles[Mode][0], &kHandles[Mode][1], kHandles[Mode][2].hover ? &kHandles[Mode][2] : nullptr};
    cMat4 handleFrames[3];
    // Only the handles follow DragMatrix; the rod, the pivots and the mode switch stay at the
    // pivots' places.
    for (int i = 0; i < 3; ++i)
        if (handles[i]) handleFrames[i] = frame(*handles[i]) * DragMatrix;
    const cMat4 rodFrame = frame(kRod), p1Frame = frame(kPivot1), p2Frame = frame(pivot2), switchFrame = frame(kModeSwitch);

    // The nearest hit wins, and on equal distance the part tested first keeps it.
    HoverPart = 0;
    float best = kHandleMiss;
    auto test = [&](int part, const cMat4& f, int kind) {
        const float d = HitGizmoPart(ray, f, kind);
        if (d < best) best = d, HoverPart = part;
    };
    test(4, p1Frame, kPivot1.kind);
    test(5, p2Frame, pivot2.kind);
    if (!PivotOnly) {
        for (int i = 0; i < 3; ++i)
            if (handles[i]) test(handles[i]->hover, handleFrames[i], handles[i]->kind);
        test(1, switchFrame, kModeSwitch.kind);
    }
    // The dragged part stays highlighted even when the pointer leaves it; this undoes the offset
    // of 2 from OnMouseDown.
    if (DragPart != -1) HoverPart = DragPart + 2;
    hovered = HoverPart != 0;
    // Built afresh from the committed matrix on each call, so the drag is not added up frame by
    // frame.
    TotalMatrix = CommittedMatrix * DragMatrix;

    // Picking and the matrices are finished by now, so they work without a renderer too.
    if (!comms::cRender::GetRenderer()) return;
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass ignores depth, so the gizmo shows faintly through the surface. The second
        // draws the parts in front with the top byte of the colour full.
        comms::RenderSystem::SetDepthTest(pass == 1);
        auto draw = [&](const PartRow& r, const cMat4& f) {
            uint32_t c = r.hover != 0 && r.hover == HoverPart ? kHoverColour : r.colour;
            if (pass == 1) c |= 0xff000000u;
            DrawGizmoPart(f, c, r.kind);
        };
        draw(kRod, rodFrame);
        draw(kPivot1, p1Frame);
        draw(pivot2, p2Frame);
        if (PivotOnly) continue;
        // While a handle is dragged only that one of the four shows.
        const int dragged = DragPart == 0 ? 2 : DragPart == 1 ? 3 : DragPart == 4 ? 6 : 0;
        for (int i = 0; i < 3; ++i)
            if (handles[i] && (dragged == 0 || dragged == handles[i]->hover)) draw(*handles[i], handleFrames[i]);
        if (dragged == 0) draw(kModeSwitch, switchFrame);
    }
}

float StrightHandlers::HitGizmoPart(const comms::cSeg& ray, const cMat4& frame, int kind) {
    HandleMeshEntry* e = kind >= 0 && kind < 7 ? PartMesh(kind) : nullptr;
    // Spheres, and parts whose mesh is not there, are tested as a sphere whose radius is the
    // distance from the frame's origin to its point (1, 1, 1).
    if (kind != kSphere && e && e->Mesh) return RayHitMesh(ray, *e->Mesh, frame);
    const cVec3 c = Point(frame, cVec3(0, 0, 0));
    return RayHitSphere(ray, c, (Point(frame, cVec3(1, 1, 1)) - c).Length());
}

void StrightHandlers::DrawGizmoPart(const cMat4& frame, uint32_t colour, int kind) {
    HandleMeshEntry* e = kind >= 0 && kind < 7 ? PartMesh(kind) : nullptr;
    comms::cRender::SetCullMode(1);
    if (e && e->Render) DrawRawMesh(e->Render, frame, colour);
    comms::cRender::SetCullMode(0);
}

// Turns the axis to a coordinate axis but keeps its sense: (-3, 1, 0) sent to x becomes (-1, 0,
// 0), and a zero component goes positive. FitAxis then restores the length if no drag runs, and
// AlignToCamera renews the sides for the new direction.
void StrightHandlers::AxisTo(int axis) {
    const cVec3 d = PivotPt2 - PivotPt1;
    const float along = axis == 0 ? d.x : axis == 1 ? d.y : d.z;
    cVec3 to(0, 0, 0);
    (axis == 0 ? to.x : axis == 1 ? to.y : to.z) = along < 0 ? -1.0f : 1.0f;
    PivotPt2 = PivotPt1 + to;
    FitAxis();
    AlignToCamera();
}

void StrightHandlers::ToX() { AxisTo(0); }
void StrightHandlers::ToY() { AxisTo(1); }
void StrightHandlers::ToZ() { AxisTo(2); }

void StrightHandlers::FlipAxis() {
    // Mirrors the second pivot through the first: with pivots at x = 1 and x = 4, the second goes
    // to -2.
    PivotPt2 = PivotPt1 - (PivotPt2 - PivotPt1);
    FitAxis();
    AlignToCamera();
}

// Replaces the amount dragged so far with a typed one. It works only during a drag whose value is
// a single number, so the pivots and the free move return false.
bool StrightHandlers::OnKey(int key) {
    if (key != kSpaceKey || DragActive == 0) return false;
    float* value = nullptr;
    bool ratio = false;
    if (Mode == 0 && DragPart == 1) value = &DirectShift;
    if (Mode == 1 && DragPart == 1) value = &Spin;
    if (Mode == 1 && DragPart == 0) value = &Rotation;
    if (Mode == 1 && DragPart == 4) value = &Pitch;
    if (Mode == 2 && DragPart == 1) value = &DirScale, ratio = true;
    if (Mode == 2 && DragPart == 0) value = &OvrScale, ratio = true;
    if (!value) return false;
    // Scales are shown and typed as percentages, so 1.5 appears as 150.
    const float factor = ratio ? 100.0f : 1.0f;
    char text[app::kInputTextBoxSize];
    std::snprintf(text, sizeof text, "%f", *value * factor);
    if (!app::InputTextBoxAtPointer(text)) return false;
    const float e = comms::ParseFloat(text) / factor;
    // What was already dragged stays in TotalMatrix, so only the remainder is stored. For a scale
    // dragged to 1.2 and typed as 150, 1.5 / 1.2 leaves 1.25; for an angle at 12 and typed as 30,
    // 18 is left.
    if (ratio)
        *value = *value == 0 ? 1.0f : e / *value;
    else
        *value = e - *value;
    // Cleared first so that, with the button up, Process commits the dragged part without
    // resetting the remainder just stored. DragActive is then set only while the tool handles its
    // input, so the tool sees the new matrix as a drag in progress.
    DragActive = 0;
    Process();
    DragActive = 1;
    if (paint::BasicTool* tool = paint::GetActiveTool()) tool->ProcessInput();
    DragActive = 0;
    return true;
}

// Puts the edited shape back into the list slot held by its twin. The twin moves into FreeForm, so
// the reset at the end acts on it and not on the edited shape.
void StrightHandlers::StoreFreeForm() {
    BasePrim* edited = FreeForm.object;
    if (!edited) return;
    for (int i = 0; i < FreeFormList.Count(); ++i) {
        BasePrim* twin = FreeFormList[i];
        if (!twin || !edited->IsSameShape(*twin)) continue;
        FreeFormList.Values[i] = edited;
        edited->SetParentRecursive(&FreeFormList);
        FreeForm.object = twin;
        break;
    }
    FreeForm.ResetMembers(&FreeForm);
}

// While the edited shape matches the selected entry, it is only drawn and its placer run. When the
// selection changes, the old shape is stored and the new one is swapped in, to be shown from the
// next call.
void StrightHandlers::FreeFormStep() {
    BasePrim* S = FreeForm.object;
    // The range is tested before the entry is read, and an empty slot counts as no selection.
    const bool valid = FreeFormIndex >= 0 && FreeFormIndex < FreeFormList.Count() && FreeFormList[FreeFormIndex];
    if (S && valid && S->IsSameShape(*FreeFormList[FreeFormIndex])) {
        S->DrawPreview();
        if (WidgetsScheme* placer = S->GetPlacer()) {
            placer->showInactive = 1;
            placer->Process();
        }
        hovered = S->GetPlacer() && S->GetPlacer()->IsAnyHandleHovered();
        return;
    }
    // The previous shape goes back before the new entry is taken, and this happens even when
    // nothing valid is selected.
    StoreFreeForm();
    if (!valid) return;
    BasePrim* X = FreeFormList[FreeFormIndex];
    auto* R = dynamic_cast<BasePrim*>(X->CreateInstance());
    if (!R) return;
    // The new instance takes X's indices because it holds X's slot while X is edited. The next
    // call compares the two with IsSameShape, and StoreFreeForm looks for it in the same way.
    X->CopyIdentityTo(*R);
    X->Hidden = 1;
    FreeForm.object = X;
    X->SetParentRecursive(&FreeForm);
    X->BuildVariantList();
    FreeFormList.Values[FreeFormIndex] = R;
    R->SetParentRecursive(&FreeFormList);
}

// All pose buttons share this command, so the pressed one is known by its widget's name, which is
// the preset key after one leading character. Only the index changes here; FreeFormStep does the
// swap.
void StrightHandlers::SelectFreeForm() {
    ui::BaseWidget* widget = ui::GetCurrentWidget();
    const std::string name = widget ? widget->Name : std::string();
    if (name.size() < 6) return;
    const std::string key = name.substr(1);
    for (int i = 0; i < FreeFormList.Count(); ++i) {
        if (!FreeFormList[i]) continue;
        comms::cStr k;
        FreeFormList[i]->GetPresetKey(k);
        if (key == k.c_str()) {
            FreeFormIndex = i;
            return;
        }
    }
}

// Picks the rows to show by the mask bits used in the table below: 64 for the axis, 1, 2 or 4 for
// the mode, 2048 for free-form. Scale mode, for example, gives 4 + 64 = 68.
int StrightHandlers::GetMemberMask() {
    if (ShowAllMembers) return -1;
    if (!Active) return 1024;
    if (PivotOnly) {
        // This query also changes state: free-form is switched off, because its checkbox is not
        // among the rows shown with mask 64.
        UseFreeForm = false;
        return 64;
    }
    if (UseFreeForm) return 2048;
    return (1 << Mode) + 64;
}

}  // namespace voxel

QUIL_MEMBERS(voxel::StrightHandlers)
{
    using voxel::MemberRegistrar;
    GetTypeHandler<_bool>();
    GetTypeHandler<_float>();
    GetTypeHandler<CtrlFSlider>();
    MemberRegistrar r{this};
    using Self = voxel::StrightHandlers;
    const auto xyz = [&](comms::cVec3& v) {
        r.Value<_float>(&v.x, "");
        r.Value<_float>(&v.y, "");
        r.Value<_float>(&v.z, "");
    };
    // A mask holds for every row registered after it until the next assignment, so the order of
    // these lines decides when a row is visible.
    r.mask = -1;
    r.Delim("D");
    // All of the low 16 bits except 64, so the checkbox shows for an inactive gizmo and in each
    // mode, but not for the pivot-only mask.
    r.mask = 0xFFBF;
    r.Value<_bool>(&UseFreeForm, "UseFreeForm");
    r.mask = 64;
    r.Delim("4");
    r.Command("ToX", &Self::ToX);
    r.Command("ToY", &Self::ToY);
    r.Command("ToZ", &Self::ToZ);
    r.Command("FlipAxis", &Self::FlipAxis);
    r.Delim("4");
    r.Delim("Pivot1");
    xyz(PivotPt1);
    r.Delim("4");
    r.Delim("Pivot2");
    xyz(PivotPt2);
    static FloatSliderRange length{20.0f, 200.0f, 50.0f, 1.0f, 0};
    r.Value<CtrlFSlider>(&GizmoLength, "GizmoLength", false, &length);
    r.Value<_bool>(&ScreenBased, "ScreenBased");
    r.Value<_bool>(&ApplyToPivot2, "ApplyToPivot2");
    r.mask = 1;
    r.Value<_float>(&DirectShift, "DirectShift");
    r.Delim("4");
    r.Delim("AbsMove");
    xyz(AbsoluteShift);
    r.mask = 2;
    r.Value<_float>(&Spin, "Spin");
    r.Value<_float>(&Rotation, "Rotation");
    r.Value<_float>(&Pitch, "Pitch");
    r.mask = 4;
    r.Value<_float>(&DirScale, "DirScale");
    r.Value<_float>(&OvrScale, "OvrScale");
    r.mask = 2048;
    {
        r.Marks(false, true);
        ::RegisterMember<ClassPtr<voxel::BasePrim>>(this, &FreeForm, "FreeForm", nullptr, r.mask);
    }
    // One button per pose preset (its first variant), three to a row under
    // the caption of its group.
    ClassArray<voxel::BasePrim> presets;
    voxel::FillPrimitiveList(presets, 1);
    std::string group;
    int open = 0;
    const int n = presets.Count();
    for (int i = 0; i < n; ++i) {
        voxel::BasePrim* p = presets[i];
        // The cast also skips null entries, and variants other than the first get no button.
        if (!dynamic_cast<voxel::FreeFormPrim*>(p) || p->GetVariantIndex() != 0) continue;
        if (group != p->GetGroupName()) {
            group = p->GetGroupName();
            r.Delim(group.c_str());
            open = 0;
        }
        // A new row starts when the last one is full. Its width is the number of poses left in
        // this unbroken run of the group, at most 3, so five poses make a row of 3 and a row of 2.
        if (open <= 0) {
            int count = 0;
            for (int k = i; k < n; ++k) {
                voxel::BasePrim* q = presets[k];
                if (!q || group != q->GetGroupName()) break;
                if (dynamic_cast<voxel::FreeFormPrim*>(q) && q->GetVariantIndex() == 0) ++count;
            }
            if (count > 3) count = 3;
            static const char* const rows[4] = {"0", "1", "2", "3"};
            if (count > 0) r.Delim(rows[count]);
            open = count;
        }
        comms::cStr key;
        p->GetPresetKey(key);
        // The member table keeps the name it is given.
        static std::deque<std::string> names;
        // A deque does not move its elements when it grows at the end, so the name pointers given
        // out earlier stay valid; a vector could move them.
        names.push_back(key.c_str());
        r.Command(names.back().c_str(), &Self::SelectFreeForm);
        --open;
    }
    r.Delim("D");
    PendingFlags().Clear();
}
QUIL_MEMBERS_END
