/*
 * Checks the surface brushes at two levels: single vertex functions run on hand-made records, and
 * whole volume calls run on a few small cell meshes. The brushes read their input from globals
 * such as the dab list, SurfaceBrush, the current pen and the symmetry settings, so the fixtures
 * fill these before a test and put them back after it. Expected values come from the geometry set
 * up in the fixtures, where a cell is 8 units wide and neighbouring cells keep their own copy of a
 * border vertex. Results are read back from the meshes as positions, normals, freeze values and
 * dirty marks.
 */
#include "voxel/brush/surface_brushes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/services/threader.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "tests/voxel/surface_fixture.h"
#include "paint/tools/tool_registry.h"
#include "voxel/brush/cluster_dab.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_dabs.h"

namespace voxel {
namespace {

using comms::cVec3;
using testing::SurfaceScene;

// One dab at the origin (radius 2, pressing along +z) with a pen shape.
class SurfaceBrushes : public SurfaceScene {
protected:
    // The base scene is set up first, then one dab is put into the global list. The dab and
    // CurrentPen both point at the fixture's own pen member, so neither may outlive the fixture.
    void SetUp() override {
        SurfaceScene::SetUp();
        savedPen = paint::CurrentPen;
        paint::CurrentPen = &pen;
        paint::DabList.Clear();
        paint::BrushDab d;
        d.Center.Set(0, 0, 0);
        d.Radius = 2;
        d.Normal.Set(0, 0, 1);
        d.TipX.Set(1, 0, 0);
        d.TipY.Set(0, 1, 0);
        d.Tangent.Set(1, 0, 0);
        d.Tip = &pen;
        paint::DabList.AddDab(d);
        SurfaceBrush = SurfaceBrushParams{};
        SurfaceBrush.signedDepth = 1;
        SurfaceBrush.strength = 0.5f;
        SurfaceBrush.side = 1;
    }
    // The list is cleared and the saved pen put back while the pen member still exists; otherwise
    // the globals would keep pointers into a destroyed fixture. ExtrudeDir, FlipFrame and
    // SymmetryFlags are reset here because single tests set them.
    void TearDown() override {
        paint::DabList.Clear();
        paint::CurrentPen = savedPen;
        SurfaceBrush = SurfaceBrushParams{};
        ExtrudeDir = 0;
        paint::Stroke.FlipFrame = false;
        paint::SymmetryFlags = 0;
        SurfaceScene::TearDown();
    }
    // Builds a record whose displacement is pos - rest, with startPos at the rest position. The
    // accum array stays the caller's and has to live as long as the record is used; tests that
    // need no accumulated displacement pass null.
    static SurfaceBrushVertex Record(const cVec3& rest, const cVec3& pos, const cVec3& normal, float* accum) {
        SurfaceBrushVertex v;
        v.restPos = rest, v.pos = pos, v.restNormal = normal, v.normal = normal, v.accum = accum;
        v.startPos = rest;
        return v;
    }
    paint::SimplePen pen;
    paint::BasicPenShape* savedPen = nullptr;
};

TEST_F(SurfaceBrushes, FrozenVerticesStayUnderEveryKind) {
    // Kind 4 is left out because without alt it gives the same function as kind 0 with alt, which
    // the loop does run.
    for (int kind : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 81, 82, 83})
        for (bool alt : {false, true}) {
            // The record is already displaced by 0.2 along z and has accumulated values, so both a
            // push outwards and a pull back to rest would show up in pos.
            float accum[4] = {1, 0, 0, 0.5f};
            SurfaceBrushVertex v = Record({0.5f, 0, 0.1f}, {0.5f, 0, 0.3f}, {0, 0, -1}, accum);
            SurfaceBrushForKind(kind, alt)(v, 65535);
            EXPECT_FLOAT_EQ(v.pos.z, 0.3f) << kind << " " << alt;
            EXPECT_FLOAT_EQ(v.pos.x, 0.5f) << kind << " " << alt;
        }
}

TEST_F(SurfaceBrushes, ExtrudeGrowsOnlyPastNinetyNinePercent) {
    // No dab reaches the far point: the accumulated displacement (1, 0, 0)
    // is the brush's, scaled by the depth 1.
    paint::DabList.Clear();
    // The vertex moves if the wanted length over the current one is above 0.99. With 1 wanted, a
    // current 1/0.995 gives 0.995 and is set to 1, while 1/0.98 gives 0.98 and is kept. A current
    // length of 0 has no ratio and must still grow.
    struct Case {
        float current;  // the current displacement
        bool moves;
    } cases[] = {{1 / 0.995f, true}, {1 / 0.98f, false}, {0, true}};
    for (const Case& c : cases) {
        float accum[4] = {1, 0, 0, 0};
        // The current displacement points along -x although accum holds +x: the result is expected
        // at -1, the accumulated vector subtracted from the rest position.
        SurfaceBrushVertex v = Record({0, 0, 0}, {-c.current, 0, 0}, {0, 0, 1}, accum);
        ExtrudeGrowVertex(v, 0);
        EXPECT_FLOAT_EQ(v.pos.x, c.moves ? -1.0f : -c.current) << c.current;
    }
}

TEST_F(SurfaceBrushes, DabPlaneClaySkipsVerticesFacingAlongTheDab) {
    struct Case {
        int kind;
        float normalZ;
        bool moves;
    } cases[] = {{81, 1, false}, {81, -1, true}, {83, 1, false}, {83, -1, true}, {82, 1, false}};
    // The dab's normal is +z, so normalZ 1 faces along it and -1 against it. At x = 0.5 the vertex
    // is well inside the radius 2, so only the facing can keep it still.
    for (const Case& c : cases) {
        SurfaceBrushVertex v = Record({0.5f, 0, 0}, {0.5f, 0, 0}, {0, 0, c.normalZ}, nullptr);
        SurfaceBrushForKind(c.kind, false)(v, 0);
        EXPECT_EQ(v.pos.z != 0, c.moves) << c.kind << " " << c.normalZ;
    }
    // Beyond every record's radius nothing moves.
    SurfaceBrushVertex far = Record({3, 0, 0}, {3, 0, 0}, {0, 0, -1}, nullptr);
    // x = 3 lies outside the only dab's radius 2, and the normal is the one that did move above,
    // so distance alone is what holds the vertex here.
    DabPlaneClayVertex(far, 0);
    StrokeClayVertex(far, 0);
    EXPECT_FLOAT_EQ(far.pos.z, 0);
}

TEST_F(SurfaceBrushes, FalloffZeroAppliesNoFalloffFactor) {
    SurfaceBrush.dabCentre.Set(0, 0, 0);
    SurfaceBrush.dabRadius = 2;
    SurfaceBrush.meanNormal.Set(0, 0, 1);
    SurfaceBrush.flattenFraction = 0.5f;
    // Returns how far the vertex sank. It starts at height 1 over the plane through the dab's
    // centre, and at distance 1 of radius 2, which gives u = 1/2.
    auto moved = [&](float falloff) {
        SurfaceBrush.falloff = falloff;
        SurfaceBrushVertex v = Record({1, 0, 0}, {1, 0, 1}, {0, 0, -1}, nullptr);
        PenShapeFlattenVertex(v, 0);
        return 1 - v.pos.z;
    };
    // u = 1/2: W = Depth(1/2, 0) (1 - 1/4)^2, the move W * 0.5 * h with h = 1.
    const float w = pen.Depth(0.5f, 0, 0) * 0.75f * 0.75f;
    // Without the falloff the move is Depth * 0.5625 * 0.5, or 0.28125 of the pen's depth. Falloff
    // 1 multiplies this by (1 - u^2)^8 = 0.75^8, about 0.1, so treating 0 like 1 would give a move
    // ten times too small.
    EXPECT_NEAR(moved(0), w * 0.5f, 1e-5f);
    EXPECT_NEAR(moved(1), w * 0.5f * std::pow(0.75f, 8.0f), 1e-5f);
}

TEST_F(SurfaceBrushes, InvertFlagSetsDepthSignAndSideAndExtrudeDirSetsRecordAxes) {
    VolumeObject* volume = NewSurfaceVolume();
    float deep = 0.5f;
    paint::GetPenParam("GeneralPen::DeepDegree", &deep);
    // Has to be the same mode whose invert flag is set in the loop, since the dab call is not told
    // the mode.
    CurrentVoxMode = 50;
    // Ctrl is up in the tests: the mode's flag alone decides.
    for (bool invert : {false, true}) {
        SetInvertActionOfMode(50, invert);
        volume->RunSurfaceBrushDab(0, 0, 0, 2, 1, 1);
        EXPECT_FLOAT_EQ(SurfaceBrush.signedDepth, (invert ? 2 : -2) * deep) << invert;
        EXPECT_FLOAT_EQ(SurfaceBrush.side, invert ? -1.0f : 1.0f) << invert;
    }
    // The flag belongs to the mode and not to the fixture, so it is switched off by hand before
    // the remaining checks.
    SetInvertActionOfMode(50, false);
    // "seAlongX" gives every record the X axis, except on mirrored passes and
    // for "AverageNormal".
    ExtrudeDir = 0;
    volume->RunSurfaceBrushDab(0, 0, 0, 2, 1, 1);
    EXPECT_FLOAT_EQ(paint::DabList.Dabs[0].Normal.z, 1);
    ExtrudeDir = 2;
    paint::Stroke.FlipFrame = true;
    volume->RunSurfaceBrushDab(0, 0, 0, 2, 1, 1);
    EXPECT_FLOAT_EQ(paint::DabList.Dabs[0].Normal.z, 1);
    paint::Stroke.FlipFrame = false;
    volume->RunSurfaceBrushDab(0, 0, 0, 2, 1, 5);  // not an extrusion kind
    EXPECT_FLOAT_EQ(paint::DabList.Dabs[0].Normal.z, 1);
    // This call comes last because it overwrites the normal stored in the list. The checks before
    // it rely on finding the fixture's z normal still there.
    volume->RunSurfaceBrushDab(0, 0, 0, 2, 1, 1);
    EXPECT_NEAR(paint::DabList.Dabs[0].Normal.x, 1, 3e-3f);  // fast normalisation
    EXPECT_FLOAT_EQ(paint::DabList.Dabs[0].Normal.z, 0);
    // The normal modes pick the inflate function for kinds 1 and 2.
    EXPECT_EQ(SurfaceBrushForKind(1, true), SurfaceBrushForKind(10, false));
    EXPECT_EQ(SurfaceBrushForKind(4, false), SurfaceBrushForKind(0, true));
}

// Two cells sharing one lattice-edge vertex, and a far cell.
class SurfacePatches : public SurfaceBrushes {
protected:
    // Cell 0 and cell 1 meet at x = 8. The far cell spans 72 to 80 on each axis and shows whether
    // a call strays beyond its reach. Worker count and backface setting are globals, so they are
    // saved before being changed.
    void SetUp() override {
        SurfaceBrushes::SetUp();
        savedWorkers = app::WorkerCount;
        app::WorkerCount = 1;
        savedBackfaces = paint::IgnoreBackfaces;
        paint::IgnoreBackfaces = false;
        volume = NewSurfaceVolume();
        CurrentVolume = volume;
        CellMesh& a = MeshAt(*volume, 0, 0, 0);
        Vertex(a, 2, 2, 4);
        Vertex(a, 6, 2, 4);
        // The last argument names the lattice edge as l + 9j + 81k, plus 729 for the y direction.
        // The same edge has l = 8 in cell 0 (1106) and l = 0 in cell 1 (1098); the two copies can
        // only be matched if both numbers describe the same lattice place.
        Vertex(a, 8, 5, 4, 0, 0, 1, 0, uint16_t(8 + 9 * 5 + 81 * 4 + 729));  // on the edge x = 8 along y
        Triangle(a, 0, 1, 2);
        CellMesh& b = MeshAt(*volume, 1, 0, 0);
        Vertex(b, 8, 5, 4, 0, 0, 1, 0, uint16_t(0 + 9 * 5 + 81 * 4 + 729));
        Vertex(b, 12, 2, 4);
        Vertex(b, 12, 6, 4);
        Triangle(b, 0, 1, 2);
        CellMesh& far = MeshAt(*volume, 9, 9, 9);
        Vertex(far, 75, 75, 76);
        Vertex(far, 77, 75, 76);
        Vertex(far, 75, 77, 76);
        Triangle(far, 0, 1, 2);
        // The octree is built once all three meshes are filled, so that it covers every one of
        // them.
        BuildOctree(*volume);
        paint::Stroke.PenNormal.Set(0, 0, 1);
        paint::Stroke.ViewDir.Set(0, 0, -1);
    }
    void TearDown() override {
        app::WorkerCount = savedWorkers;
        paint::IgnoreBackfaces = savedBackfaces;
        SurfaceBrushes::TearDown();
    }
    VolumeObject* volume = nullptr;
    int savedWorkers = 1;
    bool savedBackfaces = false;
};

TEST_F(SurfacePatches, GatherMergesBorderVerticesAndReturnsTheMeanNormal) {
    // With nothing in the sphere the result is a zero vector rather than a unit normal, and the
    // merged mesh is empty. A caller has to allow for that before using the direction.
    const cVec3 none = volume->GatherSurfaceInSphere(200, 200, 200, 3);
    EXPECT_EQ(none.LengthSq(), 0);
    EXPECT_EQ(volume->mergedMesh.vertices.Count(), 0);

    // Only the shared vertex (8, 5, 4) lies within 2 of the centre, yet both triangles come in
    // whole: 3 + 3 corners, of which the two border copies become one vertex.
    const cVec3 n = volume->GatherSurfaceInSphere(8, 4, 4, 2);
    EXPECT_NEAR(n.z, 1, 3e-3f);
    const MergedSurfaceMesh& m = volume->mergedMesh;
    EXPECT_EQ(m.vertices.Count(), 5);  // the shared vertex once
    // The back map keeps an entry for each source vertex, 6 for 5 merged ones, so a result can be
    // written to both copies. Corner 2 is the last of cell 0's triangle and corner 3 the first of
    // cell 1's, and they name the same merged vertex.
    EXPECT_EQ(m.backMap.Count(), 6);
    EXPECT_EQ(m.corners.Count(), 6);
    EXPECT_EQ(m.corners[2], m.corners[3]);
    // A vertex without freeze is gathered with 1.
    EXPECT_EQ(m.vertices[0].freeze, 1);
}

// The patch form of a brush changes the position passed beside the record, not the record's own
// pos.
void LiftPosition(SurfaceBrushVertex&, cVec3& position, int32_t) { position.z += 1; }

TEST_F(SurfacePatches, PatchRunsWriteBackAndSkipBoxesOfMoreThanAHundredCells) {
    DabBox box;
    box.min.Set(4, 4, 4);
    // 788 / 8 falls in cell 98, so cells 0 to 98 are 99, and one more on each side makes 101. With
    // 780 the last is cell 97, giving 98 + 2 = 100, which is still allowed. The count is that
    // along x, not the number of cells in the whole box.
    box.max.Set(788, 4, 4);  // 101 cells with the margin
    volume->RunSurfacePatchBrush(LiftPosition, 8, 4, 4, box);
    EXPECT_FLOAT_EQ(volume->FindCell(0, 0, 0)->mesh->vertices[0].position[2], 4);
    box.max.x = 780;  // 100
    volume->RunSurfacePatchBrush(LiftPosition, 8, 4, 4, box);
    const CellMesh& a = *volume->FindCell(0, 0, 0)->mesh;
    const CellMesh& b = *volume->FindCell(1, 0, 0)->mesh;
    EXPECT_FLOAT_EQ(a.vertices[0].position[2], 5);
    EXPECT_FLOAT_EQ(a.vertices[2].position[2], 5);
    EXPECT_FLOAT_EQ(b.vertices[0].position[2], 5);  // both copies of the shared vertex
    EXPECT_NEAR(Length(a.vertices[0].normal), 1, 1e-3f);
    EXPECT_EQ(Dirty(*volume, 1, 0, 0), 2u);
    EXPECT_FLOAT_EQ(volume->FindCell(9, 9, 9)->mesh->vertices[0].position[2], 76);
}

// The walk form changes v.pos and gets the freeze as its second argument. It ignores both freeze
// and distance, so the tests see exactly which vertices the walk visits.
void Lift(SurfaceBrushVertex& v, uint16_t) { v.pos.z += 1; }

TEST_F(SurfacePatches, SphereWalkMovesTheReachedCellsAndWeldsTheirBorder) {
    volume->SurfaceWalkSphere(cVec3(4, 3, 4), 3, Lift);
    const CellMesh& a = *volume->FindCell(0, 0, 0)->mesh;
    const CellMesh& b = *volume->FindCell(1, 0, 0)->mesh;
    EXPECT_FLOAT_EQ(a.vertices[0].position[2], 5);
    // This vertex is about 4.47 from the centre, outside the radius 3, but it moves with its cell:
    // the walk picks cells, and limiting the effect by distance is left to the brush.
    EXPECT_FLOAT_EQ(a.vertices[2].position[2], 5);
    // Cell 1 has no vertex in reach and stays.
    EXPECT_FLOAT_EQ(b.vertices[1].position[2], 4);
    volume->SurfaceWalkAll(Lift);
    EXPECT_FLOAT_EQ(b.vertices[1].position[2], 5);
    EXPECT_FLOAT_EQ(volume->FindCell(9, 9, 9)->mesh->vertices[0].position[2], 77);
    // Without welding, the two copies would stand at 5 and 4 after the first walk and at 6 and 5
    // after the second, opening a crack at the border.
    EXPECT_FLOAT_EQ(a.vertices[2].position[2], b.vertices[0].position[2]);
}

TEST_F(SurfacePatches, StampCollectsOneStampPerSymmetryCopy) {
    // Flag 1 mirrors along x about the centre, so the point at x = 8 gets its copy at -8.
    paint::SymmetryFlags = 1;
    paint::SymmetryMode = 0;
    paint::SymmetryCentre.Set(0, 0, 0);
    volume->StampSurfaceAllCopies(8, 4, 4, 2, cVec3(0, 0, 1), 1);
    ASSERT_EQ(SurfaceStamps.count, 2);
    EXPECT_FLOAT_EQ(SurfaceStamps.stamps[0].centre.x, 8);
    EXPECT_FLOAT_EQ(SurfaceStamps.stamps[1].centre.x, -8);
    EXPECT_FALSE(SurfaceStamps.additive);
    // The stamp table is global and is not among the things the brush fixtures reset, so it is
    // emptied here.
    SurfaceStamps = SurfaceStampTable{};
}

// Follow in surface mode, as the frame hands it a drag of eight frames along
// +x over the vertex at (2, 2, 4): each frame stamps that frame's motion at
// the hit it came from. The vertex follows the pen by the sum of the frames'
// steps, weighed by the pen's depth where the vertex lies under each (up to
// 8 x 0.5 = 4 when it lies at every stamp's middle); a stamp over the rest
// positions would leave it at most one frame's step (0.5) from where it was.
TEST_F(SurfacePatches, FollowDragsTheSurfaceAlongTheWholeStroke) {
    cVec3 prev(1, 2, 4);
    for (int i = 1; i <= 8; ++i) {
        // The hits run from x = 1.5 to 5 in steps of 0.5. Even the last is only 3 from the
        // vertex's rest position at x = 2, within the pen radius 4.
        const cVec3 hit(1 + 0.5f * float(i), 2, 4);
        DabFrame f;
        f.operation = f.mode = 43;
        f.surfaceMode = true;
        f.pointerMoved = true;
        f.strokeContinued = i > 1;
        f.hitPoint = hit;
        f.prevHitPoint = prev;
        f.hitNormal.Set(0, 0, 1);
        f.penRadius = 4;
        f.strength = 0.5f;
        ASSERT_TRUE(RunDabOperation(f, *volume, EngineDabOperations()));
        // Each frame starts where the one before ended, so the eight steps join into one drag of
        // length 4.
        prev = hit;
    }
    const float* moved = volume->FindCell(0, 0, 0)->mesh->vertices[0].position;
    EXPECT_GT(moved[0], 2 + 1.5f) << "the vertex at x = 2 followed the pen to " << moved[0];
    EXPECT_LT(moved[0], 2 + 4.01f);
    EXPECT_NEAR(moved[1], 2, 1e-3f);
    EXPECT_NEAR(moved[2], 4, 1e-3f);
    SurfaceStamps = SurfaceStampTable{};
}

}  // namespace
}  // namespace voxel

namespace voxel {
namespace {

TEST_F(SurfacePatches, SymmetricMarksRunOncePerCopy) {
    // A point at 12 lies in cell 1, and its mirror image at -12 in cell -2, because -1.5 rounds
    // down. Clearing the mark on all four cells makes the count start from 0.
    for (const auto& c : {CellKey{1, 0, 1}, CellKey{-2, 0, 1}, CellKey{1, 0, -2}, CellKey{-2, 0, -2}})
        volume->GetCell(c.x, c.y, c.z, true)->flags &= uint8_t(~kCellMark);
    auto marked = [&] {
        int n = 0;
        for (const auto& c : {CellKey{1, 0, 1}, CellKey{-2, 0, 1}, CellKey{1, 0, -2}, CellKey{-2, 0, -2}})
            n += (volume->FindCell(c.x, c.y, c.z)->flags & kCellMark) ? 1 : 0;
        return n;
    };
    const float point[3] = {12, 4, 12};
    paint::SymmetryFlags = 0;
    volume->MarkCellsSymmetric(point, 1, true);
    EXPECT_EQ(marked(), 1);
    EXPECT_TRUE(volume->FindCell(1, 0, 1)->flags & kCellMark);
    // Flags 1 and 4 mirror x and z, giving 2 x 2 copies. Radius 1 around 12 stays between 8 and
    // 16, so each copy marks just one of the cells.
    paint::SymmetryFlags = 1 | 4;
    paint::SymmetryMode = 0;
    paint::SymmetryCentre.Set(0, 0, 0);
    // The first cell is still marked from the single run; marking it again must leave it set, not
    // toggle it.
    volume->MarkCellsSymmetric(point, 1, true);
    EXPECT_EQ(marked(), 4);
    volume->MarkCellsSymmetric(point, 1, false);
    EXPECT_EQ(marked(), 0);
}

TEST_F(SurfacePatches, PoseSelectionSmoothingSpreadsFreezeIntoTheNormals) {
    CellMesh& a = *volume->FindCell(0, 0, 0)->mesh;
    // The normal's length carries the freeze here: 1 is free and 2 is fully frozen.
    for (int i = 0; i < 3; ++i) a.vertices[i].normal[2] = 1;
    a.vertices[0].normal[2] = 2;  // fully frozen by its length
    // At distance 0.5 the weight is exp(-0.25), about 0.78. From the original x = 6 it would be
    // exp(-16), too small to pass on any freeze the check could see.
    a.vertices[1].position[0] = 2.5f;  // a close neighbour: the weights fall with exp(-d^2)
    // Gathered after the edits, so that the merged mesh takes in the new lengths and the moved
    // vertex.
    volume->GatherSurfaceInSphere(4, 3, 4, 2);
    CurrentVolume = volume;
    GetVoxelTool().SmoothPoseSelection();
    // The neighbours take part of the freeze, the frozen vertex gives some.
    EXPECT_GT(Length(a.vertices[1].normal), 1.01f);
    EXPECT_LT(Length(a.vertices[0].normal), 1.99f);
    EXPECT_GT(Dirty(*volume, 0, 0, 0), 0u);
}

TEST_F(SurfacePatches, ClusterDabFillsAroundThePointOnly) {
    volume->surfaceMode = 0;
    ClusterFieldOption = 0;
    volume->ClusterDab(20, 20, 20, cVec3(20, 20, 20), comms::cMat4::Identity);
    // 32768 is the middle of the 16-bit sample range. The second point is 40 units off along both
    // x and y and must read exactly 0, not merely a low value.
    EXPECT_GE(volume->SampleTrilinear(20, 20, 20, false), 32768.0f);
    EXPECT_EQ(volume->SampleTrilinear(60, 60, 20, false), 0.0f);
}

}  // namespace
}  // namespace voxel

namespace voxel {
namespace {

// Four vertices 2 units apart on a line, the first fully frozen.
class FreezeOps : public SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        volume = NewSurfaceVolume();
        CellMesh& m = MeshAt(*volume, 0, 0, 0);
        // The vertices stand at x = 1, 3, 5 and 7, so neighbours are 2 apart and every second one
        // 4.
        for (int i = 0; i < 4; ++i) Vertex(m, 1 + 2.0f * float(i), 4, 4, 0, 0, 1, i == 0 ? 65535 : 0);
        Triangle(m, 0, 1, 2);
        Triangle(m, 1, 2, 3);
        BuildOctree(*volume);
    }
    void TearDown() override {
        // The mask mode is global, and a test that left marker mode on would change how freeze is
        // read in the next.
        paint::HideMaskMode = 0;
        SurfaceScene::TearDown();
    }
    uint16_t Freeze(int i) const { return volume->FindCell(0, 0, 0)->mesh->vertices[i].freeze; }
    VolumeObject* volume = nullptr;
};

TEST_F(FreezeOps, GrowThenShrinkKeepsTheFirstFrozenVertex) {
    const cVec3 c(4, 4, 4);
    // The sphere of radius 100 takes in all four vertices, so only the growing distance decides.
    // Vertex 2 shares a triangle with the frozen one and still stays free: growth goes by
    // distance, not by connection.
    volume->GrowShrinkFreeze(c, 100, false);
    EXPECT_EQ(Freeze(1), 65535);  // 2 units away
    EXPECT_EQ(Freeze(2), 0);      // 4 units: not within
    // The normal is rewritten along with the freeze, its length being 1 + freeze / 65536, here
    // just under 2.
    EXPECT_NEAR(Length(volume->FindCell(0, 0, 0)->mesh->vertices[1].normal), 1 + 65535 / 65536.0f, 5e-3f);  // fast normalisation
    // Vertex 1 has the free vertex 2 at 2 units and loses its freeze. Vertex 0 is 4 units from
    // that one and keeps its own.
    volume->GrowShrinkFreeze(c, 100, true);
    EXPECT_EQ(Freeze(0), 65535);
    EXPECT_EQ(Freeze(1), 0);
    // Nothing frozen: growing changes nothing.
    volume->GrowShrinkFreeze(c, 100, true);
    // The shrink before this one cleared vertex 0, whose neighbour 1 was free by then. Growing
    // needs a frozen vertex to start from, so the field stays at 0.
    volume->GrowShrinkFreeze(c, 100, false);
    volume->GrowShrinkFreeze(c, 100, true);
    EXPECT_EQ(Freeze(0) + Freeze(1) + Freeze(2) + Freeze(3), 0);
}

TEST_F(FreezeOps, SmoothingByStrengthAndInMarkerMode) {
    const cVec3 c(4, 4, 4);
    // Strength 0 must leave the freeze as it was, down to the exact values.
    volume->SmoothFreeze(c, 100, 0);
    EXPECT_EQ(Freeze(0), 65535);
    EXPECT_EQ(Freeze(1), 0);
    EXPECT_NEAR(Length(volume->FindCell(0, 0, 0)->mesh->vertices[1].normal), 1, 2e-3f);
    // At full strength the freeze is shared out both ways: the free neighbour gains some and the
    // frozen vertex gives some up.
    volume->SmoothFreeze(c, 100, 1);
    EXPECT_GT(Freeze(1), 0);
    EXPECT_LT(Freeze(0), 65535);
    // Marker mode: only 0 and 1.
    paint::HideMaskMode = 1;
    CellMesh& m = *volume->FindCell(0, 0, 0)->mesh;
    // In this mode a marked vertex holds 1, not 65535, so the values are set again by hand before
    // smoothing.
    for (int i = 0; i < 4; ++i) m.vertices[i].freeze = i == 0 ? 1 : 0;
    volume->SmoothFreeze(c, 100, 1);
    for (int i = 0; i < 4; ++i) EXPECT_LE(Freeze(i), 1) << i;
}

}  // namespace
}  // namespace voxel

namespace voxel {
namespace {

TEST_F(SurfacePatches, PenSurfaceDabPushesAlongTheDirection) {
    paint::CurrentPen = nullptr;  // the flat profile
    SurfaceBrush.falloff = 0;
    // The vertices at (2, 2, 4) and (6, 2, 4) are about 2.24 from the centre and in reach, while
    // (8, 5, 4) is at 4.47. Unlike the plain lift in the sphere walk, this dab weighs distance
    // itself, so the third vertex stays although its cell is reached.
    volume->PenSurfaceDab(cVec3(4, 3, 4), 3, cVec3(0, 0, 1), 1);
    const CellMesh& a = *volume->FindCell(0, 0, 0)->mesh;
    EXPECT_GT(a.vertices[0].position[2], 4);          // within reach
    EXPECT_FLOAT_EQ(a.vertices[2].position[2], 4);    // beyond the radius
}

TEST_F(SurfacePatches, ErodeAllBacksUpEveryCellAndLeavesEmptyOnesAlone) {
    VolumeObject* v = NewVolume();
    for (int i = 0; i < 3; ++i) v->GetCell(i, 0, 0, true);
    v->ErodeAll(2);
    for (int i = 0; i < 3; ++i) {
        // The backup is made even for a cell that ends up unchanged, so having one does not mean
        // the cell was altered; the dirty mark tells that. The cells also must not gain a sample
        // block just from being visited.
        EXPECT_NE(v->FindCell(i, 0, 0)->backup, nullptr) << i;
        EXPECT_EQ(v->FindCell(i, 0, 0)->samples, nullptr) << i;
        EXPECT_EQ(Dirty(*v, i, 0, 0), 0u) << i;
    }
}

}  // namespace
}  // namespace voxel
