#include "paint/strokes/modificators.h"

#include <gtest/gtest.h>

#include <vector>

#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"

namespace {

// The modificators hand their dab to the surface operation runner and the
// smoothing of the pens, which find no faces in these tests' empty scene:
// what shows is the choice of the per-point mode and the stroke state around
// the run.
class Modificators : public ::testing::Test {
protected:
    void SetUp() override {
        savedIgnore = paint::IgnoreBackfaces;
        paint::ResetStrokeState();
    }
    void TearDown() override {
        paint::IgnoreBackfaces = savedIgnore;
        paint::CurrentModificator = nullptr;
        paint::ResetStrokeState();
    }
    bool savedIgnore = true;
};

TEST_F(Modificators, DrawingRunsFootprintModeOnlyInSegmentAndPreviewModes) {
    struct Case {
        int mode;
        bool direct;
    };
    const Case cases[] = {{0, true},  {1, true},  {2, true},  {3, true}, {4, false}, {5, false}, {6, false},
                          {7, true},  {8, true},  {9, false}, {10, true}, {11, false}, {20, true}, {-1, true}};
    for (const Case& c : cases) EXPECT_EQ(paint::DrawingUsesDirectPoints(c.mode), c.direct) << "mode " << c.mode;
}

TEST_F(Modificators, TheCullingSwitchIsRestoredAfterTheRun) {
    paint::SurfaceModificator* mods[] = {&paint::TheDrawingModificator(), &paint::TheAdditiveModificator(),
                                         &paint::TheSmoothModificator()};
    for (paint::SurfaceModificator* m : mods) {
        for (int bits = 0; bits < 4; ++bits) {
            const bool before = bits & 1, ignore = bits & 2;
            paint::IgnoreBackfaces = ignore;
            paint::Stroke.CullBackfaces = before;
            for (int mode : {0, 4}) {
                paint::StrokeMode = mode;
                m->Apply();
                EXPECT_EQ(paint::Stroke.CullBackfaces, before) << "bits " << bits;
            }
        }
    }
    paint::StrokeMode = 0;
}

TEST_F(Modificators, ClassFlagsInstancesAndConstruction) {
    // A fresh modificator clears the stroke's scene and pick (no dab yet).
    scene::SurfacePick pick;
    paint::Stroke.Scene = &scene::AppScene;
    paint::Stroke.Pick = &pick;
    struct Plain : paint::SurfaceModificator {};  // the base's own operations
    Plain base;
    EXPECT_EQ(paint::Stroke.Scene, nullptr);
    EXPECT_EQ(paint::Stroke.Pick, nullptr);

    EXPECT_FALSE(base.ClassFlag());
    const paint::SurfaceModificator& drawing = paint::TheDrawingModificator();
    const paint::SurfaceModificator& additive = paint::TheAdditiveModificator();
    const paint::SurfaceModificator& smooth = paint::TheSmoothModificator();
    EXPECT_FALSE(drawing.ClassFlag());
    EXPECT_TRUE(additive.ClassFlag());
    EXPECT_TRUE(smooth.ClassFlag());
    EXPECT_EQ(&drawing, &paint::TheDrawingModificator());
    EXPECT_EQ(&smooth, &paint::TheSmoothModificator());

    base.Apply();  // the base does nothing

    // Start-up state of the switches.
    paint::ResetStrokeState();
    EXPECT_TRUE(paint::Stroke.CullBackfaces);
}

TEST_F(Modificators, FrameStepChoosesSmoothingOrDrawing) {
    auto choose = paint::ChooseFrameModificator;
    choose(true);
    EXPECT_EQ(paint::CurrentModificator, &paint::TheSmoothModificator());
    choose(false);
    EXPECT_EQ(paint::CurrentModificator, &paint::TheDrawingModificator());
}

TEST_F(Modificators, PenToolsChoice) {
    // Shift smoothing wins over the additive switch.
    EXPECT_EQ(&paint::ChooseToolModificator(true, true), &paint::TheSmoothModificator());
    EXPECT_EQ(&paint::ChooseToolModificator(true, false), &paint::TheSmoothModificator());
    EXPECT_EQ(&paint::ChooseToolModificator(false, true), &paint::TheAdditiveModificator());
    EXPECT_EQ(&paint::ChooseToolModificator(false, false), &paint::TheDrawingModificator());
}

}  // namespace
