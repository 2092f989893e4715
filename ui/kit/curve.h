#pragma once
// The editable response curve: control points in the plane through which a
// smooth curve runs, read as a function y = f(x) (pressure curves, falloff
// profiles, the voxel tool's flatten-flow curve). Both records are reflected,
// so a curve travels inside any record that holds one.

#include <cstdint>
#include <string>

#include <vector>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "comms/core/curve.h"
#include "comms/core/list.h"

namespace ui {

// Kinds of a control point.
constexpr int kCurvePointSmooth = 0;
constexpr int kCurvePointFixedX = 4;  // cannot move in x in the editor
constexpr int kCurvePointFixedY = 5;  // cannot move in y in the editor

class wCurvePoint : public BaseClass {
    QUIL_REFLECTED(wCurvePoint)
    wCurvePoint();

    float x = 0;        // "Pos.x"
    float y = 0;        // "Pos.y"
    uint32_t colour;    // ARGB
    int32_t State = 0;  // kind: 0 smooth, 1 and 2 special points, 4 and 5 fixed in x or y
    float t = 0;        // position along the curve 0..1, set by every rebuild
};

// One vertex of a thick screen polyline.
struct PolylineVertex {
    float x = 0, y = 0;
    uint32_t colour = 0;
    float width = 0;
};
static_assert(sizeof(PolylineVertex) == 16);

// Size of the value table of y over x.
constexpr int kCurveTableSize = 512;

// Tension of the smooth curves through the control points (3 at start-up).
float& CurveTension();

class One2DCurve : public BaseClass {
    QUIL_REFLECTED(One2DCurve)
    One2DCurve();

    ClassArray<wCurvePoint> Points;  // in curve order
    int32_t enabled = 1;             // 0: the editor does not draw it
    int32_t changed = 0;             // set by every edit in the editor

    int PointCount() const { return Points.Count(); }
    // Appends a point (colour: the interface font colour). No sorting, no rebuild.
    void AddPoint(float px, float py, int state);
    // Every point inside the rectangle and both end points fixed in x (true
    // without points): the curve is in a default shape.
    bool IsInRect(float x, float y, float width, float height) const;
    // Brings the smooth curve up to date with the points and empties the
    // value table and the polylines; nothing happens while the points are
    // unchanged.
    void Rebuild();
    // The smooth curve at parameter t (clamped to 0..1); (t, t) with fewer
    // than two points.
    comms::cVec2 Evaluate(float t) const;
    // The curve read as y = f(x) through the value table, built on first use.
    // A curve with junk points (128 or more, x outside -1..2, y outside
    // -10..10, or no extent in x) is first reset to the line (0,0)-(1,1).
    float GetValue(float x) {
        if (table_.empty()) BuildTable();
        if (x <= x0_) return table_.front();
        if (x >= x1_) return table_.back();
        const float c = (x - x0_) * float(kCurveTableSize - 1) / (x1_ - x0_);
        int i = int(c);
        if (i > kCurveTableSize - 2) i = kCurveTableSize - 2;
        if (i < 0) i = 0;
        return table_[i] + (table_[i + 1] - table_[i]) * (c - float(i));
    }
    // Empties the value table (it is rebuilt on the next GetValue).
    void DropTable() { table_.clear(); }
    // The key of the points at the last rebuild.
    uint32_t ChangeKey() const { return changeKey_; }
    const comms::CurveSpline2& Spline() const { return spline_; }
    // Position of the smooth curve at t in curve coordinates, or false
    // without segments.
    bool SplineAt(float t, comms::cVec2* out) const;

    std::string SecondText;  // not used by the curve operations
    // Screen polylines of the editor: the curve and its value shadow, built
    // at the editor's screen position (polylineX, polylineY).
    comms::cList<PolylineVertex> polyline, shadowPolyline;
    int32_t polylineX = 0, polylineY = 0;

private:
    void BuildTable();
    uint32_t ComputeKey() const;

    std::vector<float> table_;
    float x0_ = 0, x1_ = 1;
    comms::CurveSpline2 spline_;
    uint32_t changeKey_ = 0;
};

}  // namespace ui
