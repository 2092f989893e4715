// The pending primitive brought into the voxel tool's primitive list.
#include <gtest/gtest.h>

#include "tests/voxel/voxel_fixture.h"
#include "voxel/primitives/primitives.h"

namespace voxel {
namespace {

class PendingPrimitive : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        Clear();
        PrimitiveList.Add(new BasePrim());
        PrimitiveList.Add(new FreeFormPrim());
    }
    void TearDown() override {
        Clear();
        VoxelScene::TearDown();
    }
    static void Clear() {
        PrimitiveList.ResetMembers(&PrimitiveList);
        CurrentPrimitive.ResetMembers(&CurrentPrimitive);
        CurrentPrimitiveIndex = 0;
        PendingCustomPrimitive.clear();
        LastCustomPrimitive.clear();
    }
    static void Hold(BasePrim* p) {
        CurrentPrimitive.ResetMembers(&CurrentPrimitive);
        CurrentPrimitive.Adopt(p);
    }
};

TEST_F(PendingPrimitive, OutsideThePrimitiveModeTheListTakesIt) {
    BasePrim* first = PrimitiveList[0];
    auto* pending = new FreeFormPrim();
    Hold(pending);
    ApplyPendingPrimitive();
    EXPECT_EQ(CurrentPrimitive.object, nullptr);
    EXPECT_EQ(PrimitiveList[1], pending);
    EXPECT_EQ(PrimitiveList[0], first);
    // A kind the list does not hold is dropped; the list stays as it was.
    Hold(new CubPrim());
    ApplyPendingPrimitive();
    EXPECT_EQ(CurrentPrimitive.object, nullptr);
    ASSERT_EQ(PrimitiveList.Count(), 2);
    EXPECT_EQ(PrimitiveList[1], pending);
}

TEST_F(PendingPrimitive, PrimitiveModeEditsTheCurrentEntryAndTakesUserShapes) {
    CurrentVoxMode = 38;
    PrimitiveList.Add(new CustomFFP());
    auto* pending = new FreeFormPrim();
    pending->CP.Side(0) = 7;
    Hold(pending);
    PendingCustomPrimitive = "ToolsPresets/FreeFormPrimitives/Mine";
    ApplyPendingPrimitive();
    int custom = 0;
    for (int i = 0; i < PrimitiveList.Count(); ++i) custom += dynamic_cast<CustomFFP*>(PrimitiveList[i]) != nullptr;
    EXPECT_EQ(custom, 1);
    auto* listed = dynamic_cast<CustomFFP*>(PrimitiveList[CurrentPrimitiveIndex]);
    ASSERT_NE(listed, nullptr);
    // The one being edited is pending; the list keeps a copy of it.
    auto* edited = dynamic_cast<CustomFFP*>(CurrentPrimitive.object);
    ASSERT_NE(edited, nullptr);
    EXPECT_NE(edited, listed);
    EXPECT_STREQ(edited->ffName.c_str(), "ToolsPresets/FreeFormPrimitives/Mine");
    EXPECT_STREQ(listed->ffName.c_str(), edited->ffName.c_str());
    EXPECT_FLOAT_EQ(edited->CP.Side(0), 7);
    EXPECT_EQ(PrimitiveList[1], pending);  // back in the list
    EXPECT_EQ(LastCustomPrimitive, "ToolsPresets/FreeFormPrimitives/Mine");
    EXPECT_TRUE(PendingCustomPrimitive.empty());
    // Applied again with nothing new: the edited primitive stays pending.
    ApplyPendingPrimitive();
    EXPECT_EQ(CurrentPrimitive.object, edited);
    EXPECT_EQ(PrimitiveList[CurrentPrimitiveIndex], listed);
}

}  // namespace
}  // namespace voxel
