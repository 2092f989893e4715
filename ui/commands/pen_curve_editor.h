#pragma once
// The pen curve editor: the modal dialog in which the user shapes one of the
// five pen pressure curves (0 radius, 1 depth, 2 opacity, 3 specular, 4
// smoothing), brings back the tool's default line, or saves and loads a
// "*.curve_xml" file. Main thread only.

namespace ui {

class One2DCurve;

// Runs the editor for the curve until "Ok" or "Cancel"; true. "Ok" keeps the
// curve (marking it the user's own when it was edited or loaded) and stores
// the pen settings as the active tool's preset; "Cancel" brings back the
// curve as it was when the dialog opened.
bool EditPressureCurve(int curve);

// The record the editor shows for pressure curve i, kept in step with the
// pen's curve by RefreshPressureCurve.
One2DCurve& PressureCurveRecord(int curve);

// A curve as the pen reads it: at least two points, every point inside the
// square -0.01..1.01, the first and last fixed end points.
bool IsWellFormedPressureCurve(const One2DCurve& curve);

// The preset key the editor stores under: "VOXTOOL_#" and the voxel brush's
// name or the mode in two digits while the voxel tool is active, else the
// active tool's name.
const char* PressureCurvePresetKey();

}  // namespace ui
