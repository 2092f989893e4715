/*
 * Keeps a small icon beside the current spline, opens a command menu from it and carries those
 * commands out on the shared StrokePointList. BuildSplinePanel compares a key made from the shape
 * and stroke modes with the key of the last build, rebuilds menu and icon when they differ, and
 * otherwise only moves, shows or hides the icon. Scaling, rotating and mirroring all end in
 * TransformSplinePoints, which writes the undo step before it moves a point. Loading picks a
 * reader by file extension and leaves the shape state in edit or transform mode.
 */
#include "paint/tools/spline_panel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "app/input/input_boxes.h"
#include "app/input/input_queries.h"
#include "io/foreign/foreign_codecs.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "retopo/uv/transform_control.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/curve.h"
#include "ui/options/draw2d.h"
#include "ui/options/file_dialogs.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/widget_tree.h"

namespace paint {

namespace {

constexpr int kDialogOk = 1;

// The key starts at -1, which SplinePanelKey cannot return (its values are 0, 2, 4 and 6), so the
// first BuildSplinePanel call always builds.
struct PanelState {
    int key = -1;
    bool shown = false;
    float position[2] = {0, 0};
    std::vector<ui::PopupMenuItem> items;
    ui::BaseWidget* frame = nullptr;
};
// The state is a function-local static, so its address stays fixed; MakePanelFrame relies on that
// when it hands out the address of the frame member.
PanelState& Panel() {
    static PanelState state;
    return state;
}

// An integer prefix of a typed text ("150.7" is 150); 0 without one.
int IntegerPrefix(const char* text) { return int(std::strtol(text, nullptr, 10)); }

// The buffer must hold app::kInputTextBoxSize characters; it is prefilled with the initial text
// and receives the typed one. The box opens at the pointer with y flipped: on a screen 1080 high,
// a pointer y of 1000 becomes 80. Callers give up without changes on false.
bool AskNumberText(const char* initial, char* buffer) {
    std::snprintf(buffer, app::kInputTextBoxSize, "%s", initial);
    float p[2];
    ShapePointer(p);
    const float* screen = ui::ScreenRect();
    return app::InputTextBox(int(p[0]), int(screen[3] - p[1]), buffer);
}

// A dot counts only after the last slash, so "/a.b/file" gives an empty text while "/a/Curve.SVG"
// gives "svg".
std::string LowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return {};
    std::string e = path.substr(dot + 1);
    // The cast matters because tolower is undefined for negative values, which a plain char may
    // hold for bytes above 127.
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// Writes all three flags at once, so passing a single true switches the other two modes off. The
// menu's check entries point at these same flags.
void SetOnlyMode(bool add, bool edit, bool transform) {
    StrokeShapeState& s = ShapeState();
    s.addMode = add, s.editMode = edit, s.transformMode = transform;
}

}  // namespace

// Both parts can be set together, giving 6. Only the 4 changes the menu's entries, but a change in
// the 2 also makes BuildSplinePanel rebuild.
int SplinePanelKey() {
    return (ShapeMode == kShapeSpline ? 2 : 0) | (StrokeMode == kStrokeModeSplineEx ? 4 : 0);
}

// The check pointers lead straight into the shape state and the pen options, so the menu works on
// the live flags and not on copies.
std::vector<ui::PopupMenuItem> SplinePanelItems(int key) {
    StrokeShapeState& s = ShapeState();
    const bool mode20 = (key & 4) != 0;
    std::vector<ui::PopupMenuItem> items;
    auto add = [&](const char* caption, const char* hint, void (*command)(), bool* check) {
        ui::PopupMenuItem item;
        item.captionKey = caption;
        item.hintKey = hint;
        item.command = command;
        item.check = check;
        items.push_back(item);
    };
    add("ApplySpl", "ApplySpline_HINT", ApplySplineStroke, nullptr);
    add("ClearSpl", "ClearSpline_HINT", ClearSpline, nullptr);
    if (mode20) add("EditPressuerProfile", "EditPressureProfile_HINT", EditPressureProfile, nullptr);
    add("DetouchSpl", "DetouchSpline_HINT", DetachSpline, nullptr);
    add("AttachSpline", "AttachSpline_HINT", AttachSpline, nullptr);
    add("AddSplPoints", "AddSplPoints_HINT", nullptr, &s.addMode);
    add("EditSpline", "EditSpline_HINT", nullptr, &s.editMode);
    add("TransformSpline", "TransformSpline_HINT", nullptr, &s.transformMode);
    add("", "", nullptr, nullptr);
    add("BSplines", "BSplines_HINT", ApplyBSplineFlag, &GeneralPen::BSpilnes);
    if (mode20) {
        add("Closed_spline", "", nullptr, &s.closedSpline);
        add("Hide_radius_preview", "", nullptr, &s.constantRadius);
    }
    add("Hide_lines_helper", "Hide_lines_helper_HINT", nullptr, &s.hideLines);
    add("EditSplinePoints", "EditSplinePoints_HINT", EditSplinePoints, nullptr);
    add("ScaleSplPoints", "ScaleSplPoints_HINT", ScaleSplinePoints, nullptr);
    add("RotateSplPoints", "RotateSplPoints_HINT", RotateSplinePoints, nullptr);
    // A lambda without captures converts to the plain function pointer that the command field
    // takes; this is how the mirror factors get bound.
    add("FlipSplX", "FlipSplX_HINT", [] { MirrorSplinePoints(-1, 1); }, nullptr);
    add("FlipSplY", "FlipSplY_HINT", [] { MirrorSplinePoints(1, -1); }, nullptr);
    add("SaveSpl", "SplSpline_HINT", SaveSplineFile, nullptr);
    add("LoadSpl", "LoadSpline_HINT", LoadSplineFile, nullptr);
    if (mode20) add("HowToUseSplineStroke", "", ShowSplineHelp, nullptr);
    return items;
}

// Anchors the icon to the largest x and the smallest y of the points. With viewport {0, 0, 800,
// 600} and points (100, 200) and (300, 250), c is 300 and d is 200, which gives (330, 160).
bool SplinePanelPlace(const float viewport[4], float out[2]) {
    int c = 0, d = 10000;
    for (const StrokePoint& q : StrokePointList) {
        c = std::max(c, int(q.pt2D[0]));
        d = std::min(d, int(q.pt2D[1]));
    }
    // Without points d still has its starting value of 10000, which is how an empty list is
    // noticed.
    if (d > 9999) return false;
    c = std::max(c, int(viewport[0] + 30));
    d = std::max(d, int(viewport[1] + 89));
    // The right-hand limit is applied last, so it wins over the left one when the viewport is too
    // narrow for both.
    c = std::min(c, int(viewport[0] + viewport[2] - 87));
    out[0] = float(c + 30);
    out[1] = float(d - 40);
    return true;
}

namespace {

// A click on the icon opens the menu at the pointer.
bool OpenPanelMenu() {
    PanelState& p = Panel();
    float at[2];
    ShapePointer(at);
    ui::OpenPopupMenu(p.items.data(), int(p.items.size()), at[0], at[1]);
    return true;
}

// The icon: dark or light after bit 7 of the theme's text colour, tinted
// with it; each picture loaded once.
void MakePanelFrame(PanelState& p) {
    if (p.frame) p.frame->MarkDead();
    // Cleared before the root test, so that without an interface root the panel is left with no
    // frame; BuildSplinePanel then tries again once a root exists.
    p.frame = nullptr;
    ui::BaseWidget* root = ui::InterfaceRoot();
    if (!root) return;
    auto* frame = new ui::FrameWidget;
    frame->Width = frame->Height = 18;
    const uint32_t text = ui::opt::FontColor1;
    // Widgets come from the kit's allocator, which their delete returns to.
    void* memory = ui::WidgetPool::Allocate(sizeof(ui::DrawTexRect), 0);
    auto* icon = new (memory) ui::DrawTexRect(
        (text & 0x80) == 0 ? "textures/dark/property.tga" : "textures/light/property.tga", 0, 1, 1);
    icon->X = 0, icon->Y = 2, icon->Width = icon->Height = 16;
    // The OR fills the top byte whatever the theme colour holds there: 0x00202020 has bit 7 clear,
    // so it picks the dark picture and tints it with 0xFF202020.
    for (uint32_t& c : icon->CornerColours) c = text | 0xFF000000u;
    frame->AddChild(icon);
    frame->SetCallback(ui::kEventLeftDown, new ui::wpcallback<ui::BaseWidget>(frame, &OpenPanelMenu));
    // The frame starts hidden because it has no position yet; BuildSplinePanel sets the position
    // and the visible bit together.
    frame->State &= uint8_t(~ui::kStateVisible);
    root->AddChild(frame);
    p.frame = frame;
    ui::WatchWidgetPointer(&p.frame);
}

}  // namespace

void BuildSplinePanel(bool show) {
    PanelState& p = Panel();
    const int key = SplinePanelKey();
    // The second half covers a frame that is missing although the key is unchanged, as after a
    // call made before the interface root existed.
    if (p.key != key || (!p.frame && ui::InterfaceRoot())) {
        p.key = key;
        p.items = SplinePanelItems(key);
        MakePanelFrame(p);
    }
    p.shown = show;
    if (show) {
        const float* w = app::Frame().workViewport;
        const float viewport[4] = {w[0], w[1], w[2], w[3]};
        // A request to show is overruled when there are no points to stand beside.
        if (!SplinePanelPlace(viewport, p.position)) p.shown = false;
    }
    if (p.frame) {
        if (p.shown) {
            p.frame->State |= ui::kStateVisible;
            p.frame->X = p.position[0], p.frame->Y = p.position[1];
        } else {
            p.frame->State &= uint8_t(~ui::kStateVisible);
        }
    }
}

// The undo step has to come before the count is zeroed, since afterwards no points are left to
// record.
void ClearSpline() {
    WriteSplineUndo();
    StrokePointList.NValues = 0;
    ShapeState().present = false;
}

// Clears just the surface flag; each point keeps its window position and its last SpacePos.
void DetachSpline() {
    WriteSplineUndo();
    for (StrokePoint& q : StrokePointList) q.OnSurface = 0;
}

// Projects each point onto the surface by posing as the pointer: it injects a frame input at the
// point's window position, runs the ordinary pick through app::TestObj and reads the result from
// PenHit. The real state of the left button is saved first and restored after the loop.
void AttachSpline() {
    WriteSplineUndo();
    const bool held = app::GetHeldLeftButton();
    for (StrokePoint& q : StrokePointList) {
        const float h = ui::ScreenRect()[3];
        app::InjectedFrameInput input;
        input.pointer[0] = q.pt2D[0];
        // The injected pointer counts y from the other edge: with a height of 1000, a point at y
        // 300 is injected at 700. Without a valid height the value goes through unflipped.
        input.pointer[1] = h > 0 ? h - q.pt2D[1] : q.pt2D[1];
        input.penDown = false;
        input.pressure = 0;
        app::SetHeldLeftButton(true);
        // Cleared for every point, so that a miss cannot pass off the previous point's hit as its
        // own.
        scene::AppScene.PenHit.Hit = 0;
        app::SetInjectedFrameInput(&input);
        app::TestObj();
        // The injected input is a local of this loop pass, so its pointer must be withdrawn before
        // the pass ends.
        app::SetInjectedFrameInput(nullptr);
        const scene::SurfacePick& pick = scene::AppScene.PenHit;
        // A point that misses, or whose pick carries an Object, keeps its former SpacePos and
        // surface flag.
        if (pick.Hit && !pick.Object) {
            q.SpacePos[0] = pick.Point.x, q.SpacePos[1] = pick.Point.y, q.SpacePos[2] = pick.Point.z;
            q.OnSurface = 1;
        }
    }
    app::SetHeldLeftButton(held);
}

// Points marked Sharp keep the BSpline value they have; the others take 1 or 0 from the pen
// option.
void ApplyBSplineFlag() {
    WriteSplineUndo();
    for (StrokePoint& q : StrokePointList)
        if (!q.Sharp) q.BSpline = GeneralPen::BSpilnes ? 1 : 0;
}

// The dialog edits the live curve, so its state is first saved as XML and loaded back on Cancel.
// An empty curve is given its two points before that save, so they remain even after Cancel.
void EditPressureProfile() {
    ui::One2DCurve& curve = PressureFlowGraph();
    if (curve.PointCount() == 0) {
        curve.AddPoint(0, 1, 0);
        curve.AddPoint(1, 1, 0);
    }
    XmlNode saved;
    curve.SaveToXml(&saved, &curve, nullptr);
    const char* const buttons[] = {"Ok", "Cancel"};
    const int answer = ui::ShowModalDialogKeys("PressureFlowGraph", " ", buttons, 2, 0, &curve, nullptr, nullptr, 525);
    // Answers count the buttons from 1, so 2 is "Cancel"; any other answer keeps the edits.
    if (answer == 2) {
        ErrorCollector silent;
        curve.LoadFromXml(&saved, &curve, &silent, nullptr);
    }
    curve.Rebuild();
}

namespace {

// The point table of one kind in the modal dialog; on OK the undo step and,
// with rows, the list rebuilt from them.
template <class Table, class Row>
void RunPointTable(int width) {
    // The dialog works on rows copied from the points, so StrokePointList is untouched until OK. A
    // Row type must offer FromStrokePoint, ToStrokePoint and Label.
    Table table;
    for (int i = 0; i < StrokePointList.Count(); ++i) {
        Row* row = new Row();
        row->FromStrokePoint(StrokePointList[i]);
        row->Label.string.Assign(("#" + std::to_string(i + 1)).c_str());
        table.pts.Add(row);
    }
    const char* const buttons[] = {"Ok", "Cancel"};
    if (ui::ShowModalDialogKeys("", " ", buttons, 2, 0, &table, nullptr, nullptr, width) != kDialogOk) return;
    WriteSplineUndo();
    // Confirming an emptied table leaves the existing points as they are.
    if (table.pts.Count() == 0) return;
    StrokePointList.NValues = 0;
    for (int i = 0; i < table.pts.Count(); ++i) {
        StrokePoint q = MakeStrokePoint(0, 0);
        // A null row still adds a point, the default one at (0, 0), so the list ends up with as
        // many points as the table has rows.
        if (table.pts[i]) table.pts[i]->ToStrokePoint(q);
        StrokePointList.Add(q);
    }
    ShapeState().present = true;
}

}  // namespace

// The 3D table is offered only in the spline stroke mode with every point on the surface; a single
// detached point is enough to fall back to the 2D table. The pointsDialogOpen flag is up exactly
// while the modal dialog runs.
void EditSplinePoints() {
    if (StrokePointList.Count() == 0) return;
    bool allOnSurface = true;
    for (const StrokePoint& q : StrokePointList)
        if (!q.OnSurface) allOnSurface = false;
    StrokeShapeState& s = ShapeState();
    s.pointsDialogOpen = true;
    if (StrokeMode == kStrokeModeSplineEx && allOnSurface)
        RunPointTable<pts3dwrapper, SplinePoint3>(660);
    else
        RunPointTable<pts2dwrapper, SplinePoint2>(525);
    s.pointsDialogOpen = false;
}

int TransformSplinePoints(const comms::cMat3& matrix) {
    WriteSplineUndo();
    for (StrokePoint& q : StrokePointList) {
        retopo::TransformScreenPoint(matrix, q.pt2D[0], q.pt2D[1]);
        // Only the window position was moved, so SpacePos no longer matches it and the point
        // cannot go on counting as attached.
        q.OnSurface = 0;
    }
    return StrokePointList.Count();
}

void ScaleSplinePoints() {
    if (StrokePointList.Count() == 0) return;
    char buffer[app::kInputTextBoxSize];
    if (!AskNumberText("100.0", buffer)) return;
    // The text is a percentage cut to a whole number: "150.7" gives 150 and so a factor of 1.5 on
    // both axes, about the centroid.
    const float s = float(IntegerPrefix(buffer)) / 100.0f;
    float c[2];
    SplineCentroid(c);
    TransformSplinePoints(retopo::MakeScreenTransform(c[0], c[1], 0, 0, s, s, 0));
}

// Uses the same path as scaling, with both factors at 1 and the typed whole number as the angle;
// "22.5" turns by 22.
void RotateSplinePoints() {
    if (StrokePointList.Count() == 0) return;
    char buffer[app::kInputTextBoxSize];
    if (!AskNumberText("0", buffer)) return;
    float c[2];
    SplineCentroid(c);
    TransformSplinePoints(retopo::MakeScreenTransform(c[0], c[1], 0, 0, 1, 1, float(IntegerPrefix(buffer))));
}

void MirrorSplinePoints(float sx, float sy) {
    if (StrokePointList.Count() == 0) return;
    float c[2];
    SplineCentroid(c);
    TransformSplinePoints(retopo::MakeScreenTransform(c[0], c[1], 0, 0, sx, sy, 0));
}

// Cancelling the dialog returns before a stream exists, so nothing is written.
void SaveSplineFile() {
    ui::SaveFileDialog dialog;
    dialog.SetFilter("Spline", "*.spline");
    dialog.SetDefaultExtension("spline");
    if (!dialog.Show()) return;
    FILE_WriteBinStream out(nullptr, false);
    WriteSplineText(out);
    out.SaveAs(dialog.GetFileName());
}

void LoadSplineFile() {
    ui::OpenFileDialog dialog;
    dialog.SetFilter("Spline", "*.spline");
    dialog.SetFilter("svg", "*.svg");
    dialog.SetFilter("eps", "*.eps");
    SetTextureFileFilter(dialog);
    dialog.SetDefaultExtension("spline");
    if (!dialog.Show()) return;
    LoadSplinePath(dialog.GetFileName());
}

void ImportTargetRect(float out[4]) {
    float x = 0, y = 0, w = 0, h = 0;
    if (ui::BaseWidget* dock = ui::CentralDockSpace()) {
        const ui::WidgetRect r = dock->GetRect();
        x = r.x, y = r.y, w = r.width, h = r.height;
    } else {
        const float* work = ui::WorkRect();
        x = work[0], y = work[1], w = work[2], h = work[3];
    }
    // A quarter is cut from each side: a dock of {0, 0, 1600, 800} gives {400, 200, 800, 400}.
    out[0] = x + w / 4, out[1] = y + h / 4, out[2] = w / 2, out[3] = h / 2;
}

void LoadSplinePath(const std::string& path) {
    SetOnlyMode(false, true, false);
    const std::string ext = LowerExtension(path);
    // Spline text returns early: the list is not cleared here, ShapeMode is not changed here, and
    // edit mode is not switched to transform.
    if (ext == "spline") {
        FILE_ReadBinStream in(path.c_str());
        ReadSplineText(in);
        return;
    }
    // The importers append to the list they are given, so the old points must go first.
    StrokePointList.NValues = 0;
    float target[4];
    ImportTargetRect(target);
    bool imported = false;
    if (ext == "eps")
        imported = io::ImportEpsOutline(path.c_str(), StrokePointList, target);
    else if (ext == "svg")
        imported = io::ImportSvgOutline(path.c_str(), StrokePointList, target);
    else
        imported = TraceImageOutline(path.c_str(), StrokePointList, target);
    if (!imported) {
        // Drops whatever a failed import had already appended; edit mode, set at the top, then
        // stays on.
        StrokePointList.NValues = 0;
        hooks::Log("Spline import: nothing read from %s", path.c_str());
    } else {
        SetOnlyMode(false, false, true);
    }
    if (StrokeMode != kStrokeModeSplineEx) ShapeMode = kShapeSpline;
}

void ShowSplineHelp() {
    const char* const buttons[] = {"Ok"};
    ui::ShowModalDialogKeys("PENPRESS_CURVES_EX", " ", buttons, 1, 0, nullptr, nullptr, nullptr, 525);
}

}  // namespace paint
