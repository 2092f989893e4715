#pragma once
// The marching-cubes case tables with the classic corner and edge numbering:
//
//   corner  offset      edge  corners     edge  corners
//   0       (0, 0, 0)   0     0-1         6     6-7
//   1       (1, 0, 0)   1     1-2         7     7-4
//   2       (1, 1, 0)   2     2-3         8     0-4
//   3       (0, 1, 0)   3     3-0         9     1-5
//   4       (0, 0, 1)   4     4-5         10    2-6
//   5       (1, 0, 1)   5     5-6         11    3-7
//   6       (1, 1, 1)
//   7       (0, 1, 1)
//
// The case index has bit c set when corner c is below the surface level.
// For every case, the edge mask marks the cube edges the surface crosses and
// the triangle row lists three edges per triangle, ended by -1. A triangle
// (a, b, c) of the row has its normal (b - a) x (c - a) towards the corners
// below the level.
//
// The rows are derived once, from the corner signs alone: on a cube face
// whose diagonal corners are alike the corners below are kept apart, so two
// cubes that share a face always cut it the same way and the surface has no
// cracks between them. The resulting polygons are triangulated with the
// smallest total area.

#include <cstdint>

namespace voxel {

extern const int8_t kCubeCornerOffset[8][3];
extern const int8_t kCubeEdgeCorners[12][2];
// The faces of the cube each edge lies in: bit 1 x = 0, 8 x = 1, 2 y = 0,
// 16 y = 1, 4 z = 0, 32 z = 1.
extern const uint8_t kCubeEdgeFaces[12];

struct MarchingCubesTables {
    uint16_t edgeMask[256];
    int8_t triangles[256][16];
};

const MarchingCubesTables& GetMarchingCubesTables();

}  // namespace voxel
