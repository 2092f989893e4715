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
};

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

    // Turns the strokes into new faces of mesh: crossings become vertices,
    // a ring crossed once is cut into the UV tool's cylinder segments, rings
    // joined by a stroke are bridged, and every loop of 3 to 5 edges that
    // turns one way becomes a face (with its mirror when symmetry is on).
    // The caller rebuilds the connectivity (retopo/uv/stroke_faces.cpp).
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
