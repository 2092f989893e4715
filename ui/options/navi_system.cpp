// The navigation bindings, their preset files and the key capture.
#include "ui/options/navi_system.h"

#include <cstring>

#include "ClassEngine/slider_range.h"
#include "app/input/input_queries.h"
#include "app/input/key_names.h"
#include "comms/core/cio.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/navigation.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/app_options.h"
#include "ui/options/folder_states.h"
#include "ui/options/small_routines.h"

namespace ui {

// Tells the two phases of a key capture apart. AssignSequence opens the window with it false,
// CaptureKeysFrame sets it at the first frame with no key held, and the end of the capture clears
// it. Waiting for that empty frame keeps a button still held from the opening click out of the new
// combination.
bool KeyCaptureArmed = false;

void RunCaptureFrame();

namespace {

constexpr int kKeyEscape = 27;
constexpr const char* kPresetFolder = "NavigationPresets/";
constexpr const char* kFilterText = "Navigation - files";
constexpr const char* kFilterPattern = "*.Navigation";
constexpr const char* kDefaultExtension = "Navigation";

// One static buffer serves both the open and the save dialog, so a folder put there by one is
// where the other starts from.
char* PresetFolderBuffer() {
    static char buffer[kFolderBufferSize] = "NavigationPresets/";
    return buffer;
}

// The event whose keys are being captured, and its window.
NaviEvent* g_captureEvent = nullptr;
BaseWidget* g_captureWindow = nullptr;
// A dialog's cycle drives the capture (its window may not be drawn).
bool g_cycleDriven = false;

void NaviSettingsCycle(int) { RunCaptureFrame(); }

// The test of c comes first because strchr also finds the terminating zero. Without it,
// ParseNaviKeys would take the end of the text for a separator and run past it.
bool IsSeparator(char c) { return c && std::strchr("+,.;\r\n\t- ", c) != nullptr; }

}  // namespace

QUIL_MEMBERS(NaviEvent)
QUIL_DELIMITER("142");
QUIL_INDEX_MEMBER(ActionType, "NAVIEVENTS");
if (auto* command = _method<NaviEvent>::Make(&NaviEvent::DelEvnt))
    RegisterMember(this, command, this, "DelEvnt", nullptr, GetClassName(), 0, -1);
QUIL_DELIMITER("142");
::RegisterMember<_str>(this, &Keys, "Keys");
if (auto* command = _method<NaviEvent>::Make(&NaviEvent::AssignSequence))
    RegisterMember(this, command, this, "AssignSequence", nullptr, GetClassName(), 0, -1);
QUIL_DELIMITER("3");
// Activate joins InsideObject, OutsideObject and InNaviZone with "or": one that fits the pointer's
// place is enough, and with all three off the event can't start.
QUIL_MEMBER(_bool, InsideObject);
QUIL_MEMBER(_bool, OutsideObject);
QUIL_MEMBER(_bool, InNaviZone);
// Starting the event still needs all its codes down. Once it is active, one held code keeps it
// going, and no other event can take over until it ends.
QUIL_MEMBER(_bool, NotStrict);
QUIL_DELIMITER("4");
// With both projection flags off, Activate treats the event as if both were on.
QUIL_MEMBER(_bool, InPerspective);
QUIL_MEMBER(_bool, InOrthography);
QUIL_MEMBER(_bool, OnlyInUV);
// The swap comes after the scaling: with XScale 2, a pointer motion of 10 in x becomes 20 and then
// acts as the y motion.
QUIL_MEMBER(_bool, SwapXY);
QUIL_DELIMITER("2");
// A negative scale reverses the motion. LoadNaviPresetFile clamps to the same -4 to 4, so a change
// of range belongs in both places.
AddMember<CtrlFSlider>(&XScale, "XScale", MemberTypeName<float>(), sizeof(float),
                       new FloatSliderRange{-4.0f, 4.0f, 1.0f});
AddMember<CtrlFSlider>(&YScale, "YScale", MemberTypeName<float>(), sizeof(float),
                       new FloatSliderRange{-4.0f, 4.0f, 1.0f});
QUIL_DELIMITER("D");
QUIL_MEMBERS_END

QUIL_MEMBERS(NaviSystem)
FillNaviEventNames();
{
    // Elements of Events are made by class name when a file is read.
    auto* prototype = new NaviEvent();
    BaseClass::RegisterPrototype(prototype, nullptr);
    delete prototype;
}
QUIL_DELIMITER("21534");
if (auto* command = _method<NaviSystem>::Make(&NaviSystem::StoreNaviPreset))
    RegisterMember(this, command, this, "StoreNaviPreset", nullptr, GetClassName(), 0, -1);
if (auto* command = _method<NaviSystem>::Make(&NaviSystem::UseExistingNavi))
    RegisterMember(this, command, this, "UseExistingNavi", nullptr, GetClassName(), 0, -1);
QUIL_DELIMITER("");
if (auto* command = _method<NaviSystem>::Make(&NaviSystem::AddEvent))
    RegisterMember(this, command, this, "AddEvent", nullptr, GetClassName(), 0, -1);
QUIL_DELIMITER("D");
QUIL_OBJECT_MEMBER(Events);
QUIL_DELIMITER("3");
QUIL_MEMBER(_bool, DisplayNaviZone);
AddMember<CtrlISlider>(&NaviZoneWidth, "NaviZoneWidth", MemberTypeName<int>(), sizeof(int),
                       new IntSliderRange{0, 128, 64});
AddMember<CtrlFSlider>(&NaviZoneOpacity, "NaviZoneOpacity", MemberTypeName<float>(), sizeof(float),
                       new FloatSliderRange{0.0f, 1.0f, 0.0f});
QUIL_MEMBERS_END

void FillNaviEventNames() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("NAVIEVENTS");
    if (e->GetCount() > 0) return;
    // The order must follow NaviAction, since a name's position is its value. Too many names won't
    // compile, but too few would leave null pointers at the end for the loop below.
    static const char* const kNames[kNaviActionCount] = {
        "NAVI_MOVE_SCREEN", "NAVI_MOVE_ZX", "NAVI_MOVE_YZ", "NAVI_MOVE_XY", "NAVI_SCALE",
        "NAVI_ROTATE", "NAVI_ROLL", "NAVI_SCREEN_ROTATE", "NAVI_SCREEN_ROLL", "NAVI_FOV",
        "NAVI_MOVE_MTL", "NAVI_SCALE_MTL", "NAVI_ROTATE_MTL", "NAVI_ASPECT_MTL", "NAVI_HOME",
        "NAVI_PICK_PIVOT", "NAVI_START_TWEAK_PEN_PARAMS", "NAVI_START_TWEAK_DEPTH", "NAVI_START_TWEAK_RADIUS",
        "NAVI_START_TWEAK_ROTATION", "NAVI_START_TWEAK_FALLOFF", "NAVI_START_TWEAK_OPACIRY",
        "NAVI_START_TWEAK_SPECL", "NAVI_MOVE_UV", "NAVI_ZB"};
    for (const char* name : kNames) e->AddName(name);
}

// Appends to out without emptying it, and keeps repeated names. "ctrl++x" is looked up as "CTRL"
// and "X".
void ParseNaviKeys(const char* text, DynArray<int>& out) {
    if (!text) return;
    const char* p = text;
    while (*p) {
        while (IsSeparator(*p)) ++p;
        const char* start = p;
        while (*p && !IsSeparator(*p)) ++p;
        // An empty piece arises only when separators end the text; p is then at the terminator and
        // the outer loop stops.
        if (p == start) continue;
        comms::cStr piece;
        piece.Set(std::string(start, size_t(p - start)).c_str());
        const comms::cStr upper = UpperCaseCopy(piece);
        if (const int code = app::KeyCodeByName(upper.c_str())) out.Add(code);
    }
}

const DynArray<int>& NaviEvent::Codes() {
    // The list is a cache of Keys, and an empty list is the only signal to parse again. Code that
    // changes Keys must therefore empty codes too, as CaptureKeysFrame does.
    if (codes.Count() == 0 && *Keys.c_str()) ParseNaviKeys(Keys.c_str(), codes);
    return codes;
}

bool NaviEvent::IsKeyboardOnly() {
    if (ActionType >= kNaviTweakPenParams && ActionType <= kNaviTweakSpecular) return false;
    // 1, 2 and 4 are the left, right and middle buttons. An event without codes counts as keyboard
    // only.
    for (int c : Codes())
        if (c == 1 || c == 2 || c == 4) return false;
    return true;
}

void NaviEvent::DelEvnt() {
    ClassArray<NaviEvent>& events = NaviScheme().Events;
    for (int i = 0; i < events.Count(); ++i) {
        if (events[i] != this) continue;
        if (g_captureEvent == this) {  // a capture for it ends here
            g_captureEvent = nullptr;
            KeyCaptureArmed = false;
            if (g_captureWindow) g_captureWindow->MarkDead();
        }
        // The event may be running this very method from its own button, so it is handed to the
        // deleted list instead of being freed here.
        DeletedNaviEvents().Add(this);
        // Emptying the slot first leaves DeleteAt no pointer to the event, which the deleted list
        // now holds.
        events.Values[i] = nullptr;
        events.DeleteAt(i);
        return;
    }
}

void NaviEvent::AssignSequence() {
    if (KeyCaptureArmed) return;
    BaseWidget* owner = GetCurrentWidget();
    if (!owner) return;
    // The window sits in the tree the button lives in, centred on the
    // button. A dialog over the bindings rebuilds itself when the list
    // changes, which may take the window with it: the capture itself is
    // driven from the dialog's cycle too (NaviSettingsCycle).
    BaseWidget* top = owner;
    while (top->GetParentWidget()) top = top->GetParentWidget();
    auto* window = new FrameWidget;
    window->Floating = 1;
    window->Width = 350;
    window->Height = 64;
    // Screen positions become relative to the top widget. With the owner at 500, the top at 100
    // and a button 150 wide, X is 400 + (150 - 350) / 2 = 300.
    window->X = owner->ScreenX - top->ScreenX + (owner->Width - 350) / 2;
    window->Y = owner->ScreenY - top->ScreenY + (owner->Height - 64) / 2;
    top->AddChild(window);
    g_captureWindow = window;
    WatchWidgetPointer(&g_captureWindow);
    g_captureEvent = this;
    window->Text = GetLocalizedText("ENTER_KEYS_COMBINATION");
    window->SetCallback(kEventPaint, NewCallback(this, &NaviEvent::CaptureKeysStep));
    KeyCaptureArmed = false;
}

// Collects every key seen until all are released. Frames holding nothing, then 17, then 17 and 65,
// then nothing arm the capture, gather both codes and write their two names joined by "+". Codes
// keep the order in which they were first seen.
bool CaptureKeysFrame(NaviEvent& event, const int* held, int heldCount) {
    if (!KeyCaptureArmed) {
        if (heldCount == 0) {
            KeyCaptureArmed = true;
            event.codes.Free();
            event.Keys.Set("");
        }
        return false;
    }
    // Esc is looked for before anything is added, so it can't become part of a combination. It
    // ends the capture without writing Keys, which was emptied at arming.
    for (int i = 0; i < heldCount; ++i)
        if (held[i] == kKeyEscape) {
            KeyCaptureArmed = false;
            return true;
        }
    for (int i = 0; i < heldCount; ++i)
        if (event.codes.IndexOf(held[i]) < 0) event.codes.Add(held[i]);
    // A key let go early stays in the list; the text is written only when nothing is held and at
    // least one code was gathered.
    if (heldCount > 0 || event.codes.Count() == 0) return false;
    std::string text;
    for (int c : event.codes) {
        if (!text.empty()) text += "+";
        text += app::KeyNameFromCode(c);
    }
    event.Keys.Set(text.c_str());
    KeyCaptureArmed = false;
    return true;
}

bool NaviEvent::CaptureKeysStep() {
    // While the settings dialog runs, its cycle advances the capture, so painting the window must
    // not advance it again. A window whose event is no longer the captured one does nothing.
    if (g_cycleDriven || g_captureEvent != this) return false;
    RunCaptureFrame();
    return false;
}

void RunCaptureFrame() {
    NaviEvent* event = g_captureEvent;
    if (!event) return;
    int held[254];
    int n = 0;
    // Codes without a name are skipped, because Keys stores names and couldn't express them. The
    // array has room for all 254 codes.
    for (int code = 1; code <= 254; ++code)
        if (app::IsKeyPressed(code) && *app::KeyNameFromCode(code)) held[n++] = code;
    if (!CaptureKeysFrame(*event, held, n)) return;
    g_captureEvent = nullptr;
    if (g_captureWindow) g_captureWindow->MarkDead();
    g_captureWindow = nullptr;
}

void NaviSystem::ResetMembers(void*) {
    Events.ResetMembers(&Events);
    // These resets differ from the initial values in the class, 64 for the width and 0.3 for the
    // opacity. With width 0 no point inside the view rectangle counts as zone.
    NaviZoneWidth = 0;
    DisplayNaviZone = false;
    NaviZoneOpacity = 0;
    activeEvent = -1;
}

void NaviSystem::AddEvent() {
    auto* event = new NaviEvent();
    event->SetParentRecursive(&Events);
    // The place in the list matters: among matching events with equally many codes, Activate lets
    // the later one win, so a new event at the front loses ties. Until it has keys it can't be
    // activated.
    Events.Insert(0, event);
}

void NaviSystem::UseExistingNavi() {
    comms::cIO::CreateFolders(comms::cIO::FullPath(kPresetFolder).c_str());
    OpenFileDialog dialog;
    dialog.SetFilter(kFilterText, kFilterPattern);
    dialog.SetDefaultExtension(kDefaultExtension);
    char* folder = PresetFolderBuffer();
    GetRememberedFolder("Navigation", folder);
    if (!RunFileDialog(dialog, folder, true)) return;
    SetRememberedFolder("Navigation", folder);
    LoadNaviPresetFile(NaviScheme(), dialog.GetFileName());
}

void NaviSystem::StoreNaviPreset() {
    char* folder = PresetFolderBuffer();
    comms::cStr full = comms::cIO::FullPath(folder);
    comms::cIO::MapToWriteFolder(full);
    comms::cIO::CreateFolders(full.c_str());
    std::strncpy(folder, full.c_str(), kFolderBufferSize - 1);
    // strncpy writes no terminator when the path fills the buffer.
    folder[kFolderBufferSize - 1] = 0;
    SaveFileDialog dialog;
    dialog.SetFilter(kFilterText, kFilterPattern);
    dialog.SetDefaultExtension(kDefaultExtension);
    if (!RunFileDialog(dialog, folder, false)) return;
    NaviScheme().SaveXmlFile(dialog.GetFileName());
    Options().SaveAllOptions(false, true, true);
}

void RemoveSpaceUvEvents(NaviSystem& system) {
    ClassArray<NaviEvent>& events = system.Events;
    for (int i = 0; i < events.Count();) {
        // The index moves on only when nothing was removed, as a removal brings the next event to
        // the same place. The comparison is exact: "SPACE+A" and "space" both stay.
        NaviEvent* e = events[i];
        if (e && e->ActionType == kNaviMoveUv && std::strcmp(e->Keys.c_str(), "SPACE") == 0)
            events.DeleteAt(i);
        else
            ++i;
    }
}

bool LoadNaviPresetFile(NaviSystem& system, const char* path) {
    GetTypeHandler<NaviSystem>();
    // The reset precedes the read, so nothing of the former set remains even when the path is
    // null, empty or unreadable. The checks below run in either case.
    system.ResetMembers(&system);
    const bool read = path && *path && system.LoadXmlFile(path);
    // A hand-edited file may hold nulls or a zone out of its slider's range.
    for (int i = 0; i < system.Events.Count();)
        if (!system.Events[i])
            system.Events.RemoveRange(i, 1);
        else
            ++i;
    if (system.NaviZoneWidth < 0) system.NaviZoneWidth = 0;
    if (system.NaviZoneWidth > 128) system.NaviZoneWidth = 128;
    for (int i = 0; i < system.Events.Count();) {
        NaviEvent* e = system.Events[i];
        if (e->ActionType < 0 || e->ActionType >= kNaviActionCount) {
            system.Events.DeleteAt(i);  // an action this program does not know
            continue;
        }
        ++i;
        // The negated range test also catches NaN, which fails both comparisons and becomes 1.
        // Otherwise 7 becomes 4 and -9 becomes -4.
        for (float* scale : {&e->XScale, &e->YScale})
            if (!(*scale >= -4.0f && *scale <= 4.0f)) *scale = *scale > 4.0f ? 4.0f : (*scale < -4.0f ? -4.0f : 1.0f);
    }
    RemoveSpaceUvEvents(system);
    return read;
}

NaviSystem& NaviScheme() {
    // Built on first use and never deleted, so references to it stay valid until the program ends.
    static NaviSystem* system = [] {
        auto* s = new NaviSystem();
        s->RegisterMembers();
        s->activeEvent = -1;
        return s;
    }();
    return *system;
}

ClassArray<NaviEvent>& DeletedNaviEvents() {
    static ClassArray<NaviEvent> list;
    return list;
}

// ---- the view menu's entries

void ShowNavigationSettings() {
    KeyCaptureArmed = false;
    g_cycleDriven = true;
    ShowModalDialog("NAVI_SETUP", "NAVI_DECRIPTION", DialogButtonsOkCancel, 0, &NaviScheme(), nullptr,
                    &NaviSettingsCycle);
    g_cycleDriven = false;
    // A capture left open when the dialog returns is dropped here; otherwise it would stay pending
    // with its event after the cycle that drove it has stopped.
    g_captureEvent = nullptr;
    KeyCaptureArmed = false;
    Options().SaveAllOptions(false, true, true);
}

void LoadNavigationScheme(const char* name) {
    if (!name || !*name) return;
    // The name is a menu caption: it must stay a file inside the folder.
    if (std::strstr(name, "..") || std::strpbrk(name, "/\\:")) return;
    const std::string path = std::string(kPresetFolder) + name + ".navigation";
    LoadNaviPresetFile(NaviScheme(), path.c_str());
    Options().SaveAllOptions(false, true, true);
}

// Unlike ResetMembers, this leaves the zone settings alone. The active event is an index into the
// list, so it is cleared together with it.
void ClearNavigationEvents() {
    NaviSystem& s = NaviScheme();
    s.Events.ResetMembers(&s.Events);
    s.activeEvent = -1;
}

}  // namespace ui
