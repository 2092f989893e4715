#pragma once
// The spline panel: the property icon that floats beside a spline stroke and
// its popup menu of commands (apply, clear, attach, detach, the edit modes,
// the point table, scale, rotate and mirror, the pressure profile, spline
// files and outline imports). Every command that changes the points records
// the "SCUN" undo step first. Main thread only.

#include <string>
#include <vector>

#include "comms/core/math.h"
#include "paint/pens/spline_points.h"
#include "ui/panels/panels.h"

namespace paint {

// Called every frame by the stroke helpers: builds the panel when needed
// (again when the mode key changed) and shows it beside the spline.
void BuildSplinePanel(bool show);
// The panel's build key: 2 for the spline shape, | 4 in "PENPRESS_CURVES_EX".
int SplinePanelKey();
// The menu entries of the panel for a build key, in menu order; the
// "PENPRESS_CURVES_EX" entries only with bit 4 of the key.
std::vector<ui::PopupMenuItem> SplinePanelItems(int key);
// Where the icon goes beside the points inside the viewport {x, y, w, h}:
// false when there are no points (the panel is hidden).
bool SplinePanelPlace(const float viewport[4], float out[2]);

// Commands.
void ClearSpline();
void DetachSpline();
void AttachSpline();
void ApplyBSplineFlag();
void EditPressureProfile();
void EditSplinePoints();
void ScaleSplinePoints();
void RotateSplinePoints();
void MirrorSplinePoints(float sx, float sy);
// Records the undo step, moves every point by the matrix (row vectors),
// clears on-surface; returns the point count.
int TransformSplinePoints(const comms::cMat3& matrix);
void SaveSplineFile();
void LoadSplineFile();
void ShowSplineHelp();

// Loading by the file's extension (case ignored): "spline" text, "svg" and
// "eps" outlines, any other an image whose outline is traced. Edit mode goes
// on first; an import switches to transform mode.
void LoadSplinePath(const std::string& path);

// The target of outline imports: the middle half of the central dock area.
void ImportTargetRect(float out[4]);

// The outline of an image traced into the list as segments of sharp points
// fitted to the target {x, y, w, h} (paint/curves/picture_outlines.cpp); false
// when the image cannot be read or no outline was appended.
bool TraceImageOutline(const char* path, StrokePointList_t& list, const float target[4]);

}  // namespace paint
