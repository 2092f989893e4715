// Per-point and per-vertex brush functions, the mirror-symmetric driver with
// its collector, and the screen-shape cut.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "comms/core/half.h"
#include "comms/render/batches.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/tools/tool_registry.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/core/brush_callbacks.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/core/pass_launchers.h"
#include "voxel/core/region_passes.h"
#include "voxel/core/surface_dab.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {
namespace {

using testing::FillCells;

TEST(BrushCallbacks, PatternFactorsWithoutPictures) {
    const comms::cVec3 p(1, 2, 3);
    EXPECT_EQ(EvalBrushPatterns(p, nullptr, false), 1.0f);
    EXPECT_EQ(EvalBrushPatterns(p, &p, true), 1.0f);  // 4 - 2, clamped to 1
    EXPECT_EQ(PenPatternFactorWorld(p, nullptr, true), 1.0f);
    EXPECT_EQ(PenPatternFactorWorld(p, nullptr, false), 1.0f);
}

TEST(BrushCallbacks, PoseDeformAndPieceBlend) {
    Pose.centre.Set(0, 0, 0);
    Pose.matrices = {comms::cMat4::TranslationXYZ(10, 0, 0)};
    Pose.normals = {comms::cVec3(1, 0, 0)};
    const comms::cVec3 p(1, 2, 3);
    comms::cVec3 out;
    PoseDeformPoint(p, out, 20);  // below 0.0005 of 65536: nothing moves
    EXPECT_EQ(out, p);
    PoseDeformPoint(p, out, 65536);
    EXPECT_EQ(out, comms::cVec3(11, 2, 3));
    PoseDeformPoint(p, out, 32768);
    EXPECT_FLOAT_EQ(out.x, 6.0f);
    // Behind every piece's plane (N.d + 4 <= 0) no weight: unchanged, no NaN.
    const comms::cVec3 behind(-10, 0, 0);
    PoseDeformPoint(behind, out, 65536);
    EXPECT_EQ(out, behind);

    SurfaceDabVertex v{};
    for (uint32_t mask : {0u, 1u, 40000u}) {
        comms::cVec3 position(5, 5, 5);
        BlendPieceDisplacementCallback(v, position, mask);
        EXPECT_EQ(position, comms::cVec3(5, 5, 5)) << mask;  // pieces give no displacement yet
    }
    Pose = PoseParams{};
}

TEST(BrushCallbacks, StrokeTubeRadiusFloor) {
    paint::StrokeState saved = paint::Stroke;
    paint::Stroke.SpotMode = true;
    paint::Stroke.CurPoint.Set(0, 0, 0);
    TubeField = {5, 0, 4};
    EXPECT_FLOAT_EQ(StrokeTubeField(0, 0, 0), 1.75f);
    EXPECT_FLOAT_EQ(StrokeTubeField(5, 0, 0), 0.5f);  // on the surface
    TubeField = {-5, 0, 4};                          // a negative radius is raised to 0.1
    EXPECT_FLOAT_EQ(StrokeTubeField(0.1f, 0, 0), 0.5f);
    TubeField = {5, 0, 0};  // no ramp: no division by zero
    EXPECT_TRUE(std::isfinite(StrokeTubeField(1, 0, 0)));
    TubeField = TubeFieldParams{};
    paint::Stroke = saved;
}

TEST(BrushCallbacks, SurfaceMaskStrokeModes) {
    const int savedHide = paint::HideMaskMode;
    struct Case {
        float radius;
        bool erase, accumulate;
        int hide;
        uint16_t before, after;
    };
    const std::vector<Case> cases = {
        {0, false, false, 0, 300, 300},        // no radius: nothing
        {4, false, false, 0, 300, 65535},      // paint at full strength
        {4, true, false, 0, 40000, 0},         // erase at full strength
        {4, false, true, 0, 100, 100 + 6553},  // accumulate: a tenth
        {4, true, true, 0, 100, 0},
        {4, false, false, 1, 0, 1},  // hide
        {4, true, false, 1, 1, 0},   // unhide
        {4, true, false, 1, 40000, 40000},  // frozen vertices stay in hide mode
    };
    for (const Case& c : cases) {
        MaskStroke = MaskStrokeParams{};
        MaskStroke.a.Set(0, 0, 0), MaskStroke.b.Set(0, 0, 0);
        MaskStroke.r0 = MaskStroke.r1 = c.radius;
        MaskStroke.p0 = MaskStroke.p1 = 1;
        MaskStroke.erase = c.erase, MaskStroke.accumulate = c.accumulate;
        paint::HideMaskMode = c.hide;
        CellVertex v{};
        v.freeze = c.before;
        PaintSurfaceMaskCallback(&v, nullptr, nullptr);
        EXPECT_NEAR(v.freeze, c.after, 1) << c.radius << c.erase << c.accumulate << c.hide << " " << c.before;
    }
    paint::HideMaskMode = savedHide;
    MaskStroke = MaskStrokeParams{};
}

TEST(BrushCallbacks, FindPointInsideSelectionTakesTheFirstCandidateWithoutShape) {
    comms::RandomSeed(7);
    comms::cVec3 p(10, 20, 30);
    FindPointInsideSelection(p, comms::cVec3(1, 0, 0));
    EXPECT_EQ(p.x, 10.0f);  // across the direction only
    EXPECT_LE(std::fabs(p.y - 20), 3.0f);
    EXPECT_LE(std::fabs(p.z - 30), 3.0f);
    comms::cVec3 q(1, 2, 3);
    FindPointInsideSelection(q, comms::cVec3(NAN, 0, 0));  // a bad direction moves nothing
    EXPECT_EQ(q, comms::cVec3(1, 2, 3));
}

class DragCopy_ : public testing::VoxelScene {
protected:
    void TearDown() override {
        DragCopy = DragCopyParams{};
        CopyOnlySurface = false;
        CopyExtrusion = 0;
        VisibleInstances.Free();
        VoxelScene::TearDown();
    }
};

TEST_F(DragCopy_, DragAndTubeMoves) {
    VolumeObject* v = NewVolume();
    FillCells(*v, -2, 1, -2, 1, -2, 1, [](int32_t x, int32_t, int32_t) { return uint16_t(30000 + 1000 * x); });
    DragCopy.source = v;
    // Depth 0 (and no push): the point's own value, inverted on request.
    for (bool invert : {false, true}) {
        DragCopy.invert = invert;
        const float own = (30000.0f + 1000.0f * 2) / 65535.0f;
        for (auto f : {DragValueSegments, DragValuePoints, DragValueSegmentsPatterned, DragValuePointsPatterned})
            EXPECT_FLOAT_EQ(f(2, 0, 0), invert ? 1 - own : own);
    }
    DragCopy.invert = false;
    // Tube: on the axis the move is r * s along the pen direction; on the
    // wall nothing moves.
    DragCopy.a.Set(0, 0, 0), DragCopy.axis.Set(0, 0, 1), DragCopy.length = 10;
    DragCopy.rA = 2, DragCopy.sA = 1.5f, DragCopy.dA.Set(1, 0, 0);
    EXPECT_NEAR(DragValueTube(0, 0, 5), 33000.0f / 65535.0f, 0.0002f);  // the direction's fast normalisation
    EXPECT_FLOAT_EQ(DragValueTube(0, 2, 5), 30000.0f / 65535.0f);
    DragCopy.rA = 0;  // no radius: outside everywhere, no NaN
    EXPECT_FLOAT_EQ(DragValueTube(0, 0, 5), 30000.0f / 65535.0f);
}

TEST_F(DragCopy_, DragPushesAlongThePenOverTheStroke) {
    VolumeObject* v = NewVolume();
    FillCells(*v, -2, 1, -2, 1, -2, 1, [](int32_t x, int32_t, int32_t) { return uint16_t(30000 + 1000 * x); });
    DragCopy.source = v;
    DragCopy.penDepth = 1;
    DragCopy.rA = 3;
    // Two dabs pressing along +x, the second one a lattice step above the
    // point: the point lies on the first dab and on the segment's end.
    paint::DabList.Clear();
    for (float z : {0.0f, 1.0f}) {
        paint::BrushDab d;
        d.Center.Set(2, 0, z);
        d.Radius = 4;
        d.Normal.Set(1, 0, 0);
        d.TipX.Set(0, 1, 0);
        d.TipY.Set(0, 0, 1);
        d.DepthAmp = 1;
        paint::DabList.AddDab(d);
    }
    // Over the dabs one by one the push is a third of the depth times rA; over
    // the segment the whole of it. The push sign turns the push round.
    EXPECT_NEAR(DragValuePoints(2, 0, 0), (30000.0f + 1000 * (2 + 0.99f)) / 65535.0f, 1e-4f);
    EXPECT_NEAR(DragValueSegments(2, 0, 0), (30000.0f + 1000 * 5) / 65535.0f, 1e-4f);
    DragCopy.pushSign = false;
    EXPECT_NEAR(DragValueSegments(2, 0, 0), (30000.0f + 1000 * (2 - 3)) / 65535.0f, 1e-4f);
    // Beyond the dabs nothing pushes: the point's own value.
    EXPECT_NEAR(DragValuePoints(12, 0, 0), (30000.0f + 1000 * 12) / 65535.0f, 1e-4f);
    paint::DabList.Clear();
}

TEST_F(DragCopy_, CopyOnlySurfaceFoldsDeepProbes) {
    VolumeObject* v = NewVolume();
    FillCells(*v, -2, 1, -2, 1, -2, 1, [](int32_t, int32_t, int32_t) { return uint16_t(65535); });
    VolumeInstance e;
    e.volume = v;
    e.transform.SetIdentity(), e.inverse.SetIdentity();
    VisibleInstances.Add(e);
    DragCopy.source = v;
    DragCopy.rA = 5, DragCopy.ramp = 4;
    EXPECT_FLOAT_EQ(CopyTubeSolidValue(0, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(CopyTubeEmptyValue(0, 0, 0), 0.0f);
    CopyOnlySurface = true;
    EXPECT_FLOAT_EQ(CopyTubeSolidValue(0, 0, 0), 0.0f);  // E = 1 folds to 0
    DragCopy.rA = -1;
    EXPECT_EQ(CopyTubeEmptyValue(0, 0, 0), 0.0f);
}

// The copy dab takes the pen's shape kind from the pen's place in the
// library: a pen after the radial profiles shapes the tube with its 2-D
// outline as well, one of the radial profiles does not.
TEST_F(DragCopy_, CopyDabShapesTheTubeWithAPicturePensOutline) {
    struct Slit : paint::BasicPenShape {
        float EdgeDistance(float, float) override { return 0.25f; }  // a quarter radius inside everywhere
    } pen;
    paint::BasicPenShape* const savedPen = paint::CurrentPen;
    const int savedIndex = paint::CurrentPenIndex;
    VolumeObject* v = NewVolume();
    CurrentVolume = v;
    paint::CurrentPen = &pen;
    const struct {
        int index;
        float onAxis;  // worked by hand, ramp 4 and radius 4
    } cases[] = {
        {0, 1.0f},    // (4 - 0) / 4 + 0.5, clamped
        {5, 1.0f},    // the last radial profile
        {7, 0.75f},   // min(1, 0.25 * 4 / 4 + 0.5)
    };
    for (const auto& c : cases) {
        paint::CurrentPenIndex = c.index;
        v->CopyTubeDab(comms::cVec3(4, 4, 4), comms::cVec3(4, 4, 12), 4, 4, true);
        ASSERT_EQ(DragCopy.ramp, 4.0f);
        // Nothing is shown, so the empty copy keeps the whole shape.
        EXPECT_FLOAT_EQ(CopyTubeEmptyValue(4, 4, 8), c.onAxis) << c.index;
    }
    paint::CurrentPen = savedPen;
    paint::CurrentPenIndex = savedIndex;
    CurrentVolume = nullptr;
    DragCopy.source = nullptr;
}

// ---- the symmetry driver

class Symmetry : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        savedFlags = paint::SymmetryFlags, savedMode = paint::SymmetryMode, savedCentre = paint::SymmetryCentre;
        savedStroke = paint::Stroke;
        paint::SymmetryCentre.Set(0, 0, 0);
        paint::SymmetryMode = 0;
    }
    void TearDown() override {
        paint::SymmetryFlags = savedFlags, paint::SymmetryMode = savedMode, paint::SymmetryCentre = savedCentre;
        paint::Stroke = savedStroke;
        VoxelScene::TearDown();
    }
    struct Pass {
        comms::cMat4 copy;
        float jitter;
        comms::cVec3 cur;
        bool flip;
        comms::cMat4 placement;
    };
    int savedFlags = 0, savedMode = 0;
    comms::cVec3 savedCentre{0, 0, 0};
    paint::StrokeState savedStroke;
};

// Each copy reads the dab list mirrored by its own signs only, and the list
// is as built once the copies are done.
TEST_F(Symmetry, EachCopySeesTheDabListMirroredByItsOwnSigns) {
    VolumeObject v;
    paint::DabList.Clear();
    paint::BrushDab dab{};
    dab.Center.Set(2, 3, 4);
    dab.Normal.Set(0, 0, 1);
    dab.Radius = 1;
    paint::DabList.AddDab(dab);
    paint::SymmetryFlags = 5, paint::SymmetryMode = 0;
    std::vector<comms::cVec3> centres, normals;
    ApplyWithVolumeSymmetry(
        [&](const comms::cMat4&) {
            centres.push_back(paint::DabList.Dabs[0].Center);
            normals.push_back(paint::DabList.Dabs[0].Normal);
        },
        &v);
    const std::vector<comms::cVec3> signs = {{1, 1, 1}, {1, 1, -1}, {-1, 1, 1}, {-1, 1, -1}};
    ASSERT_EQ(centres.size(), signs.size());
    for (size_t i = 0; i < signs.size(); ++i) {
        EXPECT_EQ(centres[i], comms::cVec3(2 * signs[i].x, 3 * signs[i].y, 4 * signs[i].z)) << i;
        EXPECT_EQ(normals[i], comms::cVec3(0, 0, signs[i].z)) << i;
    }
    EXPECT_EQ(paint::DabList.Dabs[0].Center, comms::cVec3(2, 3, 4));
    EXPECT_EQ(paint::DabList.Dabs[0].Normal, comms::cVec3(0, 0, 1));
    paint::DabList.Clear();
}

TEST_F(Symmetry, PassesMirrorsJitterAndRestore) {
    VolumeObject v;
    v.SetTransform(comms::cMat4::TranslationXYZ(1, 2, 3));
    const comms::cMat4 placement = v.volumeToWorld, inverse = v.worldToVolume;
    paint::Stroke.CurPoint.Set(5, 6, 7);
    comms::cMat4* scene = comms::RenderSystem::GetSceneParams();
    const comms::cMat4 shape = comms::cMat4::TranslationXYZ(9, 9, 9);
    comms::RenderSystem::SetSceneParams(shape);

    struct Case {
        int flags, mode;
        std::vector<comms::cVec3> mirrors;
    };
    const std::vector<Case> cases = {
        {0, 0, {{1, 1, 1}}},
        {5, -1, {{1, 1, 1}}},
        {5, 0, {{1, 1, 1}, {1, 1, -1}, {-1, 1, 1}, {-1, 1, -1}}},
        {7, 0, {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}}},
    };
    for (const Case& c : cases) {
        paint::SymmetryFlags = c.flags, paint::SymmetryMode = c.mode;
        std::vector<Pass> passes;
        ApplyWithVolumeSymmetry(
            [&](const comms::cMat4& copy) {
                // The operation may change the shape transform; the driver puts it back.
                comms::RenderSystem::SetSceneParams(comms::cMat4::Identity);
                passes.push_back({copy, comms::RandomFloat(), paint::Stroke.CurPoint, paint::Stroke.FlipFrame,
                                  v.volumeToWorld});
            },
            &v);
        ASSERT_EQ(passes.size(), c.mirrors.size()) << c.flags;
        for (size_t i = 0; i < passes.size(); ++i) {
            const Pass& p = passes[i];
            const comms::cVec3& m = c.mirrors[i];
            EXPECT_EQ(p.copy[0], m.x) << i;
            EXPECT_EQ(p.copy[5], m.y) << i;
            EXPECT_EQ(p.copy[10], m.z) << i;
            EXPECT_EQ(p.jitter, passes[0].jitter);  // the same random numbers in every copy
            EXPECT_EQ(p.flip, i > 0);
            // The mirror acts in the volume's own space, before the placement.
            EXPECT_TRUE(p.placement.ApproxEqual(p.copy * placement, 1e-6f));
            // The pen point in the copy's volume space.
            comms::cVec3 world(5, 6, 7);
            comms::cMat4 inv;
            comms::cMat4::Invert(p.copy * placement, inv);
            const comms::cVec4 expect = inv.TransformPoint(world);
            EXPECT_NEAR(p.cur.x, expect.x, 1e-5f);
            EXPECT_NEAR(p.cur.z, expect.z, 1e-5f);
        }
        // Everything as before.
        EXPECT_EQ(v.volumeToWorld.ApproxEqual(placement, 0), true);
        EXPECT_EQ(v.worldToVolume.ApproxEqual(inverse, 0), true);
        EXPECT_EQ(paint::Stroke.CurPoint, comms::cVec3(5, 6, 7));
        EXPECT_FALSE(paint::Stroke.FlipFrame);
        EXPECT_EQ(paint::Stroke.MirrorSigns, comms::cVec3(1, 1, 1));
        EXPECT_TRUE(scene->ApproxEqual(shape, 0));
    }

    // The collector keeps eight passes and never writes past them.
    paint::SymmetryFlags = 7;
    MirroredPassCount = 0;
    MirrorPickPoint.Set(1, 2, 3);
    MirrorPickVector.Set(0, 0, 1);
    ApplyWithVolumeSymmetry(CollectMirroredPenFrame, &v);
    EXPECT_EQ(MirroredPassCount, 8);
    EXPECT_EQ(MirroredPoint[0], comms::cVec3(1, 2, 3));
    EXPECT_EQ(MirroredPoint[7], comms::cVec3(-1, -2, -3));
    EXPECT_EQ(MirroredVector[1], comms::cVec3(0, 0, -1));
    ApplyWithVolumeSymmetry(CollectMirroredPenFrame, &v);
    EXPECT_EQ(MirroredPassCount, 8);
    // Nothing without a volume or an operation.
    ApplyWithVolumeSymmetry(CollectMirroredPenFrame, nullptr);
    ApplyWithVolumeSymmetry(nullptr, &v);
    comms::RenderSystem::SetSceneParams(comms::cMat4::Identity);
}

// On a moved and rotated volume the mirrored edit lands where the mirrored
// copy of the dab is drawn: the mirror about the centre in the volume's own
// space, carried into the world by the volume's placement.
TEST_F(Symmetry, MirroredEditLandsOnTheDrawnCopyOfAMovedRotatedVolume) {
    VolumeObject v;
    // Turned a quarter about z, then moved by (10, 0, 0): volume (x, y, z)
    // lies at world (10 - y, x, z).
    comms::cMat4 placement;
    placement.SetIdentity();
    placement[0] = 0, placement[1] = 1, placement[4] = -1, placement[5] = 0;
    placement[12] = 10;
    v.SetTransform(placement);
    paint::SymmetryCentre.Set(1, 0, 0);  // the plane x = 1 of the volume
    paint::SymmetryFlags = 1, paint::SymmetryMode = 0;
    paint::Stroke.CurPoint.Set(7, 4, 2);  // volume (4, 3, 2)
    std::vector<comms::cVec3> pens;
    ApplyWithVolumeSymmetry([&](const comms::cMat4&) { pens.push_back(paint::Stroke.CurPoint); }, &v);
    ASSERT_EQ(pens.size(), 2u);
    const auto near = [](const comms::cVec3& a, const comms::cVec3& b) { return a.DistanceSq(b) < 1e-8f; };
    EXPECT_PRED2(near, pens[0], comms::cVec3(4, 3, 2));
    // Worked by hand: volume (4, 3, 2) mirrored about x = 1 is (-2, 3, 2),
    // which lies at world (7, -2, 2). The mirror of the world point about the
    // world plane x = 1 would be world (-5, 4, 2), volume (4, 15, 2).
    EXPECT_PRED2(near, pens[1], comms::cVec3(-2, 3, 2));
    comms::cVec3 landed = pens[1];
    v.VolumeToWorld(landed);  // the edit, in the world, under the volume's own placement
    EXPECT_PRED2(near, landed, comms::cVec3(7, -2, 2));
    // The drawn copy: the copy's instance matrix between the volume's
    // world-to-volume and volume-to-world, as the curve and dab previews draw it.
    comms::cMat4 copies[8];
    ASSERT_EQ(MoveDabInstances(copies), 2);
    comms::cVec3 drawn(7, 4, 2);
    TransformPoint(v.worldToVolume * copies[1] * v.volumeToWorld, drawn);
    EXPECT_PRED2(near, drawn, landed);

    // A point taken into another volume in a copy follows the same mirror.
    VolumeObject other;
    other.SetTransform(comms::cMat4::TranslationXYZ(0, 0, 5));
    std::vector<comms::cVec3> taken;
    ApplyWithVolumeSymmetry(
        [&](const comms::cMat4& copy) { taken.push_back(WorldPointInCopy(copy, other, comms::cVec3(7, 4, 2))); }, &v);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_PRED2(near, taken[0], comms::cVec3(7, 4, -3));
    EXPECT_PRED2(near, taken[1], comms::cVec3(7, -2, -3));
}

TEST_F(Symmetry, SubtractShapeKeepsTheShapeTransformOverPasses) {
    VolumeObject* v = NewVolume();
    CurrentVolume = v;
    const comms::cMat4 shape = comms::cMat4::TranslationXYZ(4, 5, 6);
    comms::RenderSystem::SetSceneParams(shape);
    paint::SymmetryFlags = 3;
    ApplyDabToCurrentVolume(SubtractShapeFromCurrentSurface);
    EXPECT_TRUE(comms::RenderSystem::GetSceneParams()->ApproxEqual(shape, 0));
    EXPECT_EQ(v->surfaceMode, 1);  // in surface mode afterwards
    comms::RenderSystem::SetSceneParams(comms::cMat4::Identity);
}

// The two-point operation unites a segment of the given radius at every
// symmetry copy.
TEST_F(Symmetry, TwoPointOperationRunsTheSegmentAtEveryCopy) {
    VolumeObject* v = NewVolume();
    CurrentVolume = v;
    UseCUDA = false;
    paint::SymmetryFlags = 1, paint::SymmetryMode = 0;  // mirror x about the origin
    SampleCache cache;
    auto at = [&](int x, int y) { return v->GetLatticeSample(x, y, 4, cache, false); };
    RunTwoPointOp(v, comms::cVec3(12, 4, 4), comms::cVec3(28, 4, 4), 3, nullptr, false);
    EXPECT_GT(at(20, 4), kSurfaceLevel);   // on the segment
    EXPECT_GT(at(20, 6), kSurfaceLevel);   // within the radius
    EXPECT_LT(at(20, 9), kSurfaceLevel);   // beyond it
    EXPECT_GT(at(-20, 4), kSurfaceLevel);  // the mirrored copy
    EXPECT_LT(at(0, 4), kSurfaceLevel);    // between them
    EXPECT_LT(at(40, 4), kSurfaceLevel);   // beyond the end
    // Without a volume nothing runs.
    CurrentVolume = nullptr;
    RunTwoPointOp(nullptr, comms::cVec3(0, 0, 0), comms::cVec3(1, 0, 0), 3, nullptr, false);
}

// ---- the screen-shape cut

class ScreenCutPass : public ::testing::Test {
protected:
    void SetUp() override {
        projection.width = projection.height = 100;
        paint::SetScreenProjectionOverride(&projection);
    }
    void TearDown() override {
        paint::SetScreenProjectionOverride(nullptr);
        ScreenCut = ScreenCutParams{};
        paint::ShapeMode = 0;
        paint::ResetStrokeShapes();
    }
    void Run(VolumeObject& v) {
        cells.clear();
        VolumeObject::CellTable::Iterator it;
        v.cells.Begin(it);
        for (int i = v.cells.NextIndex(it); i >= 0; i = v.cells.NextIndex(it)) {
            VolumeObject::CellTable::Node* node = v.cells.NodeAt(i);
            cells.push_back({node->value, int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3)});
        }
        ScreenCut.volume = &v;
        ScreenCut.cells = cells.data();
        ScreenCut.count = int32_t(cells.size());
        for (int i = 0; i < ScreenCut.count; ++i) ScreenShapeCellPass(i);
    }
    paint::ScreenProjection projection;
    std::vector<ScreenCutCell> cells;
};

TEST_F(ScreenCutPass, InvertedShapeOffScreenCutsAndMovesEverything) {
    VolumeObject v, w;
    FillCells(v, 0, 1, 0, 0, 0, 0, [](int32_t, int32_t, int32_t) { return uint16_t(40000); });
    v.FindCell(1, 0, 0)->flags |= kCellMark;  // protected
    ScreenCut.receiver = &w;
    ScreenCut.applyToVolume = true;
    ScreenCut.invert = true;
    ScreenCut.screenRect.Set(1e6f, 1e6f, 10, 10);  // nowhere near the cells
    Run(v);
    EXPECT_EQ(v.FindCell(0, 0, 0)->samples, nullptr);
    EXPECT_EQ(v.FindCell(0, 0, 0)->uniform, 0);
    ASSERT_NE(w.FindCell(0, 0, 0), nullptr);
    EXPECT_EQ(w.FindCell(0, 0, 0)->uniform, 40000);
    EXPECT_EQ(v.FindCell(1, 0, 0)->SampleAt(0), 40000);  // the marked cell is never cut
    EXPECT_EQ(w.FindCell(1, 0, 0), nullptr);
}

TEST_F(ScreenCutPass, OutsideTheShapeAndMarkingWithZeroChangeNothing) {
    VolumeObject v;
    FillCells(v, 0, 0, 0, 0, 0, 0, testing::Ball(4, 4, 4, 3));
    const std::vector<uint16_t> before(v.FindCell(0, 0, 0)->samples, v.FindCell(0, 0, 0)->samples + 729);
    ScreenCut.applyToVolume = true;
    ScreenCut.screenRect.Set(-1e6f, -1e6f, 2e6f, 2e6f);
    // A rectangle far from the cells: every cell lies outside the shape.
    paint::ShapeMode = paint::kShapeRectangle;
    float* rect = paint::ShapeState().rect;
    rect[0] = rect[1] = 5000, rect[2] = rect[3] = 10;
    Run(v);
    VoxelCell* c = v.FindCell(0, 0, 0);
    ASSERT_NE(c->samples, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(c->samples, c->samples + 729), before);
    ScreenCut.markCells = true;
    ScreenCut.markValue = false;
    Run(v);
    EXPECT_FALSE(c->flags & kCellMark);
}

}  // namespace
}  // namespace voxel

namespace voxel {
namespace {

std::atomic<int> MaskedVisits{0};
std::atomic<int> MaskedMaskSum{0};
void CountMasked(CellVertex*, uint16_t mask) {
    ++MaskedVisits;
    MaskedMaskSum += mask;
}

TEST(SurfaceMeshPassMasked, FacingVerticesGetTheirMask) {
    const bool savedCull = paint::IgnoreBackfaces;
    VolumeObject v;
    VoxelCell* c = v.GetCell(0, 0, 0, true);
    c->EnsureMesh();
    CellVertex facing{}, away{};
    facing.normal[2] = -1, facing.freeze = 7;
    away.normal[2] = 1, away.freeze = 100;
    c->mesh->vertices.Add(facing);
    c->mesh->vertices.Add(away);
    CellMesh** slots[2] = {&c->mesh, nullptr};
    SurfaceMeshPass pass;
    pass.volume = &v;
    pass.meshes = slots;
    pass.count = 2;
    pass.direction[2] = 1;
    for (bool cull : {true, false}) {
        paint::IgnoreBackfaces = cull;
        MaskedVisits = 0, MaskedMaskSum = 0;
        pass.RunWithMask(CountMasked);
        EXPECT_EQ(MaskedVisits, cull ? 1 : 2);
        EXPECT_EQ(MaskedMaskSum, cull ? 7 : 107);
    }
    paint::IgnoreBackfaces = savedCull;
}

}  // namespace
}  // namespace voxel
