#pragma once
// The curve editor: a widget that shows one or more response curves over a
// grid and edits them. Dragging moves a control point, pressing on a curve
// inserts a point there and drags it, dropping a point onto a neighbour
// removes one of the two, the right button cycles a point's kind.
// Main thread only.

#include <cstdint>
#include <string>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "ui/kit/curve.h"
#include "ui/kit/widget_tree.h"

namespace ui {

class CurvesWindow : public BaseWidget {
    QUIL_WIDGET_CLASS(CurvesWindow)

public:
    CurvesWindow() { Reset(); }
    void Reset() override;
    std::string GetWidgetClassName() const override { return "CurvesWindow"; }

    DynArray<One2DCurve*> curves;  // shown, not owned
    float minX = 0, minY = 0;
    float rangeX = 1, rangeY = 1;
    int centreColumns = 2, centreRows = 2;
    int columns = 10, rows = 10;
    int pointSize = 6;
    int draggedPoint = -1;
    // Where the pointer was when the dragged point last followed it: a frame
    // without pointer movement moves nothing. anchoredPoint is the point the
    // anchor belongs to (-1: none yet, taken from the previous pointer
    // position at the first paint of a drag).
    int anchoredPoint = -1;
    int anchorX = 0, anchorY = 0;
    int hoveredPoint = -1;
    int hoveredCurve = -1;
    float hoveredPosition = 3.4028235e38f;
    float lineWidth = 1.5f;
    uint32_t gridLineColour = 0, gridColumnColour = 0, backgroundColour = 0;
    uint32_t curveColour = 0, markerColour = 0, frameColour = 0, highlightColour = 0;

    comms::cVec2 PointToScreen(int curve, int point) const;
    comms::cVec2 CurveToScreen(int curve, float t) const;
    comms::cVec2 ValueToScreen(int curve, float u) const;

    bool Paint();
    bool OnPress();
    // The dragged point follows the pointer from where it is now.
    void AnchorDrag();
    bool OnRelease();
    bool OnRightPress();

private:
    One2DCurve* CurveAt(int i) const { return i >= 0 && i < curves.Count() ? curves[i] : nullptr; }
    comms::cVec2 ToScreen(float nx, float ny) const;
    void Drag();
};

// A round marker of the given radius ("textures/spot12.png", or the hollow
// "textures/spot12_empty.png").
void DrawSpot(float x, float y, float radius, uint32_t colour, bool hollow, bool flush);
// Quads of the given half-widths along the points, textured with the line
// profile.
void DrawThickPolyline(const comms::cList<PolylineVertex>& points, bool flush, bool closed);

// Distance from p to the segment a-b; *s gets the parameter of the nearest
// point on the segment.
float PointSegmentDistance2D(float px, float py, float ax, float ay, float bx, float by, float* s);

}  // namespace ui
