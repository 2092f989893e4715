#include "ui/kit/input_routing.h"

#include "ui/kit/modal_dialog.h"

#include <algorithm>
#include <cstdio>

#include "app/startup/app_flags.h"
#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "io/exchange/mesh_codec_lists.h"
#include "ClassEngine/hooks.h"
#include "comms/core/input.h"
#include "comms/core/services.h"
#include "comms/core/winmain.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/hot_keys.h"
#include "ui/commands/hot_key_prompt.h"
#include "ui/kit/docking.h"
#include "ui/kit/input_bridge.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "ui/kit/kit_services.h"
#include "ui/options/navigation.h"
#include "ui/options/navigation_steps.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/kit/localized_text.h"
#include "ui/panels/texture_editor.h"
#include "voxel/brush/tool_input.h"

namespace ui {

namespace {

constexpr int kKeyEscape = 27;
constexpr int kPassNormal = 0;
constexpr int kPassPopup = 1;
constexpr int kPassPopupTree = 2;
constexpr int kPopupPassBase = 10000000;
constexpr int kModalOrderStep = 100000;
constexpr int kPopupOrderStep = 10000;
constexpr uint32_t kOpaqueHoverSetBack = 10000;

// Cursor kind forced by each drag mode.
constexpr int kDragModeKinds[] = {-1, 2, 2, 2, 3, 4, 5, 3};

bool LeftDown() { return LeftButtonDown(); }

int EngineCursorOf(int kind) {
    if (kind == kCursorKindWait) return kEngineCursorWait;
    if (kind < 0 || kind > 10) return -1;
    return CursorShapeTable()[kind];
}

bool ReadPointer(int* x, int* y) {
    const BridgeInputs& b = GetBridgeInputs();
    float fx = 0, fy = 0, w = 0, h = 0;
    if (!b.pointerInClient || !b.pointerInClient(&fx, &fy, &w, &h)) return false;
    *x = int(fx);
    *y = int(fy);
    return true;
}

const char* Text(const char* key) {
    const char* t = GetLocalizedText(key);
    return t ? t : key;
}

void CollectAt(BaseWidget* w, int x, int y, std::vector<BaseWidget*>& list, int pass, int order, uint32_t now);

void CollectChildren(BaseWidget* w, int x, int y, std::vector<BaseWidget*>& list, int pass, int order,
                     uint32_t now) {
    // Callbacks never run here, so the child array stays as it is.
    for (BaseWidget* c : w->Children)
        if (c) CollectAt(c, x, y, list, pass, order, now);
}

void CollectAt(BaseWidget* w, int x, int y, std::vector<BaseWidget*>& list, int pass, int order, uint32_t now) {
    if (w->Flags & kFlagPopupLayer) {
        if (pass == kPassNormal) return;
        if (pass == kPassPopup) pass = kPassPopupTree;
    }
    // A widget marked dead (a closed dialog, the start menu after a click)
    // waits for the sweep: it is under the pointer no more.
    if (!w->IsVisible() || w->Dead) return;
    const float fx = float(x), fy = float(y);
    const bool under =
        w->ScreenX <= fx && fx < w->ScreenX + w->Width && w->ScreenY <= fy && fy < w->ScreenY + w->Height;
    if (!under && !(w->State & kStateCaptured)) {
        w->LeaveTime = now;
        const bool all = pass != kPassNormal || !(w->State & kStateClips);
        for (BaseWidget* c : w->Children) {
            if (!c) continue;
            if (all || (c->State & kStateCaptured) || (c->State2 & kState2OutsideClip))
                CollectAt(c, x, y, list, pass, order, now);
        }
        return;
    }
    if (pass != kPassPopup) {
        if (w->Flags & kFlagModal) order += kModalOrderStep;
        if (w->Flags & kFlagPopupLayer) order += kPopupOrderStep;
        w->HitOrder = order + int(list.size());
        list.push_back(w);
        w->State |= kStateHovered;
        w->HoverTime = now;
    }
    CollectChildren(w, x, y, list, pass, order, now);
}

int HotKeyOfCommand(const char* command, bool* ctrl, bool* alt, bool* shift) {
    int key = 0;
    *ctrl = *alt = *shift = false;
    if (!CommandHotKey(command, &key, ctrl, alt, shift)) return 0;
    return key;
}

// Whether a pop-up that the widget holds (its context menu's drop-down, a
// few levels down) is open: the widget's own hint would cover it.
bool HoldsOpenPopup(const BaseWidget* w, int depth) {
    if (!w || depth > 3) return false;
    for (const BaseWidget* c : w->Children) {
        if (!c || c->Dead || !c->IsVisible()) continue;
        if ((c->Flags & kFlagPopupLayer) || HoldsOpenPopup(c, depth + 1)) return true;
    }
    return false;
}

void ComposeHint(std::vector<BaseWidget*>& list) {
    InputState& in = Input();
    in.Hint.clear();
    in.HintWidget = nullptr;
    in.HintFromWidget = false;
    for (size_t i = list.size(); i-- > 0;) {
        if (!(list[i]->State & kStateOpaque)) continue;
        for (size_t j = 0; j < i; ++j) {
            list[j]->State &= uint8_t(~kStateHovered);
            list[j]->HoverTime -= kOpaqueHoverSetBack;
        }
        break;
    }
    if (!opt::ShowHints || list.empty()) return;
    BaseWidget* h = nullptr;
    for (size_t i = list.size(); i-- > 0;) {
        if (!list[i]->Hint.empty() || !list[i]->Name.empty()) {
            h = list[i];
            break;
        }
    }
    if (!h || HoldsOpenPopup(h, 0)) return;
    in.Hint = h->Hint.size() < 3 ? std::string() : h->Hint;
    in.HintWidget = h;
    in.HintFromWidget = true;
    WatchWidgetPointer(&in.HintWidget);
    const comms::cBounds2 v = comms::widget_hooks::GetViewportRect();
    // A widget in the pop-up layer (an item of an open menu, say) has its
    // hint in the strip: a tooltip beside it would cover the menu.
    bool inPopup = false;
    for (const BaseWidget* w = h; w && !inPopup; w = w->GetParentWidget()) inPopup = (w->Flags & kFlagPopupLayer) != 0;
    in.TooltipMode = h->Width < (v.x1 - v.x0) - 50 && in.Hint.size() < 1000 && !inPopup;
    // A hint of blanks only (a menu's drop-down has one) is there to keep the
    // hints of the widgets under it quiet: it gets no hot-key line either.
    const bool silent = !h->Hint.empty() && h->Hint.find_first_not_of(' ') == std::string::npos;
    // The hot-key line only where a hot key can be set (not in a dialog).
    if (!silent && CanTakeHotKey(h)) {
        bool ctrl = false, alt = false, shift = false;  // the widget's own bits are shown
        const int code = HotKeyOfCommand(h->Name.c_str() + 1, &ctrl, &alt, &shift);
        in.Hint += "\n";
        if (code == 0) {
            in.Hint += Text("DEF_HOTKEY");
        } else {
            in.Hint += Text("HOTKEY");
            in.Hint += ": ";
            const char* key = app::FormatHotKeyBracketed(code, (h->Flags2 & kFlag2HotKeyCtrl) != 0,
                                                         (h->Flags & kFlagHotKeyAlt) != 0,
                                                         (h->Flags & kFlagHotKeyShift) != 0);
            in.Hint += key ? key : "";
            in.Hint += "  ";
            in.Hint += Text("DEL_HOTKEY");
        }
    }
    if (!h->Name.empty() && in.RightHeld && (in.MiddleHeld || LeftDown())) {
        const std::string cmd = ScriptCommandOfWidget(h);
        comms::SetClipboardText(cmd.c_str());
    }
}

void SetPointerShape(const std::vector<BaseWidget*>& list, int x, int y) {
    InputState& in = Input();
    if (in.DragMode != 0) {
        const int m = in.DragMode;
        in.CursorShape = m > 0 ? EngineCursorOf(DragModeCursorKind(m)) : -1;
        if (!LeftDown()) in.DragMode = 0;
        return;
    }
    // Over the bare view the room's pen cursor shows.
    in.PointerOverView = list.empty();
    in.CursorShape = in.PointerOverView ? EngineCursorOf(in.ViewCursorKind) : -1;
    const float fx = float(x), fy = float(y);
    for (const BaseWidget* w : list) {
        if (w->Cursor == -1) continue;
        if (w->CursorBand <= 0 || (w->ScreenX <= fx && fx <= w->ScreenX + w->Width && w->ScreenY <= fy &&
                                   fy <= w->ScreenY + float(w->CursorBand)))
            in.CursorShape = EngineCursorOf(w->Cursor);
    }
}

// Offers an event to the hit widgets from the top down; true when one took it.
bool OfferTopDown(const std::vector<BaseWidget*>& list, int event) {
    for (size_t i = list.size(); i-- > 0;)
        if (list[i]->SendEvent(event)) return true;
    return false;
}

bool HoldsWindow(const std::vector<BaseWidget*>& list) {
    return std::any_of(list.begin(), list.end(), [](const BaseWidget* w) {
        return (w->Flags & (kFlagPopupLayer | kFlagModal)) || dynamic_cast<const DockableHeader*>(w);
    });
}

bool TakesOtherButtons(const BaseWidget* w) { return (w->State2 & kState2TakesOtherButtons) != 0; }

bool RoutePointer(int number) {
    InputState& in = Input();
    int x = 0, y = 0;
    if (ReadPointer(&x, &y)) {
        in.PrevMouseX = in.MouseX;
        in.PrevMouseY = in.MouseY;
        in.MouseX = x;
        in.MouseY = y;
    }
    if (number == kEventRightDown) {
        in.RightPressX = in.MouseX;
        in.RightPressY = in.MouseY;
    }
    std::vector<BaseWidget*> list;
    HitTestWidgets(in.MouseX, in.MouseY, list);
    if (number == kEventMouseMove) {
        in.PointerOverWindow = HoldsWindow(list);
        in.PointerOverButtonTaker = std::any_of(list.begin(), list.end(), TakesOtherButtons);
    }
    const bool otherButton = number == kEventRightDown || number == kEventRightUp || number == kEventMiddleDown ||
                             number == kEventMiddleUp;
    switch (number) {
        case kEventLeftUp: in.ViewPress = false; break;
        case kEventRightDown: in.RightHeld = true; break;
        case kEventRightUp: in.RightHeld = false; break;
        case kEventMiddleDown: in.MiddleHeld = true; break;
        case kEventMiddleUp: in.MiddleHeld = false; break;
        default: break;
    }
    for (size_t i = list.size(); i-- > 0;) {
        BaseWidget* w = list[i];
        if (number == kEventLeftDown) w->State |= kStatePressed;
        if (number == kEventLeftUp && !(w->State & kStatePressed)) continue;
        if (w->SendEvent(number)) {
            if (number == kEventRightDown) NavigationButtonTakenByInterface(2);
            if (number == kEventMiddleDown) NavigationButtonTakenByInterface(4);
            return true;
        }
        // Its right and middle presses it did not take go to the navigation,
        // not to the window around it.
        if (otherButton && TakesOtherButtons(w)) break;
    }
    int button = -1;
    switch (number) {
        case kEventLeftDown: button = 1; break;
        case kEventRightDown: button = 2; break;
        case kEventMiddleDown: button = 4; break;
        case kEventMouseMove: button = 0; break;
        default: break;
    }
    if (button >= 0 && ProcessNavigationEvents(button)) {
        if (number == kEventLeftDown) in.ViewPress = false;
        return true;
    }
    if (button >= 0) {
        const bool taken = HotKeysTakeButton(button);
        if (taken && number == kEventLeftDown) {
            in.ViewPress = false;
            return true;
        }
    }
    return false;
}

// The upload's hot key is down: its key with exactly its modifiers, so that
// a longer chord that holds it (Ctrl+Shift+S over Ctrl+S) stays the other
// command's.
bool ScreenshotKeysHeld() { return voxel::IsHotKeyDown(FindHotKey("UPLOAD_SCREENSHOT")); }

static bool RouteKeyEvent(int number, uint32_t param);

bool RouteKey(int number, uint32_t param) {
    const bool taken = RouteKeyEvent(number, param);
    // A released key is no longer the key being handled: a dialog built
    // later must not take it for the Escape that opened it.
    if (number == kEventKeyUp && Input().CurrentKey == int(param)) Input().CurrentKey = 0;
    return taken;
}

static bool RouteKeyEvent(int number, uint32_t param) {
    InputState& in = Input();
    in.CurrentKey = int(param);
    if (number == kEventKeyDown) {
        if (ScreenshotKeysHeld()) {
            // The capture waits for the end of this frame's interface
            // drawing: a key arrives while the back buffer holds no finished
            // window (part of a frame, or after the buffer swap, undefined
            // contents), and a capture taken now would show that.
            app::RequestScreenshotUpload();
            return true;
        }
        if (paint::DispatchToolKey(int(param))) return true;
    }
    std::vector<BaseWidget*> list;
    CollectVisibleWidgets(nullptr, list);
    for (size_t i = list.size(); i-- > 0;)
        if ((list[i]->State & kStateActive) && list[i]->SendEvent(number)) return true;
    if (OfferTopDown(list, number)) return true;
    return number == kEventKeyDown && ProcessNavigationEvents(int(param));
}

// Whether the main window has existed: once it has, its absence means the
// user closed it.
bool NoteMainWindow() {
    const bool window = comms::GetMainWindow() != nullptr;
    if (window) Input().SeenMainWindow = true;
    return window;
}

}  // namespace

bool QuitRequested() {
    // A quit message that a modal loop took and passed on ends every loop
    // that waits for an answer: each would take it again at once.
    if (app::Flags().quitRequest || ::hooks::AppQuitFlag() || comms::cWinMain_QuitTaken()) return true;
    // A closed main window: nothing can answer a dialog any more.
    return !NoteMainWindow() && Input().SeenMainWindow;
}

bool LeftButtonDown() { return comms::cInput::IsKeyDown(comms::kKeyLeftButton) != 0; }

bool TakeKeepViewPress() {
    const bool keep = Input().KeepViewPress;
    Input().KeepViewPress = false;
    return keep;
}

void ClearViewPress() { Input().ViewPress = false; }

uint32_t ViewPressesKept() { return Input().ViewPressCount; }

int CurrentCursorShape() { return Input().CursorShape; }

void SetCursorKind(int kind) {
    InputState& in = Input();
    if (in.ViewCursorKind == kind) return;
    in.ViewCursorKind = kind;
    // The new kind shows at once, not at the next pointer move.
    if (in.DragMode == 0 && in.PointerOverView) in.CursorShape = EngineCursorOf(kind);
}

bool CurrentKeyState(int* key, bool* ctrl, bool* alt, bool* shift) {
    *key = Input().CurrentKey;
    *ctrl = app::IsKeyPressed(0x11);
    *alt = app::IsKeyPressed(0x12);
    *shift = app::IsKeyPressed(0x10);
    return *key != 0;
}

bool EscapeJustUsed() {
    NoteMainWindow();  // asked whenever a dialog is built
    return Input().CurrentKey == kKeyEscape || app::IsKeyDownNow(kKeyEscape);
}

InputState& Input() {
    static InputState state;
    return state;
}

int (&CursorShapeTable())[11] {
    static int table[11] = {-1, 6, 2, 3, 4, 5, 10, 9, -1, 8, -1};
    return table;
}

void SetDragMode(int mode) { Input().DragMode = mode; }

bool ReadPointerPosition(int* x, int* y) { return ReadPointer(x, y); }

std::string ScriptCommandOfWidget(const BaseWidget* widget) {
    if (!widget || widget->Name.empty()) return std::string();
    std::string cmd = "cmd(\"" + widget->Name + "\");";
    // A label says which of several like-named commands the line presses.
    if (const auto* text = dynamic_cast<const TextWidget*>(widget); text && !text->Text.empty())
        cmd += "/*" + text->Text + "*/";
    return cmd;
}

int DragModeCursorKind(int mode) {
    return mode >= 0 && mode < int(std::size(kDragModeKinds)) ? kDragModeKinds[mode] : -1;
}

bool HandleWidgetInput(int number, uint32_t param) {
    InputState& in = Input();
    NoteMainWindow();
    const uint32_t now = g_widgetTicks();
    in.LastInputTick = now;
    if (in.ViewPress) in.LastPressTick = now;
    if (number == kEventLeftUp && in.SwallowNextLeftUp) {
        in.SwallowNextLeftUp = false;
        return true;
    }
    if (!LeftDown()) in.SwallowNextLeftUp = false;
    if (number == kEventLeftDown) {
        // Beside a dialog box that asks the view takes no press: the scene
        // behind it must not change while the box waits for its answer. (A
        // box already closed, which lingers marked dead until the next
        // sweep, asks nothing.)
        const BaseWidget* modal = Dialog().DialogOpen ? FindModalTopWidget() : nullptr;
        const bool boxWaits = modal && !modal->Dead;
        in.ViewPress = !boxWaits;
        in.LastPressTick = now;
        if (boxWaits) {
            in.LastButtonTick = now;
            // The box's own widgets take the press; what they leave ends
            // here, with its release: the scene's tools never see it, nor
            // start a stroke of their own from it.
            if (!RoutePointer(number)) in.SwallowNextLeftUp = true;
            return true;
        }
    }
    if (number == kEventLeftDown || number == kEventRightDown || number == kEventMiddleDown) in.LastButtonTick = now;
    if (number == kEventKeyDown) {
        BaseWidget* main = MainWindowWidget();
        // A pop-up open over the main panel, a modal box (the scene behind
        // it must not change while it asks), or the quick-access panel
        // (which reads its own letter and digit keys), keeps the hot keys
        // back.
        const bool popupOpen =
            (main && FindOpenPopupChild(main)) || FindModalTopWidget() || QuickAccessPanelPage(nullptr);
        // Over the texture editor its zoom keys are its own, though the
        // pen's depth hot keys share them.
        if (!popupOpen && TextureEditorTakesKey(int(param))) return true;
        if (!popupOpen && (HotKeysTakeKey(int(param)) || TakeEditingKey(int(param)))) return true;
    }
    if (number >= kEventMouseMove && number <= kEventMiddleDouble) return RoutePointer(number);
    if (number == kEventWheel) {
        in.WheelStep = int(int16_t(uint16_t(param >> 16)));
        std::vector<BaseWidget*> list;
        HitTestWidgets(in.MouseX, in.MouseY, list);
        OfferTopDown(list, kEventWheel);
        return true;
    }
    if (number == kEventKeyDown || number == kEventKeyUp) return RouteKey(number, param);
    return false;
}

void HitTestWidgets(int x, int y, std::vector<BaseWidget*>& list) {
    list.clear();
    const uint32_t now = g_widgetTicks();
    ClearHover(nullptr);
    std::vector<BaseWidget*> roots;
    if (BaseWidget* modal = FindModalTopWidget())
        roots.push_back(modal);
    else
        roots = TopLevelWidgets();
    for (BaseWidget* r : roots)
        if (r) CollectAt(r, x, y, list, kPassNormal, 0, now);
    for (BaseWidget* r : roots)
        if (r) CollectAt(r, x, y, list, kPassPopup, kPopupPassBase, now);
    std::stable_sort(list.begin(), list.end(),
                     [](const BaseWidget* a, const BaseWidget* b) { return a->HitOrder < b->HitOrder; });
    ComposeHint(list);
    SetPointerShape(list, x, y);
}

void RefreshHover() {
    InputState& in = Input();
    std::vector<BaseWidget*> list;
    HitTestWidgets(in.MouseX, in.MouseY, list);
}

namespace {
void CollectVisibleTree(BaseWidget* w, std::vector<BaseWidget*>& list) {
    if (!w || !w->IsVisible()) return;
    list.push_back(w);
    for (BaseWidget* c : w->Children) CollectVisibleTree(c, list);
}
}  // namespace

void CollectVisibleWidgets(BaseWidget* root, std::vector<BaseWidget*>& list) {
    if (root) {
        CollectVisibleTree(root, list);
        return;
    }
    if (BaseWidget* modal = FindModalTopWidget()) {
        CollectVisibleTree(modal, list);
        return;
    }
    for (BaseWidget* w : TopLevelWidgets()) CollectVisibleTree(w, list);
}

BaseWidget* FindModalTopWidget() {
    BaseWidget* found = nullptr;
    for (BaseWidget* w : TopLevelWidgets()) {
        if (!w || !w->IsVisible()) continue;
        if (w->Flags & kFlagModal) {
            found = w;
            continue;
        }
        for (BaseWidget* c : w->Children) {
            if (c && c->IsVisible() && (c->Flags & kFlagModal)) {
                found = c;
                break;
            }
        }
    }
    return found;
}

BaseWidget* FindOpenPopupChild(BaseWidget* widget) {
    if (!widget) return FindModalTopWidget();
    for (BaseWidget* c : widget->Children)
        if (c && c->IsVisible() && (c->Flags & kFlagPopupLayer)) return c;
    return nullptr;
}

void ClearHover(BaseWidget* root) {
    if (!root) {
        for (BaseWidget* w : TopLevelWidgets())
            if (w) ClearHover(w);
        return;
    }
    root->State &= uint8_t(~kStateHovered);
    for (BaseWidget* c : root->Children) {
        if (!c) continue;
        if (c->IsVisible())
            ClearHover(c);
        else
            c->State &= uint8_t(~kStateHovered);
    }
}

bool HasHoveredDescendant(const BaseWidget* widget) {
    if (!widget || !widget->IsVisible() || (widget->Flags2 & kFlag2Overlay)) return false;
    if (widget->IsHovered()) return true;
    for (const BaseWidget* c : widget->Children)
        if (HasHoveredDescendant(c)) return true;
    return false;
}

void ClickHoveredChildren(BaseWidget* widget) {
    if (!widget) return;
    for (BaseWidget* c : widget->Children) {
        if (!c || !c->IsVisible()) continue;
        if (c->IsHovered()) c->SendEvent(kEventLeftDown);
        ClickHoveredChildren(c);
    }
}

void DropOnWidgetsUnderPointer(void* payload) {
    InputState& in = Input();
    in.DropPayload = payload;
    std::vector<BaseWidget*> list;
    HitTestWidgets(in.MouseX, in.MouseY, list);
    for (BaseWidget* w : list)
        if (w->SendEvent(kEventDrop)) break;
    in.DropPayload = nullptr;
}

bool DeliverDrop(const char* file, float x, float y, int eventKind) {
    InputState& in = Input();
    in.DroppedFile = file ? file : "";
    std::vector<BaseWidget*> list;
    HitTestWidgets(int(x), int(y), list);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->SendEvent(eventKind)) return true;
    return false;
}

bool LeftHeldInView() { return Input().ViewPress; }

bool ClickInside() {
    InputState& in = Input();
    in.ViewPress = false;
    if (paint::ShapeMode != 2 && paint::ShapeMode != 5) {
        paint::ClearToolPointerDown();
    }
    const BaseWidget* w = GetCurrentWidget();
    if (!w) return false;
    if (!w->IsInDockSpace()) return true;
    const float x = float(in.MouseX), y = float(in.MouseY);
    return x >= w->ScreenX + 2 && x < w->ScreenX + w->Width - 2 && y >= w->ScreenY + 2 &&
           y < w->ScreenY + w->Height - 2;
}

bool ReleaseRightButton() {
    Input().RightHeld = false;
    return true;
}

void OnFileDropped(const char* path) {
    InputState& in = Input();
    comms::cInput::Acquire();
    int x = 0, y = 0;
    if (ReadPointer(&x, &y)) {
        in.MouseX = in.PrevMouseX = x;
        in.MouseY = in.PrevMouseY = y;
    }
    in.DroppedFile = path ? path : "";
    in.FileDropped = true;
}

}  // namespace ui
