#pragma once
// The widget side of the transform and spline records: the transform's
// manipulators follow its "ShowManipulator" choice, and a spline in editing
// shows its curve and a move manipulator on every edit point and tangent
// handle. The spline's curve queries are defined here too.

#include "comms/class/records.h"
#include "comms/widgets/widget.h"

namespace comms {

// The placement's matrix: scale, then rotation, then translation.
cMat4 TransformMatrix(const cTransform& t);

// Per-frame update of a transform's manipulators.
void UpdateTransformManipulators(cTransform& t);

// The drawing side of a spline (layer 0 of the widget table while editing).
class cSplineEditor : public cWidget {
public:
    explicit cSplineEditor(cSpline* spline) : spline(spline) {}
    void OnRender() override;
    cSpline* spline;
};

// Per-frame update of a spline's editor and node manipulators.
void UpdateSplineEditor(cSpline& spline);
// Keeps handles opposite while one is dragged; carries them with the point.
void ApplyHandleConstraint(cSpline_Node& node, const cMat4& m);

// The button commands.
void SplineCenterTransform(cSpline& spline);
void SplineSetUniformSampled(cSpline& spline);
void SplineSetAdaptiveSampled(cSpline& spline);

// Fills the transform and spline slots of the class-library hook table.
void InstallRecordEditorHooks();

}  // namespace comms
