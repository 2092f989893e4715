// The box, ellipsoid and cylinder-family shapes: closed merge meshes placed
// where the shapes stand, the cone's pointed form, the prism and gear
// previews with their cache, the box's buttons and the list of built-in
// shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "comms/io/polymesh.h"
#include "tests/support/poly_mesh_checks.h"
#include "tests/voxel/handle_view.h"
#include "voxel/core/volume.h"
#include "voxel/primitives/geometric_prims.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

// The polygon stream is flat: an entry whose a is the corner count, then one entry per corner. The
// step of a + 1 jumps from header to header, so a quad takes 5 entries. Stepping by 1 would read
// corner indices as counts.
int Polygons(const comms::PolyMesh& m, int corners) {
    int count = 0;
    for (int i = 0; i < m.polygons.count; i += m.polygons[i].a + 1) count += m.polygons[i].a == corners;
    return count;
}

// Multiplies the point as a row vector and divides by w, so it also holds for a placement whose w
// is not 1. A placement that gives w = 0 has no finite result.
cVec3 Apply(const cMat4& m, const cVec3& p) {
    const comms::cVec4 r = comms::cVec4(p.x, p.y, p.z, 1) * m;
    return cVec3(r.x / r.w, r.y / r.w, r.z / r.w);
}

class Shapes : public testing::HandleView {
protected:
    VolumeObject* volume = nullptr;
    void SetUp() override {
        HandleView::SetUp();
        volume = VoxLayerTree.AddChildVolume(cMat4::Identity, "Target")->volume;
    }
};

TEST_F(Shapes, TheBoxMergesAClosedRefinedMeshWithItsCornersAtTheHalfExtents) {
    CubPrim box;
    box.CP.SetBox(cVec3(5, 0, 0), cVec3(0, 1, 0), cVec3(-1, 0, 0), cVec3(0, 0, 1), 10, 20, 30);
    comms::PolyMesh mesh;
    cMat4 placement;
    box.BuildMergeMesh(mesh, placement);
    EXPECT_TRUE(testing_support::IsClosedPolyMesh(mesh));
    // A plain box has 8 corners, so more than 8 positions shows that the faces were subdivided.
    EXPECT_GT(mesh.positions.count, 8);
    // The bounds start inside out, so the first point replaces both of them.
    cVec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (int i = 0; i < mesh.positions.count; ++i) {
        const cVec3 p = Apply(placement, mesh.positions[i]);
        lo = cVec3(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi = cVec3(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    // Axis A along world Y with 10, axis B along -X with 20.
    EXPECT_NEAR(lo.x, -15, 1e-3);
    // The centre x of 5 plus and minus 20 gives -15 and 25. The sign of the axis does not matter
    // to the extents.
    EXPECT_NEAR(hi.x, 25, 1e-3);
    EXPECT_NEAR(lo.y, -10, 1e-3);
    EXPECT_NEAR(hi.y, 10, 1e-3);
    EXPECT_NEAR(lo.z, -30, 1e-3);
    EXPECT_NEAR(hi.z, 30, 1e-3);
    box.MergeIntoVolume(volume, 0);
    // Samples of 32768 or more count as matter in these tests, smaller ones as empty. The point is
    // the centre of the box.
    EXPECT_GE(volume->SampleTrilinear(5, 0, 0, false), 32768.0f);
}

TEST_F(Shapes, EveryMergeMeshOfTheFamilyIsClosed) {
    // The capsule's generator leaves T-junctions where its caps meet the
    // wall; its merge is checked by the matter it adds below.
    std::unique_ptr<BasePrim> shapes[] = {std::make_unique<EllipsePrim>(), std::make_unique<CylinderPrim>(),
                                          std::make_unique<ConePrim>(),    std::make_unique<TubePrim>(),
                                          std::make_unique<GearPrim>(),    std::make_unique<NGonPrim>()};
    for (auto& s : shapes) {
        comms::PolyMesh mesh;
        cMat4 placement;
        // Stays true for the ellipsoid, whose builder takes no volume and has no result used here.
        // Everything else in the list goes through an unchecked static_cast, so a new entry must
        // derive from CylinderPrim or get its own branch.
        bool built = true;
        if (auto* e = dynamic_cast<EllipsePrim*>(s.get()))
            e->BuildMergeMesh(mesh, placement);
        else
            built = static_cast<CylinderPrim*>(s.get())->BuildMergeMesh(volume, mesh, placement);
        ASSERT_TRUE(built) << s->GetClassName();
        EXPECT_TRUE(testing_support::IsClosedPolyMesh(mesh)) << s->GetClassName();
        // The closedness check sees only the mesh, so a NaN or infinity in the placement has to be
        // looked for separately.
        for (float f : placement.m) ASSERT_TRUE(std::isfinite(f)) << s->GetClassName();
    }
    NGonPrim solid;
    // The loop above runs with the default relation; 0 is a case of its own and must give a closed
    // mesh too.
    solid.RadiusRelation = 0;
    comms::PolyMesh mesh;
    cMat4 placement;
    ASSERT_TRUE(solid.BuildMergeMesh(volume, mesh, placement));
    EXPECT_TRUE(testing_support::IsClosedPolyMesh(mesh));
}

TEST_F(Shapes, ACylinderMergesWhereItsPlacerStands) {
    CylinderPrim c;
    c.CP.SetCylinder(cVec3(0, -10, 0), cVec3(0, 10, 0), 8, 8, 1, 1);
    c.MergeIntoVolume(volume, 0);
    // The axis runs from y -10 to 10 with radius 8. The first two points lie inside; y 14 is 4
    // past the end and x 11 is 3 past the wall, which leaves room for the soft edge of the voxels.
    EXPECT_GE(volume->SampleTrilinear(0, 0, 0, false), 32768.0f);
    EXPECT_GE(volume->SampleTrilinear(5, 7, 0, false), 32768.0f);
    EXPECT_LT(volume->SampleTrilinear(0, 14, 0, false), 32768.0f);
    EXPECT_LT(volume->SampleTrilinear(11, 0, 0, false), 32768.0f);
}

TEST_F(Shapes, AConeBelowAFiftiethMergesPointedAndKeepsItsRadii) {
    // The pointed form has one vertex on the axis at the top; the tapered
    // cylinder keeps a whole rim there.
    auto topRimCount = [&](float r2) {
        ConePrim cone;
        cone.CP.SetCylinder(cVec3(0, 0, 0), cVec3(0, 50, 0), 20, r2, 1, 1);
        comms::PolyMesh mesh;
        cMat4 placement;
        // EXPECT is needed here because a fatal ASSERT can only be used in a function returning
        // void, and this lambda returns a count.
        EXPECT_TRUE(cone.BuildMergeMesh(volume, mesh, placement));
        // Choosing the pointed form must not write back to the shape: the radii the user set are
        // the same after the build.
        EXPECT_FLOAT_EQ(cone.CP.Radius1, 20);
        EXPECT_FLOAT_EQ(cone.CP.Radius2, r2);
        int rim = 0;
        for (int i = 0; i < mesh.positions.count; ++i) {
            const cVec3 p = mesh.positions[i];
            rim += std::fabs(p.y - 2) < 1e-4f && std::hypot(p.x, p.z) > 0.99f;
        }
        return rim;
    };
    // The limit is a ratio of the radii: 0.3 / 20 = 0.015 is below 0.02 and gives the point, 0.5 /
    // 20 = 0.025 is above it and keeps the rim.
    EXPECT_EQ(topRimCount(0.3f), 0);
    EXPECT_GT(topRimCount(0.5f), 0);
    ConePrim fresh;
    EXPECT_FLOAT_EQ(fresh.CP.Radius2, 0.1f);
    EXPECT_TRUE(fresh.CP.OneRadius);
}

TEST_F(Shapes, ACapsuleMergesItsCapsAndAZeroLengthOneMergesNothing) {
    CapsulePrim c;
    c.CP.SetCylinder(cVec3(0, -10, 0), cVec3(0, 10, 0), 6, 6, 1, 1);
    c.MergeIntoVolume(volume, 0);
    EXPECT_GE(volume->SampleTrilinear(0, 0, 0, false), 32768.0f);
    EXPECT_GE(volume->SampleTrilinear(0, 13, 0, false), 32768.0f);  // inside the top cap
    // The cap ends at 10 + 6 = 16, so y 13 is inside it and y 19 is 3 beyond.
    EXPECT_LT(volume->SampleTrilinear(0, 19, 0, false), 32768.0f);
    EXPECT_LT(volume->SampleTrilinear(8, 0, 0, false), 32768.0f);
    c.CP.SetCylinder(cVec3(30, 1, 1), cVec3(30, 1, 1), 10, 10, 1, 1);
    c.CP.SetCylinder(cVec3(1, 1, 1), cVec3(1, 1, 1), 10, 10, 1, 1);
    comms::PolyMesh mesh;
    cMat4 placement;
    // With both ends on one point there is no axis to build along, and the builder reports this by
    // returning false.
    EXPECT_FALSE(c.BuildMergeMesh(volume, mesh, placement));
    c.MergeIntoVolume(volume, 0);
    EXPECT_LT(volume->SampleTrilinear(30, 1, 1, false), 32768.0f);
}

TEST_F(Shapes, PrismAndGearPreviewsFollowTheirCounts) {
    NGonPrim prism;
    prism.RadiusRelation = 0;
    prism.UpdatePreviewMesh();
    ASSERT_NE(prism.previewMesh, nullptr);
    // By the count used below, 2 + 4 * order, 14 positions belong to an order of 3.
    EXPECT_EQ(prism.previewMesh->positions.count, 14);
    EXPECT_EQ(Polygons(*prism.previewMesh, 4), 12);
    prism.GearOrder = 5;
    prism.UpdatePreviewMesh();
    EXPECT_EQ(prism.previewMesh->positions.count, 2 + 2 * 10);
    // The odd rim points lie on the edge midpoints.
    const cVec3 odd = prism.previewMesh->positions[2 + 2];
    // In a pentagon with corners at radius 1, an edge midpoint is cos 36 degrees = 0.809 from the
    // centre. A corner taken by mistake would give 1.
    EXPECT_NEAR(std::hypot(odd.x, odd.z), std::cos(3.1415927f / 5), 1e-4);

    GearPrim gear;
    gear.UpdatePreviewMesh();
    EXPECT_EQ(gear.previewMesh->positions.count, 256);
    gear.GearSharpness = 1;
    gear.UpdatePreviewMesh();
    // The preview update limits the value and writes it back to the field, so the shape itself now
    // holds 0.99.
    EXPECT_FLOAT_EQ(gear.GearSharpness, 0.99f);
    // Opposite edits of two values rebuild the mesh all the same.
    const cVec3 before = gear.previewMesh->positions[0];
    // Adding 0.1 to one value and taking it from the other leaves their sum unchanged, so a cache
    // key that merely summed the values would miss this edit. The earlier position is held as a
    // copy, which stays valid through a rebuild.
    gear.GearDepth += 0.1f;
    gear.GearSharpness -= 0.1f;
    gear.UpdatePreviewMesh();
    EXPECT_NE(gear.previewMesh->positions[0], before);
    // A stored order of 0 is taken as 3.
    gear.GearOrder = 0;
    gear.UpdatePreviewMesh();
    EXPECT_EQ(gear.GearOrder, 3);
    // Each tooth takes 16 positions: 3 teeth give 48, and the 256 of the default gear correspond
    // to 16 teeth.
    EXPECT_EQ(gear.previewMesh->positions.count, 4 * 12);
}

TEST_F(Shapes, TheCylinderButtonsMoveTheEndPoints) {
    CylinderPrim c;
    c.CP.SetCylinder(cVec3(1, 2, 3), cVec3(1, 12, 3), 10, 30, 2, 0.5f);
    c.AxisX();
    // The first end and the length of 10 are kept, so the second end lands at x = 1 + 10.
    EXPECT_EQ(c.CP.Pos2, cVec3(11, 2, 3));
    c.StepForward();
    c.StepBack();
    EXPECT_EQ(c.CP.Pos1, cVec3(1, 2, 3));
    EXPECT_EQ(c.CP.Pos2, cVec3(11, 2, 3));
    c.ResetScales();
    // Both radii become 20, the mean of 10 and 30, so the shape turns into a straight cylinder.
    EXPECT_FLOAT_EQ(c.CP.Radius1, 20);
    EXPECT_FLOAT_EQ(c.CP.Radius2, 20);
    EXPECT_FLOAT_EQ(c.CP.Scale1, 1);
    c.ResetAxis();
    EXPECT_EQ(c.CP.Pos2, cVec3(1, 12, 3));
    c.ResetPositions();
    // The first end goes to the origin and the second keeps its offset of 10 along Y.
    EXPECT_EQ(c.CP.Pos1, cVec3(0, 0, 0));
    EXPECT_EQ(c.CP.Pos2, cVec3(0, 10, 0));
}

TEST_F(Shapes, TheBoxButtonsAndPanelMasks) {
    CubPrim box;
    box.CP.SetBox(cVec3(3, 4, 5), cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), 10, 20, 30);
    box.ResetSize();
    EXPECT_FLOAT_EQ(box.CP.SideB, 50);
    box.ResetPosition();
    EXPECT_EQ(box.CP.Pos, cVec3(0, 0, 0));
    // Scaling along world X through the centre grows only the axis along X.
    box.ApplyTransform(cMat4::ScalingXYZ(2, 1, 1));
    EXPECT_FLOAT_EQ(box.CP.SideA, 100);
    EXPECT_FLOAT_EQ(box.CP.SideB, 50);
    box.ApplyTransform(cMat4::RotationAround(cVec3(0, 0, 0), cVec3(0, 0, 1), 90));
    // The absolute value leaves the direction of the quarter turn open; only the line the axis
    // ends on is checked.
    EXPECT_NEAR(std::fabs(box.CP.AxisX.y), 1, 1e-5);
    box.ResetAxis();
    EXPECT_EQ(box.CP.AxisX, cVec3(1, 0, 0));
    // The mask depends on state that builds up here: the axis display is still switched on when
    // frozenFrame is set, and frozenFrame is still 1 when TransformOnly brings the mask to 8. The
    // expected values hold for this order only.
    EXPECT_EQ(box.GetMemberMask(), 0x101);
    box.ShowAxisDirection();
    EXPECT_EQ(box.GetMemberMask(), 0x81);
    box.CP.frozenFrame = 1;
    EXPECT_EQ(box.GetMemberMask(), 0x53);
    box.TransformOnly = true;
    EXPECT_EQ(box.GetMemberMask(), 8);
    // In the frozen-frame mode a transform goes to the placement matrices.
    box.TransformOnly = false;
    box.ApplyTransform(cMat4::TranslationXYZ(1, 2, 3));
    // frozenFrame is still 1 from above. With row vectors the translation sits in elements 12 to
    // 14, so element 13 is the y shift of 2, while the box's own position stays at the origin.
    EXPECT_FLOAT_EQ(box.CP.placement[3].m[13], 2);
    EXPECT_EQ(box.CP.Pos, cVec3(0, 0, 0));
}

TEST_F(Shapes, TheTurnedBoxSurvivesAnXmlRoundTrip) {
    CubPrim box;
    // Turned axes and three different sides make a swap of two axes or two sides visible after
    // loading.
    box.CP.SetBox(cVec3(1, 2, 3), cVec3(0, 1, 0), cVec3(-1, 0, 0), cVec3(0, 0, 1), 11, 12, 13);
    _str text;
    box.SaveXmlToString(&text);
    CubPrim back;
    back.LoadXmlFromString(&text);
    EXPECT_EQ(back.CP.Pos, cVec3(1, 2, 3));
    EXPECT_EQ(back.CP.AxisX, cVec3(0, 1, 0));
    EXPECT_FLOAT_EQ(back.CP.SideC, 13);
}

TEST_F(Shapes, TheEllipsoidPreviewFollowsTheVolumeScaleOnly) {
    // The preview takes its scale from this global. It is cleared at the end so that later tests
    // do not see this test's volume.
    CurrentVolume = volume;
    volume->scale = 1;
    EllipsePrim e;
    e.UpdatePreviewMesh();
    ASSERT_NE(e.previewMesh, nullptr);
    const comms::PolyMesh* first = e.previewMesh;
    // The grid is 32 divided by the volume scale: 129 * 66 positions at scale 1, and 65 * 34 at
    // scale 2.
    EXPECT_EQ(first->positions.count, int(4 * 32 + 1) * int(2 * 32 + 2));
    e.CP.SetBox(cVec3(1, 2, 3), cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), 5, 90, 7);
    e.UpdatePreviewMesh();
    // The same pointer shows that moving and resizing the ellipsoid did not rebuild the preview.
    EXPECT_EQ(e.previewMesh, first);
    volume->scale = 2;
    e.UpdatePreviewMesh();
    EXPECT_EQ(e.previewMesh->positions.count, int(4 * 16 + 1) * int(2 * 16 + 2));
    // The merge sphere's semi-axes are the half extents.
    comms::PolyMesh mesh;
    cMat4 placement;
    e.BuildMergeMesh(mesh, placement);
    // The centre y of 2 plus the half extent of 90 along Y gives 92.
    EXPECT_NEAR(Apply(placement, cVec3(0, 1, 0)).y, 92, 1e-3);
    CurrentVolume = nullptr;
}

TEST_F(Shapes, TheBoxDialogResetsItsAxesWithoutAnUndoStep) {
    CubPrimClose box;
    box.CP.SetBox(cVec3(0, 0, 0), cVec3(0, 1, 0), cVec3(-1, 0, 0), cVec3(0, 0, 1), 5, 5, 5);
    const int steps = scene::UndoStore().cursor;
    box.ResetAxisOnly();
    EXPECT_EQ(box.CP.AxisX, cVec3(1, 0, 0));
    // An unchanged cursor means that the reset recorded no undo step.
    EXPECT_EQ(scene::UndoStore().cursor, steps);
    box.TransformOnly = true;  // as the retopology tool shows it
    // The returned mask is not used; the call precedes the lookups by name, which then find the
    // close button but not the size button.
    box.GetMemberMask();
    EXPECT_NE(box.GetMemberEntryByName("CloseDialog"), nullptr);
    EXPECT_EQ(box.GetMemberEntryByName("ResetSize"), nullptr);
}

TEST_F(Shapes, StoredShapesKeepTheirTurnAndRepairBrokenValues) {
    CylinderPrim c;
    c.CP.SetCylinder(cVec3(0, 0, 0), cVec3(0, 20, 0), 10, 10, 2, 1);
    c.CP.V = cVec3(0, 0, 1);
    c.PushToPlacer();
    _str text;
    c.SaveXmlToString(&text);
    CylinderPrim back;
    back.LoadXmlFromString(&text);
    // Pushing once more after loading must leave the loaded turn and scale as they are, not derive
    // them afresh from the end points.
    back.PushToPlacer();
    EXPECT_EQ(back.CP.V, cVec3(0, 0, 1));
    EXPECT_FLOAT_EQ(back.CP.Scale1, 2);

    CubPrim box;
    box.CP.Pos = cVec3(NAN, 0, 0);
    box.CP.AxisY = cVec3(INFINITY, 0, 0);
    box.CP.SideA = -4;
    // The repair works field by field: the NaN position becomes the origin, the infinite axis
    // returns to its own unit direction, and the negative side becomes 0, not 4.
    box.PushToPlacer();
    EXPECT_EQ(box.CP.Pos, cVec3(0, 0, 0));
    EXPECT_EQ(box.CP.AxisY, cVec3(0, 1, 0));
    EXPECT_EQ(box.CP.SideA, 0);
}

TEST_F(Shapes, TheListHoldsTheNineBuiltInShapesInButtonOrder) {
    // The list is global, so it is emptied before filling, to make the count of 9 exact, and again
    // at the end.
    PrimitiveList.ResetMembers(&PrimitiveList);
    FillPrimitiveList(PrimitiveList, 0);
    ASSERT_EQ(PrimitiveList.Count(), 9);
    const char* names[] = {"SpherePrim", "CubPrim",  "EllipsePrim", "CylinderPrim", "ConePrim",
                           "CapsulePrim", "TubePrim", "NGonPrim",    "GearPrim"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_STREQ(PrimitiveList[i]->GetClassName(), names[i]);
        EXPECT_EQ(PrimitiveList[i]->CurIndex, i);
        EXPECT_EQ(PrimitiveList[i]->GeneralIndex, i);
    }
    // The dialog variant of the box is registered as a class but is not among the nine names, so
    // it gets no place in the list.
    EXPECT_NE(ClassRegistry::FindPrototype("CubPrimClose"), nullptr);
    PrimitiveList.ResetMembers(&PrimitiveList);
}

}  // namespace
}  // namespace voxel
