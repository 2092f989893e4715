#pragma once
// The coarser copy of a fine triangle surface that the edge-loop retopology
// works on: a surface of far more triangles than the wanted quads need is
// reduced by edge collapses, each removing one vertex onto a neighbour (the
// kept vertices stay where they are, so the copy's vertices lie on the
// surface), cheapest first by the squared distances to the removed vertex's
// planes. The quads are then put back onto the fine surface.

#include <cstdint>
#include <vector>

#include "comms/core/list.h"
#include "comms/core/math.h"

namespace retopo {

// Reduces the triangles (three vertex indices each, into positions) to at
// most about targetTriangles. Never removed: vertices on a border or on an
// edge of more than two triangles, and those `keep` marks (one byte per
// vertex; may be empty). A collapse is refused when it would join the two
// sides of a thin part (the edge's ends share a neighbour besides the two
// triangles of the edge), turn a triangle over or leave a sliver. Fewer
// remain than asked when no collapse is left that passes those tests. The
// result's positions are the used input positions in input order.
void DecimateSurface(const comms::cList<comms::cVec3>& positions, const comms::cList<int32_t>& indices,
                     int targetTriangles, const std::vector<uint8_t>& keep, comms::cList<comms::cVec3>& outPositions,
                     comms::cList<int32_t>& outIndices);

// The nearest points of a triangle surface, found through a grid of cells
// about `cell` wide.
class SurfaceNearest {
public:
    SurfaceNearest(const comms::cList<comms::cVec3>& positions, const comms::cList<int32_t>& indices, float cell);
    // The point of the surface nearest p among the triangles whose normal
    // does not point against `normal` (any triangle when it is zero), looked
    // for within `reach`; false (out untouched) when none lies within it.
    bool Nearest(const comms::cVec3& p, const comms::cVec3& normal, float reach, comms::cVec3& out) const;
    // The same, giving the triangle (its first entry in the index list), or
    // -1 with out untouched.
    int NearestTriangle(const comms::cVec3& p, const comms::cVec3& normal, float reach, comms::cVec3& out) const;

private:
    int64_t Key(int x, int y, int z) const;
    const comms::cList<comms::cVec3>& positions_;
    const comms::cList<int32_t>& indices_;
    float cell_;
    std::vector<int64_t> keys_;     // sorted cell keys
    std::vector<int32_t> starts_;   // per key: its first entry in triangles_, and one past the last
    std::vector<int32_t> triangles_;
};

}  // namespace retopo
