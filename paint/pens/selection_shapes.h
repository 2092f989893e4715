#pragma once
// Selection shapes: how far inside the current screen shape a window point
// lies and what mask value it gets, the grids behind them, and the depth
// image of the visible scene that keeps shape operations off hidden surfaces.
//
// - CurveBuffer: a float grid over screen pixels (cell (i, j) is pixel
//   (X0 + i, Y0 + j)). Build rasterises a closed outline into inside
//   distances (0 on and outside it); BuildSmooth makes a signed distance
//   field (positive inside, negative outside) with soft far values.
// - ZChecker: a CurveBuffer whose raster operation keeps the nearest depth;
//   ViewDepthBuffer is the one instance, rebuilt per shape operation by
//   BuildViewDepthBuffer and read by SampleSmoothed.
// - The mask functions read ShapeMode, the shape's rectangle and ellipse
//   (ShapeState) and SelectionShapeBuffer at the moment of the call.
//
// Building runs on the main thread; the mask, distance and sampling
// functions only read and are called from parallel passes while nothing
// rebuilds.

#include <cstdint>

#include "paint/pens/spline_points.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/mesh/raster_op.h"

namespace paint {

class CurveBuffer : public scene::RasterOp {
public:
    CurveBuffer() = default;
    ~CurveBuffer() { Free(); }
    CurveBuffer(const CurveBuffer&) = delete;
    CurveBuffer& operator=(const CurveBuffer&) = delete;

    float OutsideValue = 0.0f;  // read for cells outside the grid
    int32_t X0 = 0, Y0 = 0;     // screen pixel of cell (0, 0)
    int32_t Width = 0, Height = 0;
    float* Data = nullptr;      // Width x Height, row-major; null when empty

    // Deletes the grid; OutsideValue stays.
    void Free();
    // Replaces the grid by width x height cells at (x0, y0), every cell set
    // to fill. A size of zero, a negative size or one above the cell limit
    // leaves the grid empty (false).
    bool Allocate(int64_t x0, int64_t y0, int64_t width, int64_t height, float fill);

    float Get(int x, int y) const {
        const int i = x - X0, j = y - Y0;
        if (!Data || i < 0 || j < 0 || i >= Width || j >= Height) return OutsideValue;
        return Data[i + int64_t(j) * Width];
    }
    // Bilinear over the four cells around (x, y); cells outside count with
    // OutsideValue.
    float Sample(float x, float y) const;

    // The outline's inside distances: about the distance in pixels to the
    // outline inside it, 0 on and outside it. A 2-pixel margin around the
    // outline's box. With twoWay the row distances of a transposed build are
    // joined and the result relaxed into a chamfer distance. Points that are
    // not finite or lie outside the int32 range are left out; fewer than 3
    // points leave the grid empty.
    void Build(const StrokePoint* points, int count, bool twoWay);
    void Build(const StrokePointList_t& points, bool twoWay) { Build(points.Values, points.Count(), twoWay); }

    // The signed distance field of the outline: exact near it, positive
    // inside, negative outside, smoothed far from it; a margin of 64 pixels
    // plus the border margin; OutsideValue -100000. The flag is ignored.
    // Two fields must not be built at the same time.
    void BuildSmooth(const StrokePoint* points, int count, bool unused);
    void BuildSmooth(const StrokePointList_t& points, bool unused) {
        BuildSmooth(points.Values, points.Count(), unused);
    }

    // Visibility 0..1 of a point against the depth image (window x, y and
    // depth, or a world point when project is set): 1 without a grid, 0
    // behind the camera, 1 within about 4.5 depth units of the visible depth
    // falling to 0 at 6; with IgnoreBackfaces steep depth changes fade out.
    float SampleSmoothed(float x, float y, float depth, bool project) const;
};

// The depth image of the visible scene: each pixel keeps the nearest depth;
// 1e8 marks a pixel nothing was drawn on.
class ZChecker final : public CurveBuffer {
public:
    void OnPixel(int x, int y, float depth, float, float) override;
};

constexpr float kEmptyDepth = 1e8f;
constexpr float kNoShapeDistance = -100000.0f;

// The outline grid of the lasso, contour and spline shapes.
extern CurveBuffer SelectionShapeBuffer;
// The depth image over the current shape's rectangle.
extern ZChecker ViewDepthBuffer;

// The pen panel's shape settings.
extern float BorderWidth;         // soft border width in pixels ("BorderWidth"), 12
extern bool EnableFarPlane;       // shapes limited by depth ("$FarPlane")
extern float DepthLimit;          // far plane behind the picked point, model units, 30
extern float FarPlaneDepth;       // screen depth of the far plane; set per shape operation
extern bool ToolUsesBorderMargin; // the active tool's areas have a border; the frame step refreshes it

// Mask value of a window point for the current shape (1 without a shape, 0
// for an unknown shape kind).
float MaskShapeValue(float x, float y);
// The same, limited by the far plane when that is on.
float MaskShapeValueDepth(float x, float y, float depth);
// Distance in pixels inside the current shape (1 without a shape; -100000
// for an unknown kind or a degenerate ellipse).
float MaskShapeDistance(float x, float y);
// The distance plus the border margin, limited by the far plane when on
// (depthScale converts depth into pixels).
float MaskShapeDistanceDepth(float x, float y, float depth, float depthScale);
// The largest inside distance of the current shape.
float MaskShapeInnerSize();
// BorderWidth / 2 while the active tool's areas have a border, else 0.
float MaskBorderMargin();
// Window pixels to clip coordinates of the viewport, in place.
void ScreenToClip(float& x, float& y);

// Fills buffer with the depth image of the visible surface (paint model
// faces, and the shown volumes' cell meshes) over the rectangle widened by
// the border margin, then fills small holes and smooths the grown band. A
// rectangle of zero, negative or non-finite size leaves the buffer empty.
void BuildViewDepthBuffer(ZChecker& buffer, float x, float y, float width, float height);

// ---- the smooth outline field's pieces (outline_field.cpp)

// One segment of the outline in grid cells: x0 <= x1.
struct OutlineSegment {
    float x0, y0, x1, y1;
    float mx, my;       // midpoint
    float dx, dy;       // unit direction
    float length;       // 1 when both ends coincide
    float radius;       // bounding radius, length / 1.8
    float slope;        // (y1 - y0) / (x1 - x0), 0 for a vertical segment
};
static_assert(sizeof(OutlineSegment) == 44);

struct HexCellIndex {
    int q, r;
};
// The hexagonal cell of size size that holds (x, y).
HexCellIndex HexCell(float x, float y, float size);

float PointDistance2D(float ax, float ay, float bx, float by);
// Distance from (qx, qy) to the segment.
float SegmentDistance2D(float qx, float qy, const OutlineSegment& s);

// Evaluates cell index of the field being built: writes its signed distance
// and answers 1 inside, 0 outside. Only valid during BuildSmooth's pass.
int OutlineDistanceCell(int index);
// A segment record from two grid points (ordered so that x0 <= x1).
OutlineSegment MakeOutlineSegment(float ax, float ay, float bx, float by);

}  // namespace paint
