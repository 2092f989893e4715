// The screen-shape marking and move over hand-made cell meshes, seen
// through an orthographic view: volume (x, y) lands on window pixel
// (x + 32, 32 - y) of a 64 x 64 view.

#include <gtest/gtest.h>

#include <cmath>

#include "paint/pens/selection_shapes.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/tool/area_dab.h"
#include "voxel/core/brush_callbacks.h"
#include "voxel/brush/screen_shape_ops.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

TEST(ScreenMarkCombine, Table) {
    struct Case {
        int mode, old, w, expected;
    } cases[] = {
        {0, 1000, 65536, 65536}, {0, 40000, 16384, 40000}, {1, 50000, 65536, 0},    {1, 50000, 16384, 32768},
        {1, 20000, 16384, 20000}, {2, 50000, 16384, 16384}, {2, 1000, 65536, 1000}, {5, 777, 65536, 777},
    };
    for (const Case& c : cases) EXPECT_EQ(ScreenMarkCombine(c.mode, c.old, c.w), c.expected) << c.mode << " " << c.w;
}

class ScreenShapeOps : public testing::SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        view.viewProjection = cMat4::Identity;
        view.viewProjection.m[0] = 1.0f / 32, view.viewProjection.m[5] = 1.0f / 32, view.viewProjection.m[10] = 0.01f;
        view.viewProjection.m[14] = 0.5f;
        view.width = view.height = 64;
        paint::SetScreenProjectionOverride(&view);
        savedShape = paint::ShapeMode;
        paint::ShapeMode = paint::kShapeRectangle;
        // Window x 0..40: volume x up to 8 is inside, x <= -4 more than the
        // 12-pixel edge softness deep.
        const float rect[4] = {0, 0, 40, 64};
        for (int i = 0; i < 4; ++i) paint::ShapeState().rect[i] = rect[i];
        volume = NewSurfaceVolume();
        CurrentVolume = volume;
    }
    void TearDown() override {
        paint::SetScreenProjectionOverride(nullptr);
        paint::ShapeMode = savedShape;
        paint::HideMaskMode = 0;
        SurfaceScene::TearDown();
    }
    CellMesh& Cell(int x, int y, int z, std::initializer_list<cVec3> points, float nz = 1, uint16_t freeze = 0) {
        CellMesh& m = MeshAt(*volume, x, y, z);
        for (const cVec3& p : points) Vertex(m, p.x, p.y, p.z, 0, 0, nz, freeze);
        volume->FindCell(x, y, z)->UpdateMeshBounds(m.vertices);
        return m;
    }
    paint::ScreenProjection view;
    int savedShape = 0;
    VolumeObject* volume = nullptr;
};

TEST_F(ScreenShapeOps, MarkingWritesFreezeByCombineMode) {
    CellMesh& a = Cell(-2, 0, 0, {{-12, 0, 0}, {-12, 1, 0}, {20, 0, 0}});
    a.vertices[1].freeze = 1;  // a freeze of exactly 1 is kept
    a.vertices[2].freeze = 5000;
    CellMesh& far = Cell(3, 0, 0, {{28, 0, 0}}, 1, 3000);
    cMat4 m;
    volume->MarkSurfaceInScreenShape(cVec3(0, 0, 1), nullptr, m, 0, true);
    EXPECT_EQ(a.vertices[0].freeze, 65535);
    EXPECT_NEAR(Length(a.vertices[0].normal), 2.0f, 1e-4f);
    EXPECT_EQ(a.vertices[1].freeze, 1);
    EXPECT_EQ(a.vertices[2].freeze, 5000);
    EXPECT_EQ(far.vertices[0].freeze, 3000);
    // Intersect works on every cell, covered or not.
    volume->MarkSurfaceInScreenShape(cVec3(0, 0, 1), nullptr, m, 2, true);
    EXPECT_EQ(a.vertices[0].freeze, 65535);
    EXPECT_EQ(a.vertices[2].freeze, 0);
    EXPECT_EQ(far.vertices[0].freeze, 0);
    EXPECT_EQ(a.vertices[1].freeze, 1);
    // Subtract a full cover.
    volume->MarkSurfaceInScreenShape(cVec3(0, 0, 1), nullptr, m, 1, true);
    EXPECT_EQ(a.vertices[0].freeze, 0);
    EXPECT_NEAR(Length(a.vertices[0].normal), 1.0f, 1e-4f);
    // A vertex facing away weighs nothing under the front-only option.
    volume->MarkSurfaceInScreenShape(cVec3(0, 0, -1), nullptr, m, 0, true);
    EXPECT_EQ(a.vertices[0].freeze, 0);
    // The two-level freeze: 0 or 1 only.
    paint::HideMaskMode = 1;
    volume->MarkSurfaceInScreenShape(cVec3(0, 0, 1), nullptr, m, 0, true);
    EXPECT_EQ(a.vertices[0].freeze, 1);
    volume->MarkSurfaceInScreenShape(cVec3(0, 0, 1), nullptr, m, 1, true);
    EXPECT_EQ(a.vertices[0].freeze, 0);
}

TEST_F(ScreenShapeOps, CollectingFillsTheTargetMesh) {
    CellMesh& a = Cell(-2, 0, 0, {{-12, 0, 0}, {-10, 2, 0}, {20, 0, 0}});
    Triangle(a, 0, 1, 2);
    MergedSurfaceMesh target;
    cMat4 m;
    const cVec3 centre = volume->MarkSurfaceInScreenShape(cVec3(0, 0, 1), &target, m, 0, false);
    EXPECT_EQ(target.vertices.Count(), 3);
    EXPECT_EQ(target.corners.Count(), 3);
    EXPECT_EQ(target.marked.Count(), 3);
    EXPECT_NEAR(centre.x, -11, 1e-3f);
    EXPECT_NEAR(centre.y, 1, 1e-3f);
    EXPECT_NEAR(m.m[12], -11, 1e-3f);
    EXPECT_EQ(m.m[15], 1);
    // The vertices keep their freeze; the weight shows in the normals.
    EXPECT_EQ(a.vertices[0].freeze, 0);
    EXPECT_NEAR(Length(a.vertices[0].normal), 1 + 65536.0f / 65535, 1e-4f);
    EXPECT_NEAR(Length(a.vertices[2].normal), 1.0f, 1e-4f);
}

TEST_F(ScreenShapeOps, AreaOperationsMarkTheGuidesOrSelectForTheTranspose) {
    ScreenShapeFrontOnly = false;
    CellMesh& a = Cell(-2, 0, 0, {{-12, 0, 0}, {-10, 2, 0}, {20, 0, 0}});
    Triangle(a, 0, 1, 2);
    ToolPickPoint.Set(1, 2, 3);
    const cVec3 camera(1, 2, -100);
    // The guides (flag 1): the covered vertices' freeze, the pick point back.
    cVec3 r = RunAreaOperation(*volume, 22, camera, cMat4::Identity, 0, 1);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.z, 3);
    EXPECT_EQ(a.vertices[0].freeze, 65535);
    EXPECT_EQ(a.vertices[2].freeze, 0);
    EXPECT_EQ(volume->mergedMesh.marked.Count(), 0);
    // Subtracting (secondary 1) clears it again.
    RunAreaOperation(*volume, 22, camera, cMat4::Identity, 1, 1);
    EXPECT_EQ(a.vertices[0].freeze, 0);
    // The transpose (flag 0): the covered vertices join the volume's merged
    // mesh; the result is their weighted centre in world space.
    volume->SetTransform(cMat4::TranslationXYZ(1, 0, 0));
    r = RunAreaOperation(*volume, 19, camera, cMat4::Identity, 0, 0);
    EXPECT_EQ(volume->mergedMesh.marked.Count(), 3);  // the cell's vertices, weighted
    EXPECT_NEAR(r.x, -10, 1e-3f);
    EXPECT_NEAR(r.y, 1, 1e-3f);
    EXPECT_EQ(a.vertices[0].freeze, 0);
    // Another code does nothing and gives the pick point.
    r = RunAreaOperation(*volume, 5, camera, cMat4::Identity, 0, 0);
    EXPECT_EQ(r.y, 2);
    ScreenShapeFrontOnly = true;
}

TEST_F(ScreenShapeOps, MoveAlongTheWorldXAxis) {
    CellMesh& a = Cell(-2, 0, 0, {{-12, 0, 0}, {-12, 3, 0}, {20, 0, 0}});
    a.vertices[1].normal[2] = -1;  // faces away from the viewer
    volume->MoveSurfaceInScreenShape(cVec3(0, 0, 1), 3, 2);
    EXPECT_NEAR(a.vertices[0].position[0], -9, 1e-4f);
    EXPECT_NEAR(a.vertices[1].position[0], -12, 1e-4f);
    EXPECT_NEAR(a.vertices[2].position[0], 20, 1e-4f);
    EXPECT_EQ(a.vertices[0].position[1], 0);
    EXPECT_EQ(a.baseVertices.Count(), 3);
    EXPECT_EQ(volume->changedMark, 1);
    // Without the front-only option the far side moves too; a half-frozen
    // vertex by half.
    ScreenShapeFrontOnly = false;
    a.vertices[1].normal[2] = -1;
    a.vertices[0].freeze = 32768;
    a.vertices[0].normal[2] = 1;
    volume->MoveSurfaceInScreenShape(cVec3(0, 0, 1), 2, 2);
    ScreenShapeFrontOnly = true;
    EXPECT_NEAR(a.vertices[1].position[0], -10, 1e-4f);
    EXPECT_NEAR(a.vertices[0].position[0], -9 + 2 * (1 - 32768.0f / 65535), 1e-3f);
}

TEST_F(ScreenShapeOps, SurfaceAreaDabMovesTheCoveredSurfaceOfTheVolume) {
    CellMesh& a = Cell(-2, 0, 0, {{-12, 0, 0}, {20, 0, 0}});
    const int keepDir = AreaExtrudeDir;
    AreaExtrudeDir = 2;
    CurrentVolume = nullptr;  // the volume given is worked on, the current one kept
    SurfaceAreaDab(*volume, cVec3(0, 0, 100), 3);
    AreaExtrudeDir = keepDir;
    EXPECT_EQ(CurrentVolume, nullptr);
    EXPECT_NEAR(a.vertices[0].position[0], -9, 1e-4f);
    EXPECT_NEAR(a.vertices[1].position[0], 20, 1e-4f);
    EXPECT_EQ(volume->changedMark, 1);
    // A depth that is not a number moves nothing.
    SurfaceAreaDab(*volume, cVec3(0, 0, 100), std::nanf(""));
    EXPECT_NEAR(a.vertices[0].position[0], -9, 1e-4f);
}

}  // namespace
}  // namespace voxel

// ---- the sphere shading dab


namespace voxel {
namespace {

class SphereShading : public testing::VoxelScene {};

uint16_t SampleAt(VolumeObject& v, int x, int y, int z) {
    SampleCache cache;
    return v.GetLatticeSample(x, y, z, cache, false);
}

TEST_F(SphereShading, BlendsTowardsThePlaneThroughTheCentre) {
    VolumeObject* v = NewVolume();
    v->SphereShade(comms::cVec3(4, 4, 4), comms::cVec3(0, 0, 1), 6);
    const int centre = SampleAt(*v, 4, 4, 4), below = SampleAt(*v, 4, 4, 2), above = SampleAt(*v, 4, 4, 6);
    EXPECT_NEAR(centre, 32767, 2);
    EXPECT_GT(below, centre + 10000);
    EXPECT_EQ(above, 0);
    EXPECT_EQ(SampleAt(*v, 4, 4, 12), 0);  // outside the sphere
}

TEST_F(SphereShading, SymmetryShadesTheMirroredPlace) {
    VolumeObject* v = NewVolume();
    CurrentVolume = v;
    paint::SymmetryFlags = 1, paint::SymmetryMode = 0;
    paint::SymmetryCentre.Set(0, 0, 0);
    SphereShadeWithSymmetry(comms::cVec3(12, 4, 4), comms::cVec3(0, 0, 1), 6);
    paint::SymmetryFlags = 0;
    EXPECT_NEAR(SampleAt(*v, 12, 4, 4), 32767, 2);
    EXPECT_NEAR(SampleAt(*v, -12, 4, 4), 32767, 2);
    EXPECT_EQ(SampleAt(*v, 0, 4, 4), 0);
}

}  // namespace
}  // namespace voxel
