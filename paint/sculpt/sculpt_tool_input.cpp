// The surface sculpt tool's input: the press, the keys, the frame step with
// its gizmos, selection display and gradient preview, the operation of each
// frame, screen-area selection and the store files; and the selection
// services the panel commands and the undo records call.
#include <cmath>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/transform_tools.h"
#include "comms/widgets/widget.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/screen_area.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/sculpt/sculpt_engine.h"
#include "paint/sculpt/sculpt_tool.h"
#include "paint/tools/tool_registry.h"
#include "paint/tools/tool_undo_data.h"
#include "scene/model/paint_scene.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"

namespace paint {

using comms::cVec3;

// One instance for the whole program. The gizmos receive pointers to its fields, so those fields
// must keep their addresses while a gizmo exists.
SculptToolState SculptState;
cVec3 DragOffset(0, 0, 0);
cVec3 MirroredDragOffset(0, 0, 0);
cVec3 DragMirrorNormal(0, 0, 0);

namespace {

scene::PaintScene& Model() { return scene::AppScene; }
// Falls back to 1 for a zero or negative display scale, because callers divide by the result to
// get from world to model units.
float Scale() {
    const float s = Model().DisplayScale;
    return s > 0 ? s : 1.0f;
}
// A hit in the texture view does not count, since the press needs a point on the surface in space.
bool OverModel() { return Model().PenHit.Hit && !Model().PenHit.TextureHit; }
// The frame's own sample of the left button, taken when its step begins.
bool LeftHeld() { return app::Frame().buttons[0]; }
// The left button now: a press reaches the tool before the frame step
// samples the buttons, so the sample of the press's frame is still the
// previous frame's.
bool LeftDown() { return app::IsKeyPressed(1); }
// Compares each axis separately, so a change of 0.001 or less on every axis is taken as no
// movement.
bool AnglesDiffer(const comms::cAngles& a, const comms::cAngles& b) {
    return std::fabs(a.x - b.x) > 0.001f || std::fabs(a.y - b.y) > 0.001f || std::fabs(a.z - b.z) > 0.001f;
}
// Takes the pointer by reference and clears it after the removal, so a second call does nothing
// and the frame step sees that a new gizmo is needed.
template <class G>
void Remove(G*& g) {
    if (!g) return;
    comms::RemoveWidget(g, true);
    g = nullptr;
}

constexpr int kVirtualKeyPeriod = 0xBE;

}  // namespace

// The snapshot is taken here because the transforms compute from it, not from the previous frame.
// The start point is kept in world and in screen form; the screen form's z is the depth at which
// the pointer is followed later.
void BeginSculptDrag(const cVec3& worldPoint) {
    SculptState.dragging = true;
    TheSculptEngine.SnapshotPositions();
    SculptState.dragStart = worldPoint;
    SculptState.dragStartScreen = worldPoint;
    WorldToScreenPoint(SculptState.dragStartScreen);
    DragOffset = cVec3(0, 0, 0);
}

// Also returns false when the ray has no length. The direction is not normalised, so users have to
// divide by its squared length where that matters.
bool SculptPointerRay(cVec3& origin, cVec3& direction) {
    float p[2];
    if (!app::GetCursorPos2D(p)) return false;
    const comms::cSeg ray = ui::GetPointerPickRay(p[0], p[1]);
    origin = ray.start;
    direction = ray.end - ray.start;
    return direction.LengthSq() > 0;
}

// Shift excludes a drag because ApplyFrame turns it into smoothing.
bool SculptTool::CanDrag() const {
    return !app::IsShiftPressed() && (SculptMode == 0 || (SculptMode == 1 && SelTransformMode > 1));
}
// The gizmo disappears while the surface itself is dragged, so only one of the two writes
// DragOffset. In the handle mode a current handle is enough, whatever SculptMoveMode says.
bool SculptTool::WantsMoveGizmo() const {
    if (SculptState.dragging) return false;
    return (SculptMode == 2 && TheSculptEngine.currentHandle >= 0) || (SculptMode == 1 && SelTransformMode == 2);
}
bool SculptTool::WantsRotateGizmo() const { return !SculptState.dragging && SculptMode == 1 && SelTransformMode == 3; }
bool SculptTool::WantsScaleGizmo() const { return !SculptState.dragging && SculptMode == 1 && SelTransformMode == 4; }

// Engine positions are in model units, hence the multiplication. A current handle index outside
// the list falls through to the origin.
cVec3 SculptTool::GizmoPivot() const {
    SculptEngine& e = TheSculptEngine;
    if (SculptMode == 2 && e.currentHandle >= 0 && e.currentHandle < int(e.handles.size()))
        return e.handles[size_t(e.currentHandle)].position * Scale();
    if (SculptMode == 1) return e.SelectionCentre(false) * Scale();
    return cVec3(0, 0, 0);
}

// The offset is the whole way from the pivot, not a step since the last frame, which suits
// transforms that start from the snapshot. With the pivot at x 10, the gizmo at 14 and a scale of
// 2, the offset is 2 model units.
void SculptTool::OffsetFromGizmo(const cVec3& p) { DragOffset = (p - SculptState.gizmoPivot) / Scale(); }

void SculptTool::RemoveGizmos() {
    Remove(moveGizmo);
    Remove(rotateGizmo);
    Remove(scaleGizmo);
}

ToolIcon SculptTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 35;
    return icon;
}

// Handle picks, gradient clicks and object selection are dealt with first and do not need a drag
// to start. The return value reports only whether a drag began.
bool SculptTool::OnLeftButtonDown() {
    SculptEngine& e = TheSculptEngine;
    SculptToolState& st = SculptState;
    const bool over = OverModel();
    const cVec3 point = Model().PenHit.Point;
    const bool add = app::IsCtrlPressed() || app::IsShiftPressed();
    if (SculptMode == 2) e.PressHandles(over, point, add);
    if (SculptMode == 1 && SelTransformMode == 1 && over) {
        // The counter is 0 or 1 here, which keeps the index inside the two-element array; the
        // second click applies the gradient and sets it back to 0.
        st.gradientPoints[st.gradientClicks++] = point / Scale();
        if (st.gradientClicks >= 2) {
            e.GradientSelect(st.gradientPoints[0], st.gradientPoints[1]);
            st.gradientClicks = 0;
        }
    }
    if (SculptMode == 1 && SelTransformMode == 5 && over) {
        // Shift keeps the earlier weights, so the connected part is added to them.
        if (!app::IsShiftPressed()) e.ClearSelection();
        e.SelectConnected(point / Scale());
    }
    // LeftDown asks for the button's present state, because the frame sample may still say it is
    // up at the time of the press.
    if (!CanDrag() || !over || !LeftDown() || app::IsUiCapturingInput()) return false;
    st.dragging = true;
    e.SnapshotPositions();
    // Point dragging selects whatever lies under the brush at the press. The transform modes keep
    // the weights already set and only refresh the lists derived from them.
    if (SculptMode == 0) e.BrushSelectWithSymmetry(0);
    else e.RebuildLists();
    st.dragStart = point;
    st.dragStartScreen = point;
    WorldToScreenPoint(st.dragStartScreen);
    DragOffset = cVec3(0, 0, 0);
    return true;
}

bool SculptTool::OnKeyDown(int key) {
    SculptEngine& e = TheSculptEngine;
    if (SculptMode == 1 && key == 'D' && app::IsCtrlPressed()) {
        e.ClearSelection();
        return true;
    }
    if (SculptMode == 2 && key == kVirtualKeyPeriod) {
        if (e.currentHandle >= 0) e.DeleteHandle(e.currentHandle);
        // The key counts as handled even when no handle is current, so it does not reach another
        // command in this mode.
        return true;
    }
    return false;
}

void SculptTool::DoDab(float, float, float, float) {
    // The stroke's closed screen curve is the area shape the selection reads.
    FreeShapeBuffers();
    if (ShapeMode == 2 || ShapeMode == 3 || ShapeMode == 5) BuildShapeMaskBuffer();
    // Shift is tested before Ctrl. These codes belong to AreaSelect; the brush selection in
    // ApplyFrame uses a different numbering and tests Ctrl first.
    const int type = app::IsShiftPressed() ? 1 : (app::IsCtrlPressed() ? 2 : 0);
    TheSculptEngine.AreaSelect(type);
}

void SculptTool::SaveStoreFile(const char* path) {
    if (SculptMode == 2) TheSculptEngine.SaveHandles(path);
    else TheSculptEngine.SaveSelection(path);
}

bool SculptTool::LoadStoreFile(const char* path) {
    return SculptMode == 2 ? TheSculptEngine.LoadHandles(path) : TheSculptEngine.LoadSelection(path);
}

void SculptTool::ProcessInput() {
    SculptEngine& e = TheSculptEngine;
    SculptToolState& st = SculptState;
    // The fit waits for a model with faces and then happens once. It can only enlarge the pen:
    // with a reach of 24, a radius of 10 becomes 24 and a radius of 50 stays.
    if (radiusFitPending && Model().Faces.NValues > 0) {
        radiusFitPending = false;
        float& radius = ui::opt::GeneralPen.PenRadius;
        radius = std::max(radius, SculptReachRadius(Model()));
    }
    // 1. The panel's layout follows the mode.
    const int panelKey = SculptMode == 1 ? 2 : (SculptMode == 2 ? 4 : 1);
    if (panelKey != st.lastPanelKey) {
        st.lastPanelKey = panelKey;
        RebuildToolPanel();
    }
    // 2.-3.
    if (!LeftHeld()) st.dragging = false;
    st.gizmoMoved = false;
    // Folds the handle and the three modes into one number to detect a change. The unsigned
    // arithmetic may wrap, which is well defined, and it also copes with a current handle of -1.
    const int stateKey = int(uint32_t(e.currentHandle) * 1235u + uint32_t(SculptMode) * 197101u +
                             uint32_t(SelTransformMode) * 2391u + uint32_t(SculptMoveMode) * 112251u);
    const bool keyChanged = stateKey != st.lastStateKey;
    // 4. Move gizmo.
    if (WantsMoveGizmo()) {
        // Removing the gizmo on a state change makes the next lines build it again at the pivot of
        // the new handle or selection.
        if (keyChanged) Remove(moveGizmo);
        if (!moveGizmo) {
            moveGizmo = ui::CreateMoveGizmo();
            st.gizmoPivot = GizmoPivot();
            st.gizmoPosition = st.lastGizmoPosition = st.gizmoPivot;
            if (moveGizmo) moveGizmo->SetTarget(&st.gizmoPosition);
        }
        // The gizmo moves gizmoPosition through the pointer it was given; comparing with the last
        // value turns that into an offset and a flag for this frame.
        if ((st.gizmoPosition - st.lastGizmoPosition).Length() > 0) {
            OffsetFromGizmo(st.gizmoPosition);
            st.lastGizmoPosition = st.gizmoPosition;
            st.gizmoMoved = true;
        }
    } else {
        Remove(moveGizmo);
    }
    // 5. Rotate gizmo.
    if (WantsRotateGizmo()) {
        if (keyChanged) Remove(rotateGizmo);
        if (!rotateGizmo) {
            rotateGizmo = ui::CreateRotateGizmo();
            st.gizmoPivot = GizmoPivot();
            st.gizmoPosition = st.gizmoPivot;
            // Both copies start at zero, so a new gizmo does not register as a rotation. The
            // angles are then totals since its creation.
            st.angles = st.lastAngles = comms::cAngles(0, 0, 0);
            if (rotateGizmo) rotateGizmo->SetTarget(&st.angles, &st.gizmoPosition, 0);
        }
        if (AnglesDiffer(st.angles, st.lastAngles)) {
            st.gizmoMoved = true;
            st.lastAngles = st.angles;
        }
    } else {
        Remove(rotateGizmo);
    }
    // 6. A new state starts from the present shape.
    if (keyChanged) e.SnapshotPositions();
    // 7. Scale gizmo.
    if (WantsScaleGizmo()) {
        if (keyChanged) Remove(scaleGizmo);
        if (!scaleGizmo) {
            scaleGizmo = ui::CreateScaleGizmo();
            st.gizmoPivot = GizmoPivot();
            st.gizmoPosition = st.gizmoPivot;
            st.angles = comms::cAngles(0, 0, 0);
            st.scale = st.lastScale = cVec3(1, 1, 1);
            if (scaleGizmo) scaleGizmo->SetTarget(&st.scale, &st.angles, &st.gizmoPosition);
        }
        // Here a turn of the gizmo's axes counts as movement just like a changed factor.
        if (AnglesDiffer(st.angles, st.lastAngles) || !NearlyEqual(st.scale, st.lastScale, 0.001f)) {
            st.gizmoMoved = true;
            st.lastAngles = st.angles;
            st.lastScale = st.scale;
        }
    } else {
        Remove(scaleGizmo);
    }
    st.lastStateKey = stateKey;

    // 8. The drag offset follows the pointer at the drag start's depth.
    if (CanDrag() && st.dragging) {
        float cursor[2];
        if (app::GetCursorPos2D(cursor)) {
            const comms::cVec2 screen = ui::PointerToScreen(cursor[0], cursor[1]);
            // The pointer supplies x and y, and the depth of the drag start supplies z. The
            // grabbed point therefore moves parallel to the screen and stays under the pointer.
            cVec3 p(screen.x, screen.y, st.dragStartScreen.z);
            ScreenToWorld(p);
            DragOffset = (p - st.dragStart) / Scale();
        }
        // Without symmetry the loop below runs zero times, and both offsets stay equal.
        MirroredDragOffset = DragOffset;
        // Each mirror combination from the unmirrored offset; the last one
        // decides the plane normal.
        for (int h : SculptMirrorCombinations()) {
            // Combination 1 mirrors X: an offset of (2, 1, 0) becomes (-2, 1, 0).
            MirroredDragOffset = DragOffset;
            cVec3 n(0, 0, 0);
            for (int a = 0; a < 3; ++a)
                if (h & (1 << a)) {
                    MirroredDragOffset[a] = -MirroredDragOffset[a];
                    n[a] = -1;
                }
            // Turns the normal towards the side where the drag began, so that DragDeform gives
            // that side the direct offset and the other side the mirrored one.
            if ((st.dragStart - SymmetryCentre).Dot(n) < 0) n = -n;
            DragMirrorNormal = n;
        }
    }

    // 9. The selection display.
    const bool canDraw = comms::cRender::GetRenderer() != nullptr;
    // Fits guards the ring and vertex indices used below against a model whose counts have changed
    // since the rings were built.
    if (canDraw && e.Fits() && (SculptMode == 1 || (SculptMode == 2 && SculptShowSelection))) {
        scene::PaintScene& s = Model();
        comms::RenderSystem::SetDepthTest(true);
        const bool allEdges = (SculptMode == 1 && SelTransformMode == 0) || SculptMode == 2;
        int queued = 0;
        const float sc = Scale();
        auto colour = [&](int v) {
            // The sign is dropped, so negative weights look like positive ones. A weight of 0.5
            // gives 127 and alpha 63 in the tint colour; from 245, a weight of about 0.96, the
            // colour turns white with an alpha of up to 127.
            const float w = size_t(v) < e.SelectionWeight.size() ? e.SelectionWeight[size_t(v)] : 0.0f;
            const uint32_t o = uint32_t(std::min(std::fabs(w * 255.0f), 255.0f));
            const uint32_t alpha = o / 2;
            return o >= 245 ? (alpha << 24 | 0xFFFFFFu) : (alpha << 24 | 0xFF00FFu);
        };
        for (int f : e.AffectedFaces) {
            if (f + 1 >= int(e.ringStart.size())) continue;
            const int* ring = e.Ring(f);
            for (int d = 1; d < e.RingLength(f); ++d) {
                const int a = int(s.Corners[ring[d - 1]].VertexIndex), b = int(s.Corners[ring[d]].VertexIndex);
                // An edge is drawn by the face that walks it towards the lower vertex index, so
                // two neighbours walking it in opposite directions produce one line.
                if (b >= a) continue;
                // Modes that do not show all edges draw only polygon borders. The border bits are
                // one byte per face, so they can be read for d up to 7.
                if (!allEdges && !(d < 8 && (e.BorderEdgeBits[size_t(f)] >> d) & 1)) continue;
                app::DrawLine3D(s.Vertices[a].Position * sc, s.Vertices[b].Position * sc, colour(a), colour(b));
                // Flushing at intervals bounds the number of lines waiting in the batch on a large
                // selection.
                if (++queued > 10000) {
                    comms::RenderSystem::FlushAll();
                    queued = 0;
                }
            }
        }
        comms::RenderSystem::FlushAll();
    }
    // 10. The frame's operation.
    if ((OverModel() && LeftHeld() && !app::IsUiCapturingInput()) || st.dragging || WantsMoveGizmo() ||
        WantsRotateGizmo() || WantsScaleGizmo())
        ApplyFrame();
    // 11. The gradient preview.
    if (canDraw && SculptMode == 1 && SelTransformMode == 1) {
        // The line from the first click to the pointer is drawn over the model; depth testing is
        // switched on again afterwards for the drawing that follows.
        comms::RenderSystem::SetDepthTest(false);
        if (st.gradientClicks == 1 && OverModel())
            app::DrawThickLine3D(st.gradientPoints[0] * Scale(), Model().PenHit.Point, 0xFFFF00FFu, 0xFFFFFF00u);
        comms::RenderSystem::FlushAll();
        comms::RenderSystem::SetDepthTest(true);
    }
    // 12. The handles.
    if (SculptMode == 2) e.DrawHandles();
    // 13. The gesture ends with the button.
    if (!LeftHeld()) e.CommitGesture();
}

// Chooses one operation from the mode and the modifier keys, runs it for the dab and, for the
// brushes, repeats it for each mirror combination. The pen depth is a shared setting that is
// changed for the duration of the call.
void SculptTool::ApplyFrame() {
    SculptEngine& e = TheSculptEngine;
    SculptToolState& st = SculptState;
    float& depth = ui::opt::GeneralPen.DeepDegree;
    const float savedDepth = depth;
    // Ctrl inverts the brush. Collapse negates the depth once more below, so with a depth of 0.5
    // it works with -0.5, and with 0.5 while Ctrl is held.
    if (app::IsCtrlPressed()) depth = -depth;
    DabVertexFn deform = nullptr;
    bool smooth = false, drag = false;
    const bool selecting = SculptMode == 1 && (SelTransformMode == 0 || SelTransformMode == 1);
    // Shift means smoothing everywhere except in the two weight-selecting modes, where it changes
    // how the selection is made.
    if (app::IsShiftPressed() && !selecting) {
        smooth = true;
    } else {
        switch (SculptMode) {
            case 0:
                if (st.dragging) {
                    drag = true;
                    if (app::IsCtrlPressed()) {
                        const cVec3 n = e.averageNormal, nm = e.mirroredAverageNormal;
                        // Keeps only the part of the offset along the average normal. With n = (0,
                        // 0, 1), an offset of (3, 1, 2) becomes (0, 0, 2). The mirrored offset is
                        // projected on its own normal.
                        DragOffset = n * n.Dot(DragOffset);
                        MirroredDragOffset = nm * nm.Dot(MirroredDragOffset);
                    }
                }
                break;
            case 1:
                if (SelTransformMode == 0 && (ShapeMode == 0)) {
                    e.BrushSelectWithSymmetry(app::IsCtrlPressed() ? 2 : (app::IsShiftPressed() ? 3 : 1));
                } else if (SelTransformMode >= 2 && SelTransformMode <= 4 && (st.gizmoMoved || st.dragging)) {
                    // The gizmo matrices move this pivot to the origin, rotate or scale there and
                    // move back, so the pivot itself stays in place.
                    const cVec3 c = st.gizmoPosition;
                    if (SelTransformMode == 2) {
                        e.TranslateSelection(DragOffset);
                    } else if (SelTransformMode == 3) {
                        // A moved gizmo supplies its own angles; otherwise the turn is derived
                        // from the drag start and the offset. Scaling below makes the same choice.
                        if (st.gizmoMoved)
                            e.TransformSelection(comms::cMat4::Translation(-c) *
                                                 comms::cMat4::RotationEuler(st.angles.x, st.angles.y, st.angles.z) *
                                                 comms::cMat4::Translation(c));
                        else
                            e.RotateSelectionByDrag(st.dragStart, DragOffset);
                    } else {
                        if (st.gizmoMoved)
                            e.TransformSelection(comms::cMat4::Translation(-c) *
                                                 comms::cMat4::ScalingXYZ(st.scale.x, st.scale.y, st.scale.z) *
                                                 comms::cMat4::Translation(c));
                        else
                            e.ScaleSelectionByDrag(st.dragStart, DragOffset);
                    }
                }
                break;
            case 2:
                if (st.gizmoMoved || st.dragging) {
                    // The same offset drives all three operations, and SculptMoveMode decides
                    // whether it moves, turns or scales the handle's region.
                    if (SculptMoveMode == 0) e.TranslateSelection(DragOffset);
                    else if (SculptMoveMode == 1) e.RotateSelectionByDrag(st.dragStart, DragOffset);
                    else e.ScaleSelectionByDrag(st.dragStart, DragOffset);
                }
                break;
            case 3: deform = DrawDeform; break;
            case 4: depth = -depth; deform = InflateDeform; break;
            case 5: deform = InflateDeform; break;
            case 6: deform = FollowDeform; break;
            case 7: deform = FollowTangentDeform; break;
            case 8: deform = PlaneDeform; break;
            case 9: smooth = true; break;
            default: break;
        }
    }
    // Dragging points or handles should follow the pointer exactly, so pen pressure is left out in
    // those modes.
    DeformStrength = (SculptMode == 0 || SculptMode == 2) ? 1.0f : PenPressure;
    auto run = [&] {
        if (deform) e.DeformDab(deform);
        if (smooth) e.SmoothDab(SmoothFalloff, SmoothDegree);
        if (drag) e.ApplyToSelection(DragDeform);
    };
    run();
    // Only the dab brushes need mirror passes. A point drag gets its symmetry from the weights and
    // from DragDeform, and a pass here would apply it twice.
    if (deform || smooth)
        for (int h : SculptMirrorCombinations()) {
            BeginSymmetryPass(h);
            ApplyStrokeOperation();
            run();
            EndSymmetryPass(h);
        }
    // Every path reaches this line, so the negated depth does not remain in the user's pen
    // settings or flip again in the next frame.
    depth = savedDepth;
}

// Computes the position from the snapshot p0, so calling it each frame does not add up the
// offsets.
float DragDeform(cVec3& position, const cVec3& p0, float a, scene::PaintScene&) {
    cVec3 e = DragOffset;
    if (SymmetryFlags & 7) {
        const float r = PenRadius > 0 ? PenRadius : 1.0f;
        // Blends the two offsets across a band one pen radius wide around the mirror plane. With a
        // single axis and a radius of 10, a point 5 units or more on the drag's side gets 1, a
        // point on the plane 0.5, and one 5 units beyond it 0.
        const float beta = std::clamp((position * Scale() - SymmetryCentre).Dot(DragMirrorNormal) / r + 0.5f, 0.0f, 1.0f);
        e = MirroredDragOffset * (1 - beta) + DragOffset * beta;
    }
    // A negative fraction stands for the mirrored side and takes the mirrored offset without
    // blending: with a = -0.5 the vertex moves by half of MirroredDragOffset. Zero puts it back on
    // p0.
    position = a > 0 ? p0 + e * a : p0 - MirroredDragOffset * a;
    return a;
}

// Besides drawing, this keeps the handles attached to the surface: the positions are read again
// from their vertices before the renderer is tested, so they stay current even when nothing can be
// drawn.
void SculptEngine::DrawHandles() {
    const scene::PaintScene& s = Model();
    const float sc = Scale();
    cVec3 o, d;
    const bool ray = SculptPointerRay(o, d);
    for (RegionHandle& h : handles)
        if (h.vertex >= 0 && h.vertex < s.Vertices.NValues) h.position = s.Vertices[h.vertex].Position;
    if (!comms::cRender::GetRenderer()) return;
    comms::RenderSystem::SetDepthTest(true);
    for (size_t i = 0; i < handles.size(); ++i) {
        RegionHandle& h = handles[i];
        const cVec3 c = h.position * sc;
        const float r = h.radius * sc;
        uint32_t colour = 0xFF00FF00u;
        // Being active takes precedence over being under the pointer, so an active handle keeps
        // its colour when hovered.
        if (std::find(activeHandles.begin(), activeHandles.end(), int(i)) != activeHandles.end()) {
            colour = 0xFFFF0000u;
        } else if (ray) {
            // The parameter of the ray's point closest to the sphere centre; the lower bound
            // prevents a division by zero. The hover test then compares squared distances, so no
            // root is needed.
            const float t = d.Dot(c - o) / std::max(d.LengthSq(), 1e-20f);
            if ((o + d * t).DistanceSq(c) < r * r) colour = 0xFFFFFF00u;
        }
        app::DrawDebugSphere(c.x, c.y, c.z, r, colour, false);
    }
    comms::RenderSystem::FlushAll();
    app::RestoreDefaultRenderState();
}

// ---- the selection services of the panel commands and the undo records

void SculptSelectionStart() { TheSculptEngine.Activate(); }
// A final end passes 1 to the texel follow-up, a save or export passes 0.
void SculptSelectionEnd(bool final) { TheSculptEngine.SyncTexels(final ? 1 : 0); }
void SculptSelectionReset() { TheSculptEngine.Release(); }
void SculptSelectionFromFreeze() { TheSculptEngine.UpdateMobility(); }
void SculptSelectionSmooth(int passes, bool record) { TheSculptEngine.SmoothSelection(passes, record); }
void SculptSelectionWiden() { TheSculptEngine.WidenSelection(); }
void SculptSelectionExpand() { TheSculptEngine.ExpandSelection(); }
void SculptSelectionContract() { TheSculptEngine.ContractSelection(); }
void SculptSelectionClear() { TheSculptEngine.ClearSelection(); }
void SculptSelectionGrow(float factor) { TheSculptEngine.GrowSelection(factor); }
void SculptSelectionDeleteHandles() { TheSculptEngine.DeleteAllHandles(); }

// Hands out the weights themselves, not a copy. The pointer becomes invalid when the vector is
// resized, and it is null with a count of 0 when there are no weights.
float* SculptSelectionValues(int* count) {
    std::vector<float>& w = TheSculptEngine.SelectionWeight;
    if (count) *count = int(w.size());
    return w.empty() ? nullptr : w.data();
}
// To be called after writing through that pointer, because the selected vertices and affected
// faces are derived from the weights and do not follow on their own.
void RefreshSculptSelection() { TheSculptEngine.RebuildLists(); }

}  // namespace paint
