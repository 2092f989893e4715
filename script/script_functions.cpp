// The application functions that scripts call: dialogs, files, widgets,
// time and screen drawing, rooms, imports, the voxel tool and its volumes.
// Each is a plain function registered with the C calling convention; one
// that finds no widget, volume or running script does nothing and answers
// false, 0 or the empty text.
#include <angelscript.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/containers.h"
#include "app/startup/app_main.h"
#include "app/services/dialog_utils.h"
#include "app/services/file_listing.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/parsefloat.h"
#include "comms/core/str.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "paint/tools/basic_tool.h"
#include "paint/strokes/packed_colour.h"
#include "paint/tools/tool_registry.h"
#include "script/commands.h"
#include "script/script_engine.h"
#include "script/script_host.h"
#include "script/start_menu.h"
#include "ui/kit/button_manager.h"
#include "ui/options/draw2d.h"
#include "ui/options/file_dialogs.h"
#include "ui/menus/file_menu.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/panels.h"
#include "ui/kit/slider.h"
#include "ui/options/text_draw.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/user_folders.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/command_services.h"
#include "voxel/tool/tool_services.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/settings/param_records.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/layers/volume_cache.h"
#include "voxel/tool/voxel_tool.h"

using namespace AngelScript;

namespace script {

namespace {

using std::string;

// ---- highlights

struct ScriptHighlight {
    // start, duration and period count widget ticks, which this file treats as milliseconds. An
    // entry lives while now - start is at most duration. The frame's colour swings between colourA
    // and colourB, and a period of 0 holds it at colourA.
    uint32_t start, duration, colourA, colourB, period;
    // x, y, width, height, the order in which HighlightUIElement fills it and ui::DrawRectFrame
    // reads it.
    float rect[4];
};
// The one list that HighlightUIElement appends to and DrawScriptHighlights draws and prunes. It
// has no lock, so both must run on the main thread.
std::vector<ScriptHighlight>& Highlights() {
    static std::vector<ScriptHighlight> list;
    return list;
}

// ---- dialogs and messages

int ShowScriptDialog(const string& text, const string& caption, const ui::DialogButtonSet& buttons) {
    // The button sets are built on demand. The set is held by reference, so one filled by this
    // call is already filled when the next line passes it on.
    if (buttons.empty()) ui::InitDialogButtonSets();
    return ui::ShowModalDialog(text.c_str(), caption.c_str(), buttons, 0, nullptr, nullptr, nullptr, nullptr, 0, 525);
}
// With a single button there is nothing to tell apart, so the dialog's answer is dropped.
void ModalDialog(const string& text, const string& caption) {
    ShowScriptDialog(text, caption, ui::DialogButtonsOk);
}
// Buttons count from 1 in the order of the set, so 1 is the OK button; every other answer gives
// false.
bool ModalDialogOkCancel(const string& text, const string& caption) {
    return ShowScriptDialog(text, caption, ui::DialogButtonsOkCancel) == 1;
}
// True for the first button alone. A script cannot tell "No" from another way of ending the
// dialog.
bool ModalDialogYesNo(const string& text, const string& caption) {
    return ShowScriptDialog(text, caption, ui::DialogButtonsYesNo) == 1;
}
void PressInNextModalDialogs(int index) {
    // Buttons count from 1 and no dialog has more than a few: 0 and indices
    // beyond any button set are refused.
    constexpr int kMostButtons = 8;
    // -1 passes as well, so the accepted values are -1 and 1 to 8. A refused index, 9 for example,
    // is written to the log and leaves an earlier forced result in place.
    if (index == 0 || index < -1 || index > kMostButtons) {
        AppendScriptLog(("PressInNextModalDialogs: no button " + std::to_string(index)).c_str(), true);
        return;
    }
    // Nothing is pressed here: the index is left in the shared dialog state for dialogs that open
    // later.
    ui::Dialog().ForcedDialogResult = index;
}
// A script parameter declared `string &in` without const reaches the function as a reference to a
// copy made for the call. That is why such functions take a plain string&, while `const string
// &in` pairs with const string&.
void SetModalDialogCallbackFn(string& name) { SetModalDialogCallback(name.c_str()); }
void RemoveModalDialogCallbacksFn() { RemoveModalDialogCallbacks(); }
// Both texts are written whether or not a dialog is open; only the returned flag tells whether
// they belong to an open one.
bool GetCurrentDialog(string& text, string& caption) {
    const ui::DialogState& d = ui::Dialog();
    text = d.OpenDialogText;
    caption = d.OpenDialogCaption;
    return d.DialogOpen;
}
// A key without a translation is shown as it stands, so a script may pass ready text too. The
// hint's time is in whole milliseconds: 2.5 seconds become 2500.
void ShowFloatingMessage(string& key, float seconds) {
    const char* t = ui::GetLocalizedText(key.c_str());
    ui::ShowTimedHint(t ? t : key.c_str(), int(seconds * 1000));
}

// ---- file dialogs and paths

std::vector<string> SplitAt(const string& text, const char* separators) {
    // Runs of separators count as one and empty pieces are not returned. For "*.obj;;*.stl" the
    // first piece spans 0 to 5, the next search skips both semicolons to 7, and the second piece
    // runs to the end of the text.
    std::vector<string> parts;
    size_t i = 0;
    while (i < text.size()) {
        const size_t b = text.find_first_not_of(separators, i);
        if (b == string::npos) break;
        const size_t e = text.find_first_of(separators, b);
        parts.push_back(text.substr(b, e == string::npos ? string::npos : e - b));
        i = e == string::npos ? text.size() : e;
    }
    return parts;
}
// A space separates too, so a single mask cannot contain one.
constexpr const char* kSeparators = " ,;\t";

// Each mask serves as both the label and the pattern of its filter, and the first also becomes the
// default extension. With no masks the dialog is shown without filters. On cancel, chosen keeps
// its earlier content.
bool RunFileDialog(ui::BasicFileDialog& dialog, const string& masks, string& chosen) {
    const std::vector<string> entries = SplitAt(masks, kSeparators);
    for (size_t i = 0; i < entries.size(); ++i) {
        dialog.SetFilter(entries[i].c_str(), entries[i].c_str());
        if (i == 0) dialog.SetDefaultExtension(entries[i].c_str());
    }
    if (!dialog.Show()) return false;
    chosen = dialog.GetFileName();
    return true;
}
bool OpenDialog(string& masks, string& chosen) {
    ui::OpenFileDialog dialog;
    return RunFileDialog(dialog, masks, chosen);
}
bool SaveDialog(string& masks, string& chosen) {
    ui::SaveFileDialog dialog;
    return RunFileDialog(dialog, masks, chosen);
}
void SetFileForFileDialogs(string& path) { ui::PendingDialogFileName().Set(path.c_str()); }
bool FileDialogCancelPressed() { return ui::FileDialogCancelled(); }
// Cuts after the last separator of either kind: "a/b.obj" gives "b.obj", and a path ending in a
// separator gives the empty text. GetFileName treats that last case differently.
string RemoveFilePath(string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == string::npos ? path : path.substr(cut + 1);
}
// The text pointer of a cStr can be null, and a std::string must not be built from null, hence the
// fallback to the empty text.
string RemoveExtension(string& path) {
    comms::cStr s(path.c_str());
    s.RemoveExtension();
    return s.text ? s.text : "";
}
string EnsureAbsolutePth(string& path) {
    const comms::cStr full = comms::cIO::FullPath(path.c_str());
    return full.text ? full.text : "";
}
// Keeps the closing separator, so a file name can be appended directly: "a/b.obj" gives "a/". It
// cuts at the same place as RemoveFilePath, so the two results joined give the path again.
string GetFilePath(string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == string::npos ? string() : path.substr(0, cut + 1);
}
string GetFileExtension(string& path) {
    const comms::cStr ext = comms::cStr(path.c_str()).GetExtension();
    return ext.text ? ext.text : "";
}
string GetFileName(string& path) {
    // A separator in the last place stays part of the name.
    if (path.size() < 2) return path;
    // The search starts one place before the last character, so "a/b/" finds the separator at 1
    // and gives "b/". The length check above keeps size() - 2 from wrapping around on shorter
    // texts.
    const size_t cut = path.find_last_of("/\\", path.size() - 2);
    return cut == string::npos ? path : path.substr(cut + 1);
}
// The test is an attempt to open the file for reading, so a file that exists but cannot be opened
// also answers false.
bool CheckIfExists(string& path) {
    FILE* f = ui::OpenFile(path.c_str(), "rb");
    if (!f) return false;
    ui::CloseFile(f);
    return true;
}
void CreatePath(string& path) { comms::cIO::CreateFolders(path.c_str()); }

void ForEachFileInFolder(string& folderIn, string& masks, string& callback) {
    string folder = folderIn;
    // An empty folder name asks the user instead: the folder of the file picked in the dialog is
    // used, and a cancelled dialog ends the call with no callback made.
    if (folder.empty()) {
        string chosen;
        if (!OpenDialog(masks, chosen)) return;
        folder = GetFilePath(chosen);
    }
    // The callback is looked up and called in the innermost running script, so without a run there
    // is nothing to call.
    if (ActiveScriptRuns().empty()) return;
    // The lookup goes by the full declaration. A callback name of "OnFile" needs a script function
    // declared as "void OnFile(string &in)"; another parameter list does not match.
    const string declaration = "void " + callback + "(string &in)";
    if (!InnermostHasFunction(declaration.c_str())) {
        const string message = "Critical error: callback " + declaration + " not found. Please declare the callback.";
        AppendScriptLog(message.c_str(), false);
        ShowScriptDialog(" ", message, ui::DialogButtonsOk);
        return;
    }
    // All names are gathered before the first callback runs, so files that a callback creates or
    // deletes do not disturb the listing. A name that matches two of the masks is listed, and
    // handed over, twice.
    std::vector<string> files;
    for (const string& mask : SplitAt(masks, kSeparators)) {
        ClassArray<_str> list;
        app::ListFiles(folder.c_str(), mask.c_str(), list);
        for (int i = 0; i < list.Count(); ++i) files.push_back(list[i]->c_str());
    }
    CallInnermostWithText(declaration.c_str(), files);
}

// ---- widgets

void cmd(const string& name) {
    // The click is followed by one pass of the main loop, so work that the click leaves for the
    // loop gets a turn before the script's next statement.
    if (ui::BaseWidget* w = FindWidgetByName(name.c_str())) {
        ClickWidget(w);
        RunMainLoopPasses(1);
    } else {
        // The script is not told of a missing widget: the failure goes to the log and the script
        // carries on.
        comms::LogMessage("Command failed: %s", name.c_str());
    }
}
// Null when the widget is missing, is of another kind, or is a text widget with no bool behind it.
// GetBoolField and SetBoolField both rely on this, so neither checks CheckTarget again.
ui::TextWidget* BoolWidget(const string& name) {
    auto* t = dynamic_cast<ui::TextWidget*>(FindWidgetByName(name.c_str()));
    return t && t->CheckTarget ? t : nullptr;
}
// False means either unchecked or not found. A script that must tell them apart can use the result
// of SetBoolField.
bool GetBoolField(const string& name) {
    ui::TextWidget* t = BoolWidget(name);
    return t && *t->CheckTarget;
}
// Writes the bool behind the widget directly; no click or event is sent, so nothing tied to
// clicking the box is triggered from here.
bool SetBoolField(const string& name, bool value) {
    ui::TextWidget* t = BoolWidget(name);
    if (!t) return false;
    *t->CheckTarget = value;
    return true;
}
ui::SimpleSlider* SliderWidget(const string& name) {
    return dynamic_cast<ui::SimpleSlider*>(FindWidgetByName(name.c_str()));
}
// A slider drives either a float or an int; the float is asked first, and SetSliderValue keeps the
// same order so that both reach the same variable. 0 also stands for a missing slider or one with
// no target.
float GetSliderValue(const string& name) {
    ui::SimpleSlider* s = SliderWidget(name);
    if (!s) return 0;
    if (s->FloatTarget) return *s->FloatTarget;
    if (s->IntTarget) return float(*s->IntTarget);
    return 0;
}
bool SetSliderValue(const string& name, float value) {
    ui::SimpleSlider* s = SliderWidget(name);
    if (!s) return false;
    if (s->FloatTarget) {
        *s->FloatTarget = value;
        return true;
    }
    // The conversion to int drops the fraction: 2.9 is stored as 2 and -2.9 as -2.
    if (s->IntTarget) {
        *s->IntTarget = int(value);
        return true;
    }
    return false;
}
bool EditBoxText(const string& name, string& out) {
    ui::BaseWidget* w = FindWidgetByName(name.c_str());
    // Edit boxes exchange their text through one shared buffer. It is cleared before the request
    // so that a widget that does not answer yields the empty text rather than the previous
    // widget's value.
    ui::WidgetValueBuffer().clear();
    if (!w) return false;
    // The event has to be handled within this call, because the buffer is read on the next line.
    w->SendEvent(ui::kEventValueRequested);
    out = ui::WidgetValueBuffer();
    return true;
}
float GetEditBoxValue(const string& name) {
    string text;
    EditBoxText(name, text);
    return comms::ParseFloat(text.c_str());
}
// Registered as the second GetEditBoxValue of the scripts. The C++ names differ because asFUNCTION
// takes a bare function name and cannot pick one of several overloads; the other script overloads
// in this file are split in the same way.
bool GetEditBoxText(const string& name, string& out) { return EditBoxText(name, out); }
bool SetEditBoxText(const string& name, const string& value) {
    ui::BaseWidget* w = FindWidgetByName(name.c_str());
    if (!w) return false;
    // The buffer must be filled before the event goes out, since the widget takes its new text
    // from there.
    ui::WidgetValueBuffer() = value;
    w->SendEvent(ui::kEventValueSupplied);
    return true;
}
bool SetEditBoxValue(const string& name, float value) {
    char text[64];
    // Six decimals: 0.5 is sent as "0.500000". The largest float needs 39 digits, the point, six
    // decimals and perhaps a sign, 47 characters, so 64 are enough.
    std::snprintf(text, sizeof text, "%f", double(value));
    return SetEditBoxText(name, text);
}
bool PressedWithin(const ui::CommandClick& click, const string& name, float seconds) {
    // The tick difference is taken in unsigned 32 bits, so it stays right when the counter wraps:
    // a click at 4294967291 asked about at tick 5 is 10 ticks old. The comparison is strict, so 0
    // seconds gives false.
    return click.Name == name && seconds * 1000 > float(uint32_t(ui::g_widgetTicks() - click.Tick));
}
// Only the latest left click is remembered. A click on another widget since then makes this false,
// however short the time.
bool WasRecentlyPressed(string& name, float seconds) { return PressedWithin(ui::LastClickedCommand(), name, seconds); }
bool WasRecentlyRMBPressed(string& name, float seconds) {
    return PressedWithin(ui::LastRightClickedCommand(), name, seconds);
}
void HighlightUIElement(string& name, float seconds) {
    ui::BaseWidget* w = FindWidgetByName(name.c_str());
    if (!w) return;
    // The rectangle is taken once, at the time of the call; the highlight does not follow a widget
    // that moves or is hidden afterwards.
    const ui::WidgetRect r = w->GetRect();
    const uint32_t now = ui::g_widgetTicks(), duration = uint32_t(int(seconds * 1000));
    // Two frames are queued, one on the widget's edge and one a pixel further out, which together
    // look like a thicker border. They share start and period, so they pulse in step.
    Highlights().push_back({now, duration, 0xFFFF0000u, 0x30FF0000u, 150, {r.x, r.y, r.width, r.height}});
    Highlights().push_back(
        {now, duration, 0xFFFF0000u, 0x30FF0000u, 150, {r.x - 1, r.y - 1, r.width + 2, r.height + 2}});
}

// ---- time, screen and drawing

void Step(int steps) { RunMainLoopPasses(steps); }
float GetTimeSinceStart() {
    if (ActiveScriptRuns().empty()) return 0;
    // The ticks are subtracted before the conversion to float, which would lose milliseconds on
    // large tick values. 1500 ticks after the innermost run began, the answer is 1.5.
    return float(ui::g_widgetTicks() - InnermostRunStartTick()) / 1000.0f;
}
// Both rectangles are laid out as x, y, width, height, so index 2 is the width and 3 the height.
// The work area's left and top are indices 0 and 1.
int GetScreenWidth() { return int(ui::ScreenRect()[2]); }
int GetScreenHeight() { return int(ui::ScreenRect()[3]); }
int GetWorkAreaTop() { return int(ui::WorkRect()[1]); }
int GetWorkAreaLeft() { return int(ui::WorkRect()[0]); }
int GetWorkAreaWidth() { return int(ui::WorkRect()[2]); }
int GetWorkAreaHeight() { return int(ui::WorkRect()[3]); }
// The drawing functions draw only while a renderer exists.
bool CanDraw() { return comms::cRender::GetRenderer() != nullptr; }
// Sends out what has been batched so far. The shape functions call it last, so that their shapes
// are drawn while the depth test they switched off is still off.
void FlushScreen() { comms::RenderSystem::Flush(true, true, true, true); }
void DrawScreenLine(float x0, float y0, float x1, float y1, int c0, int c1) {
    if (!CanDraw()) return;
    comms::RenderSystem::SetDepthTest(false);
    // Scripts pass colours as signed ints; the cast keeps the bits, so -1 becomes 0xFFFFFFFF.
    ui::DrawLineZ(x0, y0, x1, y1, 0, uint32_t(c0), uint32_t(c1));
    FlushScreen();
}
void DrawScreenFrame(float x0, float y0, float x1, float y1, int c) {
    if (!CanDraw()) return;
    comms::RenderSystem::SetDepthTest(false);
    // Scripts give two corners, the drawing call wants a corner and a size: (10, 20) and (110, 70)
    // become {10, 20, 100, 50}.
    const float r[4] = {x0, y0, x1 - x0, y1 - y0};
    ui::DrawRectFrame(r, 0, uint32_t(c));
    FlushScreen();
}
void DrawScreenRect(float x0, float y0, float x1, float y1, int c) {
    if (!CanDraw()) return;
    comms::RenderSystem::SetDepthTest(false);
    const float r[4] = {x0, y0, x1 - x0, y1 - y0};
    ui::FillRect(r, 0, uint32_t(c));
    FlushScreen();
}
void DrawScreenCircle(float x, float y, float radius) {
    if (!CanDraw()) return;
    // The declaration carries no colour: the circle is drawn opaque white.
    comms::RenderSystem::SetDepthTest(false);
    ui::DrawCircle(x, y, radius, 0, 0xFFFFFFFFu);
    FlushScreen();
}
void DrawTextOnScreen(float x, float y, int colour, int align, string& text) {
    if (!CanDraw()) return;
    // x is the left edge by default, the centre of the text for align 1 and its right edge for
    // align 2. With x at 200 and a text 80 wide, drawing starts at 200, 160 or 120.
    if (align == 1) x -= float(ui::GetTextWidth(text.c_str()) / 2);
    if (align == 2) x -= float(ui::GetTextWidth(text.c_str()));
    ui::DrawText12(x, y, text.c_str(), uint32_t(colour));
}

// ---- rooms, tools and pages

void ToRoom(string& name) {
    // RoomIndexOfScriptName answers 0 for a name it does not know, so such a name leads to room 0.
    // The pass that follows lets the loop run once in the new room before the script goes on.
    ui::SwitchRoom(RoomIndexOfScriptName(name));
    RunMainLoopPasses(1);
}
bool IsInRoom(string& name) {
    // Asked of the current room: the tools' identifiers ("VOX_SCULPT_TOOL",
    // "RetopoTool" ...) never equal a room name, so a comparison with them
    // would answer false in every room.
    const char* key = RoomKeyOfScriptName(name);
    // An unknown name has an empty key and is answered here. Going through the index instead would
    // take it for room 0.
    if (!*key) return false;
    const int room = ui::FindRoomIndex(key);
    return room >= 0 && room == ui::CurrentRoom();
}
string GetCurrentToolID() { return GetActiveToolCommandName(); }
// The whole text must match, including "::" and the mode when the tool has one, so a tool's bare
// name does not match while one of its modes is named.
bool IsInTool(string& id) { return id == GetActiveToolCommandName(); }
void backSteps(int steps) { StartMenuBack(steps); }
void backOne() { StartMenuBack(1); }
void open(const string& text) { OpenSceneOrPage(text); }
void recentqx() { OpenRecentScene(); }

// ---- imports

void pppPath(const string& p) { ImportForPainting(PaintImport::PerPixel, p); }
// An empty path is the request for the import dialog. A script that passes an empty text to the
// form with a path therefore gets the dialog as well.
void ppp() { ImportForPainting(PaintImport::PerPixel, string()); }
void mvPath(const string& p) { ImportForPainting(PaintImport::MicroVertex, p); }
void mv() { ImportForPainting(PaintImport::MicroVertex, string()); }
void ptexPath(const string& p) { ImportForPainting(PaintImport::Ptex, p); }
void ptex() { ImportForPainting(PaintImport::Ptex, string()); }
void imagemesh() { ui::ImportImageAsMesh(); }
void refmeshPath(const string& p) { ImportForPainting(PaintImport::Reference, p); }
void refmesh() { ImportForPainting(PaintImport::Reference, string()); }
void vertexpaintPath(const string&) { ui::ImportForVertexPainting(); }
void vertexpaint() { ui::ImportForVertexPainting(); }
void autopoPath(const string& p) {
    if (p.empty())
        ui::ImportForAutoRetopo();
    else
        voxel::AutoRetopoFromFile(p.c_str());
}
void autopo() { ui::ImportForAutoRetopo(); }
// A plain, case-sensitive search for parts of words: "voxels" turns the first choice on, "shell"
// the second, and a text with both turns on both. The empty text from repair() leaves both off.
void repairText(const string& t) { RepairImport(t.find("vox") != string::npos, t.find("shell") != string::npos); }
void repair() { repairText(string()); }

// ---- voxel tool commands

void vox() {
    StartNewVoxelVolume();
    RunMainLoopPasses(1);
}
void AddNewVolume(string& name) {
    voxel::GetVoxelTool().AddNewVolume();
    if (name.empty()) return;
    // The tree entry and the volume each hold a name of their own, so both are set, as in
    // RenameCurVolume. The name goes to whatever is current after AddNewVolume.
    if (voxel::VoxTreeBranch* b = voxel::CurrentVoxTreeBranch()) b->Name.Set(name.c_str());
    if (voxel::CurrentVolume) voxel::CurrentVolume->name.Set(name.c_str());
}
void surf() { AllVisibleVolumesToSurface(); }
void cursurf() { CurrentVolumeToSurface(); }
void voxelize() {
    voxel::VoxTreeBranch* b = voxel::CurrentVoxTreeBranch();
    if (!b) return;
    // VoxSurf states the wanted representation and SyncSurfaceMode brings the volume in line with
    // it, so the flag has to be set first.
    b->VoxSurf = false;
    voxel::SyncSurfaceMode(b);
}
void activate(const string& name) { ActivateVoxelModeByName(name.c_str()); }
void bass() { SelectVoxelMode(25); }
void undercut() { SelectVoxelMode(26); }
void retopo() { paint::ActivateToolByName("RetopoTool"); }
void retopopen() { RetopoPenImport(); }
void uv() {
    paint::ActivateToolByName("uv_mapper_tool");
    RunMainLoopPasses(1);
}
void mergeoptText(const string& t) {
    // Starting from the defaults means that an option the text leaves out does not keep its value
    // from an earlier call.
    ResetMergeOptions();
    auto has = [&t](const char* w) { return t.find(w) != string::npos; };
    // The script's word and the setting have opposite senses: voxelize=true clears
    // MergeWithoutVoxelizing. The words must appear exactly so, brackets included and without
    // spaces; where a text holds both forms, the later test, for false, wins.
    if (has("[voxelize=true]")) voxel::MergeWithoutVoxelizing = false;
    if (has("[voxelize=false]")) voxel::MergeWithoutVoxelizing = true;
    if (has("[separate=true]")) voxel::MergeToSeparateVolumes = true;
    if (has("[separate=false]")) voxel::MergeToSeparateVolumes = false;
    if (has("[respectneg=true]")) voxel::RespectNegativeVolumes = true;
    if (has("[respectneg=false]")) voxel::RespectNegativeVolumes = false;
    if (has("[as_skin=true]")) voxel::MergeAsSkin = true;
    if (has("[as_skin=false]")) voxel::MergeAsSkin = false;
    const size_t skin = t.find("[skin=");
    if (skin != string::npos) {
        // 6 is the length of "[skin=", so for "[skin=2.5]" parsing starts at "2.5]". The number
        // sets the inner thickness and the outer one becomes 0; MergeAsSkin is left to its own
        // option.
        voxel::InSkinThickness = comms::ParseFloat(t.c_str() + skin + 6);
        voxel::OutSkinThickness = 0;
    }
}
void mergeopt() { ResetMergeOptions(); }
void mergePath(const string& p) { MergeFile(p); }
void merge() { MergeFile(string()); }
void prim(const string& word) { SelectPrimitiveShape(word); }
void sphere5(float x, float y, float z, float r, int flag) { SphereAt(x, y, z, r, flag != 0); }
void cube(float x, float y, float z, float sx, float sy, float sz, int flag) {
    voxel::VolumeObject* v = voxel::CurrentVolume;
    if (!v) return;
    comms::cMat4 m;
    m.SetIdentity();
    // Half sizes go on the diagonal and the centre into the fourth row, so a box from -1 to 1 ends
    // up sx by sy by sz around (x, y, z). A size of 10 at x = 50 spans 45 to 55.
    m.At(0, 0) = sx / 2;
    m.At(1, 1) = sy / 2;
    m.At(2, 2) = sz / 2;
    m.At(3, 0) = x;
    m.At(3, 1) = y;
    m.At(3, 2) = z;
    // The whole part of each size plus two is passed along: 10.7 gives 12.
    voxel::MergeBoxIntoVolume(v, int(sx) + 2, int(sy) + 2, int(sz) + 2, m, flag != 0);
}
// The short form of the script's sphere: centred on the origin and never subtracting.
void sphere1(float r) { SphereAt(0, 0, 0, r, false); }
void apply() { ApplyActiveTool(); }
void mapply() { ApplyActiveToolAlternate(); }
void ApplyAndKeepScale() {
    // The old count is put back rather than decremented, so it ends as it began even if the apply
    // command changes it.
    const int saved = voxel::KeepScaleCount;
    ++voxel::KeepScaleCount;
    ApplyActiveTool();
    voxel::KeepScaleCount = saved;
}

// ---- volumes

std::vector<voxel::VoxTreeBranch*> VolumeEntries(bool visibleOnly) {
    // Lists the branches that carry a volume, parents before children. The walk keeps its own
    // stack, so the depth of the tree does not use up the call stack.
    std::vector<voxel::VoxTreeBranch*> out;
    std::vector<voxel::VoxTreeBranch*> stack{&voxel::VoxLayerTree};
    while (!stack.empty()) {
        voxel::VoxTreeBranch* b = stack.back();
        stack.pop_back();
        // Leaving out a hidden branch leaves out everything below it, so a visible volume under a
        // hidden parent is not listed.
        if (visibleOnly && !b->Visible) continue;
        if (b->volume) out.push_back(b);
        // Children are pushed last to first because the stack hands back the newest first. For
        // children A and B, A and all of its descendants come out before B, which is the tree's
        // own order.
        for (int i = b->ChildObjects.Count() - 1; i >= 0; --i)
            if (b->ChildObjects[i]) stack.push_back(b->ChildObjects[i]);
    }
    return out;
}
bool IsSurface() { return voxel::CurrentVolume && voxel::CurrentVolume->surfaceMode; }
string GetCurVolume() {
    voxel::VoxTreeBranch* b = voxel::CurrentVoxTreeBranch();
    return b ? b->Name.c_str() : "";
}
bool SetCurVolume(string& name) {
    // Hidden volumes are searched too. When several share the name, the first in tree order
    // becomes current.
    for (voxel::VoxTreeBranch* b : VolumeEntries(false))
        if (name == b->Name.c_str()) {
            voxel::SetCurrentBranch(b, false);
            return true;
        }
    return false;
}
void SelectFirstVolume(bool visibleOnly) {
    const std::vector<voxel::VoxTreeBranch*> list = VolumeEntries(visibleOnly);
    if (!list.empty()) voxel::SetCurrentBranch(list.front(), false);
}
bool SelectNextVolume(bool visibleOnly) {
    const std::vector<voxel::VoxTreeBranch*> list = VolumeEntries(visibleOnly);
    voxel::VoxTreeBranch* current = voxel::CurrentVoxTreeBranch();
    // There is no wrap from the last volume to the first: false ends a script's loop that began
    // with SelectFirstVolume. False also comes when the current branch is not in the list, for
    // instance a hidden one with visibleOnly. Writing i + 1 < size keeps an empty list from
    // underflowing.
    for (size_t i = 0; i + 1 < list.size(); ++i)
        if (list[i] == current) {
            voxel::SetCurrentBranch(list[i + 1], false);
            return true;
        }
    return false;
}
bool IsInCache() { return voxel::CurrentVolume && voxel::CurrentVolume->inCache; }
void ToCache() {
    // A volume already in the cache is left alone, so a script may call this repeatedly.
    if (voxel::CurrentVolume && !voxel::CurrentVolume->inCache) voxel::CacheVolume(voxel::CurrentVolume);
}
void FromCache() {
    if (voxel::CurrentVolume && voxel::CurrentVolume->inCache) voxel::RestoreVolumeKeepingEdits(voxel::CurrentVolume);
}
void RenameCurVolume(string& name) {
    if (!voxel::CurrentVolume) return;
    if (voxel::VoxTreeBranch* b = voxel::CurrentVoxTreeBranch()) b->Name.Set(name.c_str());
    voxel::CurrentVolume->name.Set(name.c_str());
}
void SetCurVolumeMode(bool toSurface, bool /*silent*/) {
    voxel::VolumeObject* v = voxel::CurrentVolume;
    if (!v) return;
    const bool inSurface = v->surfaceMode != 0;
    // Nothing is done when the mode is already the wanted one, nor for a cached volume in surface
    // mode.
    if (inSurface == toSurface || (inSurface && v->inCache)) return;
    voxel::VoxTreeBranch* b = voxel::CurrentVoxTreeBranch();
    if (!b) return;
    // A script is asked nothing: a surface cache gives its colours back to
    // the cells at the current scan depth and is dropped before the switch.
    if (toSurface && v->surfaceCache) {
        // The distance must be set before the drop, as the cache is gone after it.
        v->surfaceCache->probeDistance = voxel::BakeLen::ScanRayDepth;
        v->DropSurfaceCache();
    }
    // Leaving surface mode from a script converts every cell mesh, moved or
    // not; the branch's representation switch also keeps a mode of each kind
    // for the tool to go back to.
    b->VoxSurf = toSurface;
    // The modes are known to differ by now, so the second argument is true exactly when surface
    // mode is being left.
    voxel::SyncSurfaceMode(b, !toSurface);
}
int GetCurVolumePolycount() {
    voxel::VolumeObject* v = voxel::CurrentVolume;
    if (!v) return 0;
    // Summed in 64 bits, since the indices of all cells together can pass the int range before the
    // division. Three indices make one triangle: 36 count as 12.
    int64_t indices = 0;
    voxel::VolumeObject::CellTable::Iterator it;
    v->cells.Begin(it);
    // A null slot pointer ends the walk, whereas a slot may itself hold a null cell or a cell
    // without a mesh; those add nothing.
    while (voxel::VoxelCell** slot = v->cells.NextValue(it))
        if (*slot && (*slot)->mesh) indices += (*slot)->mesh->indices.Count();
    return int(indices / 3);
}
// Empty means that no cell mesh has a triangle, which is also the answer without a current volume.
// Each call walks all cells.
bool CurVolumeIsEmpty() { return GetCurVolumePolycount() == 0; }

// ---- the registration list, in its order

struct Declaration {
    // The signature as scripts see it. The engine passes arguments by this text alone and the C++
    // compiler does not compare it with the function, so parameters and return type must be
    // changed in both places together.
    const char* text;
    asSFuncPtr function;
};

#define F(f) asFUNCTION(f)
// Two entries may share a script name when their parameters differ, as with back(int) and back();
// the engine picks by the arguments.
const std::vector<Declaration>& Declarations() {
    static const std::vector<Declaration> list = {
        {"void ModalDialog(const string &in,const string &in)", F(ModalDialog)},
        {"bool ModalDialogOkCancel(const string &in,const string &in)", F(ModalDialogOkCancel)},
        {"bool ModalDialogYesNo(const string &in,const string &in)", F(ModalDialogYesNo)},
        {"void cmd(const string &in)", F(cmd)},
        {"void PressInNextModalDialogs(int ButtonIndex)", F(PressInNextModalDialogs)},
        {"void SetModalDialogCallback(string &in)", F(SetModalDialogCallbackFn)},
        {"void RemoveModalDialogCallbacks()", F(RemoveModalDialogCallbacksFn)},
        {"bool GetCurrentDialog(string &out,string &out)", F(GetCurrentDialog)},
        {"void ShowFloatingMessage(string &in,float)", F(ShowFloatingMessage)},
        {"bool OpenDialog(string &in,string &out)", F(OpenDialog)},
        {"bool SaveDialog(string &in,string &out)", F(SaveDialog)},
        {"void SetFileForFileDialogs(string &in)", F(SetFileForFileDialogs)},
        {"string RemoveFilePath(string &in)", F(RemoveFilePath)},
        {"string RemoveExtension(string &in)", F(RemoveExtension)},
        {"string EnsureAbsolutePth(string &in)", F(EnsureAbsolutePth)},
        {"string GetFilePath(string &in)", F(GetFilePath)},
        {"string GetFileExtension(string &in)", F(GetFileExtension)},
        {"string GetFileName(string &in)", F(GetFileName)},
        {"bool CheckIfExists(string &in)", F(CheckIfExists)},
        {"void CreatePath(string &in)", F(CreatePath)},
        {"void ForEachFileInFolder(string &in,string &in,string &in)", F(ForEachFileInFolder)},
        {"bool GetBoolField(const string &in)", F(GetBoolField)},
        {"bool SetBoolField(const string &in,bool val)", F(SetBoolField)},
        {"float GetSliderValue(const string &in)", F(GetSliderValue)},
        {"bool SetSliderValue(const string &in,float val)", F(SetSliderValue)},
        {"float GetEditBoxValue(const string &in)", F(GetEditBoxValue)},
        {"bool GetEditBoxValue(const string &in,string &out)", F(GetEditBoxText)},
        {"bool SetEditBoxValue(const string &in,float)", F(SetEditBoxValue)},
        {"bool SetEditBoxValue(const string &in,const string &in)", F(SetEditBoxText)},
        {"void ToRoom(string &in)", F(ToRoom)},
        {"bool IsInRoom(string &in)", F(IsInRoom)},
        {"void AddNewVolume(string &in)", F(AddNewVolume)},
        {"void Step(int steps)", F(Step)},
        {"void back(int steps)", F(backSteps)},
        {"void back()", F(backOne)},
        {"void open(const string &in)", F(open)},
        {"void ppp(const string &in)", F(pppPath)},
        {"void ppp()", F(ppp)},
        {"void mv(const string &in)", F(mvPath)},
        {"void mv()", F(mv)},
        {"void ptex(const string &in)", F(ptexPath)},
        {"void ptex()", F(ptex)},
        {"void imagemesh()", F(imagemesh)},
        {"void refmesh(const string &in)", F(refmeshPath)},
        {"void refmesh()", F(refmesh)},
        {"void vertexpaint(const string &in)", F(vertexpaintPath)},
        {"void vertexpaint()", F(vertexpaint)},
        {"void autopo(const string &in)", F(autopoPath)},
        {"void autopo()", F(autopo)},
        {"void repair(const string &in)", F(repairText)},
        {"void repair()", F(repair)},
        {"void bass()", F(bass)},
        {"void undercut()", F(undercut)},
        {"void activate(const string &in)", F(activate)},
        {"void retopo()", F(retopo)},
        {"void retopopen()", F(retopopen)},
        {"void mergeopt(const string &in)", F(mergeoptText)},
        {"void mergeopt()", F(mergeopt)},
        {"void merge(const string &in)", F(mergePath)},
        {"void merge()", F(merge)},
        {"void prim(const string &in)", F(prim)},
        {"void sphere(float,float,float,float,int)", F(sphere5)},
        {"void cube(float,float,float,float,float,float,int)", F(cube)},
        {"void sphere(float)", F(sphere1)},
        {"void uv()", F(uv)},
        {"void vox()", F(vox)},
        {"void surf()", F(surf)},
        {"void cursurf()", F(cursurf)},
        {"void voxelize()", F(voxelize)},
        {"void apply()", F(apply)},
        {"void mapply()", F(mapply)},
        {"int GetLastButtonIndex()", F(app::GetLastButtonIndex)},
        {"bool FileDialogCancelPressed()", F(FileDialogCancelPressed)},
        {"void recentqx()", F(recentqx)},
        {"bool WasRecentlyPressed(string &in,float)", F(WasRecentlyPressed)},
        {"bool WasRecentlyRMBPressed(string &in,float)", F(WasRecentlyRMBPressed)},
        {"bool IsInTool(string &in)", F(IsInTool)},
        {"string GetCurrentToolID()", F(GetCurrentToolID)},
        {"float GetTimeSinceStart()", F(GetTimeSinceStart)},
        {"int GetScreenWidth()", F(GetScreenWidth)},
        {"int GetScreenHeight()", F(GetScreenHeight)},
        {"int GetWorkAreaTop()", F(GetWorkAreaTop)},
        {"int GetWorkAreaLeft()", F(GetWorkAreaLeft)},
        {"int GetWorkAreaWidth()", F(GetWorkAreaWidth)},
        {"int GetWorkAreaHeight()", F(GetWorkAreaHeight)},
        {"void DrawScreenLine(float,float,float,float,int,int)", F(DrawScreenLine)},
        {"void DrawScreenFrame(float,float,float,float,int)", F(DrawScreenFrame)},
        {"void DrawScreenRect(float,float,float,float,int)", F(DrawScreenRect)},
        {"void DrawScreenCircle(float,float,float)", F(DrawScreenCircle)},
        {"void DrawTextOnScreen(float,float,int,int,string &in)", F(DrawTextOnScreen)},
        {"void HighlightUIElement(string &in,float)", F(HighlightUIElement)},
        {"bool IsSurface()", F(IsSurface)},
        {"string GetCurVolume()", F(GetCurVolume)},
        {"bool SetCurVolume(string &in)", F(SetCurVolume)},
        {"void SelectFirstVolume(bool)", F(SelectFirstVolume)},
        {"bool SelectNextVolume(bool)", F(SelectNextVolume)},
        {"bool IsInCache()", F(IsInCache)},
        {"void ToCache()", F(ToCache)},
        {"void FromCache()", F(FromCache)},
        {"void RenameCurVolume(string &in)", F(RenameCurVolume)},
        {"void SetCurVolumeMode(bool Surf,bool Silent)", F(SetCurVolumeMode)},
        {"void ApplyAndKeepScale()", F(ApplyAndKeepScale)},
        {"bool CurVolumeIsEmpty()", F(CurVolumeIsEmpty)},
        {"int GetCurVolumePolycount()", F(GetCurVolumePolycount)},
    };
    return list;
}
#undef F

}  // namespace

void RegisterApplicationScriptFunctions(asIScriptEngine* engine) {
    // The declarations use the type string, so it must already be registered with the engine when
    // this runs. asCALL_CDECL fits because every entry is a plain function, not a method.
    for (const Declaration& d : Declarations()) engine->RegisterGlobalFunction(d.text, d.function, asCALL_CDECL);
}

void DrawScriptHighlights() {
    std::vector<ScriptHighlight>& list = Highlights();
    if (list.empty()) return;
    // Without a renderer the loop still runs, so expired highlights leave the list even when
    // nothing can be drawn.
    const bool draw = CanDraw();
    if (draw) {
        comms::RenderSystem::ResetShaderOverride();
        comms::RenderSystem::SetDepthTest(false);
    }
    const uint32_t now = ui::g_widgetTicks();
    for (size_t i = 0; i < list.size();) {
        const ScriptHighlight& h = list[i];
        // Unsigned subtraction, so the age stays right when the tick counter wraps.
        const uint32_t age = now - h.start;
        if (age > h.duration) {
            // Erasing moves the next entry to index i, so i is not advanced. h no longer refers to
            // this entry afterwards, hence the immediate continue.
            list.erase(list.begin() + long(i));
            continue;
        }
        // A cosine moved into the range 0 to 1. With a period of 150 the frame starts at colourA
        // (t = 1), reaches colourB after about 471 ticks (150 times pi) and is back after about
        // 942, so period is not the length of a full cycle.
        const float t = h.period ? std::cos(float(age) / float(h.period)) * 0.5f + 0.5f : 1.0f;
        float a[4], b[4], c[4];
        paint::UnpackColor(h.colourA, a);
        paint::UnpackColor(h.colourB, b);
        // Blended channel by channel, since mixing the packed numbers would carry from one channel
        // into the next. For 0xFFFF0000 and 0x30FF0000 only the alpha moves, between 255 and 48,
        // and the red stays full.
        for (int k = 0; k < 4; ++k) c[k] = a[k] * t + b[k] * (1 - t);
        if (draw) {
            ui::DrawRectFrame(h.rect, 0, paint::PackColor(c));
            FlushScreen();
        }
        ++i;
    }
}

}  // namespace script
