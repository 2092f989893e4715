// The voxel tool's per-frame steps: the smoothing step and its kinds, the
// transform gizmos of the curve modes, the free-form cage fit and the
// benchmark path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>

#include "ClassEngine/members.h"
#include "comms/widgets/transform_tools.h"
#include "paint/pens/general_pen.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "scene/file/undo_store.h"
#include "voxel/render/benchmark_path.h"
#include "voxel/tool/curve_frame.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/primitives/primitives.h"
#include "voxel/settings/smooth_extension.h"
#include "voxel/surface/cleanup_brushes.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/data/tool_dabs.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/tool_services.h"
#include "voxel/primitives/transform_gizmos.h"
#include "tests/voxel/voxel_fixture.h"

namespace voxel::testing {

// Stand-ins of the clay brushes: they record the settings each dab sees.
struct ClayDabSeen {
    int method;
    float detail;
    float deep;
    bool tangent;
    float smoothness;
};
std::vector<ClayDabSeen> ClayDabs;

float DeepDegreeNow() {
    float deep = -1;
    paint::GetPenParam("GeneralPen::DeepDegree", &deep);
    return deep;
}

// The clean-up brush with its dab recorded: its settings are the brush's
// shared ones.
class CleanClayProbe : public CleanClay {
public:
    void ApplyDab() override {
        ClayDabs.push_back({CleanClay::CollisionAction, CleanClay::Detail, DeepDegreeNow(), false, 0});
    }
};

// The smoothing brush with its dab recorded: its settings are the brush's
// shared ones.
class SmoothProbe : public TSmooth {
public:
    void ApplyDab() override {
        ClayDabs.push_back({TSmooth::Method, 0, DeepDegreeNow(), TSmooth::tangent, TSmooth::Smoothness});
    }
};

namespace {

using comms::cVec3;

class ToolSteps : public VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        scene::UndoStore() = scene::UndoStoreState{};
        VoxelUndoSuspended = false;
        volume = NewVolume();
        volume->GetCell(0, 0, 0, true);
        CurrentVolume = volume;
        AddBranch(&VoxLayerTree, volume);
        ClayDabs.clear();
        paint::SmoothDegree = 1;
        paint::SmoothFollowsPressure = false;
        paint::PenPressure = 1;
        paint::SetPenParam("GeneralPen::DeepDegree", 0.5f);
    }
    void TearDown() override {
        RemoveToolManipulators();
        TransformGizmos = TransformGizmoState{};
        CurveFrame = CurveFrameState{};
        GetVoxelTool().Curves.Clear();
        ApplyToWholeCurve = false;
        ThroughAllVolumes = false;
        GhostVolumes = 0;
        paint::SymmetryFlags = 0;
        paint::SymmetryCentre.Set(0, 0, 0);
        VisibleInstances.Free();
        scene::UndoStore() = scene::UndoStoreState{};
        VoxelScene::TearDown();
    }
    static int Steps() { return scene::UndoStore().cursor; }
    VolumeObject* volume = nullptr;
};

// ---- smoothing

TEST_F(ToolSteps, SmoothingStrengthHasAFloor) {
    struct Case {
        float degree;
        bool followsPressure;
        float pressure, strength;
    } cases[] = {{0, false, 1, 0.001f}, {0.4f, false, 0.5f, 0.4f}, {0.4f, true, 0.5f, 0.2f}, {1, true, 0, 0.001f}};
    for (const Case& c : cases) {
        paint::SmoothDegree = c.degree;
        paint::SmoothFollowsPressure = c.followsPressure;
        paint::PenPressure = c.pressure;
        EXPECT_FLOAT_EQ(SmoothStepStrength(), c.strength);
    }
    // The plain dab takes it as its strength, centre and radius as given.
    paint::SmoothDegree = 0;
    paint::SmoothFollowsPressure = false;
    GetVoxelTool().SmoothStep(0, 1, 2, 3, 7);
    EXPECT_FLOAT_EQ(SmoothDabHeld.strength, 0.001f);
    EXPECT_EQ(SmoothDabHeld.radius, 7);
    EXPECT_EQ(SmoothDabHeld.centre.y, 2);
    EXPECT_EQ(SmoothDabHeld.second, 0);
}

TEST_F(ToolSteps, RelaxSmoothnessOfKindThree) {
    struct Case {
        float r, smoothness;
    } cases[] = {{0.5f, 0.75f}, {3, 0}, {0.001f, 0.9995f}, {-4, 1}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(RelaxSmoothness(c.r), c.smoothness) << c.r;
    // Kind 3 hands it to the registered TSmooth in "Smoothing" with the tangent.
    RegisterVoxelExtension(new SmoothProbe());
    TSmooth::Smoothness = 0.4f;  // the user's setting, kept over the dabs
    paint::SmoothDegree = 0.5f;
    GetVoxelTool().SmoothStep(3, 0, 0, 0, 4);
    ASSERT_EQ(ClayDabs.size(), 1u);
    EXPECT_EQ(ClayDabs[0].method, 0);
    EXPECT_TRUE(ClayDabs[0].tangent);
    EXPECT_FLOAT_EQ(ClayDabs[0].smoothness, 0.75f);
    // Kind 2: "Relaxation" without the tangent, r x 0.7.
    GetVoxelTool().SmoothStep(2, 0, 0, 0, 4);
    ASSERT_EQ(ClayDabs.size(), 2u);
    EXPECT_EQ(ClayDabs[1].method, 1);
    EXPECT_FALSE(ClayDabs[1].tangent);
    EXPECT_FLOAT_EQ(ClayDabs[1].smoothness, 0.35f);
    EXPECT_FLOAT_EQ(TSmooth::Smoothness, 0.4f);
}

TEST_F(ToolSteps, ClayKindsChangeTheirSettingsForOneDabOnly) {
    RegisterVoxelExtension(new CleanClayProbe());
    CleanClay::CollisionAction = kCleanDecimate;
    CleanClay::Detail = 0.5f;
    GetVoxelTool().SmoothStep(6, 0, 0, 0, 4);
    // "RECONSTRUCT" with the pen depth 0.5, then "AVERAGE" with the detail 1.2.
    ASSERT_EQ(ClayDabs.size(), 2u);
    EXPECT_EQ(ClayDabs[0].method, 2);
    EXPECT_FLOAT_EQ(ClayDabs[0].deep, 0.5f);
    EXPECT_EQ(ClayDabs[1].method, 3);
    EXPECT_FLOAT_EQ(ClayDabs[1].detail, 1.2f);
    // Everything is back afterwards.
    EXPECT_EQ(CleanClay::CollisionAction, kCleanDecimate);
    EXPECT_FLOAT_EQ(CleanClay::Detail, 0.5f);
    EXPECT_FLOAT_EQ(DeepDegreeNow(), 0.5f);
    EXPECT_FALSE(MarkDenseAreas);
    // A cached volume gets the plain dab whatever the kind.
    ClayDabs.clear();
    volume->proxy = 1;
    SmoothDabHeld = SmoothDabParams{};
    GetVoxelTool().SmoothStep(6, 0, 0, 0, 4);
    EXPECT_TRUE(ClayDabs.empty());
    EXPECT_FLOAT_EQ(SmoothDabHeld.radius, 4);
    volume->proxy = 0;
}

TEST_F(ToolSteps, ThePlainSmoothingDabSoftensAStepOnlyWithinItsRadius) {
    // Matter below y = 0 (lattice units), nothing above.
    for (int x = -3; x < 3; ++x)
        for (int y = -3; y < 3; ++y)
            for (int z = -3; z < 3; ++z) volume->GetCell(x, y, z, true)->uniform = y < 0 ? 65535 : 0;
    auto sample = [&](float y) { return volume->SampleTrilinear(0, y, 0, false); };
    ASSERT_EQ(sample(-2), 65535);
    ASSERT_EQ(sample(2), 0);
    ASSERT_TRUE(SmoothDabAt(volume, cVec3(0, 0, 0), 6, 0, cVec3(0, 0, 0), 1));
    EXPECT_LT(sample(-1), 65535);
    EXPECT_GT(sample(1), 0);
    EXPECT_EQ(sample(-20), 65535);
    EXPECT_EQ(sample(20), 0);
    EXPECT_EQ(volume->SampleTrilinear(16, -1, 16, false), 65535);
}

// ---- transform gizmos

class Gizmos : public ToolSteps {
protected:
    void SetUp() override {
        ToolSteps::SetUp();
        CurrentVoxMode = 33;
        CurveSet& set = GetVoxelTool().Curves;
        const float a[3] = {1, 2, 3}, b[3] = {5, 2, 3}, r[3] = {1, 1, 1};
        set.NewCurve();
        set.AppendKnot(0, set.AddPoint(a, r), nullptr);
        set.currentPoint = 0;
        set.AppendKnot(0, set.AddPoint(b, r), nullptr);
    }
    static void Frame() { GetVoxelTool().UpdateTransformGizmos(); }
};

TEST_F(Gizmos, TheCurveSelectionShowsMoveAndScaleAndTheWholeCurveRotate) {
    TransformGizmoState& g = TransformGizmos;
    Frame();
    ASSERT_NE(g.move, nullptr);
    ASSERT_NE(g.scale, nullptr);
    EXPECT_EQ(g.rotate, nullptr);
    // At the selected point.
    EXPECT_EQ(CurveFrame.gizmoPosition.x, 1);
    EXPECT_TRUE(g.localFrame);
    g.move->arrowScreenSize = 1;  // marks this gizmo
    Frame();
    EXPECT_EQ(g.move->arrowScreenSize, 1);  // kept while nothing changes
    ApplyToWholeCurve = true;
    Frame();
    ASSERT_NE(g.rotate, nullptr);
    EXPECT_EQ(g.move->arrowScreenSize, 150);  // made again
    // The voxel tool's manipulators: free move only on the ring around the
    // centre, and no free rotation between the rings.
    EXPECT_TRUE(g.move->wideCentre);
    EXPECT_TRUE(g.rotate->noFreeRotation);
    EXPECT_FALSE(g.localFrame);
    // No selection: all gone.
    GetVoxelTool().Curves.currentPoint = -1;
    Frame();
    EXPECT_EQ(g.move, nullptr);
    EXPECT_EQ(g.rotate, nullptr);
    EXPECT_EQ(g.scale, nullptr);
}

// Single points are scaled in the point's own frame: the scale gizmo gets
// the knot's frame (tangent, up, their cross product) and keeps its centre
// on the point through it.
TEST_F(Gizmos, TheScaleGizmoWorksInTheSelectedPointsFrame) {
    CurveSet& set = GetVoxelTool().Curves;
    set.currentCurve = 0;
    const float up[3] = {0, 0, 1}, tangent[3] = {0, 1, 0};
    for (CurveKnot& k : set.curves[0]->Knots)
        if (k.Point() == set.currentPoint)
            for (int i = 0; i < 3; ++i) k.up[i] = up[i], k.tangent[i] = tangent[i];
    TransformGizmoState& g = TransformGizmos;
    CurveFrame = CurveFrameState();
    RunCurvePointGizmo(set, false);
    Frame();
    ASSERT_NE(g.scale, nullptr);
    const comms::cMat4& m = g.scale->objectMatrix;
    const cVec3 rows[3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[4 * r + i], (&rows[r].x)[i], 1e-5f) << r << " " << i;
    ASSERT_NE(g.scale->targetPosition, nullptr);
    const cVec3 local = *g.scale->targetPosition;
    const cVec3 centre{local.x * m[0] + local.y * m[4] + local.z * m[8] + m[12],
                       local.x * m[1] + local.y * m[5] + local.z * m[9] + m[13],
                       local.x * m[2] + local.y * m[6] + local.z * m[10] + m[14]};
    EXPECT_NEAR(centre.x, 1, 1e-4f);
    EXPECT_NEAR(centre.y, 2, 1e-4f);
    EXPECT_NEAR(centre.z, 3, 1e-4f);
}

TEST_F(Gizmos, OneUndoStepPerEngagementAndThePivotFollowsTheMoveGizmo) {
    TransformGizmoState& g = TransformGizmos;
    Frame();
    ASSERT_NE(g.move, nullptr);
    g.move->activeHandle = 1;
    for (int i = 0; i < 3; ++i) {
        CurveFrame.gizmoPosition.x += 1;
        Frame();
        EXPECT_TRUE(g.transformChanged);
        EXPECT_EQ(g.pivot.x, CurveFrame.gizmoPosition.x);
    }
    EXPECT_EQ(Steps(), 1);
    g.move->activeHandle = 0;
    Frame();
    EXPECT_FALSE(g.transformChanged);
    g.move->activeHandle = 1;
    Frame();
    EXPECT_EQ(Steps(), 2);
    // Mode 16 writes none.
    g.move->activeHandle = 0;
    Frame();
    CurrentVoxMode = 16;
    Frame();
    EXPECT_EQ(Steps(), 2);
}

TEST_F(Gizmos, SmallRotationAndScaleChangesAreNotReported) {
    TransformGizmoState& g = TransformGizmos;
    ApplyToWholeCurve = true;
    Frame();
    ASSERT_NE(g.rotate, nullptr);
    struct Case {
        cVec3 rotation, scale;
        bool reported;
    } cases[] = {
        {{0.0005f, 0.0005f, 0.0005f}, {1, 1, 1}, false},
        {{0, 0.002f, 0}, {1, 1, 1}, true},
        {{0, 0, 0}, {1.0005f, 1, 0.9995f}, false},
        {{0, 0, 0}, {1, 1.002f, 1}, true},
    };
    for (const Case& c : cases) {
        g.rotation = g.lastRotation;
        g.rotation.x += c.rotation.x, g.rotation.y += c.rotation.y, g.rotation.z += c.rotation.z;
        CurveFrame.gizmoScale = cVec3(g.lastScale.x * c.scale.x, g.lastScale.y * c.scale.y, g.lastScale.z * c.scale.z);
        Frame();
        EXPECT_EQ(g.transformChanged, c.reported) << c.rotation.y << " " << c.scale.y;
    }
}

// The box handle comes up in the modes it places things in: the transform
// and instance modes, and the merge mode while it merges with the transform
// (the copy that Clone and Cut & clone leave waiting is placed by it), not
// while it merges by the pen; and in a fresh run too, with no transform mode
// chosen before.
TEST_F(ToolSteps, TheBoxHandleShowsInTheModesThatPlaceWithIt) {
    VoxelSculptTool& tool = GetVoxelTool();
    const int mergeMode = MergeMode;
    struct Case {
        int mode, mergeMode;
        bool shown;
    } cases[] = {{31, 1, true}, {31, 0, false}, {21, 0, true}, {22, 1, true}, {33, 1, false}};
    for (const Case& c : cases) {
        TransformGizmos = TransformGizmoState{};
        tool.PlacerScheme.shown = 0;
        CurrentVoxMode = c.mode;
        MergeMode = c.mergeMode;
        tool.UpdateTransformGizmos();
        EXPECT_EQ(tool.PlacerScheme.shown != 0, c.shown) << "mode " << c.mode << ", merge mode " << c.mergeMode;
        // Left for a mode without it, it goes.
        CurrentVoxMode = 0;
        tool.UpdateTransformGizmos();
        EXPECT_EQ(tool.PlacerScheme.shown, 0) << "mode " << c.mode << " left";
    }
    MergeMode = mergeMode;
    tool.PlacerScheme.shown = 0;
}

// The box handle dragged in the merge mode (the step is written as the drag
// begins): Ctrl+Z puts the handle and the transform it gives the waiting
// object back where the drag found them, Ctrl+Y where it left them.
TEST_F(ToolSteps, UndoAndRedoGiveTheMergeModesBoxHandleBackWhereItStood) {
    scene::RegisterUndoMakers();
    VolumeObject* alt = CurrentVolumeAlt;
    CurrentVolumeAlt = volume;
    const int mergeMode = MergeMode;
    CurrentVoxMode = 31;
    MergeMode = 1;
    CubePlacer& box = GetVoxelTool().CHandler.CP;
    auto place = [&](float x, float y, float z, const cVec3& axisX) {
        box.Pos.Set(x, y, z);
        box.AxisX = axisX;
        box.placement[3].SetIdentity();
        box.placement[3][12] = x, box.placement[3][13] = y, box.placement[3][14] = z;
    };
    place(2, 3, 4, {1, 0, 0});
    ASSERT_TRUE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));
    place(2, 13, -4, {0, 0, 1});

    struct Case {
        void (*step)();
        float y, z, axisZ;
    } cases[] = {{&scene::UndoStep, 3, 4, 0}, {&scene::RedoStep, 13, -4, 1}};
    for (const Case& c : cases) {
        c.step();
        EXPECT_EQ(CurrentVoxMode, 31);
        EXPECT_EQ(box.Pos.y, c.y);
        EXPECT_EQ(box.Pos.z, c.z);
        EXPECT_EQ(box.AxisX.z, c.axisZ);
        EXPECT_EQ(box.placement[3][13], c.y);
        EXPECT_EQ(box.placement[3][14], c.z);
    }
    place(0, 0, 0, {1, 0, 0});
    MergeMode = mergeMode;
    CurrentVolumeAlt = alt;
    scene::FreeUndoMakers();
}

// ---- free-form cage fit

class CageFit : public ToolSteps {
protected:
    // A grid of surface-cache vertices over x, y in -10..10 at z = 0, weight
    // w(x, y) each, two triangles per square.
    template <class Weight>
    static void FillCache(VolumeObject* v, Weight w, float dz = 0) {
        auto* cache = new SurfaceCache();
        for (int j = 0; j <= 20; ++j)
            for (int i = 0; i <= 20; ++i) {
                SurfaceCacheVertex vertex;
                vertex.position.Set(float(i - 10), float(j - 10), dz);
                vertex.weight = w(vertex.position);
                cache->vertices.Add(vertex);
            }
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 20; ++i) {
                const int a = j * 21 + i, b = a + 1, c = a + 22, d = a + 21;
                for (int k : {a, b, c, a, c, d}) cache->triangles.Add(k);
            }
        DeleteSurfaceCache(v->surfaceCache);
        v->surfaceCache = cache;
    }
    FreeFormPrim cage;
};

TEST_F(CageFit, FitBoxesTheMarkedVerticesOnTheCountedSide) {
    // Marked where |x| <= 4 and |y| <= 2.
    FillCache(volume, [](const cVec3& p) { return std::fabs(p.x) <= 4 && std::fabs(p.y) <= 2 ? 100 : 0; });
    cage.Fit();
    EXPECT_EQ(Steps(), 1);
    EXPECT_NEAR((cage.CP.Pos - cVec3(0, 0, 0)).Length(), 0, 1e-5f);
    EXPECT_FLOAT_EQ(cage.CP.Side(0), 4);
    EXPECT_FLOAT_EQ(cage.CP.Side(1), 2);
    EXPECT_FLOAT_EQ(cage.CP.Side(2), 0);
    // Symmetry X: only x at or beyond the centre counts.
    paint::SymmetryFlags = 1;
    cage.Fit();
    EXPECT_FLOAT_EQ(cage.CP.Pos.x, 2);
    EXPECT_FLOAT_EQ(cage.CP.Side(0), 2);
    // Nothing marked: the cage stays.
    FillCache(volume, [](const cVec3&) { return 10; });
    cage.Fit();
    EXPECT_FLOAT_EQ(cage.CP.Side(0), 2);
}

TEST_F(CageFit, Fit2TakesTheAxesFromTheGrowthOfTheMarking) {
    // Weights growing along Y (all above 10).
    FillCache(volume, [](const cVec3& p) { return int(20 + 5 * (p.y + 10)); });
    ASSERT_TRUE(cage.Fit2());
    const cVec3 s = cage.CP.Axis(1), p = cage.CP.Axis(2), c = cage.CP.Axis(0);
    EXPECT_NEAR((s - cVec3(0, 1, 0)).Length(), 0, 1e-4f);
    EXPECT_NEAR((p - cVec3(0, 0, 1)).Length(), 0, 1e-4f);  // X x Y
    EXPECT_NEAR((c - cVec3::Cross(p, s)).Length(), 0, 1e-4f);
    EXPECT_FLOAT_EQ(cage.CP.Side(0), 10);
    EXPECT_FLOAT_EQ(cage.CP.Side(1), 10);
    // No marked vertex: false, the frame left reset.
    FillCache(volume, [](const cVec3&) { return 0; });
    cage.CP.Side(0) = 3;
    EXPECT_FALSE(cage.Fit2());
    EXPECT_EQ(cage.CP.Side(0), 50);
    EXPECT_EQ(cage.CP.Axis(1).y, 1);
}

TEST_F(CageFit, UndoingAFitPutsTheCageOfThePlacedShapeBack) {
    scene::RegisterUndoMakers();
    VolumeObject* alt = CurrentVolumeAlt;
    CurrentVolumeAlt = volume;
    auto* shape = new FreeFormPrim();
    auto* point = new Pt3D2();
    point->x = 1.5f, point->z = -2;
    shape->CP.PStore.Add(point);
    CurrentPrimitive.ResetMembers(&CurrentPrimitive);
    CurrentPrimitive.object = shape;
    shape->SetParentRecursive(&CurrentPrimitive);
    shape->CP.SetBox(cVec3(7, 8, 9), cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), 3, 4, 5);
    // Marked where |x| <= 4 and |y| <= 2: the fit boxes that part at the origin.
    FillCache(volume, [](const cVec3& p) { return std::fabs(p.x) <= 4 && std::fabs(p.y) <= 2 ? 100 : 0; });
    shape->Fit();
    ASSERT_EQ(Steps(), 1);
    ASSERT_FLOAT_EQ(shape->CP.Side(0), 4);
    point->x = 9;  // moved after the fit: undo brings the stored point back too
    struct Case {
        void (*step)();
        cVec3 pos;
        float a, b, c, pointX;
    } cases[] = {{&scene::UndoStep, {7, 8, 9}, 3, 4, 5, 1.5f}, {&scene::RedoStep, {0, 0, 0}, 4, 2, 0, 9}};
    for (const Case& c : cases) {
        c.step();
        EXPECT_NEAR((shape->CP.Pos - c.pos).Length(), 0, 1e-5f);
        EXPECT_FLOAT_EQ(shape->CP.Side(0), c.a);
        EXPECT_FLOAT_EQ(shape->CP.Side(1), c.b);
        EXPECT_FLOAT_EQ(shape->CP.Side(2), c.c);
        EXPECT_FLOAT_EQ(shape->CP.PStore[0]->x, c.pointX);
        EXPECT_FLOAT_EQ(shape->CP.PStore[0]->z, -2);
    }
    CurrentPrimitive.ResetMembers(&CurrentPrimitive);
    CurrentVolumeAlt = alt;
    scene::FreeUndoMakers();
}

TEST_F(CageFit, ThroughAllVolumesJoinsTheShownVolumesAndGhostsOnlyWhenAllowed) {
    VolumeObject* second = NewVolume();
    FillCache(volume, [](const cVec3& p) { return p.x >= 8 ? 100 : 0; });
    FillCache(second, [](const cVec3& p) { return p.x <= -6 ? 100 : 0; }, 5);
    VoxTreeBranch* ghost = AddBranch(&VoxLayerTree, second);
    ThroughAllVolumes = true;
    VisibleInstances.Free();
    VoxLayerTree.CollectInstances(VisibleInstances, true, true);
    cage.Fit();
    EXPECT_FLOAT_EQ(cage.CP.Side(0), 10);  // x from -10 to 10
    EXPECT_FLOAT_EQ(cage.CP.Side(2), 2.5f);
    ghost->Ghost = true;
    VisibleInstances.Free();
    VoxLayerTree.CollectInstances(VisibleInstances, true, true);
    cage.ResetFrame();
    cage.Fit();
    EXPECT_FLOAT_EQ(cage.CP.Side(0), 1);  // x 8 .. 10 only
    GhostVolumes = 1;  // "Do_action_no_pick"
    cage.ResetFrame();
    cage.Fit();
    EXPECT_FLOAT_EQ(cage.CP.Side(2), 2.5f);
}

// ---- benchmark path

TEST_F(ToolSteps, TheBenchmarkPathAndItsPen) {
    const cVec3 p0 = BenchmarkPathPoint(0);
    EXPECT_NEAR((p0 - cVec3(200, 40, 0)).Length(), 0, 1e-4f);
    const cVec3 pm = BenchmarkPathPoint(-1);
    EXPECT_NEAR((pm - cVec3(200 * std::cos(0.1f), 40 * std::cos(0.3512765f), -200 * std::sin(0.22f))).Length(), 0,
                1e-3f);
    const cVec3 up = BenchmarkPathUp(0.5f);
    EXPECT_NEAR(up.Length(), 1, 1e-3f);
    const cVec3 tangent = BenchmarkPathPoint(1) - BenchmarkPathPoint(0);
    EXPECT_NEAR(up.Dot(tangent) / tangent.Length(), 0, 1e-3f);
    // The up vector takes the fast inverse square root (bit-pattern guess
    // 0x5F3759DF and one Newton step), worked out here on its own; the exact
    // normalisation is up to about 0.2 percent away from it.
    float largestGap = 0;
    for (const float t : {-0.5f, 0.5f, 3.5f, 17.5f, 40.5f, 99.5f}) {
        const cVec3 tn = BenchmarkPathPoint(t + 0.5f) - BenchmarkPathPoint(t - 0.5f);
        const cVec3 raw = cVec3::Cross(cVec3::Cross(tn, cVec3(0, 1, 0)), tn);
        const float r = raw.x * raw.x + raw.y * raw.y + raw.z * raw.z;
        uint32_t bits;
        std::memcpy(&bits, &r, 4);
        bits = 0x5F3759DFu - (bits >> 1);
        float g;
        std::memcpy(&g, &bits, 4);
        g = g * (1.5f - 0.5f * r * g * g);
        const cVec3 want = raw * g, exact = raw * (1.0f / std::sqrt(r));
        const cVec3 got = BenchmarkPathUp(t);
        EXPECT_NEAR((got - want).Length(), 0, 2e-6f) << "t = " << t;
        largestGap = std::max(largestGap, (want - exact).Length());
    }
    EXPECT_GT(largestGap, 1e-4f);  // the cases tell the two apart
    // A held pen is released by the first step of another kind.
    paint::BasicPenShape held;
    BenchmarkPen = &held;
    VoxelBenchmarkKind = 3;
    BenchmarkBrushPathStep(1);
    EXPECT_EQ(BenchmarkPen, &held);
    VoxelBenchmarkKind = 1;
    BenchmarkBrushPathStep(2);
    EXPECT_EQ(BenchmarkPen, nullptr);
    VoxelBenchmarkKind = 0;
}

}  // namespace
}  // namespace voxel::testing
