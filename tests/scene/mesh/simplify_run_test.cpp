// The simplification run over the collapse queue.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "comms/io/polymesh.h"
#include "scene/mesh/half_edge_mesh.h"
#include "tests/scene/half_edge_fixture.h"

namespace scene {
namespace {

// A gently waved grid of 2 w h triangles.
std::unique_ptr<HalfEdgeMesh> WavedGrid(int w, int h) {
    voxel::ExtractedMesh source = test::Grid(w, h);
    for (int i = 0; i < source.positions.count; ++i) {
        comms::cVec3& p = source.positions[i];
        p.z = 0.3f * std::sin(p.x * 0.37f) * std::cos(p.y * 0.23f);
    }
    auto mesh = std::make_unique<HalfEdgeMesh>();
    mesh->BuildFromTriangles(source);
    return mesh;
}

TEST(SimplificationRun, RatioZeroCollapsesNothing) {
    auto mesh = WavedGrid(20, 20);
    float ratio = 0;
    EXPECT_EQ(mesh->RunSimplification(ratio, false), 0);
    EXPECT_EQ(mesh->collapseCount, 0);
    EXPECT_EQ(ratio, 0.0f);

    HalfEdgeMesh empty;
    // The ratio is an in-out argument that comes back as a percentage: 0.5 returns as 50 even when
    // the mesh is empty, so it has to be set again before every run.
    ratio = 0.5f;
    EXPECT_EQ(empty.RunSimplification(ratio, false), 0);
    EXPECT_EQ(ratio, 50.0f);
}

TEST(SimplificationRun, HalfOfAHundredThousandTrianglesIsDeterministic) {
    auto first = WavedGrid(250, 200);  // 100,000 triangles
    float ratio = 0.5f;
    // Half of 100,000 triangles means 50,000 to remove; a collapse inside the surface takes two of
    // them, hence 25,000 collapses.
    EXPECT_EQ(first->RunSimplification(ratio, false), 25000);
    EXPECT_EQ(ratio, 50.0f);
    EXPECT_EQ(first->collapseCount, 25000);

    // The first mesh is already collapsed, so the comparison needs a second one built from the
    // same input.
    auto second = WavedGrid(250, 200);
    ratio = 0.5f;
    second->RunSimplification(ratio, false);
    comms::PolyMesh a, b;
    first->ExportToPolyMesh(a);
    second->ExportToPolyMesh(b);
    ASSERT_EQ(a.positions.count, b.positions.count);
    // The grid starts with 251 x 201 = 50,451 vertices and each collapse removes one. The
    // positions are then compared exactly, in order, so a different collapse sequence would show.
    EXPECT_EQ(a.positions.count, 50451 - 25000);
    for (int i = 0; i < a.positions.count; ++i) ASSERT_EQ(a.positions[i], b.positions[i]) << i;
}

}  // namespace
}  // namespace scene
