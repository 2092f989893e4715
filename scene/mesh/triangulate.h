#pragma once
// Triangulation of a planar (or nearly planar) polygon with any number of
// corners: projection onto the plane of its averaged normal, ear clipping by
// smallest angle, then diagonal flips towards locally Delaunay triangles.
// Triangles and quads take short cuts. Reuse one polygon for many faces:
// Clear, AddPoint per corner, Triangulate, read `triangles`.

#include <cstdint>

#include "comms/core/list.h"

namespace app {

struct Point2f {
    float x = 0, y = 0;
};
struct Point3f {
    float x = 0, y = 0, z = 0;
};

// True when P lies strictly on the right of A->B, B->C and C->A.
bool PointInTriangle2D(const Point2f& a, const Point2f& b, const Point2f& c, const Point2f& p);

struct TriangulatedPolygon {
    comms::cList<Point2f> points2D;   // working projection; filled by Triangulate when empty
    comms::cList<int32_t> ring;       // working list of the ear clipping
    uint8_t counterClockwise = 0;     // orientation of the projection
    comms::cList<Point3f> points3D;   // corners in the order added
    comms::cList<int32_t> triangles;  // three corner indices per triangle

    struct Edge {
        int32_t a, b, opposite;  // directed edge a->b and the output position opposite it
    };
    comms::cList<Edge> edgeMap;  // scratch of the flips, kept for reuse
    struct EarCorner {
        float dot, cross;  // of the unit directions to the neighbours
        float angle;       // -1 until needed
    };
    comms::cList<EarCorner> earCorners;  // scratch of the ear clipping, per ring position

    void Clear();
    // The start state of a scratch record about to be filled: the working
    // lists emptied, the triangle list's storage released (count, capacity
    // and data all cleared).
    void Init();
    // Releases the storage of every list; all counts and capacities 0.
    // Harmless on a record that holds nothing.
    void Free();
    void AddPoint(float x, float y, float z);
    void Triangulate(bool preferShortDiagonal);
    // Angle at corner a from a->b to a->c in the projection, in (0, 2pi].
    float VertexAngle(int a, int b, int c) const;

private:
    void AngleParts(int a, int b, int c, float* dot, float* cross) const;
    void SetEarCorner(int p);
    float EarCornerAngle(int p);
    bool OppositeAnglesExceedPi(int u, int v, int a, int b) const;
    void Project();
    void ClipEars();
    void FlipDiagonals(int n);
    int FindEdge(int a, int b) const;
    void AddTriangleEdges(int start);
    void RemoveEdge(int a, int b);
};

}  // namespace app
