#include <gtest/gtest.h>

#include "app/frame/paint_room_state.h"
#include "scene/model/paint_scene.h"
#include "paint/curves/curve_tools.h"
#include "tests/paint/fake_tool.h"
#include "ui/panels/panels.h"

namespace {

using paint_testing::FakeTool;

class PaintingTool : public FakeTool {
public:
    bool paints = true;
    bool UsesColourDependence() override { return paints; }
};

class TextureViewInput : public paint_testing::ToolTest {
protected:
    PaintingTool tool;
    scene::PaintScene& s = scene::AppScene;
    void SetUp() override {
        ToolTest::SetUp();
        paint::RegisterTool(&tool, "Brush");
        s.Faces.Add(scene::FacePatch());
        s.RenderTargets.Add(new scene::MRenderTarget());
        app::PaintRoom().strokeActive = false;
    }
    void TearDown() override {
        s.Faces.Free();
        while (s.RenderTargets.NValues > 0) s.RenderTargets.RemoveMember(0);
        app::PaintRoom().strokeActive = false;
        ToolTest::TearDown();
    }
};

// A painting tool takes the press and starts the stroke; a tool that does not
// paint, an idle registry or a model without faces or textures leaves the
// press to the view's navigation.
TEST_F(TextureViewInput, OnlyAPaintingToolOnATexturedModelTakesThePress) {
    struct Case {
        bool active, paints, faces, targets, takes;
    };
    const Case cases[] = {
        {true, true, true, true, true},    {false, true, true, true, false}, {true, false, true, true, false},
        {true, true, false, true, false},  {true, true, true, false, false},
    };
    for (const Case& c : cases) {
        tool.active = c.active;
        tool.paints = c.paints;
        if (!c.faces) s.Faces.Free();
        if (!c.targets) while (s.RenderTargets.NValues > 0) s.RenderTargets.RemoveMember(0);
        app::PaintRoom().strokeActive = false;
        EXPECT_EQ(paint::ToolTakesTextureViewPress(), c.takes);
        EXPECT_EQ(app::PaintRoom().strokeActive, c.takes);
        if (s.Faces.NValues == 0) s.Faces.Add(scene::FacePatch());
        if (s.RenderTargets.NValues == 0) s.RenderTargets.Add(new scene::MRenderTarget());
    }
}

// The drag step keeps a stroke begun on the view only while the button is
// held: with the button up it lets the stroke end.
TEST_F(TextureViewInput, DragStepEndsWithTheButtonUp) {
    tool.active = true;
    ASSERT_TRUE(paint::ToolTakesTextureViewPress());
    app::PaintRoom().strokeActive = false;
    paint::ToolTextureViewDrag();  // no button is down under test
    EXPECT_FALSE(app::PaintRoom().strokeActive);
    paint::ToolTextureViewDrag();
    EXPECT_FALSE(app::PaintRoom().strokeActive);
}

// A curve tool takes the press as a point of its curve: no stroke starts,
// and the pick reports texels until the button comes up.
TEST_F(TextureViewInput, CurveToolTakesThePressAsAPointWithoutAStroke) {
    paint::CurveTool curve;
    curve.active = true;
    paint::RegisterTool(&curve, "CurveTool");
    tool.active = false;
    ASSERT_EQ(paint::GetActiveTool(), &curve);
    EXPECT_TRUE(paint::ToolTakesTextureViewPress());
    EXPECT_FALSE(app::PaintRoom().strokeActive);
    EXPECT_TRUE(ui::TextureViewReportsTexels);
    curve.grabbedPoint = 0;
    paint::ToolTextureViewDrag();  // the button is up under test
    EXPECT_FALSE(app::PaintRoom().strokeActive);
    EXPECT_FALSE(ui::TextureViewReportsTexels);
    EXPECT_EQ(curve.grabbedPoint, -1);  // let go with the button
    curve.active = false;
}

}  // namespace
