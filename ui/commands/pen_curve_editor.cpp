// The pen curve editor dialog over the pen's pressure curves.
#include "ui/commands/pen_curve_editor.h"

#include <algorithm>
#include <string>

#include "ClassEngine/members.h"
#include "comms/core/log.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/pressure_curves.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/curve.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/panels.h"
#include "ui/options/presets.h"
#include "ui/options/record_text.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

namespace {

// Lets the user edit one pen pressure curve through a record that stands between the dialog and
// the pen. FromPen fills the record from the pen, the dialog works on the record alone, and ToPen
// writes it back on "Ok" or "Cancel". Saving and loading go through the record too, so a loaded
// curve does not reach the pen before "Ok". The records are shared static state, one per curve,
// and their changed flag decides whether "Ok" marks the pen's curve as edited.
constexpr float kLow = -0.01f, kHigh = 1.01f;

const char* Str(const _str& s) { return s.c_str() ? s.c_str() : ""; }

// Bounds any index to an existing curve: with five curves, 7 becomes 4 and -1 becomes 0.
int Clamp(int curve) { return std::clamp(curve, 0, paint::kPressureCurveCount - 1); }

// The editor's record gets the pen curve's points.
void FromPen(int curve) {
    One2DCurve& c = PressureCurveRecord(curve);
    // Empties the record first, since AddPoint would otherwise add to the points of the previous
    // fill.
    c.Points.ResetMembers(&c.Points);
    for (const paint::CurvePoint& p : paint::GetPressureCurve(curve).points) c.AddPoint(p.x, p.y, p.kind);
    c.Rebuild();
}

// The pen curve gets the editor's points.
void ToPen(int curve) {
    One2DCurve& c = PressureCurveRecord(curve);
    std::vector<paint::CurvePoint>& points = paint::GetPressureCurve(curve).points;
    points.clear();
    for (int i = 0; i < c.PointCount(); ++i)
        if (const wCurvePoint* p = c.Points[i]) points.push_back({p->x, p->y, p->State});
}

void Restore(One2DCurve& c, _str& xml) {
    LoadRecordFromXmlText(xml, c, true);
    c.Rebuild();
}

char* CurveFolder() {
    // Static, so the folder carries over between calls; it needs the full buffer size because
    // RunFileDialog writes the chosen folder into it.
    static char folder[kFolderBufferSize] = "UserData\\";
    return folder;
}

// The curve file dialog from the folder remembered under "SAVERAW"; true on
// a choice, the folder then remembered.
bool ChooseCurveFile(BasicFileDialog& dialog) {
    char* folder = CurveFolder();
    ExpandUserDataPath(folder);
    GetRememberedFolder(kSaveRawFolderKey, folder);
    dialog.SetFilter("curves", "*.curve_xml");
    dialog.SetDefaultExtension("curve_xml");
    // Passes false because the folder is remembered here under one key for both saving and
    // loading, not under the key built from the dialog's extensions.
    if (!RunFileDialog(dialog, folder, false)) return false;
    SetRememberedFolder(kSaveRawFolderKey, folder);
    return true;
}

// Reads the file into the curve only when it holds a well formed curve;
// otherwise the curve stays and the user is told.
void LoadCurveFile(One2DCurve& c, const char* path) {
    // Reads into a temporary record, so a file that fails leaves the curve being edited untouched.
    One2DCurve read;
    if (!read.LoadXmlFile(path) || !IsWellFormedPressureCurve(read)) {
        comms::LogMessage("%s: not a pen curve file\n", path ? path : "");
        ShowModalDialog("NOT_A_CURVE_FILE", "", DialogButtonsOk, 0);
        return;
    }
    _str xml;
    SaveRecordToXmlText(read, xml);
    Restore(c, xml);
    c.changed = 1;  // the curve read is the user's own
}

}  // namespace

One2DCurve& PressureCurveRecord(int curve) {
    static One2DCurve* records = new One2DCurve[paint::kPressureCurveCount];
    return records[Clamp(curve)];
}

bool IsWellFormedPressureCurve(const One2DCurve& curve) {
    const int n = curve.PointCount();
    if (n < 2) return false;
    for (int i = 0; i < n; ++i) {
        const wCurvePoint* p = curve.Points[i];
        // The range test is negated as a whole so that a NaN coordinate, which fails every
        // comparison, is rejected too.
        if (!p || !(p->x >= kLow && p->x <= kHigh && p->y >= kLow && p->y <= kHigh)) return false;
    }
    // Both ends can be dereferenced: n is at least 2 and the loop has ruled out null points.
    return curve.Points[0]->State == paint::kCurveEndPoint && curve.Points[n - 1]->State == paint::kCurveEndPoint;
}

const char* PressureCurvePresetKey() {
    // Static, because the caller gets a pointer into it; a later call may change the text, so copy
    // it to keep it.
    static std::string key;
    paint::BasicTool* tool = paint::AnyToolActive() ? paint::GetActiveTool() : nullptr;
    if (!tool) return "";
    if (std::string(Str(tool->name)) == paint::kVoxelToolName)
        key = voxel::ModePresetKey(voxel::CurrentVoxMode, voxel::CurrentVoxExtension);
    else
        key = Str(tool->name);
    return key.c_str();
}

bool EditPressureCurve(int curve) {
    curve = Clamp(curve);
    paint::BasicTool* tool = paint::AnyToolActive() ? paint::GetActiveTool() : nullptr;
    if (tool) paint::ResetPressureCurves(*tool);
    FromPen(curve);
    One2DCurve& c = PressureCurveRecord(curve);
    paint::PressureCurve& pen = paint::GetPressureCurve(curve);
    _str backup;
    // Taken after the reset and the copy from the pen, so "Cancel" returns to the points the
    // dialog first showed.
    SaveRecordToXmlText(c, backup);
    DialogButtonSet buttons;
    // The order of the keys fixes the answers tested below, from 1 for "Ok" to 5 for "Cancel".
    for (const char* key : {"Ok", "ToDefault", "Save", "Load", "Cancel"}) buttons.push_back(GetLocalizedText(key));
    c.changed = 0;
    for (;;) {
        const int answer = ShowModalDialog(" ", pen.captionKey, buttons, 0, &c);
        if (answer == 1) {
            if (c.changed) pen.edited = true;
            c.Rebuild();
            ToPen(curve);
            SaveToolPreset(PressureCurvePresetKey());
            Presets().Save(kPresetsFile);
            return true;
        }
        if (answer == 2) {
            // Cleared before the reset, so that the reset already finds the curve unmarked.
            pen.edited = false;
            if (tool) paint::ResetPressureCurves(*tool);
            FromPen(curve);
            c.changed = 0;
            Presets().Save(kPresetsFile);
        } else if (answer == 3) {
            SaveFileDialog dialog;
            if (ChooseCurveFile(dialog)) c.SaveXmlFile(dialog.GetFileName());
        } else if (answer == 4) {
            OpenFileDialog dialog;
            if (ChooseCurveFile(dialog)) LoadCurveFile(c, dialog.GetFileName());
        } else if (answer == 5 || answer <= 0) {
            // Cancel, or a dialog that could not be shown or was closed.
            Restore(c, backup);
            ToPen(curve);
            return true;
        }
    }
}

void RefreshPressureCurve(int curve) { FromPen(Clamp(curve)); }

}  // namespace ui
