// The clone tool's source transforms and member mask, and the smudge drag.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/surface_ops.h"
#include "scene/model/layer_channels.h"
#include "scene/model/paint_scene.h"
#include "paint/tools/clone_tool.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/model/layer_info.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/option_values.h"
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
    struct Case {
        float d[3], degree, pressure, want[2];
    } cases[] = {
        {{0, 0, 0}, 0.5f, 1, {0, 0}},                // no movement, no drag
        {{3, 4, 0}, 1, 1, {-3, -4}},                 // 5 pixels against the movement
        {{30, 40, 0}, 0.5f, 0.5f, {-1.5f, -2.0f}},   // 50 pixels count as 10
        {{0, 0, 5}, 1, 1, {0, 0}},                   // a movement in depth only drags nothing across
        {{6, 0, 8}, 1, 1, {-6, 0}},                  // length 10 of the whole movement
        {{3, 0, 4}, 0.5f, 1, {-1.5f, 0}},            // length 5, x part 3/5 of it
        {{60, 0, 80}, 1, 0.5f, {-3, 0}},             // length 100 counts as 10
    };
    for (const Case& c : cases) {
        float drag[2] = {9, 9};
        paint::SmudgeDrag(c.d[0], c.d[1], c.d[2], c.degree, c.pressure, drag);
        EXPECT_NEAR(drag[0], c.want[0], 1e-5f) << c.d[0] << " " << c.d[1] << " " << c.d[2];
        EXPECT_NEAR(drag[1], c.want[1], 1e-5f) << c.d[0] << " " << c.d[1] << " " << c.d[2];
    }
}

// The options panel marks the button of the current smudge mode pressed
// whenever it is painted.
TEST(SmudgeButtons, ThePanelMarksTheCurrentMode) {
    paint::SmudgeTool& tool = paint::GetSmudgeTool();
    ui::BaseWidget panel;
    std::vector<ui::TextWidget*> buttons;
    for (const char* name : {"$SMUD_Smudge", "$Degree", "$SMUD_Collapse", "$SMUD_Expand"}) {
        auto* b = new ui::TextWidget();
        b->Name = name;
        panel.Children.push_back(b);
        buttons.push_back(b);
    }
    const int mode = paint::SmudgeTool::Mode;
    for (int m : {1, 2, 0}) {
        paint::SmudgeTool::Mode = m;
        tool.MarkModeButtons(&panel);
        EXPECT_EQ(buttons[0]->Pressed, m == 0) << m;
        EXPECT_FALSE(buttons[1]->Pressed) << m;
        EXPECT_EQ(buttons[2]->Pressed, m == 1) << m;
        EXPECT_EQ(buttons[3]->Pressed, m == 2) << m;
    }
    paint::SmudgeTool::Mode = mode;
}

}  // namespace

// Smudge and clone leave frozen paint as it is: a fully frozen micro-vertex
// keeps its colour, opacity and displacement, while the same dab changes an
// unfrozen one.
namespace {

TEST(FrozenPaint, SmudgeAndCloneKeepFrozenMicroVertices) {
    struct Case {
        const char* tool;
        float (*op)(float, void*, float, float);
    } cases[] = {{"smudge", &paint::SmudgeVertexOp}, {"clone", &paint::CloneVertexOp}};
    paint::CurrentPen = nullptr;
    for (bool& on : ui::opt::EnableChannels) on = true;
    for (const Case& c : cases) {
        for (float freeze : {0.0f, 1.0f}) {
            SCOPED_TRACE(std::string(c.tool) + (freeze > 0 ? " frozen" : " free"));
            scene::PatchMicroVertex mv{};
            mv.Normal = comms::cVec3(0, 0, 1);
            mv.Freeze = freeze;
            scene::OneLayerInfo layer;
            layer.LayerID = 1;
            scene::LayerMicroVertex current{{0.1f, 0.2f, 0.3f}, 0xFF3366CCu, 0.75f, 0};
            scene::LayerMicroVertex start = current;
            paint::PaintTarget t;
            t.MicroVertex = &mv;
            t.Current = &current;
            t.Start = &start;
            t.Layer = &layer;
            t.Face = 0;
            t.PenX = t.PenY = 0.1f;
            const float w = c.op(1, &t, 1, 1);
            if (freeze > 0) {
                EXPECT_LE(w, 0.0f);
                EXPECT_EQ(current.Color, 0xFF3366CCu);
                EXPECT_EQ(current.Opacity, 0.75f);
                EXPECT_EQ(current.Displacement, comms::cVec3(0.1f, 0.2f, 0.3f));
            } else {
                EXPECT_GT(w, 0.0f);
                EXPECT_NE(current.Color, 0xFF3366CCu);
            }
        }
    }
}

}  // namespace
