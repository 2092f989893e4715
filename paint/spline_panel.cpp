#include "paint/spline_panel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/xmlnode.h"
#include "app/appmain.h"
#include "app/inputbox.h"
#include "app/inputquery.h"
#include "io/foreign_codecs.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_state.h"
#include "paint/tool_registry.h"
#include "retopo/transform_control.h"
#include "scene/paint_scene.h"
#include "ui/curve.h"
#include "ui/draw2d.h"
#include "ui/file_dialogs.h"
#include "ui/modal_dialog.h"
#include "ui/widget_tree.h"

namespace paint {

namespace {

constexpr int kDialogOk = 1;

struct PanelState {
    int key = -1;
    bool shown = false;
    float position[2] = {0, 0};
};
PanelState& Panel() {
    static PanelState state;
    return state;
}

// An integer prefix of a typed text ("150.7" is 150); 0 without one.
int IntegerPrefix(const char* text) { return int(std::strtol(text, nullptr, 10)); }

bool AskNumberText(const char* initial, char* buffer) {
    std::snprintf(buffer, app::kInputTextBoxSize, "%s", initial);
    float p[2];
    ShapePointer(p);
    const float* screen = ui::ScreenRect();
    return app::InputTextBox(int(p[0]), int(screen[3] - p[1]), buffer);
}

std::string LowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return {};
    std::string e = path.substr(dot + 1);
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

void SetOnlyMode(bool add, bool edit, bool transform) {
    StrokeShapeState& s = ShapeState();
    s.addMode = add, s.editMode = edit, s.transformMode = transform;
}

}  // namespace

int SplinePanelKey() {
    return (ShapeMode == kShapeSpline ? 2 : 0) | (StrokeMode == kStrokeModeSplineEx ? 4 : 0);
}

bool SplinePanelPlace(const float viewport[4], float out[2]) {
    int c = 0, d = 10000;
    for (const StrokePoint& q : StrokePointList) {
        c = std::max(c, int(q.pt2D[0]));
        d = std::min(d, int(q.pt2D[1]));
    }
    if (d > 9999) return false;
    c = std::max(c, int(viewport[0] + 30));
    d = std::max(d, int(viewport[1] + 89));
    c = std::min(c, int(viewport[0] + viewport[2] - 87));
    out[0] = float(c + 30);
    out[1] = float(d - 40);
    return true;
}

void BuildSplinePanel(bool show) {
    PanelState& p = Panel();
    const int key = SplinePanelKey();
    if (p.key != key) {
        p.key = key;
        p.shown = false;
    }
    p.shown = show;
    if (!show) return;
    const float* w = app::Frame().workViewport;
    const float viewport[4] = {w[0], w[1], w[2], w[3]};
    if (!SplinePanelPlace(viewport, p.position)) p.shown = false;
}

void ClearSpline() {
    WriteSplineUndo();
    StrokePointList.NValues = 0;
    ShapeState().present = false;
}

void DetachSpline() {
    WriteSplineUndo();
    for (StrokePoint& q : StrokePointList) q.OnSurface = 0;
}

void AttachSpline() {
    WriteSplineUndo();
    const bool held = app::GetHeldLeftButton();
    for (StrokePoint& q : StrokePointList) {
        const float h = ui::ScreenRect()[3];
        app::InjectedFrameInput input;
        input.pointer[0] = q.pt2D[0];
        input.pointer[1] = h > 0 ? h - q.pt2D[1] : q.pt2D[1];
        input.penDown = false;
        input.pressure = 0;
        app::SetHeldLeftButton(true);
        scene::AppScene.PenHit.Hit = 0;
        app::SetInjectedFrameInput(&input);
        app::TestObj();
        app::SetInjectedFrameInput(nullptr);
        const scene::SurfacePick& pick = scene::AppScene.PenHit;
        if (pick.Hit && !pick.Object) {
            q.SpacePos[0] = pick.Point.x, q.SpacePos[1] = pick.Point.y, q.SpacePos[2] = pick.Point.z;
            q.OnSurface = 1;
        }
    }
    app::SetHeldLeftButton(held);
}

void ApplyBSplineFlag() {
    WriteSplineUndo();
    for (StrokePoint& q : StrokePointList)
        if (!q.Sharp) q.BSpline = GeneralPen::BSpilnes ? 1 : 0;
}

void EditPressureProfile() {
    ui::One2DCurve& curve = PressureFlowGraph();
    if (curve.PointCount() == 0) {
        curve.AddPoint(0, 1, 0);
        curve.AddPoint(1, 1, 0);
    }
    XmlNode saved;
    curve.SaveToXml(&saved, &curve, nullptr);
    const char* const buttons[] = {"OK", "Cancel"};
    const int answer = ui::ShowModalDialogKeys("PressureFlowGraph", " ", buttons, 2, 0, &curve, nullptr, nullptr, 525);
    if (answer == 2) {
        ErrorCollector silent;
        curve.LoadFromXml(&saved, &curve, &silent, nullptr);
    }
    curve.Rebuild();
}

void EditSplinePoints() {
    if (StrokePointList.Count() == 0) return;
    StrokeShapeState& s = ShapeState();
    bool allOnSurface = true;
    for (const StrokePoint& q : StrokePointList)
        if (!q.OnSurface) allOnSurface = false;
    const bool surface = StrokeMode == kStrokeModeSplineEx && allOnSurface;
    const char* const buttons[] = {"OK", "Cancel"};
    s.pointsDialogOpen = true;
    int answer = 0;
    if (surface) {
        pts3dwrapper table;
        for (int i = 0; i < StrokePointList.Count(); ++i) {
            SplinePoint3* row = new SplinePoint3();
            row->FromStrokePoint(StrokePointList[i]);
            row->Label.string.Assign(("#" + std::to_string(i + 1)).c_str());
            table.pts.Add(row);
        }
        answer = ui::ShowModalDialogKeys("", " ", buttons, 2, 0, &table, nullptr, nullptr, 660);
        if (answer == kDialogOk) {
            WriteSplineUndo();
            if (table.pts.Count() > 0) {
                StrokePointList.NValues = 0;
                for (int i = 0; i < table.pts.Count(); ++i) {
                    StrokePoint q = MakeStrokePoint(0, 0);
                    if (table.pts[i]) table.pts[i]->ToStrokePoint(q);
                    StrokePointList.Add(q);
                }
                s.present = true;
            }
        }
    } else {
        pts2dwrapper table;
        for (int i = 0; i < StrokePointList.Count(); ++i) {
            SplinePoint2* row = new SplinePoint2();
            row->FromStrokePoint(StrokePointList[i]);
            row->Label.string.Assign(("#" + std::to_string(i + 1)).c_str());
            table.pts.Add(row);
        }
        answer = ui::ShowModalDialogKeys("", " ", buttons, 2, 0, &table, nullptr, nullptr, 525);
        if (answer == kDialogOk) {
            WriteSplineUndo();
            if (table.pts.Count() > 0) {
                StrokePointList.NValues = 0;
                for (int i = 0; i < table.pts.Count(); ++i) {
                    StrokePoint q = MakeStrokePoint(0, 0);
                    if (table.pts[i]) table.pts[i]->ToStrokePoint(q);
                    StrokePointList.Add(q);
                }
                s.present = true;
            }
        }
    }
    s.pointsDialogOpen = false;
}

int TransformSplinePoints(const comms::cMat3& matrix) {
    WriteSplineUndo();
    for (StrokePoint& q : StrokePointList) {
        retopo::TransformScreenPoint(matrix, q.pt2D[0], q.pt2D[1]);
        q.OnSurface = 0;
    }
    return StrokePointList.Count();
}

void ScaleSplinePoints() {
    if (StrokePointList.Count() == 0) return;
    char buffer[app::kInputTextBoxSize];
    if (!AskNumberText("100.0", buffer)) return;
    const float s = float(IntegerPrefix(buffer)) / 100.0f;
    float c[2];
    SplineCentroid(c);
    TransformSplinePoints(retopo::MakeScreenTransform(c[0], c[1], 0, 0, s, s, 0));
}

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
    out[0] = x + w / 4, out[1] = y + h / 4, out[2] = w / 2, out[3] = h / 2;
}

void LoadSplinePath(const std::string& path) {
    SetOnlyMode(false, true, false);
    const std::string ext = LowerExtension(path);
    if (ext == "spline") {
        FILE_ReadBinStream in(path.c_str());
        ReadSplineText(in);
        return;
    }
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
        StrokePointList.NValues = 0;
        hooks::Log("Spline import: nothing read from %s", path.c_str());
    } else {
        SetOnlyMode(false, false, true);
    }
    if (StrokeMode != kStrokeModeSplineEx) ShapeMode = kShapeSpline;
}

void ShowSplineHelp() {
    const char* const buttons[] = {"OK"};
    ui::ShowModalDialogKeys("PENPRESS_CURVES_EX", " ", buttons, 1, 0, nullptr, nullptr, nullptr, 525);
}

}  // namespace paint
