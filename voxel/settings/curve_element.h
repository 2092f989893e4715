#pragma once
// The spline-point editor's records: one row per point of the current
// spline (its label, position, radius and sharp flag), and the container of
// the rows with the header row above them.

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "comms/core/math.h"

namespace voxel {

class CurveSet;
struct CurveKnot;

class CurvElement : public BaseClass {
    QUIL_REFLECTED(CurvElement)
public:
    _str label;  // "!": "#" and the 1-based point number
    comms::cVec3 pos{0, 0, 0};
    float Radius = 0;
    bool Sharp = false;
    // Not members: the row shows the curve's current point highlighted.
    bool selected = false;
    CurveSet* set = nullptr;
    int index = -1;  // the point's knot in its curve

    // A text row gets a per-frame callback that highlights the current
    // point's row.
    void OnMemberWidget(void* a, void* b) override;
    bool PaintRow();
};

class SplContainer : public BaseClass {
    QUIL_REFLECTED(SplContainer)
public:
    SplContainer() { spl.SetParent(this); }
    ClassArray<CurvElement> spl;
};

// The knot's three scale factors multiplied so that radius x the first one
// becomes wanted, each at least 0.001; a point of radius 0 keeps its scales.
void ScaleKnotToRadius(CurveKnot& knot, float radius, float wanted);

}  // namespace voxel
