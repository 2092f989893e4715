// The navigation handles of the view: the bar's and the navigator's buttons,
// their drag steps run every frame by ProcessNavy, the value texts, the
// standard views, the camera presets and the rotation centre mode.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/core/input.h"
#include "comms/core/winmain.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "paint/pens/material_overlay.h"
#include "paint/strokes/navy_acceptor.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/file/scene_files.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/color_picker.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/scene_panels.h"
#include "ui/commands/widget_state.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/navy_acceptors.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/navigation.h"
#include "ui/options/draw2d.h"
#include "ui/options/navigation_steps.h"
#include "ui/options/option_values.h"
#include "voxel/tool/spatial.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

namespace {

struct HandleState {
    int action = 0;  // 0 none, else the button code + 1
    bool halfSpeed = false;
    bool slowDrag = false;
    int lastX = 0, lastY = 0;
    // What the rotate, move, scale and aspect drags act on; none: the
    // camera.
    paint::NavyAcceptor* target = nullptr;
    char text[16] = {};
};

HandleState& H() {
    static HandleState s;
    return s;
}

comms::cFreeViewer* Orbit() { return dynamic_cast<comms::cFreeViewer*>(comms::cRender::GetCurrentCamera()); }

float* LightVector() { return voxel::LightDirection; }

void StoreLight(const float v[3]) {
    for (int i = 0; i < 3; ++i) voxel::LightDirection[i] = v[i];
    opt::LightDirX = v[0];
    opt::LightDirY = v[1];
    opt::LightDirZ = v[2];
}

bool BoxIsFinite(const comms::cBounds& b) {
    const float v[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
    for (float f : v)
        if (!std::isfinite(f)) return false;
    return true;
}

void FrameBox(const comms::cBounds& box) {
    if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z || !BoxIsFinite(box)) return;
    scene::FrameWorldBox(box);
    if (comms::cFreeViewer* v = Orbit()) v->SetPivot((box.min + box.max) * 0.5f);
}

// The scene as a whole: the paint model, else the shown volumes, else (when
// homeWhenEmpty) the home view. The volumes' box is taken now, as the start
// sphere's is: the scene bounds the voxel frame keeps start as a point at
// the origin and grow only by what was edited, so a standard view framed by
// them put the camera inside the sphere.
void FrameScene(bool homeWhenEmpty = true) {
    if (scene::AppScene.Faces.Count() > 0) {
        const float k = scene::AppScene.DisplayScale;
        FrameBox(comms::cBounds(scene::AppScene.Bounds.min * k, scene::AppScene.Bounds.max * k));
        return;
    }
    const comms::cBounds b = voxel::ShownVolumesFrameBox();
    if (b.min.x <= b.max.x && BoxIsFinite(b)) {
        FrameBox(b);
        return;
    }
    if (comms::cFreeViewer* v = Orbit(); v && homeWhenEmpty) v->Reset();
}

// The camera presets of the view menu.
struct CameraPreset {
    comms::cVec3 centre;
    comms::cQuat orientation;
    float distance, fov, orthoScale;
    bool orthographic;
};
std::vector<CameraPreset>& Presets() {
    static std::vector<CameraPreset> list;
    return list;
}
int g_currentPreset = -1;

void ApplyPreset(const CameraPreset& p) {
    comms::cFreeViewer* v = Orbit();
    if (!v) return;
    v->centre = p.centre;
    v->params.orientation = p.orientation;
    v->distance = p.distance;
    v->params.fov = p.fov;
    v->orthoScale = p.orthoScale;
    v->orthographic = p.orthographic;
    v->UpdateFromOrbit();
}

// A shown widget of the interface (not the root itself) holds the point.
bool WidgetUnder(const BaseWidget* root, float x, float y) {
    if (!root) return false;
    for (const BaseWidget* c : root->Children) {
        if (!c || !c->IsVisible()) continue;
        if (x >= c->ScreenX && x < c->ScreenX + c->Width && y >= c->ScreenY && y < c->ScreenY + c->Height)
            return true;
    }
    return false;
}

}  // namespace

// ---- drag steps

void AdjustLightBrightness(float light[3], float delta) {
    const float length = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    const float target = std::clamp(length + delta / 256.0f, 0.1f, 2.0f);
    if (!(length > 0)) {
        light[2] = target;
        return;
    }
    for (int i = 0; i < 3; ++i) light[i] *= target / length;
}

void MoveLight(float light[3], float dx, float dy) {
    float length = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    if (!(length > 0)) length = 1;
    float d[3] = {light[0] / length - dx / 150.0f, light[1] / length + dy / 150.0f, light[2] / length};
    const float n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(n > 0) || !std::isfinite(n)) {
        d[0] = d[1] = 0;
        d[2] = 1;
    } else {
        for (float& c : d) c /= n;
    }
    if (d[2] < 0.3f) {
        // z held at 0.3, the horizontal part shortened to keep unit length.
        const float h = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        const float k = h > 0 ? std::sqrt(1 - 0.09f) / h : 0;
        d[0] *= k;
        d[1] *= k;
        d[2] = h > 0 ? 0.3f : 1.0f;
    }
    for (int i = 0; i < 3; ++i) light[i] = d[i] * length;
}

void AdjustFieldOfView(float delta) {
    comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!camera) return;
    camera->params.fov = std::clamp(camera->params.fov - delta * 0.3333f, 1.0f, 179.0f);
    camera->UpdateCamera();
}

void NavigateCamera(float dx, float dy, int kind) {
    comms::cFreeViewer* v = Orbit();
    if (!v) return;
    const comms::cVec2 d(dx, -dy);
    if (kind == 0)
        v->Orbit(d);
    else if (kind == 1)
        v->Pan(d);
    else
        v->Dolly(d);
}

bool PointInTextureEditor(float x, float y) {
    const float* r = TextureEditor().Rect;
    return r[2] > 0 && r[3] > 0 && x >= r[0] && x <= r[0] + r[2] && y >= r[1] && y <= r[1] + r[3];
}

bool PointInViewWidget(float x, float y) {
    BaseWidget* surface = nullptr;
    float r[4] = {0, 0, 0, 0};
    if (!PickerPictureView(&surface, r) || !IsWidgetShown(surface)) return false;
    return r[2] > 0 && r[3] > 0 && x >= r[0] && x <= r[0] + r[2] && y >= r[1] && y <= r[1] + r[3];
}

void PanImageNavigator(float dx, float dy) { PictureNavigator().Move(-dx, -dy); }

int NavyHandleMode() { return H().action == 0 ? 0 : H().action; }

// ---- the bar's buttons

bool NavigationButton(int code, paint::NavyAcceptor* target) {
    HandleState& h = H();
    bool navigator = false;
    if (code >= 256) {
        code -= 256;
        navigator = code < 100;
    }
    if (code >= 100) return true;
    comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    switch (code) {
        case 32:
            if (camera) {
                camera->params.fov = 50;
                camera->UpdateCamera();
            }
            return true;
        case 3:
            if (target)
                target->Reset();
            else
                FrameScene();
            return true;
        case 34: {
            paint::BasicTool* tool = paint::GetActiveTool();
            if (!tool) return true;
            float b[6] = {1, 1, 1, -1, -1, -1};
            tool->GetFocusBounds(b);
            FrameBox(comms::cBounds(comms::cVec3(b[0], b[1], b[2]), comms::cVec3(b[3], b[4], b[5])));
            return true;
        }
        case 35: {
            const scene::SurfacePick& pick = scene::AppScene.PenHit;
            if (!pick.Hit) return true;
            const float r = 3 * opt::GeneralPen.PenRadius;
            const comms::cVec3 grow(r, r, r);
            FrameBox(comms::cBounds(pick.Point - grow, pick.Point + grow));
            return true;
        }
        default: break;
    }
    comms::ReleaseMouse();
    h.action = code + 1;
    h.halfSpeed = navigator;
    // A pen on the tablet places the pointer where the pen is: the cursor
    // cannot be held at the handle, so the drag follows the pointer instead.
    int pressure = 0;
    bool touching = false, inverted = false;
    ::hooks::GetPenState(&pressure, &touching, &inverted);
    h.slowDrag = touching;
    h.target = target;
    ReadPointerPosition(&h.lastX, &h.lastY);
    return true;
}

const char* NavigationLabelText(int code) {
    HandleState& h = H();
    const float* l = LightVector();
    if (code == 105 && h.action == 6)
        std::snprintf(h.text, sizeof h.text, "%d", int(std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]) * 100));
    else if (code == 106 && h.action == 7)
        std::snprintf(h.text, sizeof h.text, "%d", int(opt::LightAmbient * 100.001f));
    else if (code == 107 && h.action == 8 && comms::cRender::GetCurrentCamera())
        std::snprintf(h.text, sizeof h.text, "%d", int(comms::cRender::GetCurrentCamera()->params.fov));
    else
        return "";
    return h.text;
}

// ---- the per-frame step

namespace {

bool IsPenPattern(const paint::NavyAcceptor* t) { return t == &paint::MaterialPattern || t == &paint::MaskPattern; }

// Where a drag's turns and scalings pivot: the centre of the view, or, for
// the material pattern while it keeps to one tile, the window point its
// placement puts the tile's centre (0.5, 0.5) at, so that the tile turns and
// scales about itself.
comms::cVec2 DragPivot(const paint::NavyAcceptor& t) {
    const WidgetRect& view = GetViewRect();
    const comms::cVec2 centre(view.x + view.width * 0.5f, view.y + view.height * 0.5f);
    if (&t != &paint::MaterialPattern || !paint::TileControl) return centre;
    comms::cMat4 toScreen;
    if (!comms::cMat4::Invert(paint::MaterialPattern.ScreenToPattern, toScreen)) return centre;
    comms::cVec4 p = comms::cVec4(0.5f, 0.5f, 0, 1) * toScreen;
    if (p.w != 0 && p.w != 1) p = comms::cVec4(p.x / p.w, p.y / p.w, p.z / p.w, 1);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return centre;
    return {p.x, p.y};
}

// One frame of a rotate (1), move (2), scale (3) or aspect (9) drag on a
// target, about the pivot.
void DriveTarget(paint::NavyAcceptor& t, int mode, float dx, float dy, float c, const comms::cVec2& pivot) {
    const float px = pivot.x, py = pivot.y;
    switch (mode) {
        case 1: t.Rotate(px, py, dx * c / 100); break;
        case 2: t.Move(-dx * c, dy * c); break;
        case 3: {
            const float s = dx * c / 100 + 1;
            t.Scale(px, py, s, s);
            break;
        }
        case 9: {
            const float k = dx * c / 100;
            t.Scale(px, py, 1 - k, 1 + k);
            break;
        }
        default: break;
    }
}

}  // namespace

bool NavyDragStep(int dx, int dy) {
    HandleState& h = H();
    float c = h.slowDrag ? 2.0f : 1.0f;
    if (h.halfSpeed) c *= 0.5f;
    // 1 rotate, 2 move, 3 zoom, 5 light, 6 brightness, 7 ambient, 8 fov,
    // 9 aspect
    const int mode = h.action;
    if (h.target && (mode == 9 || (mode >= 1 && mode <= 3))) {
        // With both pen patterns edited a pattern drag moves the two.
        // The two turn about one pivot, the material's, so that they stay
        // in register.
        if (IsPenPattern(h.target) && paint::NavyTarget == 2) {
            const comms::cVec2 pivot = DragPivot(paint::MaterialPattern);
            DriveTarget(paint::MaterialPattern, mode, float(dx), float(dy), c, pivot);
            DriveTarget(paint::MaskPattern, mode, float(dx), float(dy), c, pivot);
        } else {
            DriveTarget(*h.target, mode, float(dx), float(dy), c, DragPivot(*h.target));
        }
    } else if (mode >= 1 && mode <= 3) {
        NavigateCamera(float(dx) * c, float(dy) * c, mode - 1);
    } else if (mode == 5 || mode == 6) {
        float light[3] = {LightVector()[0], LightVector()[1], LightVector()[2]};
        if (mode == 5)
            MoveLight(light, float(dx), float(dy));
        else
            AdjustLightBrightness(light, float(dx));
        StoreLight(light);
    } else if (mode == 7) {
        AdjustLightAmbient(float(dx));
    } else if (mode == 8) {
        AdjustFieldOfView(float(dx));
    } else {
        return false;
    }
    return true;
}

void EndNavyDrag() {
    H().action = 0;
    H().target = nullptr;
}

void ProcessNavy() {
    HandleState& h = H();
    if (!IsWidgetShown(TextureEditorPanel())) {
        float* r = TextureEditor().Rect;
        r[0] = r[1] = r[2] = r[3] = 0;
    }
    if (!LeftButtonDown()) {
        h.action = 0;
        h.target = nullptr;
        return;
    }
    if (h.action == 0) return;
    ClearViewPress();
    int x = h.lastX, y = h.lastY;
    ReadPointerPosition(&x, &y);
    const int dx = x - h.lastX, dy = y - h.lastY;
    NavyDragStep(dx, dy);
    if (h.slowDrag) {
        h.lastX = x;
        h.lastY = y;
        return;
    }
    if (dx == 0 && dy == 0) return;
    // The pointer goes back to where the drag holds it, and a move there
    // tells the widgets so; the drag goes on without the cursor leaving.
    comms::SetCursorPosClient(h.lastX, h.lastY, true);
    auto* move = new comms::cInputEvent;
    move->type = comms::kEventMouseMove;
    float bottomUp[2] = {0, 0};
    comms::ClientToBottomUp(h.lastX, h.lastY, bottomUp);
    move->position = comms::cVec2(bottomUp[0], bottomUp[1]);
    comms::cInput::PostEvent(move, false);
}

bool IsPointInView(float x, float y) {
    if (IsWidgetShown(TextureEditorPanel()) && PointInTextureEditor(x, y)) return true;
    // The area the docks leave to the 3D view, else the whole view.
    WidgetRect v = GetViewRect();
    if (const BaseWidget* area = CentralDockSpace()) v = {area->ScreenX, area->ScreenY, area->Width, area->Height};
    if (x < v.x || x > v.x + v.width || y < v.y || y > v.y + v.height) return false;
    // An open pop-up (a menu's list, a dialog) holds the pointer.
    if (FindModalTopWidget() || FindOpenPopupChild(MainWindowWidget())) return false;
    return !WidgetUnder(InterfaceRoot(), x, y) && !WidgetUnder(MainWindowWidget(), x, y);
}

// ---- the view menu

void SetStandardView(int view) {
    if (view < 1 || view > 6) return;
    comms::cFreeViewer* v = Orbit();
    if (!v) return;
    // The menu lists front, back, left, right, top, bottom; the viewer
    // numbers its axis views 1 left, 2 top, 3 front, 4 right, 5 bottom,
    // 6 back.
    static const int kAxisView[6] = {3, 6, 1, 4, 2, 5};
    v->SetStandardView(kAxisView[view - 1]);
    // The view turns about the pivot, which may lie anywhere (the last pick
    // point, say): the model is framed again from the new side.
    FrameScene(false);
}

void CameraPresetCommand(int operation) {
    std::vector<CameraPreset>& list = Presets();
    comms::cFreeViewer* v = Orbit();
    if (operation == 0) {
        if (!v) return;
        list.push_back({v->centre, v->params.orientation, v->distance, v->params.fov, v->orthoScale,
                        v->orthographic});
        g_currentPreset = int(list.size()) - 1;
        return;
    }
    if (list.empty()) return;
    if (g_currentPreset < 0 || g_currentPreset >= int(list.size())) g_currentPreset = 0;
    if (operation == 1) {
        list.erase(list.begin() + g_currentPreset);
        if (g_currentPreset >= int(list.size())) g_currentPreset = int(list.size()) - 1;
        return;
    }
    const int n = int(list.size());
    if (operation == 2) g_currentPreset = (g_currentPreset + n - 1) % n;
    if (operation == 3) g_currentPreset = (g_currentPreset + 1) % n;
    if (operation == 2 || operation == 3) ApplyPreset(list[size_t(g_currentPreset)]);
}

void SetRotationCentreMode(int mode) {
    if (mode < 0 || mode > 4) return;
    opt::PivotType = mode;
}

}  // namespace ui
