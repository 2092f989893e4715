// Layer operations: the fill to a plane, the direction cut, the combination
// of layers, the wrap's copies and preview, and the space changes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/file/undo_store.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

// The volume's matter at a world point.
bool SolidAt(VolumeObject* v, cVec3 p) {
    v->WorldToVolume(p);
    return v->SampleTrilinear(p.x, p.y, p.z, false) >= 32768.0f;
}

class LayerOps : public testing::VoxelScene {
protected:
    void TearDown() override {
        GetVoxelTool().WrapParams = WrapToolParams();
        GetVoxelTool().SHandler.PivotPt1 = cVec3(0, 0, 0);
        GetVoxelTool().SHandler.PivotPt2 = cVec3(0, 50, 0);
        GizmoFrame = VoxelGizmoFrame();
        CurrentVoxMode = 0;
        testing::VoxelScene::TearDown();
    }
    // A quarter turn in one segment about the z axis through (0, -20, 0):
    // the axis gizmo the wrap mode shows set there, as its panel's fields
    // set it. The transform modes' frame points elsewhere and is not read.
    static WrapToolParams& QuarterWrapBelow() {
        WrapToolParams& w = GetVoxelTool().WrapParams;
        w.WrapType = 0;
        w.StartAngle = 0, w.EndAngle = 90;
        w.WrapSegments = 1;
        GetVoxelTool().SHandler.PivotPt1 = cVec3(0, -20, 0);
        GetVoxelTool().SHandler.PivotPt2 = cVec3(0, -20, 40);
        GizmoFrame.pivot = cVec3(30, 30, 30);
        GizmoFrame.axisZ = cVec3(1, 0, 0);
        return w;
    }
    // A layer holding balls (centre, radius), polygonised.
    VoxTreeBranch* BallLayer(std::initializer_list<std::pair<cVec3, float>> balls, const char* name = "Balls") {
        VoxTreeBranch* b = VoxLayerTree.AddChildVolume(cMat4::Identity, name);
        VolumeObject* v = b->volume;
        testing::FillCells(*v, -6, 5, -6, 5, -6, 5, [&](int32_t x, int32_t y, int32_t z) {
            uint16_t best = 0;
            for (const auto& [c, r] : balls) best = std::max(best, testing::Ball(c.x, c.y, c.z, r)(x, y, z));
            return best;
        });
        CommitVolumeBackups();
        Polygonise(v);
        return b;
    }
    static void Polygonise(VolumeObject* v) {
        std::vector<CellKey> keys;
        ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { keys.push_back({x, y, z}); });
        for (const CellKey& k : keys) v->PolygoniseCell(k.x, k.y, k.z);
    }
};

TEST_F(LayerOps, FillToPlaneMakesTheSurfaceASolidDownToThePlane) {
    VoxTreeBranch* b = BallLayer({{{0, 10, 0}, 8}});
    VolumeObject* v = b->volume;
    // The plane y = -10, the matter above it: the upper half of the ball
    // stands on walls that reach down to the plane.
    v->FillToPlane(cVec3(0, -10, 0), cVec3(0, 1, 0), 1.0f, false);
    EXPECT_EQ(v->surfaceMode, 0);
    EXPECT_EQ(v->vertexIdPool.lastIssued, 0);
    // The layer follows the new lattice: the shape stays in the world.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(b->transform[i], v->volumeToWorld[i], 1e-5f) << i;
    struct Case {
        cVec3 p;
        bool solid;
    } cases[] = {
        {{0, 10, 0}, true},   // the ball
        {{0, 16, 0}, true},   // near its top
        {{0, 0, 0}, true},    // below the ball, above the plane
        {{5, -6, 2}, true},   // inside the walls
        {{0, 20, 0}, false},  // above the ball
        {{0, -14, 0}, false}, // below the plane
        {{12, 0, 0}, false},  // beside the walls
    };
    for (const Case& c : cases) EXPECT_EQ(SolidAt(v, c.p), c.solid) << c.p.x << " " << c.p.y << " " << c.p.z;

    // No direction: nothing changes.
    const cMat4 before = v->volumeToWorld;
    v->FillToPlane(cVec3(0, 0, 0), cVec3(0, 0, 0), 1.0f, false);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(before[i], v->volumeToWorld[i]);
}

// Enter in the bas-relief mode works along the axis gizmo the mode shows:
// the plane through its first pivot, the matter kept on the side of its
// second, whatever the transform modes' frame holds.
TEST_F(LayerOps, ReliefOnEnterFollowsTheShownGizmo) {
    VoxTreeBranch* b = BallLayer({{{0, 0, 0}, 12}});
    VolumeObject* v = b->volume;
    SetCurrentBranch(b, false);
    GetVoxelTool().SelectMode(25, false);
    GetVoxelTool().SHandler.PivotPt1 = cVec3(0, 0, 0);
    GetVoxelTool().SHandler.PivotPt2 = cVec3(40, 0, 0);
    GizmoFrame.pivot = cVec3(0, 0, 0);
    GizmoFrame.axisZ = cVec3(0, 0, 1);
    GetVoxelTool().OnKeyDown(13);
    struct Case {
        cVec3 p;
        bool solid;
    } cases[] = {
        {{6, 0, 0}, true},    // the kept half, on the side of the second pivot
        {{10, 0, 0}, true},
        {{-6, 0, 0}, false},  // the other half is gone
        {{-4, 0, -8}, false},
        {{6, 0, 8}, true},    // the front half across the plane is the frame's side
        {{-6, 0, 8}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(SolidAt(v, c.p), c.solid) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST_F(LayerOps, DirectionCutFillsTheGapAlongTheDirection) {
    // Two balls one above the other: seen along Y the gap between them is
    // an undercut of both.
    VoxTreeBranch* b = BallLayer({{{0, 18, 0}, 9}, {{0, -18, 0}, 9}});
    VolumeObject* v = b->volume;
    ASSERT_FALSE(SolidAt(v, {0, 0, 0}));
    scene::RegisterUndoMakers();
    const int stepsBefore = scene::UndoStore().cursor;
    v->ApplyDirectionCut(cVec3(0, 1, 0));
    v->RefreshSurface(true);
    // Four steps and the marker that groups them.
    EXPECT_EQ(scene::UndoStore().cursor, stepsBefore + 5);
    struct Case {
        cVec3 p;
        bool solid;
    } cases[] = {
        {{0, 0, 0}, true},     // the gap
        {{4, 2, -3}, true},
        {{0, 18, 0}, true},    // the balls stay
        {{0, -18, 0}, true},
        {{0, 30, 0}, false},   // beyond them along the direction
        {{0, -30, 0}, false},
        {{14, 0, 0}, false},   // beside them
    };
    for (const Case& c : cases) EXPECT_EQ(SolidAt(v, c.p), c.solid) << c.p.x << " " << c.p.y << " " << c.p.z;
    // The copy was combined and leaves the tree.
    int live = 0;
    for (int i = 0; i < VoxLayerTree.ChildObjects.Count(); ++i) live += !VoxLayerTree.ChildObjects[i]->removed;
    EXPECT_EQ(live, 1);
    EXPECT_EQ(CurrentVolume, v);
    // One Ctrl+Z brings the gap back.
    scene::UndoStep();
    ASSERT_TRUE(VoxLayerTree.ChildObjects[0]->volume);
    EXPECT_FALSE(SolidAt(VoxLayerTree.ChildObjects[0]->volume, {0, 0, 0}));
    scene::ClearUndoStore();
    scene::FreeUndoMakers();
}

TEST_F(LayerOps, DirectionCutOfAnEmptyLayerChangesNothing) {
    VoxTreeBranch* b = VoxLayerTree.AddChildVolume(cMat4::Identity, "Empty");
    b->volume->ApplyDirectionCut(cVec3(1, 0, 0));
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
    EXPECT_EQ(b->volume->cells.NodesInUse(), 0);
}

TEST_F(LayerOps, CombineIntoKeepsWhatBothHoldAndHandsTheChildrenOver) {
    VoxTreeBranch* target = BallLayer({{{-5, 0, 0}, 10}}, "Target");
    VoxTreeBranch* source = BallLayer({{{5, 0, 0}, 10}}, "Source");
    VoxTreeBranch* child = source->AddChildVolume(cMat4::Identity, "Child");
    ASSERT_TRUE(source->CombineInto(target));
    VolumeObject* v = target->volume;
    EXPECT_TRUE(SolidAt(v, {0, 0, 0}));
    EXPECT_FALSE(SolidAt(v, {-12, 0, 0}));  // the target's alone
    EXPECT_FALSE(SolidAt(v, {12, 0, 0}));   // the source's alone
    EXPECT_TRUE(source->removed);
    ASSERT_EQ(target->ChildObjects.Count(), 1);
    EXPECT_EQ(target->ChildObjects[0], child);
    EXPECT_EQ(child->Level, target->Level + 1);
    EXPECT_EQ(source->ChildObjects.Count(), 0);
    // Not into itself, nor into a surface-mode volume.
    EXPECT_FALSE(target->CombineInto(target));
    child->volume->surfaceMode = 1;
    EXPECT_FALSE(target->CombineInto(child));
}

// A twist without turn: copy i stands i step lengths along the gizmo axis.
void StepAlongZ(WrapToolParams& w, int segments, float length) {
    w.WrapType = 1;
    w.WrapSegments = segments;
    w.TwistAngle = 0;
    w.StepScale = 1;
    w.Origin = cVec3(0, 0, 0);
    w.AxisU = cVec3(1, 0, 0), w.AxisV = cVec3(0, 1, 0), w.AxisW = cVec3(0, 0, 1);
    w.ExtentMin = 0, w.ExtentMax = length;
}

TEST_F(LayerOps, WrapMergesEveryCopyIntoTheVolumeAndItsChildren) {
    VoxTreeBranch* b = BallLayer({{{0, 0, 0}, 6}});
    VoxTreeBranch* child = b->AddChildVolume(cMat4::Identity, "Child");
    testing::FillCells(*child->volume, -2, 1, 1, 4, -2, 1, testing::Ball(0, 20, 0, 4));
    CommitVolumeBackups();
    Polygonise(child->volume);
    WrapToolParams w;
    StepAlongZ(w, 2, 20);
    w.MergeToSeparateInstances = false;
    w.Apply(b->volume);
    EXPECT_TRUE(SolidAt(b->volume, {0, 0, 0}));
    EXPECT_TRUE(SolidAt(b->volume, {0, 0, 20}));
    EXPECT_FALSE(SolidAt(b->volume, {0, 0, 10}));
    // The child takes the parent's copies.
    EXPECT_TRUE(SolidAt(child->volume, {0, 20, 0}));
    EXPECT_TRUE(SolidAt(child->volume, {0, 20, 20}));
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
}

TEST_F(LayerOps, WrapAsInstancesAddsOneLayerPerFurtherCopy) {
    for (const int segments : {1, 3}) {
        Reset();
        VoxTreeBranch* b = BallLayer({{{0, 0, 0}, 6}});
        VolumeObject* v = b->volume;
        WrapToolParams w;
        StepAlongZ(w, segments, 20);
        w.MergeToSeparateInstances = true;
        w.Apply(v);
        // The volume keeps the one ball (in its lattice: which branch owns
        // it, and so its placement, changes as instances are made current).
        EXPECT_GE(v->SampleTrilinear(0, 0, 0, false), 32768.0f) << segments;
        EXPECT_LT(v->SampleTrilinear(0, 0, 20, false), 32768.0f) << segments;
        DynArray<VoxTreeBranch*> shown;
        CollectBranchesOfVolume(&VoxLayerTree, v, shown);
        ASSERT_EQ(shown.Count(), segments);
        // Each copy stands at its place in the world.
        for (int i = 0; i < shown.Count(); ++i) {
            cVec3 centre(0, 0, 0);
            TransformPoint(shown[i]->transform, centre);
            bool found = false;
            for (int k = 0; k < segments; ++k) found |= std::fabs(centre.z - 20.0f * float(k)) < 1e-3f;
            EXPECT_TRUE(found) << segments << " " << centre.z;
        }
    }
}

TEST_F(LayerOps, WrapPreviewBendsFromTheRestPositionsOnceAChangeIsSeen) {
    VoxTreeBranch* b = BallLayer({{{0, 0, 0}, 6}});
    VolumeObject* v = b->volume;
    WrapToolParams& w = QuarterWrapBelow();
    RebuildInstanceCopies(v);
    // The frame: the wrap axis from the gizmo, the side towards the volume.
    EXPECT_NEAR(w.AxisW.z, 1.0f, 1e-6f);
    EXPECT_NEAR(w.AxisU.x, -1.0f, 1e-6f);  // Z x (+Y)
    EXPECT_GT(w.ExtentMax, w.ExtentMin);
    EXPECT_NEAR(w.ExtentMax - w.ExtentMin, 12.0f, 1.5f);
    // Every vertex is the bend of its rest position; the rest stays.
    int checked = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        CellMesh* m = cell->mesh;
        if (!m) return;
        ASSERT_EQ(m->baseVertices.Count(), m->vertices.Count());
        for (int i = 0; i < m->vertices.Count(); ++i, ++checked) {
            const float* r = m->baseVertices[i].position;
            const cVec3 want = w.WrapPoint(r[0], r[1], r[2]);
            EXPECT_NEAR(m->vertices[i].position[0], want.x, 1e-3f);
            EXPECT_NEAR(m->vertices[i].position[1], want.y, 1e-3f);
            EXPECT_NEAR(m->vertices[i].position[2], want.z, 1e-3f);
        }
    });
    EXPECT_GT(checked, 100);
    // Unchanged settings: no new preview; a changed setting: a new one.
    w.ExtentMin = w.ExtentMax = 0;
    RebuildInstanceCopies(v);
    EXPECT_EQ(w.ExtentMax, 0.0f);
    w.EndAngle = 45;
    RebuildInstanceCopies(v);
    EXPECT_GT(w.ExtentMax, w.ExtentMin);
}

// The bend is preview: the step an apply writes holds the surface as it was
// before the wrap, so that its undo does not bring the bend back as data.
TEST_F(LayerOps, UndoOfAnAppliedWrapGivesBackTheUnbentSurface) {
    scene::UndoStore() = scene::UndoStoreState{};
    VoxelUndoSuspended = false;
    scene::RegisterUndoMakers();
    VoxTreeBranch* b = BallLayer({{{0, 0, 0}, 6}});
    VolumeObject* v = b->volume;
    std::vector<float> rest;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh)
            for (int i = 0; i < cell->mesh->vertices.Count(); ++i)
                rest.insert(rest.end(), cell->mesh->vertices[i].position, cell->mesh->vertices[i].position + 3);
    });
    ASSERT_GT(rest.size(), 300u);
    WrapToolParams& w = QuarterWrapBelow();
    CurrentVolume = CurrentVolumeAlt = v;
    RebuildInstanceCopies(v);
    const int before = scene::UndoStore().cursor;
    w.Apply(v);
    ASSERT_EQ(scene::UndoStore().cursor, before + 1);
    scene::UndoStep();
    size_t k = 0;
    int bent = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        for (int i = 0; i < cell->mesh->vertices.Count() && k + 3 <= rest.size(); ++i, k += 3)
            for (int c = 0; c < 3; ++c) bent += std::fabs(cell->mesh->vertices[i].position[c] - rest[k + c]) > 1e-4f;
    });
    EXPECT_EQ(k, rest.size());
    EXPECT_EQ(bent, 0);
    scene::FreeUndoMakers();
    scene::UndoStore() = scene::UndoStoreState{};
    CurrentVolumeAlt = nullptr;
}

TEST_F(LayerOps, LeavingTheWrapWithoutApplyingPutsTheBentVerticesBack) {
    VoxTreeBranch* b = BallLayer({{{0, 0, 0}, 6}});
    VolumeObject* v = b->volume;
    std::vector<float> rest;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh)
            for (int i = 0; i < cell->mesh->vertices.Count(); ++i)
                rest.insert(rest.end(), cell->mesh->vertices[i].position, cell->mesh->vertices[i].position + 3);
    });
    ASSERT_GT(rest.size(), 300u);
    QuarterWrapBelow();
    VolumeObject* before = CurrentVolume;
    CurrentVolume = v;
    GetVoxelTool().SelectMode(23, false);
    RebuildInstanceCopies(v);
    GetVoxelTool().SelectMode(0, false);
    CurrentVolume = before;
    size_t k = 0;
    int bent = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        EXPECT_EQ(cell->mesh->baseVertices.Count(), 0);
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i, k += 3)
            for (int c = 0; c < 3; ++c) bent += cell->mesh->vertices[i].position[c] != rest[k + c];
    });
    EXPECT_EQ(k, rest.size());
    EXPECT_EQ(bent, 0);
}

TEST(SpacePlacements, UniformScaleByModeAndTheGlobalFrame) {
    const cMat4 stretched = cMat4::ScalingXYZ(1, 2, 4) * cMat4::TranslationXYZ(3, 4, 5);
    // A voxel volume takes the shortest axis, a surface the geometric mean.
    EXPECT_NEAR(MatrixScale(NormalizedPlacement(stretched, false, false)), 1.0f, 1e-5f);
    EXPECT_NEAR(MatrixScale(NormalizedPlacement(stretched, false, true)), 2.0f, 1e-5f);
    const cMat4 frame = NormalizedPlacement(cMat4::RotationZ(30) * cMat4::UniformScaling(2), false, false);
    cVec3 y(0, 1, 0), o(0, 0, 0);
    TransformPoint(frame, o);
    TransformPoint(frame, y);
    const cVec3 dir = (y - o) * 0.5f;  // the Y axis keeps its direction
    EXPECT_NEAR(dir.x, -0.5f, 1e-5f);
    EXPECT_NEAR(dir.y, std::sqrt(3.0f) / 2, 1e-5f);
    const cMat4 global = NormalizedPlacement(stretched, true, false);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(global[i], cMat4::Identity[i], 1e-6f) << i;
}

TEST_F(LayerOps, ToGlobalSpaceKeepsTheShapeAndItsInstancesInPlace) {
    VoxTreeBranch* b = BallLayer({{{4, 0, 0}, 6}});
    VolumeObject* v = b->volume;
    const cMat4 turned = cMat4::RotationZ(90) * cMat4::TranslationXYZ(0, 10, 0);
    b->SetBranchTransform(turned);
    v->SetTransform(turned);
    VoxTreeBranch* copy = b->Duplicate(false, nullptr, true, false, cMat4::TranslationXYZ(0, 0, 30), false, false,
                                       false);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(SolidAt(v, {0, 14, 0}));
    b->ToGlobalSpace();
    // The volume's axes are the world's now; the ball stays rotated in place.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(v->volumeToWorld[i], cMat4::Identity[i], 1e-5f) << i;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(b->transform[i], cMat4::Identity[i], 1e-5f) << i;
    EXPECT_TRUE(SolidAt(v, {0, 14, 0}));
    EXPECT_FALSE(SolidAt(v, {4, 0, 0}));
    // The instance still shows its copy 30 units along Z.
    cVec3 p(0, 14, 30);
    TransformPoint(copy->inverse, p);
    EXPECT_GE(v->SampleTrilinear(p.x, p.y, p.z, false), 32768.0f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.y, 14.0f, 1e-3f);
}

}  // namespace
}  // namespace voxel
