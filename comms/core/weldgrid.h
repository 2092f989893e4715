#pragma once
// Merges points that lie within a tolerance of each other. Points are kept
// in cells 8 x tolerance wide; a query looks at the point's own cell and the
// neighbour nearer to it on each axis (eight cells). Points with different
// tags never weld. One grid is used by one thread.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"

namespace comms {

class PointWeldGrid {
public:
    float scale = 1.0f;
    float tolerance = 0.0f;
    UniHash<UniKey4, int> cells;
    DynArray<cVec3> points;
    int count = 0;

    // Sets scale (0.25 / tolerance, 1 when that is 0) and tolerance, empties
    // the grid and sizes the cell table to `expected` buckets (32 when 0).
    void Init(int expected, float tolerance);
    // The index of the nearest stored point of the same tag closer than the
    // tolerance, else of the newly stored point.
    int FindOrAdd(float x, float y, float z, int tag);
    // Stores the point without a search (later searches may find it); its index.
    int Add(float x, float y, float z, int tag);
    // The same search without adding: the nearest point or -1.
    int FindNearest(float x, float y, float z, int tag) const;

private:
    int Search(float x, float y, float z, int tag) const;
};

}  // namespace comms
