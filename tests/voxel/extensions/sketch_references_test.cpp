// The sketch mode's reference commands: the fills take one undo step each,
// and the reset of the sketch goes back in one undo.
#include <gtest/gtest.h>

#include <vector>

#include "paint/pens/reference_painters.h"
#include "paint/transform/still_image.h"
#include "scene/file/undo_store.h"
#include "tests/voxel/handle_view.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {
namespace {

constexpr uint32_t kSketch = 0x11223344u;

class SketchReferences : public testing::HandleView {
protected:
    void SetUp() override {
        HandleView::SetUp();
        for (int slot = 0; slot < 3; ++slot) {
            paint::SetReferencePainterPixels(slot, 4, 4, std::vector<uint32_t>(16, kSketch));
            paint::StillImage& p = paint::SImg()[slot];
            p.SizeX = p.SizeY = p.VisibleSizeX = p.VisibleSizeY = 100;
        }
    }
    void TearDown() override {
        for (int slot = 0; slot < 3; ++slot) {
            paint::SetReferencePainterPixels(slot, 1, 1, std::vector<uint32_t>(1, 0));
            paint::SetStandardPlacement(slot);
        }
        HandleView::TearDown();
    }
    // Every pixel of the slot's picture has the value.
    static bool All(int slot, uint32_t value) {
        int w = 0, h = 0;
        const uint32_t* px = nullptr;
        if (!paint::ReferencePainterPixels(slot, &w, &h, &px)) return false;
        for (int i = 0; i < w * h; ++i)
            if (px[i] != value) return false;
        return true;
    }
};

TEST_F(SketchReferences, AClearedPictureComesBackWithOneUndo) {
    // Looking down -z: the Z picture is the current one.
    const int steps = Steps();
    GetVoxelTool().ClearCurrentRef();
    EXPECT_TRUE(All(2, 0));
    EXPECT_TRUE(All(0, kSketch));
    EXPECT_EQ(Steps(), steps + 1);
    scene::UndoStep();
    EXPECT_TRUE(All(2, kSketch));
}

TEST_F(SketchReferences, TheResetOfTheSketchGoesBackInOneUndo) {
    GetVoxelTool().ClearCurrentRef();  // an earlier step that must stay
    GetVoxelTool().ResetSketch();
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_TRUE(All(slot, 0xFFFFFFFFu)) << slot;
        EXPECT_EQ(paint::SImg()[slot].VisibleSizeX, 256) << slot;
    }
    scene::UndoStep();
    EXPECT_TRUE(All(0, kSketch));
    EXPECT_TRUE(All(1, kSketch));
    EXPECT_TRUE(All(2, 0)) << "the clear before the reset is not taken back with it";
    EXPECT_EQ(paint::SImg()[0].VisibleSizeX, 100);
}

}  // namespace
}  // namespace voxel
