// The free-form primitive records: the members the panel shows, the cage
// globals, the reset buttons, the reaction to member edits and the stored
// form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "ClassEngine/xmlnode.h"
#include "scene/file/undo_store.h"
#include "tests/support/user_data_folder.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/primitives/primitives.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

using comms::cVec3;

// Checks the free-form primitive records from panel to undo store. A mask computed from the
// record's flags decides which members are listed, and the two helpers here collect and search
// those names. Edits are written straight into the placer or the cage globals and take effect when
// OnMemberChanged is called, which clamps values and updates the placement. The remaining tests
// cover the reset buttons, the preset keys, the XML form and the undo step that a reset writes.
std::vector<std::string> Shown(BaseClass& record) {
    std::vector<std::string> names;
    for (int i = 0; i < record.GetMemberCount(); ++i) names.push_back(record.GetMemberName(i));
    return names;
}
// Compares whole names by content, so the "%$" and "$" prefixes of the frame members have to be
// spelled out.
bool Has(const std::vector<std::string>& names, const char* name) {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

class FreeFormRecords : public testing::VoxelScene {
protected:
    // The cage sizes and the smoothing flag are shared by all records, so they go back to 2 and
    // off for the next test.
    void TearDown() override {
        for (int& c : CageResolution) c = 2;
        CustomFFP::SmoothPrimitive = false;
        VoxelScene::TearDown();
    }
};

TEST_F(FreeFormRecords, MemberMaskTable) {
    // Each flag adds its own bit to the base 8: surface 0x20, inner radius 0x10, hidden 0x400,
    // whole shape 0x800, child 0x1000 and surface mode 0x10000. Hidden suppresses the surface mode
    // bit, so both together give 0x408. Frame editing replaces the base with 6, or 3 when the
    // frame is frozen, and drops the surface and inner radius bits, while the last case still adds
    // 0x1000 + 0x800 + 0x400 to 6.
    struct Case {
        const char* what;
        bool child, hidden, whole, surfaceVolume, frameEdit, frozen, surf, inner;
        int mask;
    } cases[] = {
        {"plain", false, false, false, false, false, false, false, false, 8},
        {"surface preset", false, false, false, false, false, false, true, false, 0x28},
        {"inner radius", false, false, false, false, false, false, false, true, 0x18},
        {"whole shape", false, false, true, false, false, false, false, false, 0x808},
        {"restored", false, true, false, false, false, false, false, false, 0x408},
        {"second gizmo", true, false, false, false, false, false, false, false, 0x1008},
        {"surface mode", false, false, false, true, false, false, false, false, 0x10008},
        {"surface mode, restored", false, true, false, true, false, false, false, false, 0x408},
        {"frame edit", false, false, false, false, true, false, true, true, 6},
        {"frame edit, gizmo", false, false, false, false, true, true, false, false, 3},
        {"frame edit, all groups", true, true, true, false, true, false, false, false, 0x1C06},
    };
    VolumeObject* volume = NewVolume();
    // Only its address matters, as a child that is not null; it is declared outside the loop so
    // that it outlives each record pointing to it.
    CubePlacer other;
    for (const Case& c : cases) {
        FreeFormPrim p;
        p.CP.child = c.child ? &other : nullptr;
        p.Hidden = c.hidden;
        p.CP.TransformAsAWhole = c.whole;
        volume->surfaceMode = c.surfaceVolume;
        // Set on every pass, because the volume and the global carry over from one case to the
        // next.
        CurrentVolume = c.surfaceVolume ? volume : nullptr;
        p.frameEdit = c.frameEdit;
        p.CP.frozenFrame = c.frozen;
        p.CP.IsSurf = c.surf;
        p.CP.UseInnerRadius = c.inner;
        EXPECT_EQ(p.GetMemberMask(), c.mask) << c.what;
    }
}

TEST_F(FreeFormRecords, ThePanelShowsTheGroupsOfTheMask) {
    FreeFormPrim p;
    std::vector<std::string> shown = Shown(p);
    for (const char* name : {"TransformAsAWhole", "x", "ResetPrim", "ResetAxis", "ResetPosition", "CP.PStore"})
        EXPECT_TRUE(Has(shown, name)) << name;
    for (const char* name : {"ff_Thickness", "InnerRadius", "DetailsLevel", "Fit", "MoveX", "%$px", "%$sa"})
        EXPECT_FALSE(Has(shown, name)) << name;
    // The list is worked out anew from the flags at each query, so setting a flag shows its group
    // at once without a call to refresh the record.
    p.CP.IsSurf = 1;
    EXPECT_TRUE(Has(Shown(p), "ff_Thickness"));
    p.CP.UseInnerRadius = 1;
    EXPECT_TRUE(Has(Shown(p), "InnerRadius"));
    // The frame dialog without the gizmo: position, axes, size, and the
    // reset buttons of the size row.
    FreeFormPrim frame;
    frame.frameEdit = 1;
    shown = Shown(frame);
    for (const char* name : {"%$px", "$ax", "$cz", "%$sa", "%$sc", "ResetAxis", "ResetSize"})
        EXPECT_TRUE(Has(shown, name)) << name;
    for (const char* name : {"x", "ResetPrim", "LocalSpace", "ResetSpace", "ff_Thickness", "DetailsLevel"})
        EXPECT_FALSE(Has(shown, name)) << name;
    // Freezing the frame changes the mask from 6 to 3. The shared bit keeps the position members,
    // the size members go, and the gizmo members appear.
    frame.CP.frozenFrame = 1;
    shown = Shown(frame);
    for (const char* name : {"%$px", "MoveOnlyGizmo", "LocalSpace", "ResetSpace", "ToLocalCenter"})
        EXPECT_TRUE(Has(shown, name)) << name;
    EXPECT_FALSE(Has(shown, "%$sa"));
    // The detail level only while the current volume is in surface mode.
    VolumeObject* volume = NewVolume();
    volume->surfaceMode = 1;
    CurrentVolume = volume;
    EXPECT_TRUE(Has(Shown(p), "DetailsLevel"));
}

TEST_F(FreeFormRecords, CageGlobalsAreClampedIntoTheShapesCageSize) {
    CustomFFP p;
    // -1 marks an axis whose cage size has not been set yet.
    EXPECT_EQ(p.CP.cageSize[0], -1);
    struct Case {
        int typed, stored;
    } cases[] = {{12, 8}, {7, 7}, {1, 2}, {-5, 2}, {8, 8}};
    // The allowed range is 2 to 8: 12 becomes 8, 1 and -5 become 2, and 7 stays. The clamped value
    // goes back into the global as well as into the placer, so the panel and the shape agree.
    for (const Case& c : cases) {
        CageResolution[0] = c.typed;
        EXPECT_FALSE(p.OnMemberChanged(nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(CageResolution[0], c.stored) << c.typed;
        EXPECT_EQ(p.CP.cageSize[0], c.stored) << c.typed;
    }
    // Axes whose global has not changed keep their size unset.
    EXPECT_EQ(p.CP.cageSize[1], -1);
    EXPECT_EQ(p.CP.cageSize[2], -1);
    // Switching the smoothing on asks for a rebuild and drops the recorded
    // subdivision.
    p.CP.subdivision.Add(new SubdWeights());
    CustomFFP::SmoothPrimitive = true;
    p.OnMemberChanged(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(p.CP.rebuild, 1);
    EXPECT_EQ(p.CP.subdivision.Count(), 0);
    // The record lists the inherited members and the four globals.
    const std::vector<std::string> shown = Shown(p);
    for (const char* name : {"TransformAsAWhole", "SmoothPrimitive", "CageX", "CageY", "CageZ"})
        EXPECT_TRUE(Has(shown, name)) << name;
}

TEST_F(FreeFormRecords, ResetButtonsAndMemberEdits) {
    FreeFormPrim p;
    EXPECT_FLOAT_EQ(p.CP.InnerRadius, 0.8f);
    EXPECT_FLOAT_EQ(p.CP.Thickness, 4.0f);
    // Starts from a box that is moved, turned and unevenly sized, so a reset that touches more
    // than its own group shows up.
    p.CP.SetBox(cVec3(1, 2, 3), cVec3(0, 1, 0), cVec3(-1, 0, 0), cVec3(0, 0, 1), 10, 20, 30);
    // Sets the sides to 50 and asks for a rebuild, while the centre and the turned axes stay as
    // they were.
    p.ResetSize();
    EXPECT_EQ(p.CP.Pos.y, 2);
    EXPECT_EQ(p.CP.AxisX.y, 1);
    EXPECT_EQ(p.CP.SideA, 50);
    EXPECT_EQ(p.CP.SideC, 50);
    EXPECT_EQ(p.CP.rebuild, 1);
    // A size other than the default, to show that resetting the axes and then the position leaves
    // the sides alone.
    p.CP.SideB = 7;
    p.ResetAxis();
    EXPECT_EQ(p.CP.AxisX.x, 1);
    EXPECT_EQ(p.CP.AxisY.y, 1);
    EXPECT_EQ(p.CP.SideB, 7);
    EXPECT_EQ(p.CP.Pos.z, 3);
    p.ResetPosition();
    EXPECT_EQ(p.CP.Pos.x, 0);
    EXPECT_EQ(p.CP.SideB, 7);
    p.ResetSpace();
    p.ToLocalCenter();
    // These two buttons leave a request flag on the record, which is what the test looks at here.
    EXPECT_EQ(p.resetSpaceRequest, 1);
    EXPECT_EQ(p.toLocalCentreRequest, 1);

    // An edit of the stored box: the placer accumulates the turn about the
    // old centre and the move, once.
    FreeFormPrim q;
    q.CP.Pos = cVec3(10, 0, 0);
    q.CP.AxisX = cVec3(0, 1, 0);
    q.CP.AxisY = cVec3(-1, 0, 0);
    EXPECT_TRUE(q.OnMemberChanged(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(q.CP.changed, 1);
    EXPECT_EQ(q.CP.rebuild, 1);
    // The turn comes first, about the old centre at the origin: (1, 0, 0) becomes (0, 1, 0). The
    // move by 10 along x then gives (10, 1, 0). In the other order the result would differ.
    const comms::cVec4 a = q.CP.placement[3].TransformPoint(cVec3(1, 0, 0));
    EXPECT_NEAR(a.x, 10, 1e-5f);
    EXPECT_NEAR(a.y, 1, 1e-5f);
    // Nothing was edited since the last call, so the placement must stay the same; applying the
    // turn and move again would shift the point.
    q.OnMemberChanged(nullptr, nullptr, nullptr, nullptr);
    const comms::cVec4 b = q.CP.placement[3].TransformPoint(cVec3(1, 0, 0));
    EXPECT_NEAR(b.x, 10, 1e-5f);
    EXPECT_NEAR(b.y, 1, 1e-5f);
    // Doubling a side stretches along that axis about the centre.
    q.CP.SideA = 100;
    q.OnMemberChanged(nullptr, nullptr, nullptr, nullptr);
    const comms::cVec4 c = q.CP.placement[3].TransformPoint(cVec3(1, 0, 0));
    EXPECT_NEAR(c.x, 10, 1e-4f);
    EXPECT_NEAR(c.y, 2, 1e-4f);
    // A move-only gizmo moves without accumulating.
    q.CP.MoveOnlyGizmo = 1;
    q.CP.Pos = cVec3(0, 0, 0);
    q.OnMemberChanged(nullptr, nullptr, nullptr, nullptr);
    // The centre went back to the origin, yet the placement still carries the point to x = 10.
    EXPECT_NEAR(q.CP.placement[3].TransformPoint(cVec3(1, 0, 0)).x, 10, 1e-4f);
}

TEST_F(FreeFormRecords, KeysGroupsAndSameShape) {
    FreeFormPrim a, b;
    a.ffName.Set("Head");
    b.ffName.Set("Head");
    a.ffSubName.Set("Ear");
    b.ffSubName.Set("Nose");
    comms::cStr key;
    a.GetPresetKey(key);
    // The main key puts "ff" before the name, while the sub key is the plain sub name.
    EXPECT_STREQ(key.c_str(), "ffHead");
    a.GetPresetSubKey(key);
    EXPECT_STREQ(key.c_str(), "Ear");
    // Equal names are not enough: the sub names must match too, and a record of another type is
    // never the same shape.
    EXPECT_FALSE(a.IsSameShape(b));
    b.ffSubName.Set("Ear");
    EXPECT_TRUE(a.IsSameShape(b));
    BasePrim plain;
    EXPECT_FALSE(a.IsSameShape(plain));
    EXPECT_STREQ(a.GetGroupName(), "FreeForm");
    a.CP.IsSurf = 1;
    EXPECT_STREQ(a.GetGroupName(), "Surfaces");
    EXPECT_FALSE(a.HasNoButton());
    a.SubIndex = 2;
    EXPECT_TRUE(a.HasNoButton());
    EXPECT_EQ(a.GetPlacer(), &a.CP);
    // The base record has no placer, so code that handles primitives in general must expect null
    // here.
    EXPECT_EQ(plain.GetPlacer(), nullptr);
}

TEST_F(FreeFormRecords, StoredFormKeepsTheNamesTheBoxAndThePoints) {
    FreeFormPrim p;
    p.ffName.Set("Torso");
    p.CP.Pos = cVec3(4, 5, 6);
    p.CP.IsSurf = 1;
    auto* point = new Pt3D2();
    point->x = 1.5f;
    point->z = -2;
    p.CP.PStore.Add(point);
    XmlNode tree;
    p.SaveToXml(&tree, &p, nullptr);
    // A fresh record, so the values compared below can only come from its defaults or the stored
    // tree, not from p.
    FreeFormPrim back;
    ErrorCollector errors;
    back.LoadFromXml(&tree, &back, &errors, nullptr);
    EXPECT_STREQ(back.ffName.c_str(), "Torso");
    EXPECT_EQ(back.CP.Pos.z, 6);
    EXPECT_EQ(back.CP.IsSurf, 1);
    ASSERT_EQ(back.CP.PStore.Count(), 1);
    EXPECT_EQ(back.CP.PStore[0]->x, 1.5f);
    EXPECT_EQ(back.CP.PStore[0]->z, -2);
}

TEST_F(FreeFormRecords, ResetButtonsWriteAPrimitiveStepThatUndoes) {
    // Declared first so that it is destroyed last, after the steps kept in this folder have been
    // cleared.
    testing_support::TempUserDataFolder data;
    // Makers must be registered before a step is undone, and they are freed at the end of the
    // test.
    scene::RegisterUndoMakers();
    auto* shape = new FreeFormPrim();
    shape->ffName.Set("Hand");
    shape->CP.Pos = cVec3(1, 2, 3);
    CurrentPrimitive.ResetMembers(&CurrentPrimitive);
    CurrentPrimitive.object = shape;
    shape->SetParentRecursive(&CurrentPrimitive);
    // Outside the primitives mode no step is written.
    CurrentVoxMode = 0;
    shape->ResetPosition();
    EXPECT_EQ(scene::UndoStore().cursor, 0);
    // The reset above moved the shape even though it wrote no step, so the position is set again
    // before the recorded one.
    shape->CP.Pos = cVec3(1, 2, 3);
    CurrentVoxMode = 38;
    shape->ResetPosition();
    ASSERT_EQ(scene::UndoStore().cursor, 1);
    EXPECT_EQ(shape->CP.Pos.x, 0);
    {
        // The block ends the reader's life before UndoStep works with the same step. The file
        // starts with the tag, followed by 8192 plus the primitive's index.
        FILE_ReadBinStream f(scene::UndoStepFileName(0).c_str());
        EXPECT_EQ(f.ReadDWORD(), MakeFourCC("VPRM"));
        EXPECT_EQ(f.ReadDWORD(), 8192u + uint32_t(CurrentPrimitiveIndex));
    }
    scene::UndoStep();
    // Read again from CurrentPrimitive instead of using shape, because the undo loads the stored
    // primitive into that holder.
    auto* back = dynamic_cast<FreeFormPrim*>(CurrentPrimitive.object);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->ffName.c_str(), "Hand");
    EXPECT_EQ(back->CP.Pos.x, 1);
    EXPECT_EQ(back->CP.Pos.z, 3);
    // The restored record is marked as changed, as it is after an edit in the panel.
    EXPECT_EQ(back->CP.changed, 1);

    // A step whose text runs past its end is refused.
    MemoryBinStream bad;
    // Apply gets the stream after the tag: first 8192 for index 0, then the text length. The
    // length claims 1000 bytes but only 4 follow, so it has to be checked before the current
    // primitive is replaced.
    bad.WriteDWORD(8192);
    bad.WriteDWORD(1000);
    bad.Write("<x/>", 4);
    back->CP.Pos.x = 9;
    std::unique_ptr<scene::BasicUndoMaker> maker(NewVoxPrimUndo());
    maker->Apply(bad);
    EXPECT_EQ(CurrentPrimitive.object, back);
    // The 9 was set just before Apply, so finding it unchanged shows that the refused step did not
    // alter the existing object either.
    EXPECT_EQ(back->CP.Pos.x, 9);
    CurrentPrimitive.ResetMembers(&CurrentPrimitive);
    // The store and the makers are program-wide, so the steps are cleared and the makers freed
    // before the next test.
    scene::ClearUndoStore();
    scene::FreeUndoMakers();
}

}  // namespace
}  // namespace voxel
