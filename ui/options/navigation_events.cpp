// The engine of the navigation bindings: which event becomes active for the
// input of the moment, and what its action does with the pointer motion.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/frame/paint_room_state.h"
#include "app/input/input_queries.h"
#include "comms/core/timer.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/material_overlay.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "retopo/uv/uv_view.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/surface_pick.h"
#include "ui/commands/color_picker.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/options/draw2d.h"
#include "ui/options/navi_system.h"
#include "ui/options/navigation.h"
#include "ui/options/navigation_steps.h"
#include "ui/options/option_values.h"
#include "ui/options/small_routines.h"
#include "ui/options/texture_view.h"

namespace ui {

namespace {

constexpr int kLeft = 1, kRight = 2, kMiddle = 4, kShift = 16, kCtrl = 17, kAlt = 18;
constexpr float kPi = 3.14159265358979f;

struct EngineState {
    bool prevLeft = false, prevRight = false, prevMiddle = false;
    bool rightOwned = false, middleOwned = false;
    bool repeatPending = false;
    uint32_t lastTime = 0;
    bool nested = false;
    scene::SurfacePick startPick;
    bool startPickValid = false;
};

EngineState& E() {
    static EngineState s;
    return s;
}

bool ProgramKeyDown(int code) { return app::IsKeyPressed(code); }
bool ProgramPointer(float* x, float* y) {
    int ix = 0, iy = 0;
    if (!ReadPointerPosition(&ix, &iy)) {
        *x = float(Input().MouseX);
        *y = float(Input().MouseY);
        return true;
    }
    *x = float(ix);
    *y = float(iy);
    return true;
}
bool ProgramOverObject(float, float) { return scene::AppScene.PenHit.Hit != 0; }
bool ProgramOrthographic() {
    const comms::cViewer* c = comms::cRender::GetCurrentCamera();
    return c && c->params.orthographic;
}
bool ProgramViewPress() { return Input().ViewPress; }
bool ProgramPatternEditBusy() { return app::IsAdjustingMaterialOrMask(); }
float ProgramFps() { return comms::cTimer::GetFps(); }
bool ProgramViewRect(float rect[4]) {
    const BaseWidget* view = CentralDockSpace();
    if (!view) return false;
    const float panel = float(ToolPanel().width);
    rect[0] = view->ScreenX + panel;
    rect[1] = view->ScreenY + 28;
    rect[2] = view->Width - panel;
    rect[3] = view->Height - 28;
    return true;
}

bool Down(int code) { return NavInputs().keyDown && NavInputs().keyDown(code); }

bool Inside(const float r[4], float x, float y) {
    return x >= r[0] && x <= r[0] + r[2] && y >= r[1] && y <= r[1] + r[3];
}

bool Has(const DynArray<int>& codes, int c) { return codes.IndexOf(c) >= 0; }

bool IsPenTweak(int action) { return action >= kNaviTweakPenParams && action <= kNaviTweakSpecular; }
bool IsPatternAction(int action) { return action >= kNaviMoveMtl && action <= kNaviAspectMtl; }

// The 2D views a point may lie in: the UV tool's view (which hides the two
// others), the texture editor, the image view.
struct ViewContext {
    bool uvView = false, editor = false, image = false;
    bool Any() const { return uvView || editor || image; }
};

bool InUVView(float x, float y) {
    float r[4] = {0, 0, 0, 0};
    retopo::GetUVViewRect(r);
    return r[2] > 0 && r[3] > 0 && Inside(r, x, y);
}

ViewContext ContextAt(float x, float y) {
    ViewContext c;
    c.uvView = InUVView(x, y);
    if (!c.uvView) {
        c.editor = PointInTextureEditor(x, y);
        c.image = PointInViewWidget(x, y);
    }
    return c;
}

// The code is held in the sense of the engine: with no active event the
// buttons count only on a fresh press, keys as they are.
bool CodeDown(int code, bool active) {
    if (active) return Down(code);
    EngineState& e = E();
    if (code == kLeft) return Down(kLeft) && !e.prevLeft && (!NavInputs().viewPress || NavInputs().viewPress());
    if (code == kRight) return Down(kRight) && !e.prevRight && !e.rightOwned;
    if (code == kMiddle) return Down(kMiddle) && !e.prevMiddle && !e.middleOwned;
    return Down(code);
}

// The pen patterns the navigation edits: the material's, the mask's or
// both, as the pattern target says; none without a current material or
// mask. The number put into out.
int EditedPatterns(paint::TexturePatternTransform* out[2]) {
    if (!paint::HasCurrentMaterialOrMask()) return 0;
    int n = 0;
    const int target = paint::NavyTarget;
    if (target != 1) out[n++] = &paint::MaterialPattern;
    if (target != 0) out[n++] = &paint::MaskPattern;
    return n;
}

// The pattern actions move, scale, turn and stretch the edited patterns
// about the pointer.
void MovePatterns(int action, float dx, float dy, float x, float y) {
    paint::TexturePatternTransform* patterns[2] = {nullptr, nullptr};
    const int n = EditedPatterns(patterns);
    for (int i = 0; i < n; ++i) {
        paint::TexturePatternTransform& t = *patterns[i];
        switch (action) {
            case kNaviMoveMtl: t.Move(-dx, dy); break;
            case kNaviScaleMtl: t.Scale(x, y, dx / 100 + 1, dx / 100 + 1); break;
            case kNaviRotateMtl: t.Rotate(x, y, dx / 100); break;
            case kNaviAspectMtl: t.Scale(x, y, 1 - dx / 100, 1 + dx / 100); break;
            default: break;
        }
    }
}

float PenParam(const char* name, float fallback) {
    float v = fallback;
    paint::GetPenParam(name, &v);
    return v;
}

// The screen radius of the pen at the pivot.
float ScreenRadius(const NaviSystem& s) {
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!camera || !s.startPivotValid) return 0;
    comms::cVec3 a(s.startPivot[0], s.startPivot[1], s.startPivot[2]);
    comms::cVec3 b = a + camera->right * s.startRadius;
    paint::WorldToScreenClipped(a);
    paint::WorldToScreenClipped(b);
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float r = std::sqrt(dx * dx + dy * dy);
    return std::isfinite(r) ? r : 0;
}

void TakeSnapshot(NaviSystem& s) {
    s.startRadius = std::max(PenParam("GeneralPen::PenRadius", 1), 0.001f);
    s.startDepth = PenParam("GeneralPen::DeepDegree", 0);
    s.startSmooth = paint::SmoothDegree;
    s.startRotation = PenParam("GeneralPen::PenRotation", 0);
    const scene::SurfacePick& pick = scene::AppScene.PenHit;
    E().startPick = pick;
    E().startPickValid = pick.Hit != 0;
    const float p[3] = {pick.Point.x, pick.Point.y, pick.Point.z};
    s.startPivotValid = pick.Hit != 0 && IsFiniteVec3(p);
    for (int i = 0; i < 3; ++i) s.startPivot[i] = p[i];
}

void TweakPen(NaviEvent& ev, float dx, float dy, float px, float py, float R) {
    NaviSystem& s = NaviScheme();
    // The pivot projecting onto itself gives no scale to divide by.
    if (R < 1e-6f) return;
    switch (ev.ActionType) {
        case kNaviTweakPenParams:
            if (std::fabs(px) > std::fabs(py)) {
                const float radius = std::clamp((px / R + 1) * s.startRadius, 0.001f, 500.0f);
                paint::SetPenParam("GeneralPen::PenRadius", radius);
                // With the depth locked to the radius, radius times depth
                // stays as it was when the tweak began. The frame step's own
                // link is told the pair is settled, so it does not scale the
                // depth a second time.
                paint::SetPenParam("GeneralPen::DeepDegree",
                                   DepthLinkOn() ? s.startDepth * s.startRadius / radius : s.startDepth);
                if (DepthLinkOn()) app::LinkPenDepthToRadius(false);
                paint::SmoothDegree = s.startSmooth;
            } else {
                // As the depth tweak (Shift tweaks the smoothing), the radius
                // back where it began.
                paint::SetPenParam("GeneralPen::PenRadius", s.startRadius);
                if (Down(kShift))
                    paint::SmoothDegree = std::clamp(s.startSmooth - py / R, 0.0f, 1.0f);
                else
                    paint::SetPenParam("GeneralPen::DeepDegree", std::clamp(s.startDepth - py / R, 0.0f, 200.0f));
            }
            break;
        case kNaviTweakDepth:
            if (Down(kShift))
                paint::SmoothDegree = std::clamp(s.startSmooth - py / R, 0.0f, 1.0f);
            else
                paint::SetPenParam("GeneralPen::DeepDegree", std::clamp(s.startDepth - py / R, 0.0f, 200.0f));
            break;
        case kNaviTweakRadius:
            paint::SetPenParam("GeneralPen::PenRadius", std::clamp((px / R + 1) * s.startRadius, 0.1f, 300.0f));
            break;
        case kNaviTweakRotation: {
            float a = s.startRotation + std::atan2(s.startRadius + px, py) - kPi / 2;
            a = std::fmod(a, 2 * kPi);
            if (a < 0) a += 2 * kPi;
            paint::SetPenParam("GeneralPen::PenRotation", a);
            break;
        }
        case kNaviTweakFalloff:
            paint::SetPenParam("GeneralPen::Falloff",
                               std::clamp(PenParam("GeneralPen::Falloff", 0) - dy / R, 0.0f, 1.0f));
            break;
        case kNaviTweakOpacity:
            paint::SetPenParam("GeneralPen::ColorOpacity",
                               std::clamp(PenParam("GeneralPen::ColorOpacity", 1) + dx / R, 0.0f, 2.0f));
            break;
        case kNaviTweakSpecular:
            paint::SetPenParam("GeneralPen::SpecularDegree",
                               std::clamp(PenParam("GeneralPen::SpecularDegree", 1) + dx / R, 0.0f, 1.0f));
            break;
        default: break;
    }
}

void ZoomCamera(comms::cFreeViewer* v, float dx, float dy, bool perspectiveFactor) {
    float k = opt::CamZoomSpeed;
    if (perspectiveFactor && !v->params.orthographic) k *= std::clamp(std::fabs(v->distance) / 200.0f, 0.01f, 1.5f);
    v->Dolly(comms::cVec2(dx * k, dy * k));
}

// A 2D view's answer to the action: pan or zoom the view the press lies
// in. False when the press lies in none (the camera moves).
bool Apply2D(const ViewContext& c, int a, float dx, float dy) {
    if (!c.Any()) return false;
    const bool alt = Down(kAlt);
    bool zoom = a == kNaviScale || (a == kNaviZb && !alt);
    if (a == kNaviFov) zoom = !c.uvView;  // the UV view pans
    if (c.uvView) {
        if (zoom)
            retopo::ZoomUVView(dx, a == kNaviZb ? -dy : dy);
        else
            retopo::PanUVView(dx, dy);
    } else if (c.editor) {
        // The view's pan counts y upwards: the texture follows the pointer.
        if (zoom)
            ZoomTextureView(0, a == kNaviZb ? dx + dy : dx - dy);
        else
            PanTextureView(dx, -dy);
    } else if (zoom) {
        ColorPickerWheel(dx, a == kNaviZb ? dy : -dy);
    } else if (a != kNaviMoveZX) {  // the axis pair move does not pan a picture
        PanImageNavigator(dx, dy);
    }
    return true;
}

void ApplyAction(NaviEvent& ev, float dx, float dy, float px, float py, const ViewContext& c, float R, float x,
                 float y) {
    const int a = ev.ActionType;
    if (IsPenTweak(a)) {
        TweakPen(ev, dx, dy, px, py, R);
        return;
    }
    if (IsPatternAction(a)) {
        MovePatterns(a, dx, dy, x, y);
        return;
    }
    if (a == kNaviMoveUv) {
        if (Down(kLeft)) PanTextureView(dx, -dy);
        return;
    }
    if (a == kNaviHome || a == kNaviPickPivot || Apply2D(c, a, dx, dy)) return;
    comms::cFreeViewer* v = dynamic_cast<comms::cFreeViewer*>(comms::cRender::GetCurrentCamera());
    if (!v) return;
    const comms::cVec2 d(dx, -dy);
    const float rot = opt::CamRotSpeed;
    switch (a) {
        case kNaviMoveScreen: v->Pan(d); break;
        case kNaviMoveZX: v->PanInPlane(d, comms::cVec3(0, 1, 0)); break;
        case kNaviMoveYZ: v->PanInPlane(d, comms::cVec3(1, 0, 0)); break;
        case kNaviMoveXY: v->PanInPlane(d, comms::cVec3(0, 0, 1)); break;
        case kNaviScale: ZoomCamera(v, dx, -dy, true); break;
        case kNaviRotate:
        case kNaviScreenRotate:
            if (Down(kShift))
                v->SnapToAxes();
            else if (a == kNaviRotate)
                v->Orbit(d * rot);
            else
                v->Turn(d * rot);
            break;
        case kNaviRoll: v->Roll(d * rot); break;
        case kNaviScreenRoll: v->RollAxis(d * rot); break;
        case kNaviFov:
            v->params.fov = std::clamp(v->params.fov * std::exp(0.002f * (dx + dy)), 1.0f, 179.0f);
            v->UpdateCamera();
            break;
        case kNaviZb:
            if (Down(kAlt))
                v->Pan(d);
            else
                ZoomCamera(v, dx, dy, false);
            break;
        default: break;
    }
}

// What the active tool lets the bindings have: a pen tweak needs its
// permission over the object (and the interface not holding the input for
// something other than a tweak); outside the zone a binding of the right
// button alone needs its permission over or off the object, one of the
// middle button alone or of the left and right buttons its middle-button
// permission (the radius tweak excepted), and one of the left button alone
// the button not being the tools'.
// `uiHolds` is whether the interface held the input when this activation
// began (the events this pass tries do not count).
bool ToolPermits(NaviEvent& ev, bool over, bool zone, bool uiHolds) {
    paint::BasicTool* tool = paint::GetActiveTool();
    if (!tool) return true;
    const int a = ev.ActionType;
    if (IsPenTweak(a) && (!tool->AllowsPenGestures() || uiHolds)) return false;
    if (zone) return true;
    const DynArray<int>& codes = ev.Codes();
    // The left button alone stays the tool's while it uses the button (a
    // handle under the pointer), another tool claims the press, or the frame
    // is about to change the tool.
    if (codes.Count() == 1 && codes[0] == kLeft &&
        (paint::ActiveToolUsesLeftButton() || paint::OtherToolClaimsLeftPress() || paint::ToolChangePending()))
        return false;
    if (a == kNaviTweakRadius) return true;
    if (codes.Count() == 1 && codes[0] == kRight)
        return over ? tool->AllowsPenGestures() : tool->AllowsRightDragGesture();
    const bool middle = codes.Count() == 1 && codes[0] == kMiddle;
    const bool leftRight = codes.Count() == 2 && Has(codes, kLeft) && Has(codes, kRight);
    if (middle || leftRight) return tool->AllowsKind4Gesture();
    return true;
}

// Step 3: the active event goes on, or ends when its codes are let go.
void ContinueActive(NaviSystem& s, float x, float y) {
    if (!s.HasActiveEvent()) return;
    if (s.activeEvent < 0 || s.activeEvent >= s.Events.Count() || !s.Events[s.activeEvent]) {
        s.activeEvent = -1;
        return;
    }
    NaviEvent& ev = *s.Events[s.activeEvent];
    const DynArray<int>& codes = ev.Codes();
    bool held = !ev.NotStrict;
    for (int c : codes) {
        if (ev.NotStrict && CodeDown(c, true)) held = true;
        if (!ev.NotStrict && !CodeDown(c, true)) held = false;
    }
    if (codes.Count() == 0 || !held) {
        s.activeEvent = -1;
        return;
    }
    float dx = (x - s.lastX) * ev.XScale, dy = (y - s.lastY) * ev.YScale;
    float px = (x - s.pressX) * ev.XScale, py = (y - s.pressY) * ev.YScale;
    const bool keyboard = ev.IsKeyboardOnly();
    if (keyboard) {
        const float fps = NavInputs().fps ? NavInputs().fps() : 0;
        dx = 100.0f / (fps + 1.0f) * ev.XScale;
        dy = 0;
    }
    if (ev.SwapXY) {
        std::swap(dx, dy);
        std::swap(px, py);
    }
    s.lastX = x;
    s.lastY = y;
    ApplyAction(ev, dx, dy, px, py, ContextAt(s.pressX, s.pressY), ScreenRadius(s), x, y);
    if (keyboard) s.activeEvent = -1;
}

// Step 4: the best matching event becomes active; true when the code of
// this call is one of its codes.
bool Activate(NaviSystem& s, int code, float x, float y) {
    if (s.activeEvent >= 0 && s.activeEvent < s.Events.Count() && s.Events[s.activeEvent] &&
        s.Events[s.activeEvent]->NotStrict)
        return false;
    const float ix = s.idleX, iy = s.idleY;
    const ViewContext context = ContextAt(ix, iy);
    const bool inEditor = context.editor;
    float rect[4] = {0, 0, 0, 0};
    const bool haveView = NavInputs().viewRect && NavInputs().viewRect(rect);
    if (!context.Any() && !(haveView && Inside(rect, ix, iy))) return false;
    // In the UV view the pick is that view's own; the other 2D views show
    // no model.
    bool over = false;
    if (context.uvView)
        over = retopo::IsOverUVFace(int(ix), int(iy));
    else if (!context.Any())
        over = NavInputs().overObject && NavInputs().overObject(ix, iy);
    const bool ortho = NavInputs().orthographic && NavInputs().orthographic();
    const bool zone = InNavigationZone(ix, iy);
    // Taken before the loop: each event it tries is made the active one for
    // a moment, and an event of the same press must not count as the
    // interface holding the input against a later, better one.
    const bool uiHolds = app::IsUiCapturingInput() && !app::IsTweakingPenParams();
    bool result = false;
    int best = 1;
    for (int k = 0; k < s.Events.Count(); ++k) {
        NaviEvent* ev = s.Events[k];
        if (!ev) continue;
        const DynArray<int>& codes = ev->Codes();
        int n = codes.Count();
        paint::TexturePatternTransform* edited[2];
        if (IsPatternAction(ev->ActionType) && EditedPatterns(edited) == 0) n = 0;
        if (!ToolPermits(*ev, over, zone, uiHolds)) n = 0;
        if (n < best) continue;
        bool all = true;
        for (int c : codes)
            if (!CodeDown(c, false)) all = false;
        if (!all) continue;
        if (!Has(codes, kLeft) && !Has(codes, kRight))
            if (Down(kCtrl) != Has(codes, kCtrl) || Down(kShift) != Has(codes, kShift) ||
                Down(kAlt) != Has(codes, kAlt))
                continue;
        if (!ortho && !(ev->InPerspective || !ev->InOrthography)) continue;
        if (ortho && !(ev->InOrthography || !ev->InPerspective)) continue;
        if (ev->OnlyInUV && !inEditor) continue;
        if (!((ev->InsideObject && over) || (ev->OutsideObject && !over) || (ev->InNaviZone && zone))) continue;
        if (k != s.activeEvent) {
            s.pressX = x;
            s.pressY = y;
            TakeSnapshot(s);
            if (ev->ActionType == kNaviTweakRotation && s.startPivotValid)
                if (const comms::cViewer* camera = comms::cRender::GetCurrentCamera())
                    for (int i = 0; i < 3; ++i) s.startPivot[i] -= (&camera->right.x)[i] * s.startRadius;
        }
        s.activeEvent = k;
        s.lastX = x;
        s.lastY = y;
        best = n;
        result = Has(codes, code);
    }
    return result;
}

// Step 5: the one-shot actions end at once.
void RunOneShot(NaviSystem& s) {
    if (s.activeEvent < 0 || s.activeEvent >= s.Events.Count() || !s.Events[s.activeEvent]) return;
    const int a = s.Events[s.activeEvent]->ActionType;
    if (a != kNaviHome && a != kNaviPickPivot) return;
    s.activeEvent = -1;
    auto* v = dynamic_cast<comms::cFreeViewer*>(comms::cRender::GetCurrentCamera());
    if (!v) return;
    if (a == kNaviHome) {
        v->Reset();
        return;
    }
    const scene::SurfacePick& pick = scene::AppScene.PenHit;
    const float p[3] = {pick.Point.x, pick.Point.y, pick.Point.z};
    if (pick.Hit && IsFiniteVec3(p)) v->SetPivot(pick.Point);
}

}  // namespace

NavigationInputs& NavInputs() {
    static NavigationInputs inputs;
    return inputs;
}

void UseProgramNavigationInputs() {
    NavigationInputs& in = NavInputs();
    in.keyDown = &ProgramKeyDown;
    in.pointer = &ProgramPointer;
    in.overObject = &ProgramOverObject;
    in.orthographic = &ProgramOrthographic;
    in.fps = &ProgramFps;
    in.viewRect = &ProgramViewRect;
    in.viewPress = &ProgramViewPress;
    in.patternEditBusy = &ProgramPatternEditBusy;
}

void NavigationButtonTakenByInterface(int code) {
    if (code == kRight) E().rightOwned = true;
    if (code == kMiddle) E().middleOwned = true;
}

bool PointIn2DView(float x, float y) { return ContextAt(x, y).Any(); }

bool InNavigationZone(float x, float y) {
    if (PointInTextureEditor(x, y) || InUVView(x, y)) return false;
    float r[4] = {0, 0, 0, 0};
    if (!NavInputs().viewRect || !NavInputs().viewRect(r)) return false;
    const float w = float(NaviScheme().NaviZoneWidth);
    const float inner[4] = {r[0] + w, r[1] + w, r[2] - 2 * w, r[3] - 2 * w};
    return !Inside(inner, x, y);
}

void ResetNavigationState() {
    E() = EngineState();
    NaviScheme().activeEvent = -1;
}

bool NavigationRepeatPending() { return E().repeatPending; }

bool ProcessNavigationEvents(int code) {
    EngineState& e = E();
    NaviSystem& s = NaviScheme();
    DeletedNaviEvents().ResetMembers(&DeletedNaviEvents());
    if (!NavInputs().keyDown) UseProgramNavigationInputs();
    // A left press that adjusts the material or mask is the overlay's.
    if (NavInputs().patternEditBusy && NavInputs().patternEditBusy()) return false;
    float x = 0, y = 0;
    if (NavInputs().pointer) NavInputs().pointer(&x, &y);
    const bool left = Down(kLeft), right = Down(kRight), middle = Down(kMiddle);
    if (!left && !right && !middle) {
        s.idleX = x;
        s.idleY = y;
    }
    if (!right) e.rightOwned = false;
    if (!middle) e.middleOwned = false;
    ContinueActive(s, x, y);
    const bool result = Activate(s, code, x, y);
    RunOneShot(s);
    e.repeatPending = false;
    if (s.activeEvent != -1) {
        e.lastTime = uint32_t(comms::GetTime() * 1000.0);
        NaviEvent* ev = s.activeEvent < s.Events.Count() ? s.Events[s.activeEvent] : nullptr;
        if (ev && ev->IsKeyboardOnly() && !e.nested) {
            e.nested = true;
            ProcessNavigationEvents(code);
            e.nested = false;
            s.activeEvent = -1;
            e.repeatPending = true;
        }
    }
    if (!e.nested) {
        e.prevLeft = left;
        e.prevRight = right;
        e.prevMiddle = middle;
    }
    return result;
}

// ---- what the rest of the program asks of the bindings

int NavActionIndex() { return NaviScheme().activeEvent; }
int NavEventCount() { return NaviScheme().Events.Count(); }
int NavEventKind(int index) {
    NaviSystem& s = NaviScheme();
    if (index < 0 || index >= s.Events.Count() || !s.Events[index]) return -1;
    return s.Events[index]->ActionType;
}

bool TweakStartPick(scene::SurfacePick& out) {
    if (!E().startPickValid || NaviScheme().activeEvent == -1) return false;
    out = E().startPick;
    return true;
}

void ApplyPenModePick(scene::SurfacePick& pick) {
    if (!app::IsTweakingPenParams()) return;
    scene::SurfacePick stored;
    if (TweakStartPick(stored)) pick = stored;
}

bool CameraTransitionRecent() {
    const uint32_t now = uint32_t(comms::GetTime() * 1000.0);
    return NaviScheme().activeEvent != -1 || now - E().lastTime < 500;
}

}  // namespace ui
