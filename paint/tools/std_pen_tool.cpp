/*
 * Runs the per-frame work of the standard pen and the airbrush, and keeps the list of saved camera
 * views. ProcessInput chooses a modificator, tests whether the pen may paint, applies the
 * modificator once and then once per mirror pass; DoDab instead paints a single given rectangle.
 * Both negate the shared DeepDegree for an inverted stroke and must put it back before they
 * return. The shortcut functions share CameraShortcuts and CurrentCameraShortcut, and the scene
 * chunk stores that list as XML text.
 */
#include "paint/tools/std_pen_tool.h"
#include "paint/fill/fill_writers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/xmlnode.h"
#include "comms/widgets/free_viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "paint/tools/eraser_tool.h"
#include "paint/fill/fill_members.h"
#include "paint/fill/fill_tool.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/paint_receiver.h"
#include "scene/picks/surface_pick.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/screen_area.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"
#include "ui/options/presets.h"

namespace paint {

ClassArray<scene::CameraShortcut> CameraShortcuts;
int CurrentCameraShortcut = 0;
bool StrokePreviewStarted = false;
int CurrentColorShader = 0;

namespace {

constexpr int kShortcutMessageMs = 1000;

// The message text with its first "%d" replaced by the number; the text comes
// from a language file and is never used as a format.
std::string WithNumber(const char* text, int number) {
    // A null text gives an empty message. With number 3, "View %d" becomes "View 3", and a text
    // without "%d" passes through unchanged.
    std::string s = text ? text : "";
    const size_t at = s.find("%d");
    if (at != std::string::npos) s.replace(at, 2, std::to_string(number));
    return s;
}

}  // namespace

QUIL_MEMBERS(StdPenTool)
    // Shared with the fill tool: one storage for both.
    fillreg::NextFlags(true);
    AddMember<_bool>(&FillTool::UseInOtherTools, "UseFillParams", "bool", sizeof(bool));
QUIL_MEMBERS_END

namespace {

// The pointer position of the previous frame (only-while-moving test).
float g_lastPointer[2] = {-1.0e30f, -1.0e30f};

// Adapts Apply to the plain callback of ForEachSymmetryPass; the context must be a
// SurfaceModificator pointer, since the cast checks nothing.
void ApplyModificator(void* context) { static_cast<SurfaceModificator*>(context)->Apply(); }

}  // namespace

int ForEachSymmetryPass(void (*op)(void*), void* context) {
    // Three switch bits allow at most 2 * 2 * 2 - 1 = 7 combinations besides the plain one, which
    // sets the array's size.
    int order[7];
    const int n = (SymmetryFlags & 7) ? SymmetryPassOrder(SymmetryFlags & 7, SymmetryMode, order) : 0;
    for (int i = 0; i < n; ++i) {
        BeginSymmetryPass(order[i]);
        op(context);
        EndSymmetryPass(order[i]);
    }
    return n;
}

bool PenToolPaintsNow() {
    const bool down = app::PaintRoom().strokeActive || PenDown;
    return Stroke.Pick != nullptr && down && !app::IsUiCapturingInput();
}

bool PenMirrorsItsDab() {
    if (ActivePaintReceiver) return false;
    return !(Stroke.Pick && Stroke.Pick->TextureHit);
}

bool PenToolDabListMode() {
    switch (StrokeMode) {
        case 4: case 5: case 6: case 9: case 11: return false;
        default: return true;
    }
}

int RefreshStrokePreview() {
    if (StrokeMode != 6 && StrokeMode != 11) return 0;
    // The first frame of a press has no earlier preview to take back, so it just sets the flag;
    // later frames revert the old preview before painting again.
    if (StrokePreviewStarted) {
        RevertPreviewStroke();
        TheDrawingModificator().Apply();
    }
    StrokePreviewStarted = true;
    return 1;
}

void StdPenTool::ProcessInput() {
    SyncSharedModificator();
    // Releasing the left button ends the press, so the next one starts its preview afresh.
    if (!app::Frame().buttons[0]) StrokePreviewStarted = false;
    SurfaceModificator& mod = ChooseToolModificator(app::PaintRoom().shiftSmoothing, surfaceMode);
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    if (onlyWhileMoving && !app::Frame().syntheticStroke) {
        // Exact comparison is enough, as an unmoved cursor reports the same numbers. The stored
        // position starts at -1.0e30, so the first frame never counts as still. Synthetic strokes
        // skip this test altogether.
        const bool still = pointer[0] == g_lastPointer[0] && pointer[1] == g_lastPointer[1];
        g_lastPointer[0] = pointer[0];
        g_lastPointer[1] = pointer[1];
        if (still) return;
    }
    // Only the airbrush's test above stops a pen that stands still: no pen
    // shape carries a flag that asks for dabs only while moving.
    if (!PenToolPaintsNow()) return;
    RefreshStrokePreview();
    ui::opt::GeneralPenOptions& pen = ui::opt::GeneralPen;
    const float depth = pen.DeepDegree, opacity = pen.ColorOpacity;
    const bool invert = IsInvertActive();
    if (invert) pen.DeepDegree = -depth;
    if ((invert && !ui::opt::EnableChannels[0]) || app::Frame().eraser) {
        // The depth is restored before the eraser runs, because this path returns early and the
        // eraser would otherwise work with the negated value.
        pen.DeepDegree = depth;
        GetEraserTool().ProcessInput();
        return;
    }
    mod.Apply();
    if (PenMirrorsItsDab()) ForEachSymmetryPass(ApplyModificator, &mod);
    // These options are shared, so they go back to the values read above; without this an inverted
    // stroke at depth 0.4 would leave -0.4 behind, and the next inverted frame would flip it to
    // positive.
    pen.DeepDegree = depth;
    pen.ColorOpacity = opacity;
}

// Follows the same negate and restore pattern as ProcessInput, but has no detour to the eraser.
// The same rectangle goes to the face collection and then to the dab.
void StdPenTool::DoDab(float x, float y, float width, float height) {
    ui::opt::GeneralPenOptions& pen = ui::opt::GeneralPen;
    const float depth = pen.DeepDegree;
    if (IsInvertActive()) pen.DeepDegree = -depth;
    const Rect rect{x, y, width, height};
    CollectFacesInRect(rect);
    ApplyDabWithSymmetry(DrawingTexel, rect, 0, true);
    pen.DeepDegree = depth;
}

bool StdPenTool::BuildOptionsPanel(ui::BaseWidget* panel) {
    if (!FillTool::UseInOtherTools) return false;
    return ui::BuildToolParamsPanel(panel, "ADD_PARAMS", this);
}

bool StdPenTool::UsesPenChannel(int row) { return CurrentColorShader == 0 || row == 1; }

bool StdPenTool::SpotPenFlag() { return (CurrentPen && CurrentPen->DrawBySpots) || StrokeMode == kStrokeSpots; }

float StdPenTool::GetDabSpacing() { return SpotPenFlag() ? 0.05f : 0.33f; }

// The flags steer the inherited ProcessInput: surfaceMode goes into the choice of modificator, and
// onlyWhileMoving switches on the test for a pointer that stands still.
AirbrushTool::AirbrushTool() {
    surfaceMode = true;
    onlyWhileMoving = true;
    extraFlag = true;
}

ToolIcon AirbrushTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 11;
    return icon;
}

// ReadSceneChunk also starts with this, which is why a chunk that fails to load leaves an empty
// list.
void StdPenTool::ResetState() {
    CameraShortcuts.ResetMembers(&CameraShortcuts);
    CurrentCameraShortcut = 0;
}

ToolIcon StdPenTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 10;
    return icon;
}

uint32_t StdPenTool::GetSceneChunkTag() { return kCameraShortcutTag; }

void StdPenTool::WriteSceneChunk(BinStream* stream) {
    if (!stream) return;
    GetTypeHandler<scene::CameraShortcut>();  // the element class is known by name
    _str text;
    CameraShortcuts.SaveXmlToString(&text);
    const int length = text.string.length;
    // The stored length counts the closing zero: a text of 120 characters writes 121, the 120
    // bytes and the zero. An empty text writes 1 and the zero alone.
    stream->WriteDWORD(length + 1);
    if (length > 0) stream->Write(text.string.text, length);
    const char zero = 0;
    stream->Write(&zero, 1);
}

void StdPenTool::ReadSceneChunk(BinStream* stream) {
    ResetState();
    if (!stream) return;
    // The 4 stands for the length field about to be read. Signed 64-bit arithmetic lets a chunk
    // that is too short come out negative instead of wrapping round.
    const int64_t left = int64_t(stream->Size()) - stream->ReadPos() - 4;
    if (left < 0) {
        hooks::Log("Camera shortcuts: chunk too short, none loaded");
        return;
    }
    const uint32_t n = stream->ReadDWORD();
    // The text is bounded by the chunk and ends at its zero, which is
    // supplied when the stored text lacks it.
    const int64_t take = int64_t(n) < left ? int64_t(n) : left;
    std::vector<char> text(size_t(take) + 1, 0);
    if (take > 0 && stream->Read(text.data(), int(take)) != int(take)) {
        hooks::Log("Camera shortcuts: text cut off, none loaded");
        return;
    }
    XmlNode tree;
    // A length beyond the chunk is rejected here, after the available bytes were read: with n at
    // 500 and 300 bytes left, 300 are consumed and the text is never parsed.
    if (int64_t(n) > left || tree.Parse(text.data()) < 0) {
        hooks::Log("Camera shortcuts: the chunk's text is not a shortcut list (%u bytes), none loaded", n);
        return;
    }
    GetTypeHandler<scene::CameraShortcut>();  // the elements are made by class name
    ErrorCollector silent;
    CameraShortcuts.LoadFromXml(&tree, &CameraShortcuts, &silent, nullptr);
}

int AddCameraShortcut() {
    auto* s = new scene::CameraShortcut();
    ui::TakeFirstPreset(s->MtlPreset);
    // Without a current camera the shortcut is still added, with its view members as constructed.
    if (comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera()) {
        s->Camera = camera->params;
        s->Persp = !camera->params.orthographic;
        if (auto* viewer = dynamic_cast<comms::cFreeViewer*>(camera)) {
            s->ToEye = viewer->distance;
            s->OrthoScale = viewer->orthoScale;
            s->Center = viewer->centre;
            s->CenterShift[0] = viewer->panOffset.x;
            s->CenterShift[1] = viewer->panOffset.y;
            // For a free viewer its own projection flag replaces the one just taken from the
            // camera parameters.
            s->Persp = !viewer->orthographic;
        }
    }
    if (CameraShortcuts.NValues == 0) {
        CameraShortcuts.Add(s);
        CurrentCameraShortcut = 0;
    } else {
        // The new shortcut goes right after the current one: in a list of 3 with current 1 it
        // lands at 2, and with current 2 it lands at 3, the end. The limit keeps the insert
        // position inside the list.
        CurrentCameraShortcut = CurrentCameraShortcut + 1;
        if (CurrentCameraShortcut > CameraShortcuts.NValues) CurrentCameraShortcut = CameraShortcuts.NValues;
        s->SetParentRecursive(&CameraShortcuts);
        CameraShortcuts.Insert(CurrentCameraShortcut, s);
    }
    ui::ShowTimedHint(WithNumber(ui::GetLocalizedText("ADD_CAM_SHORTCUT_MSG"), CurrentCameraShortcut).c_str(),
                      kShortcutMessageMs);
    // This is the last index of the list, not always that of the new shortcut: inserting at 1 into
    // a list of 3 returns 3.
    return CameraShortcuts.NValues - 1;
}

void DeleteCameraShortcut(int i) {
    if (i == -1) i = CurrentCameraShortcut;
    if (i < 0 || i >= CameraShortcuts.NValues) return;
    ui::ShowTimedHint(WithNumber(ui::GetLocalizedText("DEL_CAM_SHORTCUT_MSG"), i).c_str(), kShortcutMessageMs);
    CameraShortcuts.DeleteAt(i);
    const int n = CameraShortcuts.NValues;
    // An empty list is handled apart because std::clamp is undefined when its upper bound, here
    // -1, lies below the lower one. Deleting the last of 4 while it is current moves the index
    // from 3 to 2.
    CurrentCameraShortcut = n == 0 ? 0 : std::clamp(CurrentCameraShortcut, 0, n - 1);
}

int GoToCameraShortcut(int i, bool relative) {
    const int n = CameraShortcuts.NValues;
    if (n == 0) return 0;
    if (relative) i += CurrentCameraShortcut;
    // The remainder in C++ keeps the sign of its left operand, hence the second addition of n.
    // With n = 4, -1 gives 3 and 5 gives 1; even -9 works, as -5 % 4 is -1, and adding 4 gives 3.
    i = ((n + i) % n + n) % n;
    CurrentCameraShortcut = i;
    scene::CameraShortcut* s = CameraShortcuts[i];
    // A null entry still becomes the current one, but neither view nor preset changes.
    if (!s) return i;
    if (comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera()) {
        comms::cViewParams view = s->Camera;
        // The saved viewport belongs to the window as it was when the shortcut was made, so the
        // camera's present one is kept.
        for (int k = 0; k < 4; ++k) view.viewport[k] = camera->params.viewport[k];
        if (auto* viewer = dynamic_cast<comms::cFreeViewer*>(camera)) {
            viewer->distance = s->ToEye;
            viewer->orthoScale = s->OrthoScale;
            viewer->centre = s->Center;
            viewer->panOffset.x = s->CenterShift[0];
            viewer->panOffset.y = s->CenterShift[1];
            // The interface's projection option is written only when the projection really
            // changes.
            if (viewer->orthographic != !s->Persp) ui::OrthographicView = !s->Persp;
            viewer->orthographic = !s->Persp;
        }
        view.orthographic = !s->Persp;
        camera->params = view;
        // The update comes last, once both the orbit members and the parameters are in place.
        if (auto* viewer = dynamic_cast<comms::cFreeViewer*>(camera))
            viewer->UpdateFromOrbit();
        else
            camera->UpdateCamera();
    }
    // Runs outside the camera test, so the preset is applied even when there is no current camera.
    ui::ApplyPreset(s->MtlPreset);
    return i;
}

StdPenTool& GetStdPenTool() {
    static StdPenTool* tool = new StdPenTool();  // lives until exit, like every tool
    return *tool;
}

AirbrushTool& GetAirbrushTool() {
    static AirbrushTool* tool = new AirbrushTool();
    return *tool;
}

}  // namespace paint
