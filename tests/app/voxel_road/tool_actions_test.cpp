// Every tool of the Voxels room tried once on the start sphere with its
// defaults, in the real program and through its own event path, as a user
// learning the program does: the tool's button in the tool column clicked,
// the tool's own action performed (a drag, a click, an area drawn), the
// picture read back. A tool that changes the volume shows it where the action
// was (unless it works on relief a smooth sphere has not got) and records
// exactly one undo step, which Ctrl+Z takes back to the picture before; a
// tool whose action changes nothing records nothing, so that Ctrl+Z never
// takes back more than the user did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/file/undo_store.h"
#include "tests/app/road/road_driver.h"
#include "tests/app/voxel_road/shown_widgets.h"
#include "tests/support/modal_answers.h"
#include "ui/kit/hints.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "ui/options/file_dialogs.h"
#include "ui/panels/panels.h"
#include "ui/panels/tools_panel.h"
#include "script/commands.h"
#include "voxel/core/volume.h"
#include "voxel/data/cursor_point.h"
#include "voxel/settings/extension.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/placers.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using road::Key;
using road::kVkControl;
using road::Post;
using road::Script;
using road::Shot;

bool Sculpting() {
    return paint::GetActiveTool() == static_cast<paint::BasicTool*>(&voxel::GetVoxelTool()) && voxel::CurrentVolume &&
           voxel::CurrentVolume->blockMeshes.NodesInUse() > 0;
}

std::string CurrentToolKey() { return voxel_road::CurrentToolKeyIn(voxel::VoxelModeList()); }

using voxel_road::CollectShown;

// The tool's own action: a drag across the sphere, a click on it, a closed
// loop drawn on it, Enter pressed with the pointer over it (the tools that
// apply what they show), a button of the tool's panel clicked, a marker
// painted by a drag and then a button of the panel clicked (the picture
// before is the marked one: the marker is a step of its own).
// A closed loop drawn and then Enter pressed: the loop takes up a copy that
// waits to be placed (the picture before is the one with the copy waiting:
// the loop changes no volume), Enter places it.
// A drag that draws what Enter then builds in (the drag is a step of its
// own: the picture before is the one with the drawing), Enter with the
// pointer over the sphere's middle.
enum class Action { Drag, Click, Loop, Enter, Button, MarkThenButton, LoopThenEnter, DragThenEnter };

// What the action does to the start sphere: a change that shows along the
// path; a change of the whole volume (it moves, turns, scales or is copied);
// a change too fine to see on a smooth surface (the tool works on relief);
// a new layer that lies on the volume (an instance: the picture stays as it
// was); matter added round the whole volume (a primitive larger than the
// sphere: its outline grows, its middle looks as it did); nothing at all.
// A copy placed where it was taken up: one step, the picture as it was.
enum class Expect { Shows, Whole, Subtle, Layer, Outline, Nothing, InPlace };

struct Row {
    const char* key;  // the mode list's key of the tool
    Action action;
    Expect expect;
    const char* button = nullptr;  // Action::Button, MarkThenButton: the name of the panel's button
    const char* shows = nullptr;   // a word the message line shows during the action
    // The way back that the tool's hint names: an item of the Voxels menu
    // (which records a step of its own); Ctrl+Z otherwise.
    const char* menuBack = nullptr;
    // Pixels of the undone picture that may differ from the one before: a
    // preview that passes through itself (the array's full bend with the
    // pivot in the volume's middle) has sheets that coincide at its seam,
    // where either may win the depth test from one drawing to the next.
    int undoneSlack = 0;
    // Pixels of the redone picture that may differ from the one after the
    // action.
    int redoneSlack = 0;
    // The action writes a group of steps that one Ctrl+Z takes back whole.
    bool grouped = false;
    // The tool current after the action (the tool the action goes on to, or
    // the row's own); Ctrl+Z gives the row's tool back.
    const char* toolAfter = nullptr;
    // The undo files the action's one step takes: a step made of several
    // (taken back and given back together) adds the marker that joins them.
    int files = 1;
    // A drag that begins this many tenths of the radius left of the middle
    // (0: at the middle) and ends where the others do: the change shows
    // along its first part, left of the middle, too.
    int fromLeft = 0;
    // Ctrl+Z and Ctrl+Y give back the whole window as before and after the
    // action, the panels as well as the view.
    bool wholeWindow = false;
    // The action recorded nothing and Ctrl+Z and Ctrl+Y are pressed all the
    // same: Ctrl+Z takes back the step before, the start sphere itself (the
    // view goes empty), and Ctrl+Y gives it back with the tool still current.
    bool sphereTakenBack = false;
    // What the action does to the volume's matter, measured on its samples:
    // +1 lays matter on (more than a tenth of the pen's ball), -1 takes it
    // away, 0 unchecked. Ctrl+Z gives back the matter before, Ctrl+Y the
    // matter after.
    int matter = 0;
    // The matter taken goes into hiding, not away: the volume's hidden
    // companion gains what the shown volume loses.
    bool hides = false;
};

using voxel_road::Shown;

// The row as the test's name shows it.
void PrintTo(const Row& row, std::ostream* out) { *out << row.key; }

// The name of a row's test: the tool's key, and how its drag begins when
// not at the middle.
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    return std::string(info.param.key) + (info.param.fromLeft > 0 ? "_FromTheLeft" : "") +
           (info.param.action == Action::DragThenEnter ? "_ThenEnter" : "");
}

// What one row saw.
struct Seen {
    bool selected = false;
    int stepsBefore = -1, stepsAfter = -1, stepsUndone = -1;
    int stepsRedone = -1;
    int near = 0, far = 0, undoneDiffer = -1, redoneDiffer = -1;
    int nearStart = 0;  // a drag from the left: columns changed left of the middle
    std::string message;  // the message line's text seen last during the action
    int layersBefore = -1, layersAfter = -1, layersUndone = -1;
    bool columnShown = false;  // the tool's entry in the tool column after the action
    std::string buttonText;    // Action::Button: the label the panel's button shows
    std::string toolAfter, toolUndone, toolRedone;
    // How far the rows of the tool's parameters panel reached below its
    // frame as the tool was chosen and after Ctrl+Z.
    int rowsOutBefore = 0, rowsOutUndone = 0;
    // Row::wholeWindow: pixels of the window that differ between the
    // pictures with the panels before the action and after Ctrl+Z, and
    // after the action and after Ctrl+Y.
    int undonePanels = -1, redonePanels = -1;
    // Action::LoopThenEnter: samples of the loop's area that the copy
    // waiting again after Ctrl+Y changes while the pointer rests elsewhere
    // over the sphere, and the samples taken.
    int waitingShown = 0, waitingSamples = 0;
    // The current volume's matter (lattice units cubed, from its samples)
    // and its hidden companion's, before and after the action, after Ctrl+Z
    // and after Ctrl+Y.
    double matter[4] = {0, 0, 0, 0}, hidden[4] = {0, 0, 0, 0};
};

// A volume's matter from its samples: the sum of the densities of the
// lattice points its cells own (the samples on a cell's upper faces belong
// to its neighbours).
double MatterOf(const voxel::VolumeObject* v) {
    if (!v) return 0;
    double m = 0;
    voxel::ForEachVolumeCell(*const_cast<voxel::VolumeObject*>(v), [&](voxel::VoxelCell* c, int32_t, int32_t, int32_t) {
        const int n = c->samplesPerEdge;
        for (int k = 0; k + 1 < n; ++k)
            for (int j = 0; j + 1 < n; ++j)
                for (int i = 0; i + 1 < n; ++i) m += c->SampleAt(i + n * (j + n * k)) / 65535.0;
    });
    return m;
}
void TakeMatter(Seen& seen, int at) {
    const voxel::VolumeObject* v = voxel::CurrentVolume;
    seen.matter[at] = MatterOf(v);
    seen.hidden[at] = v ? MatterOf(v->hiddenCompanion) : 0;
}

// The label a widget shows: its own text, else the first text of its
// children.
std::string ShownText(const ui::BaseWidget* w) {
    if (!w) return {};
    const uint32_t type = w->GetWidgetTypeId();
    if ((type == ui::kTypeTextWidget || type == ui::kTypeFrameWidget) &&
        !static_cast<const ui::TextWidget*>(w)->Text.empty())
        return static_cast<const ui::TextWidget*>(w)->Text;
    for (const ui::BaseWidget* c : w->Children) {
        const std::string t = ShownText(c);
        if (!t.empty()) return t;
    }
    return {};
}

// The layers of the volume tree.
int LayerCount() {
    DynArray<voxel::VoxTreeBranch*> list;
    voxel::CollectBranches(&voxel::VoxLayerTree, list);
    return list.Count();
}

// The text of the message line while it is shown.
std::string MessageLine() {
    ui::BaseWidget* top = ui::MainPanelRoot();
    ui::BaseWidget* box = top ? top->FindChild("MessageBox", false) : nullptr;
    if (!box || !box->IsVisible() || box->GetWidgetTypeId() != ui::kTypeFrameWidget) return {};
    return static_cast<ui::FrameWidget*>(box)->Text;
}

// Ctrl with the key, pressed only when the row's action recorded a step (or
// always): a tool that recorded nothing leaves nothing to take back or bring
// back (Ctrl+Z would take back the step before it, the start sphere).
void ChordIfRecorded(Script& script, const Seen& seen, int key, bool always = false) {
    const Seen* s = &seen;
    script.Do([s, key, always] {
        if (!always && s->stepsAfter == s->stepsBefore) return;
        Key(win32::WM_KEYDOWN, kVkControl);
        Key(win32::WM_KEYDOWN, key);
    });
    script.Do([key] {
        Key(win32::WM_KEYUP, key);
        Key(win32::WM_KEYUP, kVkControl);
    });
}

// Until the undo store's cursor has left where it stood (or Ctrl+Z or Ctrl+Y
// has found nothing to do for a good while).
void WaitForTheCursorToLeave(Script& script, const int& stood) {
    script.Until([&stood, frames = 0]() mutable { return scene::UndoStore().cursor != stood || ++frames > 300; });
}

// A grid line through the surface may win its depth test at a pixel or two
// of one drawing and not of the next: pixels a comparison of two drawings of
// the same volume allows.
constexpr int kDepthTiePixels = 4;

// The pixels of the sphere's square (nine tenths of the radius round its
// middle) that differ between the pictures by more than the tolerance.
int Differing(const Shot& a, const Shot& b, float cx, float cy, int radius, int tolerance) {
    int n = 0;
    for (int py = int(cy) - radius * 9 / 10; py <= int(cy) + radius * 9 / 10; ++py)
        for (int px = int(cx) - radius * 9 / 10; px <= int(cx) + radius * 9 / 10; ++px)
            if (Shot::Distance(a.At(px, py), b.At(px, py)) > tolerance) ++n;
    return n;
}

// The rows of the status line along the window's bottom.
constexpr int kStatusLineRows = 20;

// Pixels of the window above its status line (whose memory figures change by
// themselves) differing by more than the tolerance.
int DifferingAboveTheStatusLine(const Shot& a, const Shot& b, int tolerance) {
    int n = 0;
    for (int py = 0; py < a.height - kStatusLineRows && py < b.height; ++py)
        for (int px = 0; px < int(a.image.width) && px < int(b.image.width); ++px)
            if (Shot::Distance(a.At(px, py), b.At(px, py)) > tolerance) ++n;
    return n;
}

// The pixels of Differing that lie in the area LoopAround draws (its rim
// a little widened for the ragged edge of the matter it takes up).
int DifferingInTheLoop(const Shot& a, const Shot& b, float cx, float cy, int radius, int tolerance) {
    const float mx = cx + radius * 0.05f, r = radius * 0.3f;
    int n = 0;
    for (int py = int(cy - r); py <= int(cy + r); ++py)
        for (int px = int(mx - r); px <= int(mx + r); ++px)
            if ((px - mx) * (px - mx) + (py - cy) * (py - cy) <= r * r &&
                Shot::Distance(a.At(px, py), b.At(px, py)) > tolerance)
                ++n;
    return n;
}

// With QUIL_ROAD_SHOTS set to a folder, the row's pictures go there as PPM
// files, to look at a failing row.
void Dump(const Shot& shot, const std::string& key, const char* what) {
    const char* folder = std::getenv("QUIL_ROAD_SHOTS");
    if (!folder || shot.bytes < 3) return;
    std::FILE* f = std::fopen((std::string(folder) + "/" + key + "-" + what + ".ppm").c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6 %d %d 255\n", int(shot.image.width), shot.height);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < int(shot.image.width); ++x) std::fwrite(shot.At(x, y), 1, 3, f);
    std::fclose(f);
}

// One run of the program on a fresh start sphere: the rows' tools one after
// the other, each chosen, acted with, checked and undone.
// The tool's button clicked: the first entry of the column with its text (a
// text that names two modes names the voxel one first), until the tool is
// current.
void ChooseTool(Script& script, const std::string& key) {
    road::ClickUntil(
        script, [key] { return Shown(ui::ModeEntryName(ui::CurrentRoom(), ui::GetLocalizedText(key.c_str()))); },
        [] { return true; }, [key] { return CurrentToolKey() == key; });
}

// The room's tool parameters panel is on the screen (a panel made anew
// replaces the old one, which may linger marked dead for a frame).
bool ParamsPanelShown() {
    const std::string name = "TOOL_PARAM" + std::to_string(ui::CurrentRoom());
    std::vector<ui::BaseWidget*> found;
    for (ui::BaseWidget* root : ui::TopLevelWidgets()) CollectShown(root, name, found);
    return !found.empty();
}

// The lowest bottom edge of the shown rows below w (its leaves: buttons,
// boxes, labels), in screen pixels.
float LowestRow(const ui::BaseWidget* w) {
    float lowest = -1e9f;
    for (const ui::BaseWidget* c : w->Children) {
        if (!c || c->Dead || !c->IsVisible() || c->GetWidgetTypeId() == ui::kTypeVScroller) continue;
        lowest = std::max(lowest, c->Children.empty() ? c->ScreenY + c->Height : LowestRow(c));
    }
    return lowest;
}

// How far the rows of the room's tool parameters panel reach below the
// panel's frame, in pixels (0 or less: the frame holds them all).
int RowsBelowThePanel() {
    const std::string name = "TOOL_PARAM" + std::to_string(ui::CurrentRoom());
    std::vector<ui::BaseWidget*> found;
    for (ui::BaseWidget* root : ui::TopLevelWidgets()) CollectShown(root, name, found);
    if (found.empty()) return 0;
    ui::BaseWidget* header = ui::FindDockableHeader(found.front()->GetParentWidget());
    const ui::BaseWidget* frame = header ? header : found.front();
    return int(std::ceil(LowestRow(found.front()) - (frame->ScreenY + frame->Height)));
}

class ToolRun : public road::ProgramRun {
protected:
    // On the "Voxel sculpting" sphere, with surface turned into a surface
    // first (its surface box in the Volume layers panel clicked).
    void ActOnTheStartSphere(const std::vector<Row>& rows, bool surface = false);
    // The tools' strokes taken one move a frame and in bunches of moves.
    void TakeStrokesInSlowFrames(const std::vector<const char*>& toolKeys);
    // The window as large as the display, so that the tool column shows every
    // tool and floating panels stay clear of the view's middle.
    bool WindowAsLargeAsTheDisplay() {
        std::FILE* window = std::fopen((user + "/window.txt").c_str(), "wb");
        if (!window) return false;
        std::fputs("0 0 1280 1024 0", window);
        return std::fclose(window) == 0;
    }
};

// The start menu's "Voxel sculpting" tile clicked until its sphere is there.
void StartSculpting(Script& script) {
    road::ClickUntil(
        script, [] { return script::FindWidgetByName("$START_MENU_VOX_SCULPT_TOOL"); },
        [&script] { return script.frames > 10 && !ui::Dialog().DialogOpen; }, [] { return Sculpting(); });
}

// A drag from the sphere's middle (or from `from` tenths of the radius left
// of it) to six tenths of the radius right of it; the message line's text
// seen during it goes to message.
void DragAcross(Script& script, const float& cx, const float& cy, const int& radius, std::string* message = nullptr,
                int from = 0) {
    script.Do([&, from] { Post(win32::WM_LBUTTONDOWN, 1, int(cx) - radius * from / 10, int(cy)); });
    for (int step = 1; step <= 12; ++step)
        script.Do([&, step, message, from] {
            Post(win32::WM_MOUSEMOVE, 1, int(cx) + radius * (6 + from) * step / 120 - radius * from / 10, int(cy));
            if (message && !MessageLine().empty()) *message = MessageLine();
        });
    script.Do([&] { Post(win32::WM_LBUTTONUP, 0, int(cx) + radius * 6 / 10, int(cy)); });
}


// A closed loop around a point right of the sphere's middle.
void LoopAround(Script& script, const float& cx, const float& cy, const int& radius) {
    script.Do([&] { Post(win32::WM_LBUTTONDOWN, 1, int(cx), int(cy)); });
    for (int step = 0; step <= 16; ++step)
        script.Do([&, step] {
            const float a = float(step) * 6.2831853f / 16;
            Post(win32::WM_MOUSEMOVE, 1, int(cx + radius * (0.3f + 0.25f * std::cos(a) - 0.25f)),
                 int(cy + radius * 0.25f * std::sin(a)));
        });
    script.Do([&] { Post(win32::WM_LBUTTONUP, 0, int(cx), int(cy)); });
}

// The mode that places a model or a copy the tool took up.
constexpr int kMergeMode = 31;

// A closed loop drawn around the point, the pointer then moved away, until
// the copy the loop took up waits to be placed (the tool has gone on to the
// merge mode).
void LoopUntilTheCopyWaits(Script& script, const float& cx, const float& cy, const int& radius, const int (&away)[2]) {
    LoopAround(script, cx, cy, radius);
    script.Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script.Until([] { return voxel::CurrentVoxMode == kMergeMode; });
}

// The pointer rests in the view's lower left corner, away from the sphere.
// The tool column lies over that corner: the hint box of the entry under the
// pointer fades in after its delay (anew after each press), so each picture
// is taken once it shows fully, or when there is none, and all show it alike.
bool HintSettled() {
    const ui::InputState& in = ui::Input();
    const ui::TooltipAnchor& a = ui::Tooltip();
    if (in.Hint.size() <= 1 || !in.TooltipMode || !a.set) return true;
    return ui::g_widgetTicks() - a.time > ui::kTooltipDelayMs + 255 + 100;
}

void ParkThePointer(Script& script, int* away) {
    script.Do([away] {
        const float* w = app::Frame().workViewport;
        away[0] = int(w[0] + 40), away[1] = int(w[1] + w[3] - 40);
        Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]);
    });
    script.Wait(6);
}

// The picture taken, and the sphere in the view's middle found in it.
void TakeAndFindTheSphere(Shot& shot, float& cx, float& cy, int& radius) {
    shot.Take();
    const float* w = app::Frame().workViewport;
    const int bounds[4] = {int(w[0]), int(w[1]), int(w[0] + w[2]), int(w[1] + w[3])};
    float r = 0;
    road::FindDisc(shot, int(w[0] + w[2] / 2), int(w[1] + w[3] / 2), bounds, cx, cy, r);
    radius = int(r);
}

// The window with its panels, taken once the interface has drawn, with the
// pointer resting on the status line, where no hint comes up; then the
// pointer goes back to `away`.
void ShotWithPanels(Script& s, road::ShotAfterInterface* late, Shot& shot, const int* away) {
    s.Do([] {
        const float* w = app::Frame().workViewport;
        Post(win32::WM_MOUSEMOVE, 0, int(w[0] + w[2] / 2), int(w[1] + w[3]) + 8);
    });
    s.Wait(3);
    s.Until([] { return ui::Input().Hint.size() <= 1; });
    s.Do([late, &shot] { late->then = [&shot] { shot.Take(); }; });
    s.Until([late] { return !late->then; });
    s.Do([away] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    s.Wait(3);
    s.Until(HintSettled);
}

void ToolRun::ActOnTheStartSphere(const std::vector<Row>& rows, bool surface) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());

    std::vector<Seen> seen(rows.size());
    int away[2] = {0, 0};
    float cx = 0, cy = 0;
    int radius = 0;
    Shot before, after, undone, redone, start, waiting;
    // The window with its panels, taken once the interface has drawn, with
    // the pointer resting on the status line, where no hint comes up.
    Shot beforeUi, afterUi, undoneUi, redoneUi;
    // Only a run that takes them adds the widget that takes them.
    bool panels = false;
    for (const Row& r : rows) panels |= r.wholeWindow;
    road::ShotAfterInterface* late = panels ? new road::ShotAfterInterface : nullptr;
    auto withPanels = [&](Script& s, Shot& shot) { ShotWithPanels(s, late, shot, away); };

    auto* script = new Script;
    if (late) script->Do([&late] { comms::AddWidget(late, 4); });
    StartSculpting(*script);
    if (surface) {
        // The volume's surface box in the Volume layers panel clicked.
        road::ClickUntil(
            *script, [] { return Shown("$VoxTreeBranch::VoxSurf"); }, [] { return true; },
            [] { return voxel::InSurfaceMode(voxel::CurrentVolume) && !ui::Dialog().DialogOpen; });
    }
    ParkThePointer(*script, away);
    script->Do([&] { TakeAndFindTheSphere(before, cx, cy, radius); });

    for (size_t i = 0; i < rows.size(); ++i) {
        const Row row = rows[i];
        ChooseTool(*script, row.key);
        script->Do([&, i] {
            seen[i].selected = CurrentToolKey() == rows[i].key;
            Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]);
        });
        script->Wait(8);
        if (row.action == Action::MarkThenButton || row.action == Action::DragThenEnter) {
            // The marker painted or the drawing drawn along the drag, its
            // own step.
            auto marked = std::make_shared<int>(-1);
            script->Do([marked] { *marked = scene::UndoStore().cursor; });
            DragAcross(*script, cx, cy, radius);
            script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
            script->Until([marked] { return scene::UndoStore().cursor == *marked + 1; });
            script->Wait(10);
        } else if (row.action == Action::LoopThenEnter) {
            // The copy waits to be placed once the tool has gone on to the
            // merge mode.
            script->Do([&] { start.Take(); });
            LoopUntilTheCopyWaits(*script, cx, cy, radius, away);
            script->Wait(10);
        }
        script->Until(HintSettled);
        if (row.wholeWindow) withPanels(*script, beforeUi);
        script->Do([&, i] {
            before.Take();
            TakeMatter(seen[i], 0);
            seen[i].rowsOutBefore = RowsBelowThePanel();
            seen[i].stepsBefore = scene::UndoStore().cursor;
            seen[i].layersBefore = LayerCount();
            const bool fromLeft = rows[i].action == Action::Drag && rows[i].fromLeft > 0;
            Post(win32::WM_MOUSEMOVE, 0, fromLeft ? int(cx) - radius * rows[i].fromLeft / 10 : int(cx), int(cy));
        });
        script->Wait(3);
        if (row.action == Action::Enter || row.action == Action::DragThenEnter) {
            // Enter with the pointer over the sphere's middle.
            script->Do([] { Key(win32::WM_KEYDOWN, win32::VK_RETURN); });
            script->Do([&, i] {
                Key(win32::WM_KEYUP, win32::VK_RETURN);
                seen[i].message = MessageLine();
            });
        } else if (row.action == Action::Button || row.action == Action::MarkThenButton) {
            script->Do([&, i, row] { seen[i].buttonText = ShownText(Shown(row.button)); });
            road::ClickUntil(
                *script, [row] { return Shown(row.button); }, [] { return true; }, [] { return true; });
        } else {
            // The action over the sphere's middle towards its right rim.
            if (row.action == Action::Drag) {
                DragAcross(*script, cx, cy, radius, &seen[i].message, row.fromLeft);
            } else if (row.action == Action::Loop) {
                LoopAround(*script, cx, cy, radius);
            } else if (row.action == Action::LoopThenEnter) {
                road::Chord(*script, {win32::VK_RETURN});
            } else {
                script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, int(cx), int(cy)); });
                script->Do([&] { Post(win32::WM_LBUTTONUP, 0, int(cx), int(cy)); });
            }
        }
        script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
        script->Wait(10);
        script->Until(HintSettled);
        script->Do([&, i] {
            after.Take();
            TakeMatter(seen[i], 1);
            seen[i].stepsAfter = scene::UndoStore().cursor;
            seen[i].toolAfter = CurrentToolKey();
            seen[i].layersAfter = LayerCount();
            seen[i].columnShown =
                Shown(ui::ModeEntryName(ui::CurrentRoom(), ui::GetLocalizedText(rows[i].key))) != nullptr;
            // Near: within half the radius of the path; far: the left rim.
            seen[i].near = road::RidgeColumns(before, after, int(cx), int(cx) + radius * 6 / 10, int(cy), radius / 4);
            if (rows[i].fromLeft > 0)
                seen[i].nearStart = road::RidgeColumns(before, after, int(cx) - radius * rows[i].fromLeft / 10 + radius / 10,
                                                       int(cx), int(cy), radius / 4);
            for (int py = int(cy) - radius * 6 / 10; py <= int(cy) + radius * 6 / 10; py += 2)
                if (Shot::Distance(before.At(int(cx) - radius * 8 / 10, py), after.At(int(cx) - radius * 8 / 10, py)) > 16)
                    ++seen[i].far;
        });
        if (row.wholeWindow) withPanels(*script, afterUi);
        if (row.menuBack) {
            // The Voxels menu opened by its title, then the item.
            const std::string item = std::string("$") + row.menuBack;
            road::ClickUntil(
                *script,
                [item]() -> ui::BaseWidget* {
                    ui::BaseWidget* w = script::FindWidgetByName(item.c_str());
                    ui::BaseWidget* menu = w ? w->GetParentWidget() : nullptr;
                    return menu ? menu->GetParentWidget() : nullptr;
                },
                [] { return true; }, [item] { return Shown(item) != nullptr; });
            road::ClickUntil(
                *script, [item] { return Shown(item); }, [] { return true; }, [] { return true; });
            script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
        } else {
            ChordIfRecorded(*script, seen[i], 'Z', row.sphereTakenBack);
        }
        if (row.sphereTakenBack) WaitForTheCursorToLeave(*script, seen[i].stepsAfter);
        script->Wait(10);
        script->Until(HintSettled);
        script->Do([&, i] {
            undone.Take();
            TakeMatter(seen[i], 2);
            Dump(before, rows[i].key, "0before");
            Dump(after, rows[i].key, "1after");
            Dump(undone, rows[i].key, "2undone");
            seen[i].stepsUndone = scene::UndoStore().cursor;
            seen[i].layersUndone = LayerCount();
            seen[i].undoneDiffer = Differing(before, undone, cx, cy, radius, 6);
            // A copy waiting where it was taken up lies on that very matter:
            // where the two surfaces meet, either may win the depth test
            // from one drawing to the next.
            if (rows[i].action == Action::LoopThenEnter)
                seen[i].undoneDiffer -= DifferingInTheLoop(before, undone, cx, cy, radius, 6);
            seen[i].toolUndone = CurrentToolKey();
            seen[i].rowsOutUndone = RowsBelowThePanel();
        });
        if (row.wholeWindow) {
            withPanels(*script, undoneUi);
            script->Do([&, i] { seen[i].undonePanels = DifferingAboveTheStatusLine(beforeUi, undoneUi, 6); });
        }
        // Ctrl+Y brings the action back. A way back through the menu wrote
        // a step of its own: two Ctrl+Z take it and the action back first.
        if (row.menuBack)
            for (int k = 0; k < 2; ++k) {
                road::Chord(*script, {kVkControl, 'Z'});
                script->Wait(6);
            }
        ChordIfRecorded(*script, seen[i], 'Y', row.sphereTakenBack);
        if (row.sphereTakenBack) WaitForTheCursorToLeave(*script, seen[i].stepsUndone);
        script->Wait(10);
        script->Until(HintSettled);
        script->Do([&, i] {
            redone.Take();
            TakeMatter(seen[i], 3);
            Dump(redone, rows[i].key, "3redone");
            seen[i].stepsRedone = scene::UndoStore().cursor;
            seen[i].toolRedone = CurrentToolKey();
            seen[i].redoneDiffer = Differing(after, redone, cx, cy, radius, 6);
        });
        if (row.wholeWindow) {
            withPanels(*script, redoneUi);
            script->Do([&, i] {
                Dump(beforeUi, rows[i].key, "0beforePanels");
                Dump(afterUi, rows[i].key, "1afterPanels");
                Dump(undoneUi, rows[i].key, "2undonePanels");
                Dump(redoneUi, rows[i].key, "3redonePanels");
                seen[i].redonePanels = DifferingAboveTheStatusLine(afterUi, redoneUi, 6);
            });
        }
        if (row.action == Action::LoopThenEnter) {
            // Given back, the copy waits again where it was taken up (Enter
            // merges it there), wherever the pointer goes over the sphere.
            script->Until([] { return voxel::CurrentVoxMode == kMergeMode; });
            script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, int(cx) - radius * 6 / 10, int(cy) - radius * 4 / 10); });
            script->Wait(10);
            script->Do([&, i] {
                waiting.Take();
                for (int py = int(cy) - radius * 15 / 100; py <= int(cy) + radius * 15 / 100; py += 2)
                    for (int px = int(cx) - radius / 10; px <= int(cx) + radius / 5; px += 2) {
                        ++seen[i].waitingSamples;
                        if (Shot::Distance(start.At(px, py), waiting.At(px, py)) > 16) ++seen[i].waitingShown;
                    }
                Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]);
            });
            script->Wait(6);
        }
        // The next row starts from the start sphere again.
        ChordIfRecorded(*script, seen[i], 'Z');
        script->Wait(6);
    }
    if (late) script->Do([&late] { comms::RemoveWidget(late, true); });
    EXPECT_EQ(Run("", script), 0);
    if (surface) {
        // A later run in this process starts with the tool's mode of a new
        // process, not with the surface brush this one chose.
        voxel::CurrentVoxMode = 0;
        voxel::CurrentVoxExtension = nullptr;
    }
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    ASSERT_GT(radius, 0);

    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const Seen& s = seen[i];
        std::fprintf(stderr,
                     "%-16s selected %d steps %d->%d->%d->%d near %d (from the left %d) far %d undone %d redone %d "
                     "rows out %d %d panels undone %d redone %d waiting %d/%d message [%s]\n",
                     r.key, s.selected, s.stepsBefore, s.stepsAfter, s.stepsUndone, s.stepsRedone, s.near, s.nearStart,
                     s.far, s.undoneDiffer, s.redoneDiffer, s.rowsOutBefore, s.rowsOutUndone, s.undonePanels, s.redonePanels,
                     s.waitingShown, s.waitingSamples, s.message.c_str());
        if (r.matter || r.hides)
            std::fprintf(stderr, "%-16s matter %.1f -> %.1f undone %.1f redone %.1f; hidden %.1f -> %.1f undone %.1f redone %.1f\n",
                         r.key, s.matter[0], s.matter[1], s.matter[2], s.matter[3], s.hidden[0], s.hidden[1], s.hidden[2],
                         s.hidden[3]);
        if (r.matter) {
            // A tenth of the pen's ball (radius 5: 524 lattice units cubed).
            const double least = 50;
            if (r.matter > 0) EXPECT_GT(s.matter[1], s.matter[0] + least) << r.key << ": no matter laid on";
            if (r.matter < 0) EXPECT_LT(s.matter[1], s.matter[0] - least) << r.key << ": no matter taken";
            // Given back as it was, and again as the action left it.
            EXPECT_NEAR(s.matter[2], s.matter[0], 1e-6 * s.matter[0]) << r.key << ": Ctrl+Z";
            EXPECT_NEAR(s.matter[3], s.matter[1], 1e-6 * s.matter[0]) << r.key << ": Ctrl+Y";
        }
        if (r.hides) {
            const double shownLost = s.matter[0] - s.matter[1], hiddenGained = s.hidden[1] - s.hidden[0];
            EXPECT_GT(shownLost, s.matter[0] / 1000) << r.key << ": nothing went from the shown volume";
            EXPECT_NEAR(hiddenGained, shownLost, 1e-3 * s.matter[0]) << r.key << ": the hidden part is not what the volume lost";
        }
        EXPECT_TRUE(s.selected) << r.key;
        EXPECT_TRUE(s.columnShown) << r.key << ": the tool column went with the action";
        // The tool's panel holds all its rows, as it is chosen and as Ctrl+Z
        // gives its tool back.
        EXPECT_LE(s.rowsOutBefore, 0) << r.key << ": rows of the panel hang below its frame";
        EXPECT_LE(s.rowsOutUndone, 0) << r.key << ": after Ctrl+Z rows of the panel hang below its frame";
        if (r.shows) EXPECT_NE(s.message.find(r.shows), std::string::npos) << r.key << ": " << s.message;
        // The hint names the menu item of the way back as the menu shows it.
        if (r.menuBack) {
            const std::string hint = ui::GetLocalizedText((std::string(r.key) + "_HINT").c_str());
            EXPECT_NE(hint.find(ui::GetLocalizedText(r.menuBack)), std::string::npos) << r.key << ": " << hint;
        }
        // A tool whose copy Enter places says so in its hint.
        if (r.action == Action::LoopThenEnter) {
            const std::string hint = ui::GetLocalizedText((std::string(r.key) + "_HINT").c_str());
            EXPECT_NE(hint.find("Enter"), std::string::npos) << r.key << ": " << hint;
            EXPECT_GT(s.waitingShown, s.waitingSamples / 2)
                << r.key << ": the waiting copy is not shown where it was taken up (" << s.waitingShown << " of "
                << s.waitingSamples << ")";
        }
        // A tool whose action is a button of its panel says so in its hint,
        // with the label the button shows.
        if (r.action == Action::Button || r.action == Action::MarkThenButton) {
            const std::string hint = ui::GetLocalizedText((std::string(r.key) + "_HINT").c_str());
            EXPECT_FALSE(s.buttonText.empty()) << r.key;
            EXPECT_NE(hint.find("\"" + s.buttonText + "\""), std::string::npos) << r.key << ": " << hint;
        }
        // The cursor after the action: one step further, or past the whole
        // group of a grouped action.
        const int oneStep = r.grouped && s.stepsAfter > s.stepsBefore + 1 ? s.stepsAfter : s.stepsBefore + r.files;
        switch (r.expect) {
            case Expect::Shows:
                EXPECT_GT(s.near, radius / 10) << r.key;
                if (r.fromLeft > 0)
                    EXPECT_GT(s.nearStart, radius * r.fromLeft / 20) << r.key << ": the drag's first part left nothing";
                EXPECT_EQ(s.stepsAfter, oneStep) << r.key;
                EXPECT_EQ(s.far, 0) << r.key;
                break;
            case Expect::Whole:
                EXPECT_GT(s.near, radius / 10) << r.key;
                EXPECT_GT(s.far, 0) << r.key;
                EXPECT_EQ(s.stepsAfter, oneStep) << r.key;
                break;
            case Expect::Subtle:
                EXPECT_LE(s.stepsAfter, r.grouped ? oneStep : s.stepsBefore + 1) << r.key;
                EXPECT_GE(s.stepsAfter, s.stepsBefore) << r.key;
                break;
            case Expect::Layer:
                EXPECT_EQ(s.near, 0) << r.key;
                EXPECT_EQ(s.layersAfter, s.layersBefore + 1) << r.key;
                EXPECT_EQ(s.stepsAfter, oneStep) << r.key;
                break;
            case Expect::Outline:
                EXPECT_GT(s.far, 0) << r.key;
                EXPECT_EQ(s.stepsAfter, oneStep) << r.key;
                break;
            case Expect::Nothing:
                EXPECT_EQ(s.near, 0) << r.key;
                EXPECT_EQ(s.stepsAfter, s.stepsBefore) << r.key;
                break;
            case Expect::InPlace:
                EXPECT_EQ(s.stepsAfter, oneStep) << r.key;
                EXPECT_EQ(s.far, 0) << r.key;
                break;
        }
        if (r.toolAfter) {
            EXPECT_EQ(s.toolAfter, r.toolAfter) << r.key << ": the tool after the action";
            EXPECT_EQ(s.toolUndone, r.key) << r.key << ": the tool after Ctrl+Z";
        }
        if (r.expect == Expect::Subtle || r.expect == Expect::Layer || r.expect == Expect::Nothing)
            EXPECT_EQ(s.far, 0) << r.key;
        EXPECT_EQ(s.layersUndone, s.layersBefore) << r.key;
        if (!r.menuBack) EXPECT_EQ(s.stepsUndone, s.stepsBefore - (r.sphereTakenBack ? 1 : 0)) << r.key;
        if (r.sphereTakenBack) {
            // The sphere went with Ctrl+Z, and came back with its tool.
            EXPECT_GT(s.undoneDiffer, radius * radius) << r.key << ": Ctrl+Z left the start sphere";
            EXPECT_EQ(s.toolRedone, r.key) << r.key << ": the tool after Ctrl+Y";
        } else {
            EXPECT_LE(s.undoneDiffer, r.undoneSlack) << r.key;
        }
        // Redone: the picture after the action, as exactly as the undone one
        // gives the picture before.
        EXPECT_EQ(s.stepsRedone, s.stepsAfter) << r.key;
        EXPECT_LE(s.redoneDiffer, r.redoneSlack + kDepthTiePixels)
            << r.key << ": the redone picture differs from the one after the action";
        if (r.wholeWindow) {
            if (!r.sphereTakenBack)
                EXPECT_LE(s.undonePanels, r.undoneSlack) << r.key << ": the window undone differs from the one before";
            EXPECT_LE(s.redonePanels, r.redoneSlack + kDepthTiePixels)
                << r.key << ": the window redone differs from the one after the action";
        }
    }
}

// One run of the program for each tool, on a fresh start sphere.
class VoxelToolActions : public ToolRun, public ::testing::WithParamInterface<Row> {};

TEST_P(VoxelToolActions, ActsWhereItsActionIsAndUndoesExactly) { ActOnTheStartSphere({GetParam()}); }

// The start menu's "Voxel sculpting" tile adds its volume as one undo step
// (the step the new volume writes; the sphere is filled in with it): Ctrl+Z
// right after it leaves the view empty, with nothing more to take back.
TEST_F(ToolRun, TheStartSphereIsOneUndoStep) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    // The start menu opens once the language is chosen, not under its box.
    int questions = 0, tilesUnderTheQuestion = -1;
    answers.onAsk = [&](const std::string&) {
        if (questions++ > 0) return;
        ui::BaseWidget* tile = script::FindWidgetByName("$START_MENU_VOX_SCULPT_TOOL");
        tilesUnderTheQuestion = tile && !tile->Dead && tile->IsVisible() ? 1 : 0;
    };
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    int stepsAfterTile = -1, stepsUndone = -1, sphereAfterTile = 0, sphereUndone = -1;
    int away[2] = {0, 0};
    Shot shot;
    // The middle of the view is not the grid's colour.
    auto sphereInTheMiddle = [&shot] {
        const float* w = app::Frame().workViewport;
        const int bounds[4] = {int(w[0]), int(w[1]), int(w[0] + w[2]), int(w[1] + w[3])};
        float x = 0, y = 0, r = 0;
        return road::FindDisc(shot, int(w[0] + w[2] / 2), int(w[1] + w[3] / 2), bounds, x, y, r) && r > 20 ? 1 : 0;
    };
    auto* script = new Script;
    StartSculpting(*script);
    ParkThePointer(*script, away);
    script->Do([&] {
        shot.Take();
        sphereAfterTile = sphereInTheMiddle();
        stepsAfterTile = scene::UndoStore().cursor;
    });
    road::Chord(*script, {kVkControl, 'Z'});
    script->Wait(10);
    script->Do([&] {
        shot.Take();
        sphereUndone = sphereInTheMiddle();
        stepsUndone = scene::UndoStore().cursor;
    });
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    EXPECT_EQ(questions, 1) << "the fresh start asks for its language";
    EXPECT_EQ(tilesUnderTheQuestion, 0) << "the start menu was open under the language question";
    EXPECT_EQ(sphereAfterTile, 1);
    EXPECT_EQ(stepsAfterTile, 1);
    EXPECT_EQ(stepsUndone, 0);
    EXPECT_EQ(sphereUndone, 0);
}

// Twenty strokes of five tools in turn, each along a path of its own across
// the sphere: Ctrl+Z twenty times gives the start picture back, Ctrl+Y twenty
// times the end picture.
TEST_F(ToolRun, TwentyMixedStrokesUndoneAndRedoneGiveTheEndPictureExactly) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    const char* const tools[] = {"SCULPT_BUILD", "SCULP_MOVE", "SCULPT_ALPGROW", "SCULPT_BRANCH", "SCULP_VXPLANE"};
    constexpr int kStrokes = 20;
    int away[2] = {0, 0}, radius = 0, startSteps = -1, endSteps = -1, undoneSteps = -1, redoneSteps = -1;
    int undoneDiffer = -1, redoneDiffer = -1, changed = -1;
    float cx = 0, cy = 0;
    Shot start, end, undone, redone;
    auto differ = [&](const Shot& a, const Shot& b, int tolerance) { return Differing(a, b, cx, cy, radius, tolerance); };
    auto* script = new Script;
    StartSculpting(*script);
    ParkThePointer(*script, away);
    script->Do([&] {
        start.Take();
        startSteps = scene::UndoStore().cursor;
        const float* w = app::Frame().workViewport;
        const int bounds[4] = {int(w[0]), int(w[1]), int(w[0] + w[2]), int(w[1] + w[3])};
        float r = 0;
        road::FindDisc(start, int(w[0] + w[2] / 2), int(w[1] + w[3] / 2), bounds, cx, cy, r);
        radius = int(r);
    });
    auto steps = std::make_shared<int>(0);
    for (int k = 0; k < kStrokes; ++k) {
        ChooseTool(*script, tools[k % 5]);
        script->Do([&, steps] {
            *steps = scene::UndoStore().cursor;
            Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]);
        });
        script->Wait(4);
        // Row k: a short drag from the left half towards the right, rows
        // spread from the upper to the lower part of the sphere.
        auto at = [&, k](int step) {
            const int y = int(cy) - radius / 2 + radius * (k % 10) / 10, x0 = int(cx) - radius / 3 + radius * (k / 10) / 5;
            return std::pair<int, int>{x0 + radius * step / 30, y};
        };
        script->Do([&, at] { Post(win32::WM_MOUSEMOVE, 0, at(0).first, at(0).second); });
        script->Wait(2);
        script->Do([&, at] { Post(win32::WM_LBUTTONDOWN, 1, at(0).first, at(0).second); });
        for (int step = 1; step <= 10; ++step)
            script->Do([&, at, step] { Post(win32::WM_MOUSEMOVE, 1, at(step).first, at(step).second); });
        script->Do([&, at] { Post(win32::WM_LBUTTONUP, 0, at(10).first, at(10).second); });
        script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
        // Each stroke is one step of its own.
        script->Until([steps] { return scene::UndoStore().cursor == *steps + 1; });
        script->Wait(4);
    }
    script->Wait(10);
    script->Do([&] {
        end.Take();
        endSteps = scene::UndoStore().cursor;
        changed = differ(start, end, 16);
    });
    for (const int key : {'Z', 'Y'}) {
        for (int k = 0; k < kStrokes; ++k) {
            script->Do([steps] { *steps = scene::UndoStore().cursor; });
            road::Chord(*script, {kVkControl, key});
            script->Until([steps, key] { return scene::UndoStore().cursor == *steps + (key == 'Z' ? -1 : 1); });
        }
        script->Wait(10);
        script->Do([&, key] {
            if (key == 'Z') {
                undone.Take();
                undoneSteps = scene::UndoStore().cursor;
                undoneDiffer = differ(start, undone, 6);
            } else {
                redone.Take();
                redoneSteps = scene::UndoStore().cursor;
                redoneDiffer = differ(end, redone, 6);
            }
        });
    }
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    Dump(end, "chain", "1end");
    Dump(undone, "chain", "2undone");
    Dump(redone, "chain", "3redone");
    std::fprintf(stderr, "chain: steps %d->%d->%d->%d changed %d undone %d redone %d\n", startSteps, endSteps,
                 undoneSteps, redoneSteps, changed, undoneDiffer, redoneDiffer);
    ASSERT_GT(radius, 0);
    EXPECT_EQ(endSteps, startSteps + kStrokes);
    EXPECT_GT(changed, radius * radius / 4) << "the strokes left too little to see";
    EXPECT_EQ(undoneSteps, startSteps);
    EXPECT_LE(undoneDiffer, kDepthTiePixels) << "the undone chain differs from the start picture";
    EXPECT_EQ(redoneSteps, endSteps);
    EXPECT_LE(redoneDiffer, kDepthTiePixels) << "the redone chain differs from the end picture";
}

// The columns of the row y, from x0 to x1, in which some pixel within half a
// width of it changed by more than a few levels (the light falls flat on
// parts of a ridge): the first and the last, and how many.
struct RidgeSpan {
    int first = -1, last = -1, columns = 0;
};
RidgeSpan SpanOfRidge(const Shot& before, const Shot& after, int x0, int x1, int y, int halfWidth) {
    RidgeSpan span;
    for (int x = x0; x <= x1; ++x) {
        bool changed = false;
        for (int dy = -halfWidth; dy <= halfWidth && !changed; ++dy)
            changed = Shot::Distance(before.At(x, y + dy), after.At(x, y + dy)) > 8;
        if (changed) {
            if (span.first < 0) span.first = x;
            span.last = x;
            ++span.columns;
        }
    }
    return span;
}

// A stroke across the start sphere with each of the tools that follow the
// drag in their own way (Grow raises a ridge, Plane lays its dabs along the
// path, Move drags the matter from the press to the release), taken however
// the frames fall: one move a frame, as a quick machine takes it; the press
// with the first moves in one frame, bunches of eight moves 80 pixels apart a
// frame, the last with the release (a slow frame takes all input since the
// last one at once); and the whole drag, press to release, within one frame.
// Each is one undo step whose change runs from where the button went down to
// where it came up, as the one taken a move a frame does.
TEST_F(ToolRun, AStrokeTakenInSlowFramesIsWholeFromThePressToTheRelease) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    constexpr int kMoves = 24, kPixelsPerMove = 10, kLength = kMoves * kPixelsPerMove;
    struct Take {
        Take(const char* w, int per) : what(w), movesPerFrame(per) {}
        const char* what;
        int movesPerFrame;
        RidgeSpan ridge;
        int steps = -1;
        int differFromQuick = -1;  // pixels off the picture of the move a frame
        Shot after;
    };
    struct ToolTakes {
        const char* tool;
        bool unbroken;  // its change along the path has no gap
        bool same;      // its picture hangs only on the press and the release
        Take takes[3] = {{"one move a frame", 1}, {"eight moves a frame", 8}, {"the whole drag in one frame", kMoves}};
        bool chosen = false;
    };
    ToolTakes tools[] = {{"SCULP_GROW", true, false}, {"SCULP_VXPLANE", true, false}, {"SCULP_MOVE", false, true}};
    int away[2] = {0, 0}, radius = 0, stepsBefore = -1;
    float cx = 0, cy = 0;
    std::string startTool;
    Shot before;
    auto* script = new Script;
    StartSculpting(*script);
    ParkThePointer(*script, away);
    script->Until(HintSettled);
    script->Do([&] {
        before.Take();
        startTool = CurrentToolKey();
        const float* w = app::Frame().workViewport;
        const int bounds[4] = {int(w[0]), int(w[1]), int(w[0] + w[2]), int(w[1] + w[3])};
        float r = 0;
        road::FindDisc(before, int(w[0] + w[2] / 2), int(w[1] + w[3] / 2), bounds, cx, cy, r);
        radius = int(r);
    });
    // The path: through the sphere's middle, from left of it to the right.
    auto x0 = [&] { return int(cx) - kLength / 2; };
    auto steps = std::make_shared<int>(0);
    for (ToolTakes& row : tools) {
        ChooseTool(*script, row.tool);
        script->Do([&, r = &row] { r->chosen = CurrentToolKey() == r->tool; });
        for (Take& take : row.takes) {
            script->Do([&, steps] {
                *steps = stepsBefore = scene::UndoStore().cursor;
                Post(win32::WM_MOUSEMOVE, 0, x0(), int(cy));
            });
            script->Wait(3);
            // A move a frame lets go in a frame of its own, the bunches with
            // their last moves.
            const int per = take.movesPerFrame, frames = kMoves / per;
            for (int f = 0; f < frames; ++f)
                script->Do([&, f, frames, per] {
                    const int y = int(cy);
                    if (f == 0) Post(win32::WM_LBUTTONDOWN, 1, x0(), y);
                    for (int m = f * per + 1; m <= (f + 1) * per; ++m)
                        Post(win32::WM_MOUSEMOVE, 1, x0() + kPixelsPerMove * m, y);
                    if (f == frames - 1 && per > 1) Post(win32::WM_LBUTTONUP, 0, x0() + kLength, y);
                });
            if (per == 1) script->Do([&] { Post(win32::WM_LBUTTONUP, 0, x0() + kLength, int(cy)); });
            script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
            script->Until([steps, settle = 0]() mutable { return scene::UndoStore().cursor != *steps || ++settle > 200; });
            script->Wait(10);
            script->Until(HintSettled);
            script->Do([&, t = &take, r = &row] {
                t->after.Take();
                t->steps = scene::UndoStore().cursor - stepsBefore;
                t->ridge =
                    SpanOfRidge(before, t->after, x0() - radius / 4, x0() + kLength + radius / 4, int(cy), radius / 6);
                t->differFromQuick = Differing(r->takes[0].after, t->after, cx, cy, radius, 16);
                Dump(t->after, std::string("slow-frames-") + r->tool, t->what);
            });
            // Back to the start sphere for the next take (a take that made no
            // step leaves the sphere as it was).
            for (const int message : {win32::WM_KEYDOWN, win32::WM_KEYUP})
                script->Do([&, message, t = &take] {
                    if (t->steps <= 0) return;
                    road::Key(message, message == win32::WM_KEYDOWN ? kVkControl : 'Z');
                    road::Key(message, message == win32::WM_KEYDOWN ? 'Z' : kVkControl);
                });
            script->Until([steps, undo = 0]() mutable { return scene::UndoStore().cursor == *steps || ++undo > 200; });
            script->Wait(6);
        }
    }
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    EXPECT_EQ(startTool, "SCULP_GROW") << "the tool the program starts with";
    ASSERT_GT(radius, kLength * 2 / 3) << "the path lies well inside the sphere";
    for (const ToolTakes& row : tools) {
        EXPECT_TRUE(row.chosen) << row.tool;
        for (const Take& take : row.takes)
            std::fprintf(stderr,
                         "slow frames: %s, %s: change from %d to %d (%d columns), path from %d to %d, %d steps, "
                         "%d px off the move a frame\n",
                         row.tool, take.what, take.ridge.first, take.ridge.last, take.ridge.columns,
                         int(cx) - kLength / 2, int(cx) + kLength / 2, take.steps, take.differFromQuick);
        const RidgeSpan& quick = row.takes[0].ridge;
        // The change a move a frame begins at the press and reaches the
        // release (the moved matter lands a few pixels short of the pointer).
        EXPECT_LE(quick.first, int(cx) - kLength / 2) << row.tool;
        EXPECT_GE(quick.last, int(cx) + kLength / 2 - 8) << row.tool;
        if (row.unbroken) EXPECT_EQ(quick.columns, quick.last - quick.first + 1) << row.tool;
        for (const Take& take : row.takes) {
            EXPECT_EQ(take.steps, 1) << row.tool << ", " << take.what;
            EXPECT_NEAR(take.ridge.first, quick.first, 8) << row.tool << ", " << take.what << ": the start";
            // Grow picks the live surface, so its last dabs land on the ridge
            // it has raised so far, a few pixels further on when the stroke
            // took fewer frames; a cut-short stroke misses 80 pixels or more.
            EXPECT_NEAR(take.ridge.last, quick.last, 12) << row.tool << ", " << take.what << ": the end";
            if (row.unbroken)
                EXPECT_EQ(take.ridge.columns, take.ridge.last - take.ridge.first + 1)
                    << row.tool << ", " << take.what << ": a gap";
            // A tool without a random part gives the same picture.
            if (row.same) EXPECT_LE(take.differFromQuick, kDepthTiePixels) << row.tool << ", " << take.what;
        }
    }
}

// The drag of the slow-frames test as a frame takes it: the press and
// `per` moves of `pixels` each in the first frame, `per` moves in each frame
// after it, the release with the last ones (a move a frame lets go in a
// frame of its own); then the pointer goes away.
void PostDragInBunches(Script& script, const std::function<int()>& x0, const float& cy, int moves, int pixels,
                       int per, const int* away) {
    const int frames = moves / per;
    for (int f = 0; f < frames; ++f)
        script.Do([&, x0, f, frames, per, pixels] {
            const int y = int(cy);
            if (f == 0) Post(win32::WM_LBUTTONDOWN, 1, x0(), y);
            for (int m = f * per + 1; m <= (f + 1) * per; ++m) Post(win32::WM_MOUSEMOVE, 1, x0() + pixels * m, y);
            if (f == frames - 1 && per > 1) Post(win32::WM_LBUTTONUP, 0, x0() + pixels * frames * per, y);
        });
    if (per == 1) script.Do([&, x0, moves, pixels] { Post(win32::WM_LBUTTONUP, 0, x0() + pixels * moves, int(cy)); });
    script.Do([away] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
}

// Strokes of each of the tools across the start sphere that follow the
// whole drag however its moves fall into frames: a move a frame; eight moves
// a frame, the last with the release; the whole drag, press to release, in
// one frame. Each
// take is one undo step whose change runs from the press to the release as
// the one taken a move a frame does.
void ToolRun::TakeStrokesInSlowFrames(const std::vector<const char*>& toolKeys) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    constexpr int kMoves = 24, kPixelsPerMove = 10, kLength = kMoves * kPixelsPerMove;
    struct Take {
        int movesPerFrame;
        RidgeSpan change;
        int steps = -1;
    };
    struct ToolTakes {
        const char* tool;
        Take takes[3] = {{1, {}}, {8, {}}, {kMoves, {}}};
        bool chosen = false;
    };
    std::vector<ToolTakes> tools;
    for (const char* key : toolKeys) tools.push_back({key});
    int away[2] = {0, 0}, radius = 0, stepsBefore = -1;
    float cx = 0, cy = 0;
    Shot before, after;
    auto* script = new Script;
    StartSculpting(*script);
    ParkThePointer(*script, away);
    const std::function<int()> x0 = [&] { return int(cx) - kLength / 2; };
    auto steps = std::make_shared<int>(0);
    for (ToolTakes& row : tools) {
        ChooseTool(*script, row.tool);
        script->Do([&, r = &row] {
            r->chosen = CurrentToolKey() == r->tool;
            Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]);
        });
        script->Wait(8);
        script->Until(HintSettled);
        script->Do([&] { TakeAndFindTheSphere(before, cx, cy, radius); });
        for (Take& take : row.takes) {
            script->Do([&, steps] {
                *steps = stepsBefore = scene::UndoStore().cursor;
                Post(win32::WM_MOUSEMOVE, 0, x0(), int(cy));
            });
            script->Wait(3);
            PostDragInBunches(*script, x0, cy, kMoves, kPixelsPerMove, take.movesPerFrame, away);
            script->Until([steps, settle = 0]() mutable { return scene::UndoStore().cursor != *steps || ++settle > 200; });
            script->Wait(10);
            script->Until(HintSettled);
            script->Do([&, t = &take, r = &row] {
                after.Take();
                t->steps = scene::UndoStore().cursor - stepsBefore;
                t->change = SpanOfRidge(before, after, x0() - radius / 4, x0() + kLength + radius / 4, int(cy), radius / 6);
                Dump(after, std::string("slow-frames-") + r->tool, std::to_string(t->movesPerFrame).c_str());
            });
            // Back to the sphere as it was for the next take.
            road::Chord(*script, {kVkControl, 'Z'});
            script->Until([steps, undo = 0]() mutable { return scene::UndoStore().cursor == *steps || ++undo > 200; });
            script->Wait(6);
        }
    }
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    ASSERT_GT(radius, kLength * 2 / 3) << "the path lies well inside the sphere";
    for (const ToolTakes& row : tools) {
        EXPECT_TRUE(row.chosen) << row.tool;
        for (const Take& take : row.takes)
            std::fprintf(stderr, "slow frames: %s, %d moves a frame: change from %d to %d (%d columns), path from %d "
                         "to %d, %d steps\n", row.tool, take.movesPerFrame, take.change.first, take.change.last,
                         take.change.columns, int(cx) - kLength / 2, int(cx) + kLength / 2, take.steps);
        const RidgeSpan& quick = row.takes[0].change;
        // A move a frame changes the sphere from the press to the release.
        EXPECT_LE(quick.first, int(cx) - kLength / 2 + 8) << row.tool;
        EXPECT_GE(quick.last, int(cx) + kLength / 2 - 8) << row.tool;
        // A tube of fewer knots keeps its round ends a little farther out.
        constexpr int kEndSlack = 12;
        for (const Take& take : row.takes) {
            EXPECT_EQ(take.steps, 1) << row.tool << ", " << take.movesPerFrame << " moves a frame";
            EXPECT_NEAR(take.change.first, quick.first, kEndSlack) << row.tool << ", " << take.movesPerFrame << ": the start";
            EXPECT_NEAR(take.change.last, quick.last, kEndSlack) << row.tool << ", " << take.movesPerFrame << ": the end";
        }
    }
}

// The tube of the voxel volume (it once ended where the frame before the
// release left off).
TEST_F(ToolRun, TheTubeTakenInSlowFramesReachesTheRelease) { TakeStrokesInSlowFrames({"SCULP_TUBE"}); }

// The tools that act only when Enter is pressed (the key handler of the
// voxel tool applies them, or the Merge tool that a cut piece waits in) say
// so in their hints, so that a user who reads the hint knows the second step;
// the tools that build what a drag draws when the button is let go say that a
// drag is their action, the curves that clicks place their points, and the
// text tool where its text is typed.
TEST_F(ToolRun, ToolsThatEnterAppliesNameEnterInTheirHints) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    auto* script = new Script;
    StartSculpting(*script);
    EXPECT_EQ(Run("", script), 0);
    const std::pair<const char*, const char*> named[] = {
        {"SCULPT_AXIAL", "Enter"},   {"SCULP_WRAP", "Enter"},    {"SCULPT_BARELIEF", "Enter"},
        {"Undercuts", "Enter"},      {"SCULP_SKETCH", "Enter"},  {"SCULP_MERGE", "Enter"},
        {"SCULP_CLOTH", "Enter"},    {"SCULP_CURVES", "Enter"},  {"SCULP_TEXT", "Enter"},
        {"SCULP_TEXT", "\"Text\""}, {"SCULP_SPSTROKE", "drag"}, {"SCULP_FREESP", "drag"},
        {"SCULP_TUBE", "drag"},      {"SCULP_MUSCLE", "drag"},   {"SCULP_CURVES", "click"},
        {"SCULPT_CUTNCLONE", "Enter"}};
    for (const auto& [key, word] : named) {
        const std::string hint = ui::GetLocalizedText((std::string(key) + "_HINT").c_str());
        EXPECT_NE(hint.find(word), std::string::npos) << key << ": " << hint;
    }
}

// The tool parameters panel shows while the tool has parameters and goes
// while it has none, instead of staying as an empty frame.
TEST_F(ToolRun, TheParametersPanelGoesWithAToolWithoutParameters) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    const char* const tools[] = {"SCULP_INST", "SCULPT_MEASURE", "SCULPT_AXIAL", "SCULPT_SMOOTH"};
    int shown[4] = {-1, -1, -1, -1};
    auto* script = new Script;
    StartSculpting(*script);
    for (int i = 0; i < 4; ++i) {
        ChooseTool(*script, tools[i]);
        script->Wait(8);
        script->Do([&shown, i] { shown[i] = ParamsPanelShown() ? 1 : 0; });
    }
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    voxel::CurrentVoxMode = 0;
    EXPECT_EQ(shown[0], 1) << "Instance has its buttons";
    EXPECT_EQ(shown[1], 0) << "Measure has no parameters";
    EXPECT_EQ(shown[2], 1) << "Axial clone has its parameters";
    EXPECT_EQ(shown[3], 0) << "Smooth has no parameters";
}

// The Logo's button asks for the relief's pictures in the program's own box
// (Cancel pressed there), which closes again, and the tool goes on to
// merging: no box stays over the window, nothing is recorded, and the hint
// names the button that confirms the box.
TEST_F(ToolRun, TheLogoAsksForItsPicturesInItsOwnBoxAndGoesOnToMerging) {
    testing_support::ModalAnswers answers({1, 2});  // the language, then Cancel
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    // A file chooser, were one opened, answers a missing picture at once
    // instead of waiting for a person.
    ui::PendingDialogFileName().Set((user + "/missing.png").c_str());
    int stepsBefore = -1, stepsAfter = -1;
    bool boxOpenAfter = true;
    std::string toolAfter;
    auto* script = new Script;
    StartSculpting(*script);
    script->Do([&] { stepsBefore = scene::UndoStore().cursor; });
    road::ClickUntil(
        *script, [] { return Shown(ui::ModeEntryName(ui::CurrentRoom(), ui::GetLocalizedText("SCULPT_LOGO"))); },
        [] { return true; }, [] { return CurrentToolKey() == "SCULP_MERGE"; });
    script->Wait(8);
    script->Do([&] {
        stepsAfter = scene::UndoStore().cursor;
        boxOpenAfter = ui::Dialog().DialogOpen;
        toolAfter = CurrentToolKey();
    });
    EXPECT_EQ(Run("", script), 0);
    ui::PendingDialogFileName().Set("");
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    voxel::CurrentVoxMode = 0;
    int relief = -1;
    for (size_t k = 0; k < answers.asked.size(); ++k)
        if (answers.asked[k].rfind("ImageAsMesh_HINT|", 0) == 0) relief = int(k);
    ASSERT_GE(relief, 0) << "the relief box was not shown";
    EXPECT_FALSE(boxOpenAfter);
    EXPECT_EQ(toolAfter, "SCULP_MERGE");
    EXPECT_EQ(stepsAfter, stepsBefore);
    ASSERT_FALSE(answers.buttons[relief].empty());
    const std::string ok = ui::GetLocalizedText(answers.buttons[relief][0].c_str());
    const std::string hint = ui::GetLocalizedText("SCULPT_LOGO_HINT");
    EXPECT_NE(hint.find("\"" + ok + "\""), std::string::npos) << hint << " / " << ok;
}

// Two tools in one run, the second on the sphere the first's undo gave back:
// the rasp after a branch files along its own drag and is undone as one
// step, like the rasp of a fresh run.
TEST_F(ToolRun, TheRaspFileAfterABranchActsWhereItsDragIs) {
    ActOnTheStartSphere({Row{"SCULPT_BRANCH", Action::Drag, Expect::Shows},
                         Row{"SCULPT_RASPFILE", Action::Drag, Expect::Shows}});
}

// Axial clone chosen after Array: the array's bend preview goes with its
// tool, and the axial copies are applied and undone on the plain sphere; the
// panel that Ctrl+Z gives back holds all its rows.
TEST_F(ToolRun, AxialCloneAfterArrayActsOnThePlainSphere) {
    ActOnTheStartSphere({Row{"SCULP_WRAP", Action::Enter, Expect::Shows, nullptr, nullptr, nullptr, 64},
                         Row{"SCULPT_AXIAL", Action::Enter, Expect::Shows}});
}

// The cloth after a click of Pick in the sphere's middle: its sheet waits at
// that pen point, so the pointer over the middle for Enter lies on the sheet
// and the pen's ring shows there. Once the pointer has left, the ring goes:
// Ctrl+Z gives the picture before Enter and Ctrl+Y the one after, exactly.
// Enter merges the flat sheet as a skin where the box handle holds it,
// inside the sphere: one step that shows nothing.
TEST_F(ToolRun, TheClothsRingGoesWithThePointerFromItsSheet) {
    ActOnTheStartSphere({Row{"SCULPT_PICK", Action::Click, Expect::Nothing},
                         Row{"SCULP_CLOTH", Action::Enter, Expect::Subtle}});
}

// The text tool's points placed one click at a time over the sphere, then
// Enter: every click is a step of its own and the merge of the text along
// them one more, so each Ctrl+Z takes back one of them (the merge first, then
// the points from the last) and gives the picture before it, and each Ctrl+Y
// gives the picture after it back.
TEST_F(ToolRun, TheTextsPointsAndItsMergeAreOneStepEach) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    constexpr int kPoints = 3;
    int away[2] = {0, 0};
    float cx = 0, cy = 0;
    int radius = 0;
    // The pictures and the undo cursor with 0 .. kPoints points placed and
    // then with the text merged; after each Ctrl+Z and each Ctrl+Y.
    Shot placed[kPoints + 2], undone[kPoints + 1], redone[kPoints + 1];
    int steps[kPoints + 2] = {}, stepsUndone[kPoints + 1] = {}, stepsRedone[kPoints + 1] = {};
    auto* script = new Script;
    StartSculpting(*script);
    ParkThePointer(*script, away);
    script->Do([&] {
        placed[0].Take();
        const float* w = app::Frame().workViewport;
        const int bounds[4] = {int(w[0]), int(w[1]), int(w[0] + w[2]), int(w[1] + w[3])};
        float r = 0;
        road::FindDisc(placed[0], int(w[0] + w[2] / 2), int(w[1] + w[3] / 2), bounds, cx, cy, r);
        radius = int(r);
    });
    ChooseTool(*script, "SCULP_TEXT");
    // The text as the tool's "Text" field holds it once typed.
    script->Do([&] {
        voxel::TypeTextThere.Set("Qm");
        Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]);
    });
    script->Wait(8);
    auto settled = [&](Shot* shot, int* cursor) {
        script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
        script->Wait(10);
        script->Until(HintSettled);
        script->Do([shot, cursor] {
            shot->Take();
            *cursor = scene::UndoStore().cursor;
        });
    };
    settled(&placed[0], &steps[0]);
    // Left of the middle, above it, right of it: an arch over the sphere's
    // lower half.
    const int across[kPoints][2] = {{-6, 3}, {0, 1}, {6, 3}};
    for (int k = 0; k < kPoints; ++k) {
        const int dx = across[k][0], dy = across[k][1];
        script->Do([&, dx, dy] { Post(win32::WM_MOUSEMOVE, 0, int(cx) + radius * dx / 10, int(cy) + radius * dy / 10); });
        script->Wait(3);
        script->Do([&, dx, dy] { Post(win32::WM_LBUTTONDOWN, 1, int(cx) + radius * dx / 10, int(cy) + radius * dy / 10); });
        script->Do([&, dx, dy] { Post(win32::WM_LBUTTONUP, 0, int(cx) + radius * dx / 10, int(cy) + radius * dy / 10); });
        settled(&placed[k + 1], &steps[k + 1]);
    }
    // Enter with the pointer over the sphere below the arch.
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, int(cx), int(cy) + radius * 6 / 10); });
    script->Wait(3);
    road::Chord(*script, {win32::VK_RETURN});
    settled(&placed[kPoints + 1], &steps[kPoints + 1]);
    for (int k = 0; k <= kPoints; ++k) {
        road::Chord(*script, {kVkControl, 'Z'});
        settled(&undone[k], &stepsUndone[k]);
    }
    for (int k = 0; k <= kPoints; ++k) {
        road::Chord(*script, {kVkControl, 'Y'});
        settled(&redone[k], &stepsRedone[k]);
    }
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    ASSERT_GT(radius, 0);
    for (int k = 0; k <= kPoints; ++k) {
        Dump(placed[k], "SCULP_TEXT", ("placed" + std::to_string(k)).c_str());
        Dump(undone[k], "SCULP_TEXT", ("undone" + std::to_string(k)).c_str());
        Dump(redone[k], "SCULP_TEXT", ("redone" + std::to_string(k)).c_str());
    }
    Dump(placed[kPoints + 1], "SCULP_TEXT", "merged");
    for (int k = 1; k <= kPoints + 1; ++k) {
        EXPECT_EQ(steps[k], steps[k - 1] + 1) << (k <= kPoints ? "click " : "Enter after click ") << std::min(k, kPoints);
        EXPECT_GT(Differing(placed[k - 1], placed[k], cx, cy, radius, 6), radius / 4)
            << (k <= kPoints ? "click " : "Enter after click ") << std::min(k, kPoints) << ": nothing shows";
    }
    // Ctrl+Z number k gives the picture before the last step but k; Ctrl+Y
    // number k the picture after step k + 1 of the ones taken back.
    for (int k = 0; k <= kPoints; ++k) {
        const int before = kPoints - k, after = k + 1;
        EXPECT_EQ(stepsUndone[k], steps[before]) << "Ctrl+Z " << k + 1;
        EXPECT_LE(Differing(placed[before], undone[k], cx, cy, radius, 6), kDepthTiePixels) << "Ctrl+Z " << k + 1;
        EXPECT_EQ(stepsRedone[k], steps[after]) << "Ctrl+Y " << k + 1;
        EXPECT_LE(Differing(placed[after], redone[k], cx, cy, radius, 6), kDepthTiePixels) << "Ctrl+Y " << k + 1;
    }
}

// The box handle's arrow that points up on the screen, as the view shows it.
voxel::ArrowPrim* UpwardArrow() {
    voxel::CubePlacer& box = voxel::GetVoxelTool().CHandler.CP;
    voxel::ArrowPrim* up = nullptr;
    float highest = 0;
    for (auto& pair : box.arrows)
        for (voxel::ArrowPrim* a : pair) {
            if (!a || !a->Visible) continue;
            comms::cVec3 tip = a->Pos, centre = box.Pos;
            paint::WorldToScreenPoint(tip);
            paint::WorldToScreenPoint(centre);
            if (!up || tip.y - centre.y < highest) up = a, highest = tip.y - centre.y;
        }
    return up;
}

// Cut & clone's loop takes the piece up (it waits in the merge mode with its
// box handle), a drag of the handle's up arrow moves it up, Enter merges it
// there without asking about the scene's scale (the piece is the
// sculpture's own): three steps. Three Ctrl+Z give the
// window before each back one by one, three Ctrl+Y the window after each,
// the panels with it (once the redone cut came back without its waiting
// piece, in the cut's own tool, and the next Ctrl+Y opened the Models
// panel).
TEST_F(ToolRun, TheCutPieceMovedByItsHandleAndMergedIsUndoneAndRedoneStepByStep) {
    testing_support::ModalAnswers answers({1, 2});  // the language offered at a fresh start, then "No" to any other box
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    constexpr int kSteps = 3, kLift = 100, kMoves = 10;
    int away[2] = {0, 0}, grip[2] = {0, 0};
    float cx = 0, cy = 0;
    int radius = 0;
    bool gripped = false;
    // The window before the loop and after each step; after each Ctrl+Z and
    // each Ctrl+Y; the undo cursor with each, and the tool after each Ctrl+Y.
    Shot done[kSteps + 1], undone[kSteps], redone[kSteps], view;
    int steps[kSteps + 1] = {}, stepsUndone[kSteps] = {}, stepsRedone[kSteps] = {};
    std::string toolDone[kSteps + 1], toolUndone[kSteps], toolRedone[kSteps];
    auto* late = new road::ShotAfterInterface;
    auto* script = new Script;
    script->Do([late] { comms::AddWidget(late, 4); });
    StartSculpting(*script);
    ParkThePointer(*script, away);
    script->Do([&] { TakeAndFindTheSphere(view, cx, cy, radius); });
    ChooseTool(*script, "SCULPT_CUTNCLONE");
    auto settled = [&](Shot* shot, int* cursor, std::string* tool) {
        script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
        script->Wait(10);
        script->Until(HintSettled);
        ShotWithPanels(*script, late, *shot, away);
        script->Do([cursor, tool] {
            *cursor = scene::UndoStore().cursor;
            *tool = CurrentToolKey();
        });
    };
    settled(&done[0], &steps[0], &toolDone[0]);
    LoopUntilTheCopyWaits(*script, cx, cy, radius, away);
    settled(&done[1], &steps[1], &toolDone[1]);
    // The pointer on the up arrow's tip, pressed once the arrow shows it is
    // under the pointer, then dragged straight up.
    script->Do([&] {
        voxel::ArrowPrim* up = UpwardArrow();
        comms::cVec3 tip = up ? up->Pos : comms::cVec3(0, 0, 0);
        paint::WorldToScreenPoint(tip);
        grip[0] = int(std::lround(tip.x)), grip[1] = int(std::lround(tip.y));
        Post(win32::WM_MOUSEMOVE, 0, grip[0], grip[1]);
    });
    script->Until([] { return UpwardArrow() && UpwardArrow()->Hovered; });
    script->Do([&] {
        gripped = true;
        Post(win32::WM_LBUTTONDOWN, 1, grip[0], grip[1]);
    });
    for (int step = 1; step <= kMoves; ++step)
        script->Do([&, step] { Post(win32::WM_MOUSEMOVE, 1, grip[0], grip[1] - kLift * step / kMoves); });
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, grip[0], grip[1] - kLift); });
    settled(&done[2], &steps[2], &toolDone[2]);
    road::Chord(*script, {win32::VK_RETURN});
    settled(&done[3], &steps[3], &toolDone[3]);
    for (int k = 0; k < kSteps; ++k) {
        road::Chord(*script, {kVkControl, 'Z'});
        settled(&undone[k], &stepsUndone[k], &toolUndone[k]);
    }
    for (int k = 0; k < kSteps; ++k) {
        road::Chord(*script, {kVkControl, 'Y'});
        settled(&redone[k], &stepsRedone[k], &toolRedone[k]);
    }
    script->Do([late] { comms::RemoveWidget(late, true); });
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    voxel::CurrentVoxMode = 0;
    ASSERT_GT(radius, 0);
    ASSERT_TRUE(gripped) << "the handle's up arrow was not under the pointer";
    for (int k = 0; k <= kSteps; ++k) Dump(done[k], "cut-moved-merged", ("done" + std::to_string(k)).c_str());
    for (int k = 0; k < kSteps; ++k) {
        Dump(undone[k], "cut-moved-merged", ("undone" + std::to_string(k)).c_str());
        Dump(redone[k], "cut-moved-merged", ("redone" + std::to_string(k)).c_str());
    }
    EXPECT_EQ(toolDone[0], "SCULPT_CUTNCLONE");
    bool scaleAsked = false;
    for (const std::string& asked : answers.asked) scaleAsked |= asked.rfind("KEEP_SCALE_QUESTION|", 0) == 0;
    EXPECT_FALSE(scaleAsked) << "a piece cut out of the sculpture asked whether to take its size as the scene's scale";
    const char* const what[kSteps] = {"the loop", "the handle's drag", "Enter"};
    for (int k = 1; k <= kSteps; ++k) {
        EXPECT_EQ(steps[k], steps[k - 1] + 1) << what[k - 1];
        EXPECT_EQ(toolDone[k], "SCULP_MERGE") << what[k - 1];
        EXPECT_GT(DifferingAboveTheStatusLine(done[k - 1], done[k], 6), radius) << what[k - 1] << ": nothing shows";
    }
    // Ctrl+Z number k + 1 gives the window before the last step but k,
    // Ctrl+Y number k + 1 the window after step k + 1.
    for (int k = 0; k < kSteps; ++k) {
        const int before = kSteps - 1 - k, after = k + 1;
        const int undoneDiffer = DifferingAboveTheStatusLine(done[before], undone[k], 6);
        const int redoneDiffer = DifferingAboveTheStatusLine(done[after], redone[k], 6);
        std::fprintf(stderr, "cut, moved, merged: Ctrl+Z %d: %d px; Ctrl+Y %d: %d px, tool %s\n", k + 1, undoneDiffer,
                     k + 1, redoneDiffer, toolRedone[k].c_str());
        EXPECT_EQ(stepsUndone[k], steps[before]) << "Ctrl+Z " << k + 1;
        EXPECT_EQ(toolUndone[k], toolDone[before]) << "Ctrl+Z " << k + 1;
        EXPECT_LE(undoneDiffer, kDepthTiePixels) << "Ctrl+Z " << k + 1;
        EXPECT_EQ(stepsRedone[k], steps[after]) << "Ctrl+Y " << k + 1;
        EXPECT_EQ(toolRedone[k], toolDone[after]) << "Ctrl+Y " << k + 1;
        EXPECT_LE(redoneDiffer, kDepthTiePixels) << "Ctrl+Y " << k + 1 << " differs from the window after " << what[k];
    }
}

// The surface brushes on the start sphere turned into a surface, each in a
// run of its own: what a stroke changed, undo takes back and redo brings
// back exactly (a stroke of Clean clay once left a hole in the surface).
class SurfaceToolActions : public ToolRun, public ::testing::WithParamInterface<Row> {};

TEST_P(SurfaceToolActions, ActsWhereItsActionIsAndRedoesExactly) { ActOnTheStartSphere({GetParam()}, true); }

INSTANTIATE_TEST_SUITE_P(Brushes, SurfaceToolActions,
                         ::testing::Values(Row{"CleanClay", Action::Drag, Expect::Subtle},
                                           // The drag paints the hole's marker, a step of its own:
                                           // Ctrl+Z takes the marker and its outline away, Ctrl+Y
                                           // gives both back (the marker once stayed after Ctrl+Z).
                                           Row{.key = "PaintHole", .action = Action::Drag, .expect = Expect::Shows,
                                               .wholeWindow = true}),
                         RowName);

// Ctrl+Z and Ctrl+Y compared over the whole window. The pose pick: Ctrl+Z
// takes the selection and its gizmo away, Ctrl+Y gives back the gizmo with
// its handles beyond the sphere as well as the selection on it (its redo once
// lost the gizmo). The extrude marker: Ctrl+Y gives back the marker with its
// outline (which once did not come back).
INSTANTIATE_TEST_SUITE_P(WholeWindow, VoxelToolActions,
                         ::testing::Values(Row{.key = "SCULPT_TRANSPOSE", .action = Action::Drag,
                                               .expect = Expect::Whole, .wholeWindow = true},
                                           Row{.key = "VoxExtrude", .action = Action::Drag, .expect = Expect::Shows,
                                               .wholeWindow = true}),
                         RowName);

// A ridge from above the sphere's middle to below it (the airbrush, until
// its stroke is an undo step), then the volume's surface box in the Volume
// layers panel clicked until the volume is a surface: where the surface
// brushes' rows start. The script's steps read the places when they run;
// the undo cursor before the ridge is given back for the steps after.
std::shared_ptr<int> DrawRidgeThenSurfaceMode(Script& script, const float& cx, const float& cy, const int& radius, const int (&away)[2]) {
    ChooseTool(script, "SCULPT_ALPGROW");
    auto stood = std::make_shared<int>(0);
    script.Do([&, stood] {
        *stood = scene::UndoStore().cursor;
        Post(win32::WM_MOUSEMOVE, 0, int(cx), int(cy) - radius / 3);
    });
    script.Wait(3);
    script.Do([&] { Post(win32::WM_LBUTTONDOWN, 1, int(cx), int(cy) - radius / 3); });
    for (int s = 1; s <= 20; ++s)
        script.Do([&, s] { Post(win32::WM_MOUSEMOVE, 1, int(cx), int(cy) - radius / 3 + radius * 2 * s / 60); });
    script.Do([&] { Post(win32::WM_LBUTTONUP, 0, int(cx), int(cy) + radius / 3); });
    script.Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script.Until([stood, frames = 0]() mutable { return scene::UndoStore().cursor != *stood || ++frames > 300; });
    road::ClickUntil(
        script, [] { return Shown("$VoxTreeBranch::VoxSurf"); }, [] { return true; },
        [] { return voxel::InSurfaceMode(voxel::CurrentVolume) && !ui::Dialog().DialogOpen; });
    return stood;
}

// The surface brushes dragged across a ridge that Grow raised on the start
// sphere, turned into a surface, each in a run of its own: what the stroke
// did to the ridge, measured on the cells' meshes as the view shows them
// (every vertex projected onto the window, its height taken over the start
// sphere), and that Enter leaves the result, Ctrl+Z gives back the ridge and
// Ctrl+Y the result.
namespace ridge {

// A vertex of the front half of the volume as the view shows it: window
// pixels, and the height over the start sphere in lattice units.
struct Seen {
    float x = 0, y = 0, h = 0;
};

// The start sphere: the mean of its vertices and their mean distance from it.
struct Ball {
    comms::cVec3 centre{0, 0, 0};
    float radius = 0;
};
Ball FitBall(voxel::VolumeObject& v) {
    std::vector<comms::cVec3> all;
    voxel::VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    while (auto* node = v.cells.NextNode(it))
        if (node->value && node->value->mesh)
            for (int i = 0; i < node->value->mesh->vertices.Count(); ++i) {
                const float* p = node->value->mesh->vertices[i].position;
                all.emplace_back(p[0], p[1], p[2]);
            }
    Ball b;
    if (all.empty()) return b;
    for (const comms::cVec3& p : all) b.centre += p;
    b.centre *= 1.0f / float(all.size());
    for (const comms::cVec3& p : all) b.radius += (p - b.centre).Length();
    b.radius /= float(all.size());
    return b;
}

// Every vertex of every cell mesh, by cell, so that a brush that moves the
// vertices in place can be followed vertex by vertex.
using CellKey = std::tuple<int32_t, int32_t, int32_t>;
std::map<CellKey, std::vector<Seen>> Look(voxel::VolumeObject& v, const Ball& ball) {
    std::map<CellKey, std::vector<Seen>> out;
    comms::cVec3 middle = ball.centre;
    v.VolumeToWorld(middle);
    paint::WorldToScreenPoint(middle);
    voxel::VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    while (auto* node = v.cells.NextNode(it)) {
        if (!node->value || !node->value->mesh) continue;
        std::vector<Seen>& list = out[{int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3)}];
        for (int i = 0; i < node->value->mesh->vertices.Count(); ++i) {
            const float* q = node->value->mesh->vertices[i].position;
            const comms::cVec3 p(q[0], q[1], q[2]);
            comms::cVec3 w = p;
            v.VolumeToWorld(w);
            paint::WorldToScreenPoint(w);
            // The back half (farther than the middle) is marked by a NaN
            // height and left out of every measure.
            const float h = w.z < middle.z ? (p - ball.centre).Length() - ball.radius : NAN;
            list.push_back({w.x, w.y, h});
        }
    }
    return out;
}

// The ridge's crest within a band of window rows (y0 to y1) and a reach of
// columns round x: its height (the highest vertex) and its column (the
// height-weighted column of the vertices higher than six tenths of it).
struct Crest {
    float height = 0, x = 0;
    int vertices = 0;
};
Crest CrestIn(const std::map<CellKey, std::vector<Seen>>& skin, float x, float reach, float y0, float y1) {
    Crest c;
    c.height = -1e9f;
    for (const auto& [key, list] : skin)
        for (const Seen& s : list)
            if (!std::isnan(s.h) && s.y >= y0 && s.y <= y1 && std::fabs(s.x - x) <= reach) {
                c.height = std::max(c.height, s.h);
                ++c.vertices;
            }
    double wx = 0, w = 0;
    for (const auto& [key, list] : skin)
        for (const Seen& s : list)
            if (!std::isnan(s.h) && s.y >= y0 && s.y <= y1 && std::fabs(s.x - x) <= reach && s.h > 0.6f * c.height)
                wx += double(s.h) * s.x, w += s.h;
    c.x = w > 0 ? float(wx / w) : x;
    return c;
}

// A brush that moves the vertices in place (the cells keep their meshes):
// of the vertices that moved more than a hundredth of a pixel, how many, and
// their summed change of distance from the drag's line (window row y).
struct Pull {
    int moved = 0;
    double towardsLine = 0;  // the sum of |y before - line| - |y after - line|
};
Pull PullTowards(const std::map<CellKey, std::vector<Seen>>& before, const std::map<CellKey, std::vector<Seen>>& after,
                 float line) {
    Pull p;
    for (const auto& [key, was] : before) {
        const auto found = after.find(key);
        if (found == after.end() || found->second.size() != was.size()) continue;
        for (size_t i = 0; i < was.size(); ++i) {
            const Seen& a = was[i];
            const Seen& b = found->second[i];
            if (std::isnan(a.h) || std::isnan(b.h)) continue;
            if (std::hypot(b.x - a.x, b.y - a.y) < 0.01f) continue;
            ++p.moved;
            p.towardsLine += std::fabs(a.y - line) - std::fabs(b.y - line);
        }
    }
    return p;
}

// What the ridge looked like before the stroke and after it.
struct Measured {
    Crest crossing, above, below, farAbove;  // at the drag; above and below it; far up the ridge
    Pull pull;
};

// What a brush must do to the ridge it is dragged across.
enum class Does {
    Raises,     // the crest at the crossing grows higher
    Lowers,     // the crest at the crossing comes down
    Gathers,    // the skin under the stroke is drawn towards the drag's line
    Drags,      // the crest at the crossing goes along the drag
    // The crest at the crossing neither rises nor comes down much: the
    // brush's push along the stroke (or turn about it) is a twentieth of its
    // amount, less than the settling of the cells it rebuilds, too little to
    // read off the view (what it does to a ridge is measured in RidgeClay on
    // a mesh of the test's own).
    Nudges,
};

struct Brush {
    const char* key;
    Does does;
    // The brush smooths the whole working mesh it gathered (its smoothing
    // step runs without falloff) and writes it back as samples: the surface
    // a few lattice units beyond the dabs' reach settles by a fraction of a
    // unit.
    bool rebuildsCells = false;
};
void PrintTo(const Brush& b, std::ostream* out) { *out << b.key; }

class RidgeBrush : public ToolRun, public ::testing::WithParamInterface<Brush> {};

std::string CurrentSurfaceToolKey() { return voxel_road::CurrentToolKeyIn(voxel::SurfaceModeList()); }

// The surface tool's button clicked until the tool is current.
void ChooseSurfaceTool(Script& script, const std::string& key) {
    road::ClickUntil(
        script, [key] { return Shown(ui::ModeEntryName(ui::CurrentRoom(), ui::GetLocalizedText(key.c_str()))); },
        [] { return true; }, [key] { return CurrentSurfaceToolKey() == key; });
}

TEST_P(RidgeBrush, DoesWhatItsNameSaysAcrossARidgeAndUndoesAndRedoesExactly) {
    const Brush brush = GetParam();
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    int away[2] = {0, 0}, radius = 0, steps[5] = {-1, -1, -1, -1, -1};
    float cx = 0, cy = 0;
    Shot start, before, after, entered, undone, redone;
    Ball ball;
    Measured was, now;
    auto* script = new Script;
    StartSculpting(*script);
    ParkThePointer(*script, away);
    script->Do([&] {
        TakeAndFindTheSphere(start, cx, cy, radius);
        ball = FitBall(*voxel::CurrentVolume);
    });
    const std::shared_ptr<int> stood = DrawRidgeThenSurfaceMode(*script, cx, cy, radius, away);
    ChooseSurfaceTool(*script, brush.key);
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(8);
    script->Until(HintSettled);
    std::map<CellKey, std::vector<Seen>> skinBefore, skinAfter;
    script->Do([&, stood] {
        before.Take();
        skinBefore = Look(*voxel::CurrentVolume, ball);
        *stood = steps[0] = scene::UndoStore().cursor;
        Post(win32::WM_MOUSEMOVE, 0, int(cx) - 100, int(cy));
    });
    script->Wait(3);
    // Two hundred pixels across the ridge, left to right, ten a frame.
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, int(cx) - 100, int(cy)); });
    for (int s = 1; s <= 20; ++s) script->Do([&, s] { Post(win32::WM_MOUSEMOVE, 1, int(cx) - 100 + 10 * s, int(cy)); });
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, int(cx) + 100, int(cy)); });
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Until([stood, frames = 0]() mutable { return scene::UndoStore().cursor == *stood + 1 || ++frames > 300; });
    script->Wait(10);
    script->Until(HintSettled);
    script->Do([&] {
        after.Take();
        steps[1] = scene::UndoStore().cursor;
        skinAfter = Look(*voxel::CurrentVolume, ball);
        Post(win32::WM_MOUSEMOVE, 0, int(cx), int(cy));
    });
    // Enter over the sphere: nothing waits to be applied.
    script->Wait(3);
    road::Chord(*script, {win32::VK_RETURN});
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(10);
    script->Until(HintSettled);
    script->Do([&] {
        entered.Take();
        steps[2] = scene::UndoStore().cursor;
    });
    // Ctrl+Z, then Ctrl+Y: each waits until the undo cursor has moved and
    // the picture has settled, then takes its shot and keeps the cursor.
    auto stepAndShoot = [&](int key, int from, Shot& shot) {
        road::Chord(*script, {kVkControl, key});
        script->Until([&steps, from, frames = 0]() mutable {
            return scene::UndoStore().cursor != steps[from] || ++frames > 300;
        });
        script->Wait(10);
        script->Until(HintSettled);
        script->Do([&steps, &shot, from] {
            shot.Take();
            steps[from + 1] = scene::UndoStore().cursor;
        });
    };
    stepAndShoot('Z', 2, undone);
    stepAndShoot('Y', 3, redone);
    EXPECT_EQ(Run("", script), 0);
    voxel::CurrentVoxMode = 0;
    voxel::CurrentVoxExtension = nullptr;
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    const std::string name = std::string("ridge-") + brush.key;
    Dump(before, name, "0before");
    Dump(after, name, "1after");
    Dump(undone, name, "2undone");
    Dump(redone, name, "3redone");
    ASSERT_GT(radius, 100);
    // The crossing: a band of rows round the drag; above and below it, the
    // ridge a brush radius's worth of rows either side; far up the ridge,
    // where no dab reached.
    const float reach = 40;
    auto measure = [&](const std::map<CellKey, std::vector<Seen>>& skin, Measured& m) {
        m.crossing = CrestIn(skin, cx, reach, cy - 3, cy + 3);
        m.above = CrestIn(skin, cx, reach, cy - 12, cy - 6);
        m.below = CrestIn(skin, cx, reach, cy + 6, cy + 12);
        m.farAbove = CrestIn(skin, cx, reach, cy - radius / 4 - 4, cy - radius / 4 + 4);
    };
    measure(skinBefore, was);
    measure(skinAfter, now);
    now.pull = PullTowards(skinBefore, skinAfter, cy);
    const int changed = Differing(before, after, cx, cy, radius, 16);
    const int enterDiffers = Differing(after, entered, cx, cy, radius, 6);
    const int undoneDiffers = Differing(before, undone, cx, cy, radius, 6);
    const int redoneDiffers = Differing(after, redone, cx, cy, radius, 6);
    std::fprintf(stderr,
                 "%s: %d px changed; crest at the crossing %.3f -> %.3f high, column %.2f -> %.2f; above %.2f -> %.2f, "
                 "below %.2f -> %.2f; far up %.3f -> %.3f high, column %.2f -> %.2f; %d vertices moved in place, "
                 "%.1f px towards the drag's line; Enter %d px, Ctrl+Z %d px, Ctrl+Y %d px; steps %d %d %d %d %d\n",
                 brush.key, changed, was.crossing.height, now.crossing.height, was.crossing.x, now.crossing.x,
                 was.above.x, now.above.x, was.below.x, now.below.x, was.farAbove.height, now.farAbove.height,
                 was.farAbove.x, now.farAbove.x, now.pull.moved, now.pull.towardsLine, enterDiffers, undoneDiffers,
                 redoneDiffers, steps[0], steps[1], steps[2], steps[3], steps[4]);
    // The ridge stood up before the stroke, its crest on the drawn line.
    ASSERT_GT(was.crossing.height, 0.5f) << "Grow raised no ridge";
    EXPECT_NEAR(was.crossing.x, cx, 6);
    EXPECT_EQ(steps[1], steps[0] + 1) << "the stroke is one undo step";
    EXPECT_GT(changed, radius / 2) << "the stroke left too little to see";
    // Far up the ridge, out of every dab's reach, the crest stays.
    EXPECT_NEAR(now.farAbove.height, was.farAbove.height, brush.rebuildsCells ? 0.25f : 0.05f);
    EXPECT_NEAR(now.farAbove.x, was.farAbove.x, brush.rebuildsCells ? 3.0f : 0.5f);
    switch (brush.does) {
        case Does::Raises:
            EXPECT_GT(now.crossing.height, was.crossing.height + 0.25f) << "the crest did not rise";
            break;
        case Does::Lowers:
            EXPECT_LT(now.crossing.height, was.crossing.height - 0.25f) << "the crest did not come down";
            break;
        case Does::Gathers:
            EXPECT_GT(now.pull.moved, 50);
            EXPECT_GT(now.pull.towardsLine, 0.2 * now.pull.moved) << "the skin was not drawn towards the stroke";
            break;
        case Does::Drags:
            EXPECT_GT(now.crossing.x, was.crossing.x + 1.5f) << "the crest did not go along the drag";
            break;
        case Does::Nudges:
            EXPECT_NEAR(now.crossing.height, was.crossing.height, 0.5f) << "the crest rose or came down";
            break;
    }
    EXPECT_EQ(steps[2], steps[1]) << "Enter recorded a step";
    EXPECT_LE(enterDiffers, kDepthTiePixels) << "Enter changed the result";
    EXPECT_EQ(steps[3], steps[0]);
    EXPECT_LE(undoneDiffers, kDepthTiePixels) << "Ctrl+Z did not give back the ridge";
    EXPECT_EQ(steps[4], steps[1]);
    EXPECT_LE(redoneDiffers, kDepthTiePixels) << "Ctrl+Y did not give back the result";
}

std::string BrushName(const ::testing::TestParamInfo<Brush>& info) { return info.param.key; }

INSTANTIATE_TEST_SUITE_P(SurfaceGroupAndClay, RidgeBrush,
                         ::testing::Values(Brush{"SCULPT_PINCH", Does::Gathers}, Brush{"SCULP_FOLLOW", Does::Drags},
                                           Brush{"BUILDUP", Does::Raises}, Brush{"SCULPT_SMOOTH", Does::Lowers},
                                           Brush{"SmudgeClay", Does::Nudges, true},
                                           Brush{"SwirlClay", Does::Nudges, true}),
                         BrushName);

}  // namespace ridge

// On the "Surface sculpting" sphere, the button pressed over the tool
// column (on the brush already chosen) and held while the pointer crosses
// the sphere in the view, then let go there: the press belonged to the
// panel, so the drag is no stroke of the view. The sphere stays as it was
// and no undo step is recorded (the frames of such a drag once sculpted a
// step each).
class SurfacePanelDrag : public ToolRun {};

TEST_F(SurfacePanelDrag, APressOnThePanelDraggedIntoTheViewRecordsNothing) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());

    int away[2] = {0, 0}, press[2] = {0, 0};
    float cx = 0, cy = 0;
    int radius = 0, stepsBefore = -1, stepsAfter = -1, changed = -1;
    bool surface = false;
    std::string tool;
    Shot before, after;
    auto* script = new Script;
    road::ClickUntil(
        *script, [] { return script::FindWidgetByName("$START_MENU_Start_SURFACE"); },
        [&] { return script->frames > 10 && !ui::Dialog().DialogOpen; },
        [] { return Sculpting() && voxel::InSurfaceMode(voxel::CurrentVolume); });
    script->Do([&] {
        const float* w = app::Frame().workViewport;
        away[0] = int(w[0] + w[2] - 40), away[1] = int(w[1] + w[3] - 40);
        Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]);
    });
    script->Wait(8);
    script->Do([&] {
        surface = voxel::InSurfaceMode(voxel::CurrentVolume);
        tool = CurrentToolKey();
        before.Take();
        stepsBefore = scene::UndoStore().cursor;
        const float* w = app::Frame().workViewport;
        const int bounds[4] = {int(w[0]), int(w[1]), int(w[0] + w[2]), int(w[1] + w[3])};
        float r = 0;
        road::FindDisc(before, int(w[0] + w[2] / 2), int(w[1] + w[3] / 2), bounds, cx, cy, r);
        radius = int(r);
        // The column's entry of the brush now chosen.
        const std::string entry = ui::ModeEntryName(ui::CurrentRoom(), ui::GetLocalizedText(tool.c_str()));
        std::vector<ui::BaseWidget*> found;
        for (ui::BaseWidget* root : ui::TopLevelWidgets()) CollectShown(root, entry, found);
        if (!found.empty())
            press[0] = int(found.front()->ScreenX + found.front()->Width / 2),
            press[1] = int(found.front()->ScreenY + found.front()->Height / 2);
        Post(win32::WM_MOUSEMOVE, 0, press[0], press[1]);
    });
    script->Wait(3);
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, press[0], press[1]); });
    // Out of the column, into the view and across the sphere.
    for (int step = 1; step <= 16; ++step)
        script->Do([&, step] {
            const int x0 = press[0], y0 = press[1];
            const int x1 = int(cx) - radius / 2 + radius * (step > 8 ? step - 8 : 0) / 8, y1 = int(cy);
            const int t = step > 8 ? 8 : step;
            Post(win32::WM_MOUSEMOVE, 1, x0 + (x1 - x0) * t / 8, y0 + (y1 - y0) * t / 8);
        });
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, int(cx) + radius / 2, int(cy)); });
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(10);
    script->Do([&] {
        after.Take();
        stepsAfter = scene::UndoStore().cursor;
        changed = 0;
        for (int py = int(cy) - radius * 9 / 10; py <= int(cy) + radius * 9 / 10; ++py)
            for (int px = int(cx) - radius * 9 / 10; px <= int(cx) + radius * 9 / 10; ++px)
                if (Shot::Distance(before.At(px, py), after.At(px, py)) > 6) ++changed;
    });
    EXPECT_EQ(Run("", script), 0);
    // A later run in this process starts with the tool's mode of a new
    // process, not with the surface brush this one chose.
    voxel::CurrentVoxMode = 0;
    voxel::CurrentVoxExtension = nullptr;
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    std::fprintf(stderr, "panel drag: tool %s press (%d, %d) steps %d->%d changed %d\n", tool.c_str(), press[0],
                 press[1], stepsBefore, stepsAfter, changed);
    EXPECT_TRUE(surface);
    ASSERT_GT(radius, 0);
    EXPECT_GT(press[0], 0) << "no entry of the brush in the tool column";
    EXPECT_EQ(stepsAfter, stepsBefore) << "the drag from the panel recorded undo steps";
    EXPECT_EQ(changed, 0) << "the drag from the panel changed the sphere";
}

// The middle and the mean radius of the current volume's surface (its cell
// meshes' vertices, volume space), and the distance of its vertex nearest
// that middle.
struct SurfaceReach {
    comms::cVec3 middle{0, 0, 0};
    double meanRadius = 0, nearest = 0;
    int vertices = 0;
};
SurfaceReach MeasureSurface(voxel::VolumeObject* v, const comms::cVec3* middle = nullptr) {
    SurfaceReach r;
    if (!v) return r;
    double sum[3] = {0, 0, 0};
    auto each = [v](const std::function<void(const comms::cVec3&)>& f) {
        voxel::ForEachVolumeCell(*v, [&](voxel::VoxelCell* c, int32_t, int32_t, int32_t) {
            if (!c->mesh) return;
            for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
                const float* p = c->mesh->vertices[i].position;
                f(comms::cVec3(p[0], p[1], p[2]));
            }
        });
    };
    each([&](const comms::cVec3& p) {
        sum[0] += p.x, sum[1] += p.y, sum[2] += p.z;
        ++r.vertices;
    });
    if (r.vertices == 0) return r;
    r.middle = middle ? *middle : comms::cVec3(float(sum[0] / r.vertices), float(sum[1] / r.vertices), float(sum[2] / r.vertices));
    double total = 0;
    r.nearest = 1e30;
    each([&](const comms::cVec3& p) {
        const double d = (p - r.middle).Length();
        total += d;
        r.nearest = std::min(r.nearest, d);
    });
    r.meanRadius = total / r.vertices;
    return r;
}

// Hide dragged slowly across the sphere, a short move a frame as a person
// drags: what goes out of sight is the matter under the pen, a groove about
// as deep as the pen's radius, not a tunnel that every dab digs a radius
// deeper below the floor the dab before it opened (a slow stroke once went
// 28 lattice units deep under a pen of 5). "Unhide all" in the Voxels menu
// brings back exactly what was hidden.
TEST_F(ToolRun, HideTakesTheMatterUnderASlowStrokeAndUnhideAllBringsItBack) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    constexpr int kMoves = 60;
    int away[2] = {0, 0}, radius = 0;
    float cx = 0, cy = 0, pen = 0;
    Shot shot;
    SurfaceReach start, hidden;
    double matter[3] = {0, 0, 0}, companion[3] = {0, 0, 0};
    std::string tool;
    auto* script = new Script;
    StartSculpting(*script);
    ParkThePointer(*script, away);
    script->Do([&] {
        TakeAndFindTheSphere(shot, cx, cy, radius);
        start = MeasureSurface(voxel::CurrentVolume);
        matter[0] = MatterOf(voxel::CurrentVolume);
    });
    ChooseTool(*script, "SCULP_HIDE");
    script->Do([&] {
        tool = CurrentToolKey();
        pen = paint::PenRadius;
        if (voxel::CurrentVolume) voxel::CurrentVolume->WorldLengthToVolume(pen);
        Post(win32::WM_MOUSEMOVE, 0, int(cx) - radius * 6 / 10, int(cy));
    });
    script->Wait(3);
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, int(cx) - radius * 6 / 10, int(cy)); });
    for (int step = 1; step <= kMoves; ++step) {
        script->Do([&, step] { Post(win32::WM_MOUSEMOVE, 1, int(cx) - radius * 6 / 10 + radius * 12 * step / (10 * kMoves), int(cy)); });
        script->Wait(2);
    }
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, int(cx) + radius * 6 / 10, int(cy)); });
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(10);
    script->Do([&] {
        hidden = MeasureSurface(voxel::CurrentVolume, &start.middle);
        matter[1] = MatterOf(voxel::CurrentVolume);
        companion[1] = voxel::CurrentVolume ? MatterOf(voxel::CurrentVolume->hiddenCompanion) : 0;
    });
    // "Unhide all": the Voxels menu opened by its title, then the item.
    road::ClickUntil(
        *script,
        [] () -> ui::BaseWidget* {
            ui::BaseWidget* w = script::FindWidgetByName("$UnhideAll");
            ui::BaseWidget* menu = w ? w->GetParentWidget() : nullptr;
            return menu ? menu->GetParentWidget() : nullptr;
        },
        [] { return true; }, [] { return Shown("$UnhideAll") != nullptr; });
    road::ClickUntil(*script, [] { return Shown("$UnhideAll"); }, [] { return true; }, [] { return true; });
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(10);
    script->Do([&] {
        matter[2] = MatterOf(voxel::CurrentVolume);
        companion[2] = voxel::CurrentVolume ? MatterOf(voxel::CurrentVolume->hiddenCompanion) : 0;
    });
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    ASSERT_EQ(tool, "SCULP_HIDE");
    ASSERT_GT(pen, 0);
    ASSERT_GT(start.vertices, 0);
    const double depth = start.meanRadius - hidden.nearest;
    std::fprintf(stderr, "sphere radius %.2f, pen %.2f: deepest point %.2f below the surface; matter %.1f -> %.1f -> %.1f, "
                 "hidden %.1f -> %.1f\n", start.meanRadius, pen, depth, matter[0], matter[1], matter[2], companion[1],
                 companion[2]);
    EXPECT_GT(depth, pen / 2) << "the stroke hid no groove";
    EXPECT_LT(depth, pen * 1.25 + 1) << "the stroke dug below the matter under the pen";
    const double lost = matter[0] - matter[1];
    EXPECT_GT(lost, 0.001 * matter[0]);
    EXPECT_NEAR(companion[1], lost, 1e-3 * matter[0]) << "the hidden part is not what the volume lost";
    EXPECT_NEAR(matter[2], matter[0], 1e-6 * matter[0]) << "\"Unhide all\" did not bring back what was hidden";
    EXPECT_NEAR(companion[2], 0, 1e-6 * matter[0]);
}

// The copy that Clone takes up waits where it was taken, on matter of its
// own shape, and after Enter on the matter it merged there: it is drawn
// whole over it, not speckled with the volume's own shading where the two
// surfaces, each a little off the other, took the depth test in turns.
TEST_F(ToolRun, TheWaitingCloneCopyIsDrawnWholeOverItsMatter) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    int away[2] = {0, 0}, radius = 0;
    float cx = 0, cy = 0;
    Shot start, waiting, merged;
    std::string tool;
    auto* script = new Script;
    StartSculpting(*script);
    ParkThePointer(*script, away);
    script->Do([&] { TakeAndFindTheSphere(start, cx, cy, radius); });
    ChooseTool(*script, "SCULPT_CLONE");
    script->Do([&] {
        tool = CurrentToolKey();
        Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]);
    });
    script->Wait(8);
    script->Do([&] { start.Take(); });
    LoopUntilTheCopyWaits(*script, cx, cy, radius, away);
    script->Wait(10);
    script->Until(HintSettled);
    script->Do([&] { waiting.Take(); });
    // Enter with the pointer over the copy merges it where it waits.
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, int(cx), int(cy)); });
    script->Wait(3);
    road::Chord(*script, {win32::VK_RETURN});
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(10);
    script->Until(HintSettled);
    script->Do([&] { merged.Take(); });
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    ASSERT_EQ(tool, "SCULPT_CLONE");
    ASSERT_GT(radius, 0);
    // The inner part of the loop's area, clear of its ragged rim and of the
    // placement gizmo's ring: pixels far from the area's middle brightness
    // (the copy is drawn in one light shade; where the volume wins the depth
    // test it shows through in its own darker one).
    // Two bands either side of the gizmo's ring (a tenth and a third of the
    // loop's radius off it).
    const float mx = cx + radius * 0.05f, outer = radius * 0.21f, inner = radius * 0.07f;
    const float ringIn = radius * 0.12f, ringOut = radius * 0.155f;
    auto speckles = [&](const Shot& shot, int& samples) {
        std::vector<int> light;
        for (int py = int(cy - outer); py <= int(cy + outer); ++py)
            for (int px = int(mx - outer); px <= int(mx + outer); ++px) {
                const float d2 = (px - mx) * (px - mx) + (py - cy) * (py - cy);
                if (d2 > outer * outer || d2 < inner * inner || (d2 > ringIn * ringIn && d2 < ringOut * ringOut))
                    continue;
                const uint8_t* p = shot.At(px, py);
                light.push_back(p[0] + p[1] + p[2]);
            }
        samples = int(light.size());
        if (light.empty()) return 0;
        std::vector<int> sorted = light;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const int middle = sorted[sorted.size() / 2];
        int n = 0;
        for (int l : light) n += std::abs(l - middle) > 45 ? 1 : 0;
        return n;
    };
    int samplesWaiting = 0, samplesMerged = 0;
    const int throughWaiting = speckles(waiting, samplesWaiting), throughMerged = speckles(merged, samplesMerged);
    std::fprintf(stderr, "pixels off the copy's shade: %d of %d while it waits; %d of %d after Enter\n",
                 throughWaiting, samplesWaiting, throughMerged, samplesMerged);
    ASSERT_GT(samplesWaiting, 50);
    // The copy's own shading and the ring's edge leave about 2 % off its
    // shade; the volume showing through took 4 to 8 %.
    EXPECT_LE(throughWaiting, samplesWaiting / 30) << "the waiting copy is speckled with the volume";
    EXPECT_LE(throughMerged, samplesMerged / 30) << "the copy waiting on its merged matter is speckled with it";
}

// Snake clay dragged from the sphere out into the air beside it: the pulled
// surface follows the pointer off the sphere, so the farthest point of the
// surface ends well outside the sphere and near where the drag ended, instead
// of nothing moving once the pointer left the surface.
TEST_F(ToolRun, SnakeClayDraggedOffTheSurfaceFollowsThePointer) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    constexpr int kMoves = 30;
    int away[2] = {0, 0}, radius = 0;
    float cx = 0, cy = 0;
    Shot shot;
    SurfaceReach before;
    double farthest = 0;
    comms::cVec3 tip(0, 0, 0);
    std::string tool;
    auto* script = new Script;
    // The start menu's "Surface sculpting" tile.
    road::ClickUntil(
        *script, [] { return script::FindWidgetByName("$START_MENU_Start_SURFACE"); },
        [script] { return script->frames > 10 && !ui::Dialog().DialogOpen; },
        [] { return Sculpting() && voxel::InSurfaceMode(voxel::CurrentVolume); });
    ParkThePointer(*script, away);
    ChooseTool(*script, "SnakeClay");
    script->Do([&] {
        Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]);
        tool = CurrentToolKey();
    });
    script->Wait(10);
    script->Until(HintSettled);
    script->Do([&] {
        TakeAndFindTheSphere(shot, cx, cy, radius);
        before = MeasureSurface(voxel::CurrentVolume);
    });
    // From half the radius up and right of the middle to 1.3 radii out.
    auto at = [&](int step) {
        const float t = 0.5f + 0.8f * float(step) / kMoves;
        return std::pair<int, int>{int(cx + radius * t * 0.8f), int(cy - radius * t * 0.6f)};
    };
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, at(0).first, at(0).second); });
    script->Wait(3);
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, at(0).first, at(0).second); });
    for (int step = 1; step <= kMoves; ++step) {
        script->Do([&, step] { Post(win32::WM_MOUSEMOVE, 1, at(step).first, at(step).second); });
        script->Wait(1);
    }
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, at(kMoves).first, at(kMoves).second); });
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(15);
    script->Do([&] {
        voxel::VolumeObject* v = voxel::CurrentVolume;
        if (!v) return;
        voxel::ForEachVolumeCell(*v, [&](voxel::VoxelCell* c, int32_t, int32_t, int32_t) {
            if (!c->mesh) return;
            for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
                const float* p = c->mesh->vertices[i].position;
                const comms::cVec3 q(p[0], p[1], p[2]);
                const double d = (q - before.middle).Length();
                if (d > farthest) farthest = d, tip = q;
            }
        });
        // The tip on the screen.
        v->VolumeToWorld(tip);
        paint::WorldToScreenClipped(tip);
    });
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    ASSERT_EQ(tool, "SnakeClay");
    ASSERT_GT(before.vertices, 0);
    const auto end = at(kMoves);
    std::fprintf(stderr, "sphere radius %.2f; farthest point %.2f from the middle, on the screen at %.0f %.0f (the drag "
                 "ended at %d %d, the sphere's screen radius %d)\n", before.meanRadius, farthest, tip.x, tip.y, end.first,
                 end.second, radius);
    EXPECT_GT(farthest, before.meanRadius * 1.15) << "the surface did not follow the pointer off the sphere";
    // The tip near where the pointer let go (the dabs trail it by a little).
    EXPECT_LT(std::hypot(tip.x - end.first, tip.y - end.second), radius * 0.25);
}

// The window that holds a panel (its dock window), or the panel.
const ui::BaseWidget* PanelWindow(ui::BaseWidget* panel) {
    if (!panel) return nullptr;
    ui::BaseWidget* header = ui::FindDockableHeader(panel->GetParentWidget());
    return header ? header : panel;
}

// The start sphere turned into a surface in the Volume layers panel: the tool
// strip takes the surface tools, which are wider, and the parameters panel
// of a surface brush opens beside it. The layers panel moves along, so that
// the parameters panel does not cover its left columns and its add button.
TEST_F(ToolRun, ATurnToSurfaceModeKeepsTheLayersPanelClearOfTheToolPanel) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    int away[2] = {0, 0};
    float paramsRight = -1, layersLeft = -1, layersLeftBefore = -1;
    std::string tool;
    auto* script = new Script;
    StartSculpting(*script);
    ParkThePointer(*script, away);
    script->Do([&] {
        if (const ui::BaseWidget* w = PanelWindow(voxel::VoxTreePanel())) layersLeftBefore = w->ScreenX;
    });
    road::ClickUntil(
        *script, [] { return Shown("$VoxTreeBranch::VoxSurf"); }, [] { return true; },
        [] { return voxel::InSurfaceMode(voxel::CurrentVolume) && !ui::Dialog().DialogOpen; });
    ChooseTool(*script, "BuildClay");
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(10);
    script->Until(ParamsPanelShown);
    script->Wait(3);
    script->Do([&] {
        tool = CurrentToolKey();
        std::vector<ui::BaseWidget*> found;
        for (ui::BaseWidget* root : ui::TopLevelWidgets())
            CollectShown(root, "TOOL_PARAM" + std::to_string(ui::CurrentRoom()), found);
        if (!found.empty())
            if (const ui::BaseWidget* w = PanelWindow(found.front())) paramsRight = w->ScreenX + w->Width;
        if (const ui::BaseWidget* w = PanelWindow(voxel::VoxTreePanel())) layersLeft = w->ScreenX;
    });
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    ASSERT_EQ(tool, "BuildClay");
    std::fprintf(stderr, "layers panel left %.0f (before the turn %.0f); tool panel right %.0f\n", layersLeft,
                 layersLeftBefore, paramsRight);
    ASSERT_GT(paramsRight, 0);
    ASSERT_GT(layersLeft, 0);
    EXPECT_LE(paramsRight, layersLeft) << "the tool panel covers the layers panel's left edge";
}

// The tools of the room's groups whose default action on the start sphere
// once did nothing the user could see.
INSTANTIATE_TEST_SUITE_P(Tools, VoxelToolActions,
                         ::testing::Values(Row{"SCULP_MOVE", Action::Drag, Expect::Shows},
                                           Row{"Blob", Action::Loop, Expect::Shows},
                                           Row{"CutOff", Action::Loop, Expect::Shows},
                                           Row{.key = "SCULP_VXPLANE", .action = Action::Drag, .expect = Expect::Shows, .matter = 1},
                                           Row{.key = "SCULPT_ALPGROW", .action = Action::Drag, .expect = Expect::Shows, .matter = 1},
                                           Row{.key = "SCULPT_BUILD", .action = Action::Drag, .expect = Expect::Shows, .matter = 1},
                                           Row{.key = "SCULPT_BRANCH", .action = Action::Drag, .expect = Expect::Shows, .matter = 1},
                                           Row{.key = "SCULP_GROW", .action = Action::Drag, .expect = Expect::Shows, .matter = 1},
                                           Row{.key = "SCULPT_CARVE", .action = Action::Drag, .expect = Expect::Shows, .matter = -1},
                                           Row{.key = "SCULPT_BARELIEF", .action = Action::Enter, .expect = Expect::Outline, .matter = -1},
                                           Row{.key = "SCULP_CLHIDE", .action = Action::Loop, .expect = Expect::Shows},
                                           Row{"SCULPT_RASPFILE", Action::Drag, Expect::Shows},
                                           Row{"SCULPT_RASPFILE", Action::Drag, Expect::Shows, nullptr, nullptr, nullptr, 0, 0, false, nullptr, 1, 6},
                                           Row{"SCULP_VXPINCH", Action::Drag, Expect::Subtle},
                                           Row{"SCULP_VXFOLLOW", Action::Drag, Expect::Subtle},
                                           Row{"SCULPT_PICK", Action::Click, Expect::Nothing},
                                           Row{"SCULPT_MEASURE", Action::Drag, Expect::Nothing, nullptr, "Length"},
                                           Row{"SCULPT_AXIAL", Action::Enter, Expect::Shows},
                                           // The bend about the axis gizmo, up through the sphere's
                                           // middle, folds the two halves onto one ring: the seam
                                           // shows, the outline stays.
                                           Row{"SCULP_WRAP", Action::Enter, Expect::Shows, nullptr, nullptr, nullptr, 64},
                                           Row{"SCULP_INST", Action::Button, Expect::Layer, "$VoxelSculptTool::NewInstance"},
                                           Row{"SCULP_PRIM", Action::Button, Expect::Outline, "$VoxelSculptTool::Apply"},
                                           Row{"VoxLayer", Action::MarkThenButton, Expect::Shows, "$VoxLayerTool::Apply", nullptr, nullptr, 0, 0, false, nullptr, 3},
                                           Row{"VoxIndent", Action::MarkThenButton, Expect::Shows, "$VoxIndentTool::Apply", nullptr, nullptr, 0, 0, false, nullptr, 3},
                                           Row{"SCULPT_CLONE", Action::LoopThenEnter, Expect::InPlace},
                                           Row{"SCULPT_TRANSFORM", Action::Drag, Expect::Whole},
                                           Row{"SCULPT_TRANSPOSE", Action::Drag, Expect::Whole},
                                           // Enter after a pick that moved nothing keeps the selection
                                           // and its gizmo; the pick's press comes with the pointer's
                                           // move onto the sphere (no hover there first).
                                           Row{"SCULPT_TRANSPOSE", Action::DragThenEnter, Expect::Nothing},
                                           Row{"VoxExtrude", Action::Drag, Expect::Shows},
                                           // Enter is no "Apply": the marker stays as painted.
                                           Row{"VoxExtrude", Action::DragThenEnter, Expect::Nothing},
                                           Row{.key = "SCULP_HIDE", .action = Action::Drag, .expect = Expect::Shows, .menuBack = "UnhideAll", .hides = true},
                                           // The cut piece waits to be placed by the Merge tool.
                                           Row{"SCULPT_CUTNCLONE", Action::Loop, Expect::Shows, nullptr, nullptr, nullptr, 0, 0, false, "SCULP_MERGE", 1, 0, true},
                                           Row{"SCULPT_RECTSPLIT", Action::Loop, Expect::Shows},
                                           // The cut along its arrow, up through the sphere's middle:
                                           // a ball has nothing under itself seen from above and below,
                                           // so it comes back as a ball rebuilt along the arrow (a
                                           // change too fine to see but at its top), in one group.
                                           Row{.key = "Undercuts", .action = Action::Enter, .expect = Expect::Subtle, .grouped = true,
                                               .toolAfter = "Undercuts"},
                                           Row{"SCULP_CURVES", Action::Drag, Expect::Shows},
                                           Row{"SCULP_CURVES", Action::DragThenEnter, Expect::Shows},
                                           Row{"SCULP_TEXT", Action::Click, Expect::Shows},
                                           Row{"SCULP_SPSTROKE", Action::Drag, Expect::Shows},
                                           Row{"SCULP_FREESP", Action::Drag, Expect::Shows},
                                           Row{"SCULP_TUBE", Action::Drag, Expect::Shows},
                                           Row{"SCULP_MUSCLE", Action::Drag, Expect::Shows}),
                         RowName);

// Tools whose action recorded nothing: Ctrl+Z takes back the start sphere,
// Ctrl+Y gives back the whole window as it was after the action, the tool
// with its gizmo and panel as well as the sphere. Their action is Enter, with
// nothing to apply.
Row EnterThenTheSphereTakenBack(const char* key) {
    return Row{.key = key, .action = Action::Enter, .expect = Expect::Nothing, .wholeWindow = true, .sphereTakenBack = true};
}
INSTANTIATE_TEST_SUITE_P(StartSphereTakenBack, VoxelToolActions,
                         ::testing::Values(EnterThenTheSphereTakenBack("SCULPT_TRANSFORM"),
                                           EnterThenTheSphereTakenBack("SCULP_INST"),
                                           EnterThenTheSphereTakenBack("SCULP_MERGE"),
                                           EnterThenTheSphereTakenBack("SCULP_SKETCH")),
                         RowName);

}  // namespace

namespace {

// Cells of the volume whose drawn mesh is not the one their samples give
// now (a vertex moved or its normal turned by more than a hair), found by
// polygonising each cell afresh and putting its mesh back after.
struct StaleCells {
    int cells = 0, stale = 0;
    float worstNormal = 0;
};
StaleCells FindStaleCells(voxel::VolumeObject& v) {
    StaleCells out;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> keys;
    voxel::VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    while (auto* node = v.cells.NextNode(it))
        if (node->value && node->value->mesh && node->value->mesh->vertices.Count() > 0)
            keys.emplace_back(int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3));
    for (const auto& [x, y, z] : keys) {
        voxel::VoxelCell* c = v.FindCell(x, y, z);
        std::vector<voxel::CellVertex> drawn(c->mesh->vertices.Data(), c->mesh->vertices.Data() + c->mesh->vertices.Count());
        std::vector<uint16_t> indices(c->mesh->indices.Data(), c->mesh->indices.Data() + c->mesh->indices.Count());
        v.PolygoniseCell(x, y, z);
        ++out.cells;
        bool stale = int(drawn.size()) != c->mesh->vertices.Count();
        for (size_t i = 0; !stale && i < drawn.size(); ++i) {
            const voxel::CellVertex& a = drawn[i];
            const voxel::CellVertex& b = c->mesh->vertices[int(i)];
            float dp = 0, dn = 0;
            for (int k = 0; k < 3; ++k) {
                dp = std::max(dp, std::fabs(a.position[k] - b.position[k]));
                dn = std::max(dn, std::fabs(a.normal[k] - b.normal[k]));
            }
            out.worstNormal = std::max(out.worstNormal, dn);
            stale = dp > 1e-4f || dn > 1e-3f;
        }
        if (stale) ++out.stale;
        c->mesh->vertices.Assign(drawn.data(), int(drawn.size()));
        c->mesh->indices.Assign(indices.data(), int(indices.size()));
    }
    return out;
}

}  // namespace

namespace {

// A Build stroke across the sphere, then Enter, Ctrl+Z and Ctrl+Y: at each
// of these the drawn surface is the one the samples give, and the redone
// picture is the one after the stroke.
TEST_F(ToolRun, BuildThenEnterUndoRedoKeepsTheSurfaceItsSamplesGive) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    int away[2] = {0, 0}, radius = 0;
    float cx = 0, cy = 0;
    Shot start, after, undone, redone;
    StaleCells stale[4];
    int steps[4] = {-1, -1, -1, -1};
    auto* script = new Script;
    StartSculpting(*script);
    ParkThePointer(*script, away);
    script->Do([&] { TakeAndFindTheSphere(start, cx, cy, radius); });
    ChooseTool(*script, "SCULPT_BUILD");
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(6);
    auto stood = std::make_shared<int>(0);
    script->Do([&, stood] {
        *stood = scene::UndoStore().cursor;
        Post(win32::WM_MOUSEMOVE, 0, int(cx) - 100, int(cy) - 30);
    });
    script->Wait(3);
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, int(cx) - 100, int(cy) - 30); });
    for (int s = 1; s <= 25; ++s)
        script->Do([&, s] { Post(win32::WM_MOUSEMOVE, 1, int(cx) - 100 + 200 * s / 25, int(cy) - 30 + 60 * s / 25); });
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, int(cx) + 100, int(cy) + 30); });
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Until([stood, frames = 0]() mutable { return scene::UndoStore().cursor != *stood || ++frames > 300; });
    script->Wait(10);
    script->Do([&] {
        stale[0] = FindStaleCells(*voxel::CurrentVolume);
        steps[0] = scene::UndoStore().cursor;
        Post(win32::WM_MOUSEMOVE, 0, int(cx), int(cy));
    });
    script->Wait(3);
    road::Chord(*script, {win32::VK_RETURN});
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(10);
    script->Until(HintSettled);
    script->Do([&] {
        after.Take();
        stale[1] = FindStaleCells(*voxel::CurrentVolume);
        steps[1] = scene::UndoStore().cursor;
    });
    road::Chord(*script, {kVkControl, 'Z'});
    script->Until([&, frames = 0]() mutable { return scene::UndoStore().cursor != steps[1] || ++frames > 300; });
    script->Wait(10);
    script->Until(HintSettled);
    script->Do([&] {
        undone.Take();
        stale[2] = FindStaleCells(*voxel::CurrentVolume);
        steps[2] = scene::UndoStore().cursor;
    });
    road::Chord(*script, {kVkControl, 'Y'});
    script->Until([&, frames = 0]() mutable { return scene::UndoStore().cursor == steps[1] || ++frames > 300; });
    script->Wait(10);
    script->Until(HintSettled);
    script->Do([&] {
        redone.Take();
        stale[3] = FindStaleCells(*voxel::CurrentVolume);
        steps[3] = scene::UndoStore().cursor;
    });
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    ASSERT_GT(radius, 100);
    Dump(after, "build-enter", "1after");
    Dump(undone, "build-enter", "2undone");
    Dump(redone, "build-enter", "3redone");
    const char* const what[4] = {"the stroke", "Enter", "Ctrl+Z", "Ctrl+Y"};
    for (int k = 0; k < 4; ++k) {
        std::fprintf(stderr, "build: after %s: %d of %d cells stale (normal off by %.4f), step %d\n", what[k],
                     stale[k].stale, stale[k].cells, stale[k].worstNormal, steps[k]);
        EXPECT_EQ(stale[k].stale, 0) << "after " << what[k];
    }
    EXPECT_EQ(steps[1], steps[0]) << "Enter after a Build stroke recorded a step";
    const int changed = Differing(start, after, cx, cy, radius, 16), undoneDiffer = Differing(start, undone, cx, cy, radius, 6),
              redoneDiffer = Differing(after, redone, cx, cy, radius, 6);
    std::fprintf(stderr, "build: changed %d, undone %d, redone %d\n", changed, undoneDiffer, redoneDiffer);
    EXPECT_GT(changed, radius * 4);
    EXPECT_LE(undoneDiffer, kDepthTiePixels);
    EXPECT_LE(redoneDiffer, kDepthTiePixels);
}

}  // namespace

namespace {

// The pieces of the volume: its lattice points inside the surface joined
// across faces (points that touch by an edge or a corner alone count
// apart), and the empty regions joined the same way (the outside
// and any hollows shut in), with the lattice points of the largest piece of
// matter and of all the others, and the points of every piece but the
// largest of each side.
struct Pieces {
    int solid = 0, empty = 0, largest = 0, rest = 0;
    std::vector<comms::cVec3> apart;
};
Pieces CountPieces(voxel::VolumeObject& v) {
    Pieces out;
    int32_t lo[3], n[3];
    for (int a = 0; a < 3; ++a) lo[a] = v.minCell[a] * 8 - 1, n[a] = (v.maxCell[a] - v.minCell[a] + 1) * 8 + 3;
    const size_t total = size_t(n[0]) * n[1] * n[2];
    std::vector<uint8_t> inside(total), seen(total, 0);
    voxel::SampleCache cache;
    for (int z = 0; z < n[2]; ++z)
        for (int y = 0; y < n[1]; ++y)
            for (int x = 0; x < n[0]; ++x)
                inside[(size_t(z) * n[1] + y) * n[0] + x] =
                    v.GetLatticeSample(lo[0] + x, lo[1] + y, lo[2] + z, cache, false) >= voxel::kSurfaceLevel;
    std::vector<size_t> queue;
    std::vector<std::vector<size_t>> members[2];
    for (size_t start = 0; start < total; ++start) {
        if (seen[start]) continue;
        const uint8_t kind = inside[start];
        int size = 0;
        queue.assign(1, start);
        seen[start] = 1;
        members[kind].emplace_back();
        while (!queue.empty()) {
            const size_t at = queue.back();
            queue.pop_back();
            ++size;
            members[kind].back().push_back(at);
            const int x = int(at % n[0]), y = int(at / n[0] % n[1]), z = int(at / (size_t(n[0]) * n[1]));
            const int d[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
            for (const auto& e : d) {
                const int qx = x + e[0], qy = y + e[1], qz = z + e[2];
                if (qx < 0 || qy < 0 || qz < 0 || qx >= n[0] || qy >= n[1] || qz >= n[2]) continue;
                const size_t q = (size_t(qz) * n[1] + qy) * n[0] + qx;
                if (seen[q] || inside[q] != kind) continue;
                seen[q] = 1;
                queue.push_back(q);
            }
        }
        if (kind) {
            ++out.solid;
            if (size > out.largest) std::swap(size, out.largest);
            out.rest += size;
        } else {
            ++out.empty;
        }
    }
    for (auto& side : members) {
        std::sort(side.begin(), side.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
        for (size_t p = 1; p < side.size(); ++p)
            for (const size_t at : side[p])
                out.apart.emplace_back(float(lo[0] + int(at % n[0])), float(lo[1] + int(at / n[0] % n[1])),
                                       float(lo[2] + int(at / (size_t(n[0]) * n[1]))));
    }
    return out;
}


// Edges of the cell meshes (their corners welded by position) that only one
// triangle uses: the rims of holes in the surface.
int OpenEdges(voxel::VolumeObject& v) {
    std::map<std::tuple<long, long, long>, int> ids;
    auto id = [&](const float* p) {
        const auto key = std::make_tuple(std::lround(p[0] * 1000), std::lround(p[1] * 1000), std::lround(p[2] * 1000));
        return ids.emplace(key, int(ids.size())).first->second;
    };
    std::map<std::pair<int, int>, int> uses;
    voxel::VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    while (auto* node = v.cells.NextNode(it)) {
        const voxel::CellMesh* m = node->value ? node->value->mesh : nullptr;
        if (!m) continue;
        for (int t = 0; t + 2 < m->indices.Count(); t += 3) {
            int c[3];
            for (int k = 0; k < 3; ++k) c[k] = id(m->vertices[m->indices[t + k]].position);
            for (int k = 0; k < 3; ++k) {
                const int a = c[k], b = c[(k + 1) % 3];
                if (a != b) ++uses[{std::min(a, b), std::max(a, b)}];
            }
        }
    }
    int open = 0;
    for (const auto& [edge, n] : uses) open += n == 1;
    return open;
}

// Lattice points on the upper faces of the cells whose copy in the cell
// differs from the sample of the neighbour that owns it: the two cells then
// meet with different surfaces there.
int BorderMismatches(voxel::VolumeObject& v) {
    int out = 0;
    voxel::VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    auto index = [](int i, int j, int k) { return i + 9 * (j + 9 * k); };
    while (auto* node = v.cells.NextNode(it)) {
        const voxel::VoxelCell* c = node->value;
        if (!c) continue;
        const int32_t x = int32_t(node->key.k1), y = int32_t(node->key.k2), z = int32_t(node->key.k3);
        for (int k = 0; k <= 8; ++k)
            for (int j = 0; j <= 8; ++j)
                for (int i = 0; i <= 8; ++i) {
                    if (i < 8 && j < 8 && k < 8) continue;
                    const int dx = i == 8, dy = j == 8, dz = k == 8;
                    const voxel::VoxelCell* n = v.FindCell(x + dx, y + dy, z + dz);
                    const uint16_t own = n ? n->SampleAt(index(i - 8 * dx, j - 8 * dy, k - 8 * dz)) : 0;
                    out += c->SampleAt(index(i, j, k)) != own;
                }
    }
    return out;
}

// The triangles of the cell meshes as they stand (in lattice units): the
// moved surface before it is written back into the samples.
struct TriangleSoup {
    std::vector<comms::cVec3> corners;  // three a triangle
};
TriangleSoup CellTriangles(voxel::VolumeObject& v) {
    TriangleSoup out;
    voxel::VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    while (auto* node = v.cells.NextNode(it)) {
        const voxel::CellMesh* m = node->value ? node->value->mesh : nullptr;
        if (!m) continue;
        const int nv = m->vertices.Count();
        for (int t = 0; t + 2 < m->indices.Count(); t += 3) {
            if (m->indices[t] >= nv || m->indices[t + 1] >= nv || m->indices[t + 2] >= nv) continue;
            for (int k = 0; k < 3; ++k) {
                const float* p = m->vertices[m->indices[t + k]].position;
                out.corners.emplace_back(p[0], p[1], p[2]);
            }
        }
    }
    return out;
}

// The winding number of a closed triangle soup round a point, counted as the
// signed crossings of a ray from the point in one fixed direction (oblique
// to the lattice, so that a ray along a lattice line never runs through the
// soup's edges or corners that lie on lattice edges). The triangles are
// bucketed by their shadow on the plane across the ray.
class RayWinding {
public:
    RayWinding(const TriangleSoup& soup, const comms::cVec3& direction) : soup_(soup) {
        d_ = direction.Normalized();
        u_ = comms::cVec3::Cross(d_, std::fabs(d_.x) < 0.9f ? comms::cVec3(1, 0, 0) : comms::cVec3(0, 1, 0)).Normalized();
        w_ = comms::cVec3::Cross(d_, u_);
        const size_t n = soup.corners.size() / 3;
        lo_[0] = lo_[1] = 1e30;
        double hi[2] = {-1e30, -1e30};
        for (const comms::cVec3& p : soup.corners) {
            const double a[2] = {Along(p, u_), Along(p, w_)};
            for (int k = 0; k < 2; ++k) lo_[k] = std::min(lo_[k], a[k]), hi[k] = std::max(hi[k], a[k]);
        }
        for (int k = 0; k < 2; ++k) size_[k] = int(hi[k] - lo_[k]) + 2;
        buckets_.resize(size_t(size_[0]) * size_[1]);
        for (size_t t = 0; t < n; ++t) {
            double bl[2] = {1e30, 1e30}, bh[2] = {-1e30, -1e30};
            for (int c = 0; c < 3; ++c) {
                const comms::cVec3& p = soup.corners[3 * t + c];
                const double a[2] = {Along(p, u_) - lo_[0], Along(p, w_) - lo_[1]};
                for (int k = 0; k < 2; ++k) bl[k] = std::min(bl[k], a[k]), bh[k] = std::max(bh[k], a[k]);
            }
            for (int j = int(bl[1]); j <= int(bh[1]); ++j)
                for (int i = int(bl[0]); i <= int(bh[0]); ++i) buckets_[size_t(j) * size_[0] + i].push_back(int(t));
        }
    }
    // The winding number; `grazed` is set when the ray met an edge exactly.
    int At(const comms::cVec3& q, bool* grazed = nullptr) const {
        const double pu = Along(q, u_) - lo_[0], pw = Along(q, w_) - lo_[1];
        const int i = int(std::floor(pu)), j = int(std::floor(pw));
        if (i < 0 || j < 0 || i >= size_[0] || j >= size_[1]) return 0;
        int winding = 0;
        for (const int t : buckets_[size_t(j) * size_[0] + i]) {
            double x[3], y[3], z[3];
            for (int c = 0; c < 3; ++c) {
                const comms::cVec3& p = soup_.corners[3 * size_t(t) + c];
                x[c] = Along(p, u_) - lo_[0] - pu, y[c] = Along(p, w_) - lo_[1] - pw;
                z[c] = Along(p, d_) - Along(q, d_);
            }
            // The ray runs through the shadow where the three edge functions
            // share a sign.
            double e[3];
            for (int c = 0; c < 3; ++c) {
                const int n = (c + 1) % 3;
                e[c] = x[c] * y[n] - x[n] * y[c];
            }
            const bool pos = e[0] > 0 && e[1] > 0 && e[2] > 0, neg = e[0] < 0 && e[1] < 0 && e[2] < 0;
            if (!pos && !neg) {
                if (grazed && (e[0] == 0 || e[1] == 0 || e[2] == 0) && (e[0] >= 0) == (e[1] >= 0) &&
                    (e[1] >= 0) == (e[2] >= 0))
                    *grazed = true;
                continue;
            }
            const double sum = e[0] + e[1] + e[2];
            const double depth = (e[1] * z[0] + e[2] * z[1] + e[0] * z[2]) / sum;
            if (depth > 0) winding += pos ? 1 : -1;
        }
        return winding;
    }

private:
    static double Along(const comms::cVec3& p, const comms::cVec3& a) {
        return double(p.x) * a.x + double(p.y) * a.y + double(p.z) * a.z;
    }
    const TriangleSoup& soup_;
    comms::cVec3 d_, u_, w_;
    double lo_[2];
    int size_[2];
    std::vector<std::vector<int>> buckets_;
};

// The distance from a point to the nearest triangle of the soup.
float DistanceToSoup(const TriangleSoup& soup, const comms::cVec3& q) {
    using comms::cVec3;
    float best = 1e30f;
    auto segment = [&](const cVec3& a, const cVec3& b) {
        const cVec3 ab = b - a;
        const float t = std::clamp((q - a).Dot(ab) / std::max(ab.LengthSq(), 1e-20f), 0.0f, 1.0f);
        return (a + ab * t - q).Length();
    };
    for (size_t t = 0; t + 2 < soup.corners.size(); t += 3) {
        const cVec3 &a = soup.corners[t], &b = soup.corners[t + 1], &c = soup.corners[t + 2];
        const cVec3 n = cVec3::Cross(b - a, c - a);
        const float len = n.Length();
        float dist = std::min({segment(a, b), segment(b, c), segment(c, a)});
        if (len > 1e-12f) {
            const cVec3 m = n * (1 / len);
            const float h = (q - a).Dot(m);
            const cVec3 p = q - m * h;
            const bool in = cVec3::Cross(b - a, p - a).Dot(n) >= 0 && cVec3::Cross(c - b, p - b).Dot(n) >= 0 &&
                            cVec3::Cross(a - c, p - c).Dot(n) >= 0;
            if (in) dist = std::min(dist, std::fabs(h));
        }
        best = std::min(best, dist);
    }
    return best;
}

// Lattice points round the soup whose sample puts them on the other side of
// the surface than the soup's winding number does (the soup as the truth:
// inside where it winds round the point), among the points two directions'
// windings agree on.
struct SideCheck {
    int points = 0, wrong = 0, unsure = 0;
    struct Wrong {
        int x, y, z;
        uint16_t sample;
        int winding;
        float distance;
    };
    std::vector<Wrong> list;
};
SideCheck CompareSides(voxel::VolumeObject& v, const TriangleSoup& soup) {
    SideCheck out;
    const RayWinding a(soup, comms::cVec3(1.0f, 0.2718281f, 0.1414213f)), b(soup, comms::cVec3(-0.1732050f, -0.3162277f, 1.0f));
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const comms::cVec3& p : soup.corners) {
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
    // The soup's own sense: its winding round the middle of its box (a
    // point deep in the sphere) counts as inside.
    const int middle = a.At(comms::cVec3((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2));
    if (middle == 0) return out;
    voxel::SampleCache cache;
    for (int z = int(std::floor(lo[2])) - 1; z <= int(std::ceil(hi[2])) + 1; ++z)
        for (int y = int(std::floor(lo[1])) - 1; y <= int(std::ceil(hi[1])) + 1; ++y)
            for (int x = int(std::floor(lo[0])) - 1; x <= int(std::ceil(hi[0])) + 1; ++x) {
                const comms::cVec3 q{float(x), float(y), float(z)};
                bool grazed = false;
                const int wa = a.At(q, &grazed) * middle, wb = b.At(q, &grazed) * middle;
                if (grazed || wa != wb) {
                    ++out.unsure;
                    continue;
                }
                ++out.points;
                const uint16_t s = v.GetLatticeSample(x, y, z, cache, false);
                if ((s >= voxel::kSurfaceLevel) == (wa > 0)) continue;
                ++out.wrong;
                out.list.push_back({x, y, z, s, wa, 0});
            }
    for (SideCheck::Wrong& w : out.list)
        w.distance = DistanceToSoup(soup, comms::cVec3(float(w.x), float(w.y), float(w.z)));
    return out;
}

// Move dragged a long way (two hundred pixels) across the start sphere: the
// samples written back put every lattice point on the side of the moved
// surface (judged by the winding number of the moved triangles, taken just
// before the release), the matter it takes along stays one piece with the
// sphere, with no scraps left loose beside it or bubbles shut inside it but
// for the skin and the hollow the drag itself stretched thinner than a
// lattice step (their points touch the rest by an edge or a corner alone,
// and lie within a step of the moved surface), and the surface written back
// is closed: neighbouring cells agree on the samples they share and draw what
// their samples give.
TEST_F(ToolRun, AMoveDraggedFarLeavesTheVolumeOnePiece) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    int away[2] = {0, 0}, radius = 0;
    float cx = 0, cy = 0;
    Shot start, after;
    Pieces before, moved;
    StaleCells stale;
    int openEdges = -1, openBefore = -1, mismatches = -1, mismatchesBefore = -1;
    TriangleSoup moving;
    SideCheck sides, sidesBefore;
    auto* script = new Script;
    StartSculpting(*script);
    ParkThePointer(*script, away);
    script->Do([&] {
        TakeAndFindTheSphere(start, cx, cy, radius);
        before = CountPieces(*voxel::CurrentVolume);
        openBefore = OpenEdges(*voxel::CurrentVolume);
        mismatchesBefore = BorderMismatches(*voxel::CurrentVolume);
        sidesBefore = CompareSides(*voxel::CurrentVolume, CellTriangles(*voxel::CurrentVolume));
    });
    ChooseTool(*script, "SCULP_MOVE");
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(6);
    auto stood = std::make_shared<int>(0);
    script->Do([&, stood] {
        *stood = scene::UndoStore().cursor;
        Post(win32::WM_MOUSEMOVE, 0, int(cx) - 100, int(cy));
    });
    script->Wait(3);
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, int(cx) - 100, int(cy)); });
    for (int s = 1; s <= 25; ++s) script->Do([&, s] { Post(win32::WM_MOUSEMOVE, 1, int(cx) - 100 + 8 * s, int(cy)); });
    script->Wait(3);
    script->Do([&] { moving = CellTriangles(*voxel::CurrentVolume); });
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, int(cx) + 100, int(cy)); });
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Until([stood, frames = 0]() mutable { return scene::UndoStore().cursor != *stood || ++frames > 300; });
    script->Wait(10);
    script->Do([&] {
        after.Take();
        moved = CountPieces(*voxel::CurrentVolume);
        stale = FindStaleCells(*voxel::CurrentVolume);
        openEdges = OpenEdges(*voxel::CurrentVolume);
        mismatches = BorderMismatches(*voxel::CurrentVolume);
        sides = CompareSides(*voxel::CurrentVolume, moving);
    });
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    Dump(after, "move-far", "1after");
    std::fprintf(stderr,
                 "move: before %d solid %d empty; after %d solid (largest %d points, %d elsewhere), %d empty; "
                 "%d of %d cells drawn otherwise than their samples give; %d open edges (%d before)\n",
                 before.solid, before.empty, moved.solid, moved.largest, moved.rest, moved.empty, stale.stale, stale.cells,
                 openEdges, openBefore);
    std::fprintf(stderr, "move: border copies off %d (%d before)\n", mismatches, mismatchesBefore);
    std::fprintf(stderr,
                 "move: %zu triangles moved; %d of %d lattice points on the wrong side of them (%d unsure); "
                 "%d of %d before the drag\n",
                 moving.corners.size() / 3, sides.wrong, sides.points, sides.unsure, sidesBefore.wrong,
                 sidesBefore.points);
    for (const SideCheck::Wrong& w : sides.list)
        std::fprintf(stderr, "  (%d, %d, %d) sample %u winding %d, %.3f from the surface\n", w.x, w.y, w.z,
                     unsigned(w.sample), w.winding, double(w.distance));
    // The points of the pieces apart from the sphere and the outside, and
    // how far each lies from the moved surface.
    int apartFar = 0;
    for (const comms::cVec3& p : moved.apart) {
        const float d = DistanceToSoup(moving, p);
        std::fprintf(stderr, "  apart: (%g, %g, %g), %.3f from the surface\n", double(p.x), double(p.y), double(p.z),
                     double(d));
        apartFar += d >= 1.0f;
    }
    ASSERT_GT(radius, 100);
    EXPECT_EQ(before.solid, 1);
    // The judge judged the start sphere right, and saw most of the volume.
    EXPECT_EQ(sidesBefore.wrong, 0);
    EXPECT_GT(sidesBefore.points, 200000);
    EXPECT_GT(Differing(start, after, cx, cy, radius, 16), radius) << "the drag moved nothing";
    EXPECT_GT(sides.points, 200000);
    EXPECT_LT(sides.unsure, sides.points / 1000);
    EXPECT_EQ(sides.wrong, 0) << "lattice points written on the other side of the moved surface";
    EXPECT_EQ(apartFar, 0) << moved.rest << " lattice points lie loose beside the sphere or shut in it, "
                           << moved.solid << " pieces of matter, " << moved.empty << " empty ones";
    EXPECT_EQ(stale.stale, 0) << "cells drawn otherwise than their samples give";
    EXPECT_EQ(mismatches, 0) << "cells that meet with different samples on their shared faces";
    EXPECT_EQ(openEdges, 0) << "holes in the surface";
}

}  // namespace

namespace {

// The cell mesh vertices of the volume, in lattice units.
std::vector<comms::cVec3> SurfacePoints(voxel::VolumeObject& v) {
    std::vector<comms::cVec3> out;
    voxel::VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    while (auto* node = v.cells.NextNode(it))
        if (node->value && node->value->mesh)
            for (int i = 0; i < node->value->mesh->vertices.Count(); ++i) {
                const float* p = node->value->mesh->vertices[i].position;
                out.emplace_back(p[0], p[1], p[2]);
            }
    return out;
}

// The points of `after` farther than `reach` from every point of `before`:
// where the surface left the place it had.
int PointsOffTheSurface(const std::vector<comms::cVec3>& before, const std::vector<comms::cVec3>& after, float reach) {
    std::map<std::tuple<int, int, int>, std::vector<comms::cVec3>> grid;
    auto key = [](const comms::cVec3& p) {
        return std::make_tuple(int(std::floor(p.x)), int(std::floor(p.y)), int(std::floor(p.z)));
    };
    for (const comms::cVec3& p : before) grid[key(p)].push_back(p);
    const int span = int(std::ceil(reach));
    int off = 0;
    for (const comms::cVec3& p : after) {
        const auto [x, y, z] = key(p);
        bool near = false;
        for (int dz = -span; dz <= span && !near; ++dz)
            for (int dy = -span; dy <= span && !near; ++dy)
                for (int dx = -span; dx <= span && !near; ++dx) {
                    const auto found = grid.find({x + dx, y + dy, z + dz});
                    if (found == grid.end()) continue;
                    for (const comms::cVec3& q : found->second)
                        if ((q - p).LengthSq() <= reach * reach) {
                            near = true;
                            break;
                        }
                }
        off += !near;
    }
    return off;
}

// Snake clay dragged across a ridge that Grow raised on the start sphere,
// turned into a surface: the skin under the press is drawn out along the
// drag, so the ridge's skin leaves the place it had.
TEST_F(ToolRun, SnakeClayDrawsARidgeAlongTheDrag) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    int away[2] = {0, 0}, radius = 0, off = -1, steps[2] = {-1, -1};
    float cx = 0, cy = 0;
    Shot start, ridged, after;
    std::vector<comms::cVec3> before;
    auto* script = new Script;
    StartSculpting(*script);
    ParkThePointer(*script, away);
    script->Do([&] { TakeAndFindTheSphere(start, cx, cy, radius); });
    const std::shared_ptr<int> stood = DrawRidgeThenSurfaceMode(*script, cx, cy, radius, away);
    ChooseTool(*script, "SnakeClay");
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(8);
    script->Until(HintSettled);
    script->Do([&, stood] {
        ridged.Take();
        before = SurfacePoints(*voxel::CurrentVolume);
        *stood = steps[0] = scene::UndoStore().cursor;
        Post(win32::WM_MOUSEMOVE, 0, int(cx) - radius / 5, int(cy));
    });
    script->Wait(3);
    // Across the ridge, from left of it to right of it.
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, int(cx) - radius / 5, int(cy)); });
    for (int s = 1; s <= 12; ++s)
        script->Do([&, s] { Post(win32::WM_MOUSEMOVE, 1, int(cx) - radius / 5 + radius * 2 * s / 60, int(cy)); });
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, int(cx) + radius / 5, int(cy)); });
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Until([stood, frames = 0]() mutable { return scene::UndoStore().cursor == *stood + 1 || ++frames > 300; });
    script->Wait(10);
    script->Until(HintSettled);
    script->Do([&] {
        after.Take();
        steps[1] = scene::UndoStore().cursor;
        off = PointsOffTheSurface(before, SurfacePoints(*voxel::CurrentVolume), 1.0f);
    });
    EXPECT_EQ(Run("", script), 0);
    voxel::CurrentVoxMode = 0;
    voxel::CurrentVoxExtension = nullptr;
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    Dump(ridged, "snake", "0ridged");
    Dump(after, "snake", "1after");
    ASSERT_GT(radius, 100);
    const int changed = Differing(ridged, after, cx, cy, radius, 16);
    std::fprintf(stderr, "snake: %d px changed, %d of %zu vertices off the surface before, steps %d->%d\n", changed, off,
                 before.size(), steps[0], steps[1]);
    EXPECT_EQ(steps[1], steps[0] + 1);
    EXPECT_GT(off, 200) << "the ridge's skin stayed where it was";
    EXPECT_GT(changed, radius) << "the drag left too little to see";
}

}  // namespace

namespace {

// The start sphere's matter deep inside it: the lattice points more than
// `depth` inside a sphere of the volume's own centre and size (found from
// its points inside the surface), and how many of them are empty.
struct DeepMatter {
    int points = 0, empty = 0;
};
struct SolidBall {
    comms::cVec3 centre{0, 0, 0};
    float radius = 0;
};
SolidBall BallOf(voxel::VolumeObject& v) {
    SolidBall b;
    double sx = 0, sy = 0, sz = 0, n = 0;
    voxel::SampleCache cache;
    for (int32_t z = v.minCell[2] * 8; z < (v.maxCell[2] + 1) * 8; ++z)
        for (int32_t y = v.minCell[1] * 8; y < (v.maxCell[1] + 1) * 8; ++y)
            for (int32_t x = v.minCell[0] * 8; x < (v.maxCell[0] + 1) * 8; ++x)
                if (v.GetLatticeSample(x, y, z, cache, false) >= voxel::kSurfaceLevel) sx += x, sy += y, sz += z, ++n;
    if (n > 0) {
        b.centre = comms::cVec3(float(sx / n), float(sy / n), float(sz / n));
        b.radius = float(std::cbrt(n * 3 / (4 * 3.14159265358979)));
    }
    return b;
}
DeepMatter DeepInside(voxel::VolumeObject& v, const SolidBall& b, float depth) {
    DeepMatter m;
    const float r = b.radius - depth;
    voxel::SampleCache cache;
    for (int32_t z = int32_t(std::floor(b.centre.z - r)); z <= int32_t(std::ceil(b.centre.z + r)); ++z)
        for (int32_t y = int32_t(std::floor(b.centre.y - r)); y <= int32_t(std::ceil(b.centre.y + r)); ++y)
            for (int32_t x = int32_t(std::floor(b.centre.x - r)); x <= int32_t(std::ceil(b.centre.x + r)); ++x) {
                if (comms::cVec3(float(x), float(y), float(z)).DistanceSq(b.centre) > r * r) continue;
                ++m.points;
                m.empty += v.GetLatticeSample(x, y, z, cache, false) < voxel::kSurfaceLevel;
            }
    return m;
}

}  // namespace

// A tool that cuts along its stroke, dragged across a Grow ridge on the
// start sphere at a person's pace (resting with the button down before and
// after the move): it takes matter under the stroke and none deep inside. The pick
// under a pen that has just cut deeper than the pick's depth limit (or whose
// cells are still being rebuilt) once found nothing, and the next pick of
// the same frame, without the limit, found the sphere's far side: the
// stroke's next segment then ran through the sphere and cut a tunnel.
class CuttingStroke : public ToolRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(CuttingStroke, TakesMatterUnderTheStrokeAndNoneDeepInside) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    const std::string key = GetParam();
    int away[2] = {0, 0}, radius = 0;
    float cx = 0, cy = 0;
    Shot start, after;
    SolidBall ball;
    DeepMatter deepBefore, deepAfter, nearBefore, nearAfter;
    auto* script = new Script;
    StartSculpting(*script);
    ParkThePointer(*script, away);
    script->Do([&] {
        TakeAndFindTheSphere(start, cx, cy, radius);
        ball = BallOf(*voxel::CurrentVolume);
    });
    // A Grow ridge down through the middle first, as a sculptor starts.
    ChooseTool(*script, "SCULP_GROW");
    auto grown = std::make_shared<int>(0);
    script->Do([&, grown] {
        *grown = scene::UndoStore().cursor;
        Post(win32::WM_MOUSEMOVE, 0, int(cx), int(cy) - radius * 4 / 10);
    });
    script->Wait(3);
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, int(cx), int(cy) - radius * 4 / 10); });
    for (int s = 1; s <= 16; ++s)
        script->Do([&, s] {
            Post(win32::WM_MOUSEMOVE, 1, int(cx) + radius * s / 80, int(cy) - radius * 4 / 10 + radius * 8 * s / 160);
        });
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, int(cx) + radius / 5, int(cy) + radius * 4 / 10); });
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Until([grown, frames = 0]() mutable { return scene::UndoStore().cursor != *grown || ++frames > 300; });
    script->Wait(10);
    script->Do([&] {
        deepBefore = DeepInside(*voxel::CurrentVolume, ball, 12);
        nearBefore = DeepInside(*voxel::CurrentVolume, ball, 0);
    });
    ChooseTool(*script, key);
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(6);
    auto stood = std::make_shared<int>(0);
    script->Do([&, stood] {
        *stood = scene::UndoStore().cursor;
        Post(win32::WM_MOUSEMOVE, 0, int(cx) - radius * 4 / 10, int(cy));
    });
    script->Wait(3);
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, int(cx) - radius * 4 / 10, int(cy)); });
    script->Wait(8);
    for (int s = 1; s <= 16; ++s)
        script->Do([&, s] { Post(win32::WM_MOUSEMOVE, 1, int(cx) - radius * 4 / 10 + radius * 8 * s / 160, int(cy)); });
    script->Wait(12);
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, int(cx) + radius * 4 / 10, int(cy)); });
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Until([stood, frames = 0]() mutable { return scene::UndoStore().cursor != *stood || ++frames > 300; });
    script->Wait(10);
    script->Do([&] {
        after.Take();
        deepAfter = DeepInside(*voxel::CurrentVolume, ball, 12);
        nearAfter = DeepInside(*voxel::CurrentVolume, ball, 0);
    });
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    Dump(after, key, "cut");
    std::fprintf(stderr, "%s: sphere radius %.1f; deep inside %d of %d empty (%d before); under the skin %d empty (%d before)\n",
                 key.c_str(), double(ball.radius), deepAfter.empty, deepAfter.points, deepBefore.empty,
                 nearAfter.empty - deepAfter.empty, nearBefore.empty - deepBefore.empty);
    ASSERT_GT(ball.radius, 20);
    ASSERT_EQ(deepBefore.empty, 0);
    // The stroke took matter within its reach of the skin ...
    EXPECT_GT(nearAfter.empty - deepAfter.empty, nearBefore.empty - deepBefore.empty + 100) << key << ": the stroke took nothing";
    // ... and none deeper than that.
    EXPECT_EQ(deepAfter.empty, 0) << key << ": the stroke cut into the sphere's depth";
}

INSTANTIATE_TEST_SUITE_P(Tools, CuttingStroke, ::testing::Values("SCULPT_CARVE", "SCULPT_RASPFILE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

namespace {

// The matter of the volume farther than `beyond` lattice units out of the
// ball: how many lattice points, the window column of the one farthest
// right, and of those that the window shows right of `pastColumn` (beyond
// the sphere's edge) how many and their mean depth along the view in front
// of the ball's centre (lattice units, positive towards the eye).
struct MatterOutside {
    int points = 0, past = 0;
    float rightmost = -1e30f;
    double pastHeight = 0;
};
MatterOutside OutsideTheBall(voxel::VolumeObject& v, const SolidBall& b, float beyond, float pastColumn) {
    MatterOutside m;
    comms::cVec3 view{0, 0, -1};
    if (comms::cViewer* camera = comms::cRender::GetCurrentCamera()) view = camera->forward;
    v.WorldDirToVolume(view);
    view.Normalize();
    const float r = b.radius + beyond;
    voxel::SampleCache cache;
    for (int32_t z = v.minCell[2] * 8; z < (v.maxCell[2] + 1) * 8; ++z)
        for (int32_t y = v.minCell[1] * 8; y < (v.maxCell[1] + 1) * 8; ++y)
            for (int32_t x = v.minCell[0] * 8; x < (v.maxCell[0] + 1) * 8; ++x) {
                const comms::cVec3 p{float(x), float(y), float(z)};
                if (p.DistanceSq(b.centre) <= r * r) continue;
                if (v.GetLatticeSample(x, y, z, cache, false) < voxel::kSurfaceLevel) continue;
                ++m.points;
                comms::cVec3 w = p;
                v.VolumeToWorld(w);
                paint::WorldToScreenPoint(w);
                m.rightmost = std::max(m.rightmost, w.x);
                if (w.x > pastColumn) ++m.past, m.pastHeight += (b.centre - p).Dot(view);
            }
    if (m.past > 0) m.pastHeight /= m.past;
    return m;
}

}  // namespace

// Branch pressed on the start sphere halfway between its middle and its
// right edge and drawn outward far into the empty view: the stroke runs on
// the plane through the press that faces the view, so the branch leaves the
// sphere at the press's depth, well in front of the sphere's middle, and
// goes on along the drag past the edge; Ctrl+Z takes it back and Ctrl+Y
// brings it again. Picking the surface under the pointer instead laid the
// branch along the skin round to the edge, and past the edge it went on at
// the depth of the edge, the sphere's middle.
TEST_F(ToolRun, ABranchDrawnOutwardGrowsOutOfTheSphereInThePlaneOfItsPress) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    int away[2] = {0, 0}, radius = 0, steps[4] = {-1, -1, -1, -1};
    float cx = 0, cy = 0;
    Shot start, after;
    SolidBall ball;
    MatterOutside before, grown, undone, redone;
    auto* script = new Script;
    StartSculpting(*script);
    ParkThePointer(*script, away);
    auto outside = [&] { return OutsideTheBall(*voxel::CurrentVolume, ball, 2, cx + radius * 1.1f); };
    script->Do([&] {
        TakeAndFindTheSphere(start, cx, cy, radius);
        ball = BallOf(*voxel::CurrentVolume);
        before = outside();
    });
    ChooseTool(*script, "SCULPT_BRANCH");
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(6);
    auto stood = std::make_shared<int>(0);
    script->Do([&, stood] {
        *stood = steps[0] = scene::UndoStore().cursor;
        Post(win32::WM_MOUSEMOVE, 0, int(cx) + radius / 2, int(cy));
    });
    script->Wait(3);
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, int(cx) + radius / 2, int(cy)); });
    script->Wait(3);
    for (int s = 1; s <= 28; ++s)
        script->Do([&, s] { Post(win32::WM_MOUSEMOVE, 1, int(cx) + radius / 2 + 10 * s, int(cy)); });
    script->Wait(3);
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, int(cx) + radius / 2 + 280, int(cy)); });
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Until([stood, frames = 0]() mutable { return scene::UndoStore().cursor != *stood || ++frames > 300; });
    script->Wait(10);
    script->Do([&] {
        after.Take();
        steps[1] = scene::UndoStore().cursor;
        grown = outside();
    });
    road::Chord(*script, {kVkControl, 'Z'});
    script->Until([stood, frames = 0]() mutable { return scene::UndoStore().cursor == *stood || ++frames > 300; });
    script->Wait(10);
    script->Do([&] {
        steps[2] = scene::UndoStore().cursor;
        undone = outside();
    });
    road::Chord(*script, {kVkControl, 'Y'});
    script->Until([stood, frames = 0]() mutable { return scene::UndoStore().cursor == *stood + 1 || ++frames > 300; });
    script->Wait(10);
    script->Do([&] {
        steps[3] = scene::UndoStore().cursor;
        redone = outside();
    });
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    Dump(after, "branch-outward", "1after");
    std::fprintf(stderr,
                 "branch outward: sphere radius %.1f (%d px) at %.0f; matter beyond the skin %d points before, %d after "
                 "(rightmost at %.0f px; %d past the edge, %.1f in front of the middle), %d undone, %d redone; "
                 "steps %d %d %d %d\n",
                 double(ball.radius), radius, double(cx), before.points, grown.points, double(grown.rightmost),
                 grown.past, grown.pastHeight, undone.points, redone.points, steps[0], steps[1], steps[2], steps[3]);
    ASSERT_GT(ball.radius, 20);
    ASSERT_EQ(before.points, 0) << "the start sphere has matter beyond its skin";
    EXPECT_EQ(steps[1], steps[0] + 1);
    EXPECT_GT(grown.points, 500) << "no branch grew out of the sphere";
    // Along the drag, well past the sphere's edge ...
    EXPECT_GT(grown.rightmost, cx + float(radius) + 150) << "the branch stopped at the sphere's edge";
    ASSERT_GT(grown.past, 200);
    // ... at the depth of the press: the skin under a point halfway out
    // lies sqrt(1 - 0.5^2) = 0.87 radii in front of the middle.
    EXPECT_NEAR(grown.pastHeight, 0.866 * ball.radius, 0.15 * ball.radius)
        << "past the edge the branch is not in the plane of its press";
    EXPECT_EQ(undone.points, 0) << "Ctrl+Z left matter beyond the skin";
    EXPECT_EQ(redone.points, grown.points) << "Ctrl+Y did not bring the branch back";
}

// The pick under a held pen, right after the matter under it went deeper
// than the pick's depth limit reaches (here a narrow hole cut through the
// sphere under the pointer; in a stroke, a cut across a ridge or cells
// still being rebuilt under the pen): the pick finds nothing and the stroke
// stays at its last surface point, on the next frames too.
// The pick without the limit found the hole's far end, and a cutting
// tool's next segment joined the two: a tunnel through the sphere.
TEST_F(ToolRun, AHeldPickThatFindsNothingNearStaysOnTheNearSide) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    int away[2] = {0, 0}, radius = 0;
    float cx = 0, cy = 0;
    Shot start;
    comms::cVec3 pressed{0, 0, 0};
    bool heldOnSurface = false;
    std::vector<float> offBy;
    auto* script = new Script;
    StartSculpting(*script);
    ParkThePointer(*script, away);
    script->Do([&] { TakeAndFindTheSphere(start, cx, cy, radius); });
    // A tool whose held button only measures.
    ChooseTool(*script, "SCULPT_MEASURE");
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, int(cx), int(cy)); });
    script->Wait(6);
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, int(cx), int(cy)); });
    script->Wait(4);
    script->Do([&] {
        voxel::VoxelCursorState& c = voxel::VoxelCursor;
        heldOnSurface = c.onSurface;
        pressed = c.point;
        // A hole of radius 3 from the point under the pointer 50 deep into
        // the sphere (80 across) along the pick's inward normal; the frames
        // draw it anew.
        voxel::CurrentVolume->SegmentDabAllCopies(pressed - c.normal * 4, pressed + c.normal * 50, 3, 3, 1);
    });
    // The frames that follow pick under the held pen.
    for (int k = 0; k < 6; ++k)
        script->Do([&] { offBy.push_back((voxel::VoxelCursor.point - pressed).Length()); });
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, int(cx), int(cy)); });
    script->Wait(3);
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    for (const float d : offBy) std::fprintf(stderr, "held pick: %.2f from the point under the held pen\n", double(d));
    ASSERT_TRUE(heldOnSurface);
    ASSERT_EQ(offBy.size(), 6u);
    // The hole's far end lies 50 behind its mouth.
    for (size_t k = 0; k < offBy.size(); ++k)
        EXPECT_LT(offBy[k], 10.0f) << "pick " << k << " went " << offBy[k] << " from the point under the held pen";
}
