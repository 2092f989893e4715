// The clone tool's source transforms and member mask, and the smudge drag.

#include <gtest/gtest.h>

#include <vector>

#include "app/startup/app_main.h"

#include "paint/tools/clone_tool.h"
#include "paint/tools/smudge_tool.h"
#include "paint/strokes/stroke_state.h"
#include "tests/support/modal_answers.h"

namespace {

using comms::cVec2;
using paint::CloneTool;

class CloneTransforms : public ::testing::Test {
protected:
    void TearDown() override {
        CloneTool::CloneType = 0;
        CloneTool::Dx = 0, CloneTool::Dy = -5000, CloneTool::SymmCx = 0, CloneTool::SymmCy = 0;
        CloneTool::NumSectors = 4;
        CloneTool::CCW = true;
        CloneTool::MirrorNormal = cVec2(1, 0);
    }
    static void ExpectAt(const cVec2& p, float x, float y) {
        const cVec2 q = paint::CloneTransform(p);
        EXPECT_NEAR(q.x, x, 1e-3f);
        EXPECT_NEAR(q.y, y, 1e-3f);
    }
};

TEST_F(CloneTransforms, EveryTypeMapsThePointerToItsSource) {
    // The start settings clone from far away: nothing until a source is picked.
    ExpectAt(cVec2(10, 20), 10, -4980);
    // Ctrl-click at (50, 50), then a stroke 100 pixels to the right.
    paint::SetCloneSource(50, 50);
    paint::SetCloneReference(150, 50);
    EXPECT_EQ(CloneTool::Dx, -100.0f);
    EXPECT_EQ(CloneTool::Dy, 0.0f);
    ExpectAt(cVec2(150, 50), 50, 50);

    // Mirror: a reference at the centre gives a zero normal, which maps
    // every point onto itself.
    CloneTool::CloneType = 1;
    paint::SetCloneSource(100, 100);
    paint::SetCloneReference(100, 100);
    cVec2 n;
    ASSERT_TRUE(paint::GetMirrorNormal(n));
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    ExpectAt(cVec2(130, 90), 130, 90);
    // A reference to the right: the line through the centre is vertical.
    paint::SetCloneReference(110, 100);
    ExpectAt(cVec2(120, 100), 80, 100);

    CloneTool::CloneType = 2;  // inversion through the centre
    ExpectAt(cVec2(100, 100), 100, 100);
    ExpectAt(cVec2(110, 100), 90, 100);

    CloneTool::CloneType = 3;  // four sectors
    ExpectAt(cVec2(110, 100), 100, 110);
    CloneTool::CCW = false;
    ExpectAt(cVec2(110, 100), 100, 90);

    EXPECT_FALSE(paint::GetMirrorNormal(n));
    cVec2 c;
    EXPECT_TRUE(paint::GetCloneCentre(c));
    EXPECT_EQ(paint::GetCloneTool().GetMemberMask(), 0x01 | 0x10 | 0x20 | 0x40);
    CloneTool::CloneType = 0;
    EXPECT_FALSE(paint::GetCloneCentre(c));
    EXPECT_EQ(paint::GetCloneTool().GetMemberMask(), 0x01 | 0x08 | 0x40);
}

// The hint's Ctrl-click, frame by frame as the program sees it, then a
// stroke elsewhere: the stroke clones from where the click was. The click's
// own press (whose release frame counts as pen down, Ctrl already let go)
// neither paints nor ends picking.
TEST_F(CloneTransforms, ACtrlClickThenAStrokeElsewhereClonesFromTheClick) {
    struct Frame {
        bool ctrl, down;
        float x, y;
        bool paints;
    };
    // Ctrl let go in the button's release frame; Ctrl let go first and the
    // button held two more frames.
    const std::vector<std::vector<Frame>> ways = {
        {{true, true, 50, 50, true}, {false, true, 50, 50, false}},
        {{true, true, 50, 50, true}, {false, true, 50, 50, false}, {false, true, 51, 50, false}},
    };
    for (const std::vector<Frame>& click : ways) {
        CloneTool::Picking = CloneTool::PickPress = false;
        CloneTool::Dx = 0, CloneTool::Dy = -5000;
        std::vector<Frame> frames = click;
        frames.push_back({false, false, 100, 80, true});  // the pointer on its way, no button
        frames.push_back({false, true, 150, 50, true});   // the stroke 100 pixels to the right
        frames.push_back({false, true, 170, 50, true});
        for (size_t i = 0; i < frames.size(); ++i) {
            const Frame& f = frames[i];
            EXPECT_EQ(paint::ClonePickFrame(f.ctrl, f.down, cVec2(f.x, f.y)), f.paints) << click.size() << ":" << i;
        }
        EXPECT_FALSE(CloneTool::Picking);
        EXPECT_EQ(CloneTool::Dx, -100.0f);
        EXPECT_EQ(CloneTool::Dy, 0.0f);
        ExpectAt(cVec2(170, 50), 70, 50);  // the stroke's second point clones from 100 pixels left of it
    }
    CloneTool::Picking = CloneTool::PickPress = false;
}

TEST_F(CloneTransforms, PromptsOnceForAMissingSymmetry) {
    testing_support::ModalAnswers answers({1});
    paint::CloneTool& tool = paint::GetCloneTool();
    const int flags = paint::SymmetryFlags;
    // A symmetry copy with no mirror on: the X mirror is switched on and the
    // user is told once.
    paint::SymmetryFlags = 0;
    CloneTool::CloneType = 4;
    const int mode = paint::SymmetryMode;
    paint::SymmetryMode = 0;
    tool.DrawOverlay();
    // The frame step turns the symmetry menu's mode into the mask every
    // frame: the mode is what keeps the mirror on and the prompt from coming
    // back.
    paint::SymmetryFlags = app::SymmetryMask(paint::SymmetryMode, paint::SymmetryFlags);
    tool.DrawOverlay();
    EXPECT_EQ(paint::SymmetryFlags, 1);
    EXPECT_EQ(paint::SymmetryMode, 1);
    paint::SymmetryMode = mode;
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "NO_CLONE_SYMM| ");
    // The pen copy without the retopology symmetry falls back to translation
    // after its prompt.
    CloneTool::CloneType = 5;
    tool.ProcessInput();
    EXPECT_EQ(CloneTool::CloneType, 0);
    ASSERT_EQ(answers.asked.size(), 2u);
    EXPECT_EQ(answers.asked[1], "SETUP_TOP_SYMM|TOP_SYMM_MISS");
    paint::SymmetryFlags = flags;
}

TEST(SmudgeDrag, AgainstTheMovementAtMostTenPixels) {
    float drag[2];
    paint::SmudgeDrag(0, 0, 0.5f, 1, drag);
    EXPECT_EQ(drag[0], 0.0f);
    EXPECT_EQ(drag[1], 0.0f);
    paint::SmudgeDrag(3, 4, 1, 1, drag);
    EXPECT_FLOAT_EQ(drag[0], -3.0f);
    EXPECT_FLOAT_EQ(drag[1], -4.0f);
    paint::SmudgeDrag(30, 40, 0.5f, 0.5f, drag);  // 50 pixels count as 10
    EXPECT_FLOAT_EQ(drag[0], -1.5f);
    EXPECT_FLOAT_EQ(drag[1], -2.0f);
}

}  // namespace
