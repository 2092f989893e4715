#pragma once
// The points of stroke shapes and spline strokes: the working record
// StrokePoint, the one global list StrokePointList, the reflected records
// through which the points are stored as XML text (SplineGrabber with its
// SplinePoint array) and edited in the point tables (pts2dwrapper with
// SplinePoint2 rows, pts3dwrapper with SplinePoint3 rows), and the two
// geometric operations on the list: the sampler SampleSplineStroke and the
// hit test FindSplineSegment.
//
// Main thread only.

#include <cstdint>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"
#include "comms/core/math.h"

namespace paint {

// One point of a shape or spline: eleven 32-bit words, copied bytewise.
struct StrokePoint {
    float pt2D[2];        // window position in pixels
    float SpacePos[3];    // the point on the surface (valid with OnSurface)
    float Direction[3];   // carried direction; zero unless the replay sets it
    float Radius;         // dab radius; 0 = the pen radius at replay
    float StrokeParam;    // 0..1 along the segment, written by the sampler
    uint8_t OnSurface;
    uint8_t Sharp;        // the curve has a corner here
    uint8_t BSpline;      // the curve only approximates this point
    uint8_t LastPoint;    // the point ends a segment

    // BSpline = the global flag; Sharp, OnSurface, LastPoint, Radius and
    // Direction cleared; the position and the parameter left as they are.
    void Init();
};
static_assert(sizeof(StrokePoint) == 44);

using StrokePointList_t = DynArray<StrokePoint>;
// The one list of every shape and spline of every tool.
extern StrokePointList_t StrokePointList;

// A fresh point (zero-filled, then Init) at a window position.
StrokePoint MakeStrokePoint(float x, float y);

namespace GeneralPen {
// New points are B-spline points; reflected as "BSplines". On at start.
extern bool BSpilnes;
}  // namespace GeneralPen

// One stored point of the text form.
class SplinePoint : public BaseClass {
    QUIL_REFLECTED(SplinePoint)
    SplinePoint();
    // The space coordinates exist only for points on the surface.
    int GetMemberMask() override;
    void FromStrokePoint(const StrokePoint& p);

    float pt2D[2] = {0, 0};
    float SpacePos[3] = {0, 0, 0};
    float Radius = 0;
    bool OnSurface = false, Sharp = false, BSpline = false, LastPoint = false;
};

class SplineGrabber : public BaseClass {
    QUIL_REFLECTED(SplineGrabber)
    SplineGrabber();
    ClassArray<SplinePoint> pts;
};

// A row of the screen point table.
class SplinePoint2 : public BaseClass {
    QUIL_REFLECTED(SplinePoint2)
    SplinePoint2();
    // Clears the source's BSpline when it is sharp, then copies.
    void FromStrokePoint(StrokePoint& p);
    void ToStrokePoint(StrokePoint& p) const;

    float pt2D[2] = {0, 0};
    float SpacePos[3] = {0, 0, 0};
    bool Sharp = false, BSpline = false, LastPoint = false, OnSurface = false;
    float Radius = 0;
    _str Label;
};

// A row of the surface point table.
class SplinePoint3 : public BaseClass {
    QUIL_REFLECTED(SplinePoint3)
    SplinePoint3();
    void FromStrokePoint(StrokePoint& p);
    // The window position comes from projecting the surface position.
    void ToStrokePoint(StrokePoint& p) const;

    float Pos[3] = {0, 0, 0};
    float Radius = 0;
    bool Sharp = false, BSpline = false, LastPoint = false;
    _str Label;
};

class pts2dwrapper : public BaseClass {
    QUIL_REFLECTED(pts2dwrapper)
    pts2dwrapper();
    ClassArray<SplinePoint2> pts;
};

class pts3dwrapper : public BaseClass {
    QUIL_REFLECTED(pts3dwrapper)
    pts3dwrapper();
    ClassArray<SplinePoint3> pts;
};

// The row directives of the two point tables.
constexpr const char* kScreenTableRow = "337725";
constexpr const char* kSurfaceTableRow = "33777727";

// Registers SplinePoint (and the grabber) with the class registry once.
void EnsureSplinePointClass();

// Appends samples of the curve through StrokePointList to out (emptied first
// when clearOut and there is something to sample): closed joins the last
// point to the first, onSurface samples on the surface positions (only when
// every point is on the surface), step is the spacing (0 = automatic).
void SampleSplineStroke(StrokePointList_t& out, bool closed, bool onSurface, float step, bool clearOut);
// The segment of the curve through the points' window positions nearest to
// point, or -1 when it is farther than maxDistance; nearest (optional) gets
// the nearest curve point.
int FindSplineSegment(const float point[2], float maxDistance, bool closed, float* nearest);

}  // namespace paint
