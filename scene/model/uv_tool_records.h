#pragma once
// Records of the UV work around the paint model: the smoothing choice of the
// texture coordinate import and the strokes drawn in the UV tools.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "comms/core/math.h"

class BinStream;
namespace retopo {
class ClusteredMesh;
}

namespace scene {

// How imported texture coordinates are smoothed: "UvSmoothType", an index
// into "UV_SMOOTHING" (NO_UV_SMOOTHING, KEEP_UV_CLUSTERS_EDGES,
// FULL_UV_SMOOTHING, KEEP_UV_CORNERS).
class uv_smoothing : public BaseClass {
    QUIL_REFLECTED(uv_smoothing)
    int UvSmoothType = 0;

    // The choice; a value outside 0..3 counts as 0 (no smoothing).
    int Mode() const { return UvSmoothType >= 0 && UvSmoothType <= 3 ? UvSmoothType : 0; }
};

// The UV import's choice, kept until the program ends (made on first use
// with no smoothing).
uv_smoothing& UVImportSmoothing();

// One point of a drawn stroke: its position on the surface and the surface
// direction there.
struct DrawnStrokePoint {
    comms::cVec3 Position;
    comms::cVec3 Direction;
};
static_assert(sizeof(DrawnStrokePoint) == 24);
// One knot of a drawn stroke: the points are regenerated from the knots
// through a spline; a sharp knot breaks the spline's tangent.
struct DrawnStrokeKnot {
    comms::cVec3 Position;
    comms::cVec3 Direction;
    uint8_t Sharp;
    uint8_t Padding[3];
};
static_assert(sizeof(DrawnStrokeKnot) == 28);

// A stroke drawn over the surface in the strokes work mode of the UV and
// retopology tools: a polyline with its knots and the mesh vertices its two
// ends are tied to.
class OneDrawnStroke : public BaseClass {
public:
    static constexpr const char* kClassName = "OneDrawnStroke";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override { return new OneDrawnStroke(); }
    ClassRecord* GetClassRecord() override {
        static ClassRecord* record = ClassRegistry::GetOrCreateRecord(kClassName);
        return record;
    }

    int StartVertex = -1;  // mesh vertex the first end is tied to, -1 none
    int EndVertex = -1;    // mesh vertex the last end is tied to, -1 none
    DynArray<DrawnStrokePoint> Points;
    DynArray<DrawnStrokeKnot> Knots;
    bool NeedsResample = false;  // the points are to be regenerated; not stored
    bool Closed = false;         // the last point joins the first
    bool Finished = false;       // complete and part of the set
    bool Polyline = false;       // new strokes may be joined to its ends
    bool DrawAtFront = false;    // grows at its first point; not stored

    // The stroke's part of the "DRLN" block: the point count, the two end
    // vertices, Closed, Finished and Polyline as ints, the points, the knot
    // count and the knots.
    void Write(BinStream& stream) const;
    // Reads what Write wrote. A negative count or one that does not fit in
    // the rest of the stream is refused with a log line (false); the lists
    // are then empty.
    bool Read(BinStream& stream);

    // The point at the normalised arc length t (0 the first point, 1 the
    // last); the normal is interpolated without renormalising. No points:
    // the origin with normal (0, 0, 1). A segment of zero length gives its
    // start.
    DrawnStrokePoint PointAt(float t) const;
    // The normalised arc length of the point nearest to p (the first of
    // equally near ones); 0 without points or length.
    float ParamOfNearest(const comms::cVec3& p) const;

    // The operations below snap onto the sculpture through the UV tool's
    // mesh (retopo/uv/drawn_strokes.cpp).
    // A free-hand stroke of 6 points or more becomes a polyline: knots cast
    // onto the sculpture along its arc (about 3 x AutoSplineDencity x
    // density per 20 units), then the points rebuilt from them.
    void SampleOnSurface(float density);
    // The points rebuilt along a spline through the knots, max(4k + 2,
    // length / 1.5 + 2) of them, snapped with snap; only when NeedsResample
    // or snap. With snap and no knots the stroke is sampled first.
    void Resample(bool snap);
    // Every inner knot (free-hand: point) moves to the average of itself
    // and its neighbours and is snapped; the ends of an open stroke stay.
    void Smooth();
};

// The clock a stroke's rebuild is timed with, in milliseconds (a steady
// clock unless replaced). A rebuild snapping by nearest point that takes
// over 1.5 seconds shows the "SlowSnappingWarning" box, once per run; the
// flag below records that it was shown.
extern double (*StrokeRebuildClock)();
extern bool SlowSnappingWarningShown;

// The strokes of a UV or retopology tool, with the stroke editor's state.
// Only the strokes are stored (the "DRLN" block).
class DrawnStrokeSet {
public:
    static constexpr uint32_t kTag = 0x44524C4Eu;  // "DRLN"

    DrawnStrokeSet() = default;
    DrawnStrokeSet(const DrawnStrokeSet&) = delete;
    DrawnStrokeSet& operator=(const DrawnStrokeSet&) = delete;

    // The next point begins a new stroke: while set, strokes are not joined.
    // Cleared when an existing stroke is picked up to be continued.
    bool NextPointStartsStroke = true;
    ClassArray<OneDrawnStroke> StrokeList;
    int HoverStroke = -1;
    int HoverKnot = -1;
    int DragStroke = -1;
    int PickedStroke = -1;  // the stroke being drawn
    int DragKnot = -1;
    bool StrokeDragActive = false;  // while set, stroke ends are not picked up

    // The current stroke (the last), null without strokes.
    OneDrawnStroke* Current();
    // A point of the current stroke (snapVertex: a mesh vertex it lands on,
    // -1 none): it starts a stroke while NextPointStartsStroke is set; a
    // free-hand point within 1 pixel of the stroke's end is dropped unless
    // Ctrl is held; a polyline of three knots or more whose ends come within
    // 8 pixels is finished.
    void AddPoint(const comms::cVec3& point, int snapVertex);
    // The loose end knot of the current polyline follows the point (Ctrl).
    void RubberBand(const comms::cVec3& point, int snapVertex);
    // The hovered knot (not the first) of a polyline opens a closed stroke
    // there (false) or splits an open one into two (true).
    bool SplitAtKnot();
    // "SmoothLines": every stroke smoothed.
    void SmoothAll();
    // The current polyline continues with the knots of another polyline
    // whose end lies within 8 pixels of point; the other goes. True when
    // joined.
    bool JoinAtEnds(const comms::cVec3& point);
    // The button came up on a knot drag: a stroke whose ends met closes, an
    // end dropped on another stroke's end joins it.
    void EndKnotDrag();
    // The dragged knot follows the surface point under the pointer.
    void DragKnotToCursor();
    // The current stroke is finished: a polyline loses its loose knot, ends
    // within 8 pixels (and apart in space) close it, and it is snapped.
    void FinishCurrentStroke();
    // Draws every stroke, see-through then depth-tested, with end markers
    // near the pointer and the tied vertices of mesh (may be null); the
    // knot under the pointer becomes HoverStroke and HoverKnot.
    void Draw(retopo::ClusteredMesh* mesh);
    // The display's closing test of an unfinished stroke.
    void UpdateClosing(OneDrawnStroke& stroke);

    // Turns the strokes into new faces of mesh: crossings become vertices,
    // a ring crossed once is cut into the UV tool's cylinder segments, rings
    // joined by a stroke are bridged, and every loop of 3 to 5 edges that
    // turns one way becomes a face (with its mirror when symmetry is on).
    // The caller rebuilds the connectivity (retopo/mesh/stroke_faces.cpp).
    void BuildFaces(retopo::ClusteredMesh* mesh);

    // The tag, the stroke count and every stroke.
    void Write(BinStream& stream) const;
    // Reads a block and appends its strokes. A first value other than the
    // tag is consumed and nothing more is read; a count that cannot fit in
    // what the stream has left, or a stroke that does not, ends the read with
    // a log line (the strokes read before it stay). False when refused.
    bool Read(BinStream& stream);
};

}  // namespace scene
