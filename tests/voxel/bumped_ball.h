#pragma once
// A ball of radius 14 a little off the origin and the bump a surface stroke
// pushes out of its top, for the tests that bake a sculpted surface back
// into samples.

#include "comms/core/math.h"
#include "voxel/cells/cell_mesh.h"

namespace voxel::testing::bumped_ball {

using comms::cVec3;

inline const cVec3 kCentre(0.3f, -0.2f, 0.1f);
inline constexpr float kRadius = 14.0f;
inline constexpr float kBumpRadius = 5.0f, kBumpHeight = 2.5f;
inline const cVec3 kTop = kCentre + cVec3(0, 0, kRadius);

// The bump's outward offset of a point on the ball: (1 - d²)² of its height
// at d bump radii from the top, nothing beyond.
inline float Bump(const cVec3& p) {
    const float d = (p - kTop).Length() / kBumpRadius;
    return d < 1 ? kBumpHeight * (1 - d * d) * (1 - d * d) : 0.0f;
}

// A surface stroke's edit of one cell mesh: the mesh keeps its vertices as
// its base, the vertices near the top move out along the ball's normal by
// the bump. Returns how many moved.
inline int PushOutBump(CellMesh& m) {
    int moved = 0;
    m.vertices.CopyTo(m.baseVertices);
    for (int i = 0; i < m.vertices.Count(); ++i) {
        float* p = m.vertices[i].position;
        const cVec3 q(p[0], p[1], p[2]);
        const float b = Bump(q);
        if (b <= 0) continue;
        const cVec3 r = q + (q - kCentre) * (b / (q - kCentre).Length());
        p[0] = r.x, p[1] = r.y, p[2] = r.z;
        ++moved;
    }
    return moved;
}

}  // namespace voxel::testing::bumped_ball
