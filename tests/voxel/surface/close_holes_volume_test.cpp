// Closing a hole of a polygonised ball through the volume's command path:
// whole-volume build, hole closing, normals and compaction; afterwards the
// cells hold a closed manifold and every copy of a vertex stays with the
// others.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/voxel/field_fixture.h"
#include "tests/voxel/surface/hand_mesh.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/core/cell_set.h"

namespace voxel::testing {
namespace {

class HolesOnCells : public SurfaceScene {};

TEST_F(HolesOnCells, ACutCapIsClosedNearTheBall) {
    VolumeObject* v = NewSurfaceVolume();
    const float cx = 0.3f, cy = -0.2f, cz = 0.1f, radius = 5.5f;
    PolygoniseField(*v, -1, 0, Ball(cx, cy, cz, radius));
    CellTriSet set;
    set.volume = v;
    VolumeObject::CellTable::Iterator ct;
    v->cells.Begin(ct);
    while (auto* node = v->cells.NextNode(ct)) {
        if (!node->value || !node->value->mesh) continue;
        set.AddCell(v, int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), node->value);
        // The cap beyond x = 3 is cut away: its triangles become degenerate.
        CellMesh& m = *node->value->mesh;
        for (int t = 0; t + 2 < m.indices.Count(); t += 3) {
            bool cap = false;
            for (int k = 0; k < 3; ++k) cap |= m.vertices[m.indices[t + k]].position[0] > 3.0f;
            if (cap) m.indices[t] = m.indices[t + 1] = m.indices[t + 2];
        }
    }
    CompactVolumeTriangles(*v);
    int largest = 0, smallest = 0, holes = 0;
    v->CountSurfaceHoles(largest, smallest, holes);
    ASSERT_EQ(holes, 1);
    ASSERT_GT(largest, 6);

    v->CloseSurfaceHoles(0.45f, 10000000);
    v->CountSurfaceHoles(largest, smallest, holes);
    EXPECT_EQ(holes, 0);

    // The faired patch continues the ball's curve: it bulges out a little
    // (the rim's curvature carried on), never far.
    for (const auto& [id, p] : ExpectVolumeClosedAndWelded(*v)) {
        const float d = std::sqrt((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) + (p.z - cz) * (p.z - cz));
        EXPECT_LT(d, radius + 1.5f) << id;
        EXPECT_GT(d, 2.0f) << id;
    }
    CommitVolumeBackups();
}

}  // namespace
}  // namespace voxel::testing
