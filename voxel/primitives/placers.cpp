// The handle scheme base (its frame step, presses and typed values), the
// box placer's box and accumulated transform, and the free-form placer's
// construction and teardown.
#include "voxel/primitives/placers.h"

#include <algorithm>
#include <cmath>

#include "ClassEngine/ctext.h"
#include "app/input/input_boxes.h"
#include "app/input/input_queries.h"
#include "comms/io/polymesh.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/manipulators.h"
#include "comms/widgets/viewer.h"
#include "paint/pens/spline_points.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/stroke_shapes.h"
#include "scene/draw/scene_overlay.h"
#include "voxel/brush/tool_input.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/primitives.h"

namespace voxel {

using comms::cMat3;
using comms::cMat4;
using comms::cVec3;

namespace {

constexpr int kPrimaryButton = 1;
constexpr int kSpaceKey = 32;
constexpr float kLowPriorityBias = 100000;
// The two draw passes: through the surface at alpha 0x60, then as they are.
constexpr uint32_t kPassMasks[2] = {0x60000000u, 0xFFFFFFFFu};
constexpr uint32_t kHighlight = 0xFFFFFF00u, kHighlightMaskThrough = 0x80FFFFFFu;
constexpr uint32_t kDisabledColour = 0x80808080u, kIdleWhileDragging = 0xFF808080u;
constexpr uint32_t kMinimumAlpha = 0x60000000u;

void Pointer(float out[2]) {
    // Cleared first, so the point has a defined value even if the query writes nothing.
    out[0] = out[1] = 0;
    app::GetCursorPos2D(out);
}

// A press that grabs a handle ends the stroke it began.
void CancelStartedStroke() {
    paint::ShapeState().present = false;
    paint::StrokePointList.Free();
}

}  // namespace

WidgetsScheme::WidgetsScheme() {
    ResetMatrices();
    // ResetMatrices leaves the fourth matrix alone, so it needs its own start value here.
    placement[3].SetIdentity();
    handles.SetParent(this);
}

void WidgetsScheme::ResetMatrices() {
    for (int i = 0; i < 3; ++i) placement[i].SetIdentity();
}

int WidgetsScheme::AddHandle(BaseDrawingPrim* handle) { return handles.Add(handle); }

namespace {

// PrepareHandles, then the child's answer to the same query, else whether
// one of the scheme's own handles answers yes.
template <class Own>
bool AskHandles(WidgetsScheme& s, bool (WidgetsScheme::*query)(), Own own) {
    // CubePlacer creates its handles in this call. Asked without it, a box that has not been used
    // yet would have an empty list.
    s.PrepareHandles();
    // The child runs the same query, so the answer also covers a child of its own.
    if (s.child && (s.child->*query)()) return true;
    for (BaseDrawingPrim* h : s.handles)
        if (own(*h)) return true;
    return false;
}

}  // namespace

bool WidgetsScheme::IsAnyHandleHovered() {
    return AskHandles(*this, &WidgetsScheme::IsAnyHandleHovered, [](const BaseDrawingPrim& h) { return h.Hovered != 0; });
}

bool WidgetsScheme::IsAnyHandleDragged() {
    return AskHandles(*this, &WidgetsScheme::IsAnyHandleDragged, [](const BaseDrawingPrim& h) { return h.DragState != 0; });
}

bool WidgetsScheme::IsAnyHandleHeld() {
    return AskHandles(*this, &WidgetsScheme::IsAnyHandleHeld,
                      [](const BaseDrawingPrim& h) { return h.HoldCountdown != 0; });
}

void WidgetsScheme::Process() {
    PrepareHandles();
    if (!shown) return;
    float mouse[2];
    Pointer(mouse);
    const bool down = app::IsKeyPressed(kPrimaryButton);

    // 3.-4. The grabbed handles follow the pointer.
    const float dx = lastMouse[0] - mouse[0], dy = lastMouse[1] - mouse[1];
    // Nothing is dragged while the last x is -100 or less, or when the pointer has not moved.
    if (down && lastMouse[0] > -100 && dx * dx + dy * dy > 0)
        for (BaseDrawingPrim* h : handles)
            if (h->DragState) h->Drag(lastMouse[0], lastMouse[1], mouse[0], mouse[1]);
    ApplyConstraints();
    // Stored after the drags, so the next step covers just the movement since this one.
    lastMouse[0] = mouse[0], lastMouse[1] = mouse[1];
    const comms::cSeg ray = HandlePickRay(mouse[0], mouse[1]);

    // 6. Drag and hold counts.
    bool dragging = false;
    BaseDrawingPrim* active = nullptr;
    // While the button is down, the first dragged handle becomes the active one and ends the loop.
    // Once it is up, the counts run out: a plain grab has DragState 1 and HoldCountdown 3, the
    // release step leaves 0 and 2, and two more steps bring the hold to 0.
    for (BaseDrawingPrim* h : handles) {
        if (h->DragState) {
            if (down) {
                dragging = true;
                active = h;
                break;
            }
            --h->DragState;
        }
        if (!h->DragState && h->HoldCountdown) --h->HoldCountdown;
    }
    if (child) child->Process();
    // Comes after the drags, so the shape takes up this step's movement, and before the hit tests,
    // so they see the handles where the shape has put them.
    SyncFromHandles();

    // 9. The nearest visible handle under the pointer; the earlier wins a tie.
    BaseDrawingPrim* hovered = nullptr;
    // During a drag the Hovered flags stay as they were, so passing over other handles changes
    // nothing.
    if (!dragging) {
        float best = kHandleMiss;
        for (BaseDrawingPrim* h : handles) {
            h->Hovered = 0;
            if (!h->Visible) continue;
            float d = h->HitTest(ray);
            // Pushes the handle behind the others without hiding it. A disc hit at depth 5 counts
            // as 100005 and loses to an arrow at 40, but wins where nothing else is hit.
            if (d != kHandleMiss && h->LowPriority) d += kLowPriorityBias;
            if (d < best) best = d, hovered = h;
        }
        // With defaultHover set, a press away from all handles takes the first in the list, so the
        // order of AddHandle calls matters.
        if (!hovered && defaultHover && handles.Count() > 0) hovered = handles[0];
        if (hovered) hovered->Hovered = 1;
    }
    ApplyConstraints();

    // 11. Two passes: through the surface, then depth-tested (nothing is
    // drawn without a renderer).
    const bool canDraw = comms::cRender::GetRenderer() != nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass comes last and so leaves the depth test switched on.
        if (canDraw) comms::RenderSystem::SetDepthTest(pass == 1);
        for (BaseDrawingPrim* h : handles) {
            if (!h->Visible) continue;
            uint32_t c = h->Color, m = kPassMasks[pass];
            if (!h->Enabled) {
                c = kDisabledColour;
            } else if (dragging) {
                // The highlight covers the active handle and the whole selection, since a selected
                // group is dragged together.
                if (h == active || h->Selected) {
                    c = kHighlight;
                    if (pass == 0) m = kHighlightMaskThrough;
                } else {
                    c = kIdleWhileDragging;
                }
            } else {
                if (h == hovered || h->Selected) {
                    c = kHighlight;
                    if (pass == 0) m = kHighlightMaskThrough;
                }
                // Clears the axis lock once no drag is running; DrawMesh reads it to choose the
                // axis cone.
                h->LockedAxis = -1;
            }
            // The minimum alpha is joined in by OR, not taken as a maximum: an alpha of 0x30
            // becomes 0x70 in the second pass.
            if (canDraw) h->Draw((c & m) | kMinimumAlpha);
        }
    }
    // Cleared at the end of the step, so the flag can be read during the sync, the constraints and
    // the draw.
    for (BaseDrawingPrim* h : handles) h->Moved = 0;
    ApplyConstraints();
}

bool WidgetsScheme::OnMouseDown() {
    PrepareHandles();
    if (child && child->OnMouseDown()) return true;
    bool undoWritten = false;
    // One press writes at most one undo step however many handles it changes, and none if it
    // neither toggles nor newly grabs a handle.
    auto writeUndo = [&] {
        if (undoWritten) return;
        undoWritten = true;
        PrimitiveUndo::Write();
    };
    if ((app::IsShiftPressed() || app::IsCtrlPressed()) && multiSelect) {
        // Shapes of strokes other than the freehand one keep the modifiers.
        if (paint::StrokeMode != 0) return false;
        for (BaseDrawingPrim* h : handles) {
            if (!h->Hovered) continue;
            writeUndo();
            h->Selected = !h->Selected;
            // A handle just taken out of the selection must lose its hover too, or the loop below
            // would grab it and select it again.
            if (!h->Selected) h->Hovered = 0;
        }
    } else {
        bool hoveredSelected = false;
        for (BaseDrawingPrim* h : handles) hoveredSelected |= h->Hovered && h->Selected;
        // A plain press on an unselected handle starts a new selection; on a
        // selected one it keeps the selection.
        if (!multiSelect || !hoveredSelected)
            for (BaseDrawingPrim* h : handles) h->Selected = 0;
    }
    bool grabbed = false;
    for (BaseDrawingPrim* h : handles) {
        // Selected handles are grabbed along with the hovered one, which is how a group moves as a
        // whole.
        if (!h->Hovered && !h->Selected) continue;
        // A handle that is still in a drag state keeps its first GrabPos and needs no new undo
        // step.
        if (!h->DragState) {
            writeUndo();
            h->GrabPos = h->Pos;
        }
        h->DragState = 1;
        h->HoldCountdown = 3;
        if (multiSelect) h->Selected = 1;
        CancelStartedStroke();
        grabbed = true;
    }
    return grabbed;
}

bool WidgetsScheme::OnKey(int key) {
    if (child && child->OnKey(key)) return true;
    if (key != kSpaceKey || !NoModifierKeysDown()) return false;
    for (BaseDrawingPrim* h : handles) {
        // A typed value goes to the first dragged handle that carries a number. If its box returns
        // false, the next such handle is offered.
        if (!h->DragState || !h->HasValue) continue;
        char text[app::kInputTextBoxSize];
        ctext::Format(text, sizeof text, "%f", h->Value);
        if (!app::InputTextBoxAtPointer(text)) continue;
        h->ValueEdited = 1;
        h->OldValue = h->Value;
        // A text without digits counts as 0.
        h->Value = ctext::ParseFloat(text);
        // Process lowers this by one when the button is up, so starting at 3 keeps the handle in a
        // drag state through the step below, where the value is applied.
        h->DragState = 3;
        // The handle applies the typed value in the draw of this step.
        Process();
        h->DragState = 3;
        // Process synced before it drew, and the typed value is applied in the draw, so the shape
        // needs this second sync. The state is raised again first because CubePlacer, for one,
        // takes sizes from dragged handles alone.
        SyncFromHandles();
        // With the button up, the following steps count this down to 0.
        h->DragState = 3;
        return true;
    }
    return false;
}

namespace {

// A grid step of zero or less counts as 1, so the arrows get a positive snap step.
float ViewGridStep() { return scene::CurrentGridStep > 0 ? scene::CurrentGridStep : 1.0f; }

template <class Kind>
Kind* Make(WidgetsScheme& s, uint32_t colour) {
    auto* h = new Kind();
    h->Color = colour;
    s.AddHandle(h);
    return h;
}

PassiveLineConnector* Line(WidgetsScheme& s, BaseDrawingPrim* from, BaseDrawingPrim* to) {
    auto* l = new PassiveLineConnector();
    // The connector keeps bare pointers to both ends, so these handles must live as long as it
    // does.
    l->From = from, l->To = to;
    s.AddHandle(l);
    return l;
}

}  // namespace

SpherePlacer::SpherePlacer() {
    centreHandle = new BoundSpherePrim();
    centreHandle->Pos = SP.Pos;
    // Added first, which makes it handles[0], the one Process falls back to under defaultHover.
    AddHandle(centreHandle);
    radiusHandle = new RingRadiusPrim();
    radiusHandle->From = centreHandle;
    radiusHandle->Radius = SP.Radius;
    AddHandle(radiusHandle);
    const cVec3 dirs[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        ArrowPrim* a = Make<ArrowPrim>(*this, kAxisColours[i]);
        a->Dir = dirs[i];
        a->Base = centreHandle;
        // The tip stands half a radius outside the sphere: for a radius of 2, it is 3 units from
        // the centre.
        a->TipOffset = 1.5f * SP.Radius;
        a->Pos = SP.Pos + dirs[i] * a->TipOffset;
        arrows[i] = a;
        Line(*this, centreHandle, a);
    }
}

void SpherePlacer::SetSphere(float x, float y, float z, float radius) {
    // The values go into the handles and are read back by the sync. Written to SP alone, they
    // would be replaced by the handles' old values at the next sync.
    centreHandle->Pos = cVec3(x, y, z);
    radiusHandle->Radius = radius;
    SyncFromHandles();
}

void SpherePlacer::SyncFromHandles() {
    SP.Pos = centreHandle->Pos;
    // A ring dragged through its centre or a bad typed value keeps a sphere.
    if (std::isfinite(radiusHandle->Radius))
        SP.Radius = std::max(radiusHandle->Radius, 0.0f);
    radiusHandle->Radius = SP.Radius;
    for (ArrowPrim* a : arrows) {
        a->TipOffset = 1.5f * SP.Radius;
        a->SnapStep = ViewGridStep();
        // The tips are recomputed from the centre, except for a dragged arrow, whose position
        // belongs to the pointer.
        if (!a->DragState) a->Pos = SP.Pos + a->Dir * a->TipOffset;
    }
}

CubePlacer::CubePlacer() {
    keepSize = 0;
    // The handles don't exist yet; PrepareHandles makes them on first use.
    GetFrame(previousFrame);
}

void CubePlacer::PrepareHandles() {
    // The disc doubles as the mark that the handles have been built, so repeated calls cost
    // nothing.
    if (centreDisc) return;
    defaultHover = 0;
    // Must come before the other handles, since each of the makers below stores a pointer to it.
    centreDisc = Make<CircleBoundPrim>(*this, 0x30FFFFFFu);
    centreDisc->Pos = Pos;
    centreDisc->Radius = 0;
    centreDisc->LowPriority = 1;
    auto arrow = [&](uint32_t c) {
        ArrowPrim* a = Make<ArrowPrim>(*this, c);
        a->Base = centreDisc;
        return a;
    };
    auto arc = [&](uint32_t c) {
        RotatorPrim* r = Make<RotatorPrim>(*this, c);
        r->Centre = centreDisc;
        return r;
    };
    auto cube = [&](uint32_t c) {
        CubePrim* k = Make<CubePrim>(*this, c);
        k->Link = centreDisc;
        return k;
    };
    // List order is also the order of the selection flags in the undo step.
    arrows[0][0] = arrow(0xFFFF0000u);
    arrows[0][1] = arrow(0xFFFF0000u);
    rotationCircle = Make<CircleRotatorPrim>(*this, 0xFFFFFFFFu);
    rotationCircle->Centre = centreDisc;
    // An arc has the colour of the axis it turns about, not the one it sits on. SetBox gives the
    // arcs on X the Y axis, so they are green; those on Y are blue and those on Z red.
    arcs[0][0] = arc(0xFF00FF00u);
    arcs[0][1] = arc(0xFF00FF00u);
    faceCubes[0][0] = cube(0xFFFF0000u);
    faceCubes[0][1] = cube(0xFFFF0000u);
    spareCube = cube(0xFFFFFF00u);
    // Hidden handles are neither hit nor drawn by Process but still take a place in the list
    // order.
    spareCube->Visible = 0;
    arrows[1][0] = arrow(0xFF00FF00u);
    arrows[1][1] = arrow(0xFF00FF00u);
    arcs[1][0] = arc(0xFF0000FFu);
    arcs[1][1] = arc(0xFF0000FFu);
    faceCubes[1][0] = cube(0xFF00FF00u);
    faceCubes[1][1] = cube(0xFF00FF00u);
    arrows[2][0] = arrow(0xFF0000FFu);
    arrows[2][1] = arrow(0xFF0000FFu);
    arcs[2][0] = arc(0xFFFF0000u);
    arcs[2][1] = arc(0xFFFF0000u);
    faceCubes[2][0] = cube(0xFF0000FFu);
    faceCubes[2][1] = cube(0xFF0000FFu);
    scaleCube = cube(0xFFFFFFFFu);
    for (int i = 0; i < 3; ++i) {
        Line(*this, centreDisc, arrows[i][0]);
        Line(*this, arrows[i][1], centreDisc);
    }
    // Repeats the stored box now that there are handles to place; an earlier SetBox call could do
    // no more than store it.
    SetBox(Pos, AxisX, AxisY, AxisZ, SideA, SideB, SideC);
}

namespace {

// Hidden while it points (nearly) straight at the viewer or away from it.
void FacingTest(BaseDrawingPrim* h, const cVec3& dir, float low, float high) {
    // A dragged handle keeps its visibility, so it can't vanish under the pointer when the box
    // turns.
    if (!h || h->DragState) return;
    // For unit directions this is 1 when the handle points away from the viewer, -1 when it points
    // at the viewer and 0 when it lies across the view.
    const float v = dir.Dot(HandleViewDirection());
    h->Visible = (low < v && v < high) ? 1 : 0;
}

// Cubes and arcs are hidden sooner on the far side: 0.35 is about 70 degrees from the view
// direction, 0.95 about 18. Of two opposite cubes both show while the axis is within 0.35 of lying
// across the view; beyond that, the nearer one alone.
constexpr float kCubeArcLow = -0.95f, kCubeArcHigh = 0.35f, kArrowLimit = 0.95f;

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

void CubePlacer::SetBox(const cVec3& centre, const cVec3& x, const cVec3& y, const cVec3& z, float a, float b,
                        float c) {
    Pos = centre;
    AxisX = x, AxisY = y, AxisZ = z;
    SideA = a, SideB = b, SideC = c;
    // The box is kept even without handles; PrepareHandles places them from these values later.
    if (!centreDisc) return;
    const float L = std::max(a, std::max(b, c));
    centreDisc->Pos = centre;
    const cVec3 axes[3] = {x, y, z};
    // The handles of each axis stand at their distances times the axis's
    // share of the longest handle length; lengths that are not positive and
    // finite count as 1.
    float lengths[3], longest = 0;
    for (int i = 0; i < 3; ++i) {
        lengths[i] = handleLength[i] > 0 && std::isfinite(handleLength[i]) ? handleLength[i] : 1.0f;
        longest = std::max(longest, lengths[i]);
    }
    for (int i = 0; i < 3; ++i) {
        // The longest handle length gets the full L, and the others their share. With L = 4 and
        // lengths 1, 2, 1 the three axes use 2, 4 and 2.
        const float Li = L * lengths[i] / longest;
        const cVec3& second = axes[(i + 1) % 3];
        for (int s = 0; s < 2; ++s) {
            const cVec3 d = s == 0 ? axes[i] : -axes[i];
            CubePrim* k = faceCubes[i][s];
            k->DirA = d, k->DirB = second;
            // A dragged cube keeps its position and distance, because SyncFromHandles reads the
            // new size from where it stands. Its directions are still refreshed.
            if (!k->DragState) {
                k->Distance = kFaceCubeFactor * Li;
                k->Pos = centre + d * k->Distance;
            }
            ArrowPrim* ar = arrows[i][s];
            ar->Dir = d;
            ar->TipOffset = kArrowFactor * Li;
            ar->SnapStep = ViewGridStep();
            if (!ar->DragState) ar->Pos = centre + d * ar->TipOffset;
            RotatorPrim* r = arcs[i][s];
            r->Dir = d, r->Axis = second;
            r->Distance = kArcFactor * Li;
            if (!r->DragState) r->Pos = centre + d * r->Distance;
        }
    }
    scaleCube->DirA = x, scaleCube->DirB = y;
    scaleCube->Offset = cVec3(0, 0, 0);
    scaleCube->ScreenSize = kScaleCubeScreenSize;
    centreDisc->Radius = L * (smallCentre ? kSmallFactor : kCentreDiscFactor);
    rotationCircle->Radius = L * (smallCentre ? kSmallFactor : kCircleFactor);
    // Tested last, when the directions are up to date. The show flags are applied by
    // SyncFromHandles after this call.
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 2; ++s) {
            FacingTest(faceCubes[i][s], faceCubes[i][s]->DirA, kCubeArcLow, kCubeArcHigh);
            FacingTest(arrows[i][s], arrows[i][s]->Dir, -kArrowLimit, kArrowLimit);
            FacingTest(arcs[i][s], arcs[i][s]->Dir, kCubeArcLow, kCubeArcHigh);
        }
}

namespace {

// Where the uniform-scale drag last was: one drag at a time over all boxes.
cVec3 ScaleAnchor{0, 0, 0};

cVec3 TurnDirection(const cVec3& d, const cMat4& m) {
    // With w = 0 the matrix turns the direction without adding its translation.
    const comms::cVec4 r = comms::cVec4(d.x, d.y, d.z, 0) * m;
    return cVec3(r.x, r.y, r.z);
}

}  // namespace

void CubePlacer::SyncFromHandles() {
    PrepareHandles();
    float before[15];
    GetFrame(before);
    bool moved = centreDisc->DragState != 0;
    for (auto& pair : arrows) moved |= pair[0]->DragState != 0 || pair[1]->DragState != 0;
    // The disc's position is taken over during a move alone. At other times Pos stands, and SetBox
    // below puts the disc there.
    if (moved) Pos = centreDisc->Pos;
    for (auto& pair : faceCubes)
        for (CubePrim* k : pair) FacingTest(k, k->DirA, kCubeArcLow, kCubeArcHigh);
    for (int i = 0; i < 3; ++i) {
        // At rest the pair's distance is recorded, so the first step of a later drag has something
        // to compare with. Updating it during the drag here would make each ratio 1.
        if (faceCubes[i][0]->DragState || faceCubes[i][1]->DragState) continue;
        // The - cube wins when both are shown.
        for (int s = 0; s < 2; ++s)
            if (faceCubes[i][s]->Visible) referenceDistance[i] = (faceCubes[i][s]->Pos - Pos).Length() / kFaceCubeFactor;
    }
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 3; ++i) {
            CubePrim* k = faceCubes[i][s];
            if (!k->DragState) continue;
            // The half extent grows by the ratio of new to old distance. With a reference of 2 and
            // a cube now at 3, a side of 4 becomes 6; the reference then moves to 3, so the next
            // step adds just the further change.
            const float d = (k->Pos - Pos).Length() / kFaceCubeFactor;
            // A zero reference gives no ratio: the half extent stays.
            if (referenceDistance[i] > 0 && std::isfinite(d)) Side(i) = Side(i) * d / referenceDistance[i];
            referenceDistance[i] = d;
        }
    scaleCube->PlaneNormal = HandleViewDirection();
    scaleCube->Constraint = kDragCustomPlane;
    scaleCube->Offset = cVec3(0, 0, 0);
    scaleCube->Distance = 0;
    if (scaleCube->DragState) {
        // The exponential makes the factor positive for any movement and lets steps combine:
        // moving right and then back by the same number of pixels restores the size.
        const float f = std::exp(kScaleRatePerPixel * (HandleWindowX(scaleCube->Pos) - HandleWindowX(ScaleAnchor))) *
                        scaleCube->ScaleFactor;
        // The factor has been used up; left in place, it would scale the box again at every sync
        // of the drag.
        scaleCube->ScaleFactor = 1;
        if (std::isfinite(f) && f > 0) SideA *= f, SideB *= f, SideC *= f;
        ScaleAnchor = scaleCube->Pos;
    } else {
        scaleCube->Pos = centreDisc->Pos;
        // The anchor rests with the cube, so a new drag starts from a zero difference.
        ScaleAnchor = scaleCube->Pos;
    }
    auto turn = [&](cMat4& delta) {
        for (int i = 0; i < 3; ++i) Axis(i) = TurnDirection(Axis(i), delta);
        // The delta is consumed here, or the same turn would be applied again at the next sync.
        // With several rotators dragged, their turns add up one after another.
        delta.SetIdentity();
    };
    for (auto& pair : arcs)
        for (RotatorPrim* r : pair)
            if (r->DragState) turn(r->DeltaRotation);
    if (rotationCircle->DragState) turn(rotationCircle->DeltaRotation);
    const cVec3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Keeps the axes at unit length, which repeated turns would slowly spoil. An unusable axis
    // goes back to its value before this sync, and if that is zero too, to the world axis.
    for (int i = 0; i < 3; ++i) {
        const float l = Axis(i).Length();
        Axis(i) = l > 0 && std::isfinite(l) ? Axis(i) * (1.0f / l) : cVec3(before[6 + 3 * i], before[7 + 3 * i], before[8 + 3 * i]);
        if (Axis(i).Length() == 0) Axis(i) = world[i];
    }
    SetBox(Pos, AxisX, AxisY, AxisZ, Finite(SideA, before[3]), Finite(SideB, before[4]), Finite(SideC, before[5]));
    // Works from the frame saved at the top, after all changes are in. It may itself set sides and
    // axes for a frozen box, so previousFrame is taken after it.
    AccumulateTransform(before, false);
    GetFrame(previousFrame);
    const uint8_t group[3] = {showX, showY, showZ};
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 2; ++s) {
            // Has to follow SetBox, whose facing tests set Visible afresh and would undo it. These
            // flags can hide a handle but not bring back one that faces the wrong way.
            if (!group[i]) arrows[i][s]->Visible = arcs[i][s]->Visible = faceCubes[i][s]->Visible = 0;
            if (!showArcs) arcs[i][s]->Visible = 0;
            if (!showCubes) faceCubes[i][s]->Visible = 0;
        }
    if (!showCircle) rotationCircle->Visible = 0;
    if (!showCentre) centreDisc->Visible = 0;
}

void CubePlacer::UpdatePlacement() { placement[3] = cMat4::Translation(Pos); }


void CubePlacer::GetFrame(float frame[15]) const {
    // The order is relied on by index elsewhere: 0 to 2 are the position, 3 to 5 the sides, and 6,
    // 9 and 12 start the three axes. Change it together with SyncFromHandles and
    // AccumulateTransform.
    const float values[15] = {Pos.x,   Pos.y,   Pos.z,   SideA,   SideB,   SideC,   AxisX.x, AxisX.y,
                              AxisX.z, AxisY.x, AxisY.y, AxisY.z, AxisZ.x, AxisZ.y, AxisZ.z};
    for (int i = 0; i < 15; ++i) frame[i] = values[i];
}

namespace {

// The matrix whose columns are the three axes.
cMat3 AxisColumns(const cVec3& x, const cVec3& y, const cVec3& z) {
    cMat3 m;
    const cVec3 axes[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        m.At(0, c) = axes[c].x;
        m.At(1, c) = axes[c].y;
        m.At(2, c) = axes[c].z;
    }
    return m;
}

// Scaling by s along the unit direction d through q (row vectors):
// v + (s - 1) ((v - q) . d) d.
cMat4 AxisScaling(float s, const cVec3& d, const cVec3& q) {
    cMat4 m;
    m.SetIdentity();
    if (s == 1.0f || !std::isfinite(s)) return m;
    const float k = s - 1.0f;
    const float dv[3] = {d.x, d.y, d.z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[4 * r + c] += k * dv[r] * dv[c];
    // The translation keeps q in place. For s = 2 along X through x = 1, the matrix doubles x and
    // subtracts 1, so 1 stays 1 and 3 becomes 5.
    const float qd = q.Dot(d);
    m.m[12] = -k * qd * d.x, m.m[13] = -k * qd * d.y, m.m[14] = -k * qd * d.z;
    return m;
}

// A side that was 0 has no ratio; 1 leaves that direction unscaled.
float Ratio(float now, float before) { return before != 0 ? now / before : 1.0f; }

}  // namespace

void CubePlacer::AccumulateTransform(const float before[15], bool force) {
    // With no drag and no force, nothing is accumulated; this branch merely adjusts a frozen box.
    if (!IsAnyHandleDragged() && !force) {
        if (!frozenFrame || keepSize) return;
        // A frozen box keeps a constant size on the screen.
        if (comms::cViewer* camera = comms::cRender::GetCurrentCamera()) {
            const float size = comms::manipulator::ScreenConstantLength(*camera, Pos, 100.0f);
            if (size > 0) SideA = SideB = SideC = size;
        }
        if (!LocalSpace) {
            AxisX = cVec3(1, 0, 0), AxisY = cVec3(0, 1, 0), AxisZ = cVec3(0, 0, 1);
            placement[1].SetIdentity();
            placement[2].SetIdentity();
        }
        return;
    }
    // The box has already changed by now; returning here leaves the accumulated matrices as they
    // were.
    if (MoveOnlyGizmo || app::IsShiftPressed()) return;
    const cVec3 oldCentre(before[0], before[1], before[2]);
    const cVec3 oldAxes[3] = {{before[6], before[7], before[8]},
                              {before[9], before[10], before[11]},
                              {before[12], before[13], before[14]}};
    const cMat4 T = cMat4::Translation(Pos - oldCentre);
    const cMat3 A = AxisColumns(AxisX, AxisY, AxisZ);
    const cMat3 B = AxisColumns(oldAxes[0], oldAxes[1], oldAxes[2]);
    cMat3 inverseA;
    cMat4 Rc;
    Rc.SetIdentity();
    // If the new axes don't span space there is no inverse, and this step adds no rotation.
    if (cMat3::Invert(A, inverseA)) {
        cMat3 R;
        // For perpendicular unit axes, old axis i times B gives the i-th unit vector, and the
        // inverse of A takes that to new axis i, so R turns the old axes into the new ones.
        cMat3::Multiply(R, B, inverseA);
        // About the old centre, before the move: the box may move and turn in
        // one step.
        Rc = cMat4::Translation(-oldCentre) * cMat4::FromMat3(R, cVec3(0, 0, 0)) * cMat4::Translation(oldCentre);
    }
    const cMat4 S = AxisScaling(Ratio(SideA, before[3]), oldAxes[0], oldCentre) *
                    AxisScaling(Ratio(SideB, before[4]), oldAxes[1], oldCentre) *
                    AxisScaling(Ratio(SideC, before[5]), oldAxes[2], oldCentre);
    // With row vectors the factors act from left to right: scale along the old axes, turn, then
    // move. Scaling must precede the turn because it uses the old directions, and the move comes
    // last because both pivot on the old centre.
    for (int i = 2; i < 4; ++i) placement[i] = placement[i] * S * Rc * T;
}

}  // namespace voxel

// Each entry ties a field's address to a name, a type and a size, so a field whose type changes
// needs its entry changed with it.
QUIL_MEMBERS(voxel::Pt3D2)
AddMember<_float>(&x, "Pt.x", MemberTypeName<float>(), sizeof(float));
AddMember<_float>(&y, "Pt.y", MemberTypeName<float>(), sizeof(float));
AddMember<_float>(&z, "Pt.z", MemberTypeName<float>(), sizeof(float));
QUIL_MEMBERS_END
