#include "retopo/uv/uv_preview.h"

#include <gtest/gtest.h>

#include <cmath>

#include "paint/strokes/stroke_state.h"
#include "retopo/tool/retopo_room_tool.h"
#include "retopo/uv/transform_control.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/ui/kit_fixture.h"
#include "retopo/uv/uv_globals.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_view.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/docking.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panel_builders.h"

namespace retopo {
namespace {

TEST(UVPreview, ControlRegions) {
    // (g, h): the pointer in the control's 128-pixel square, centre (64, 64).
    struct Case {
        float g, h;
        int handle;
    };
    const Case cases[] = {
        {64, 65, kHandleScale},  {58, 59, kHandleScale},   {70, 71, kHandleScale},   {50, 64, kHandleMove},
        {64 + 27, 64, kHandleMove}, {19, 60, kHandleScaleX}, {109, 71, kHandleScaleX}, {59, 20, kHandleScaleY},
        {70, 110, kHandleScaleY}, {46, 5, kHandleRotate},   {82, 125, kHandleRotate},  {4, 48, kHandleRotate},
        {125, 83, kHandleRotate}, {125, 84, kHandleNone},  {2, 2, kHandleNone},       {35, 40, kHandleNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransformControlHandle(300, 200, 300 - 64 + c.g, 200 - 64 + c.h), c.handle) << c.g << "," << c.h;
}

TEST(UVPreview, ControlDragSteps) {
    // A 100-pixel drag of the centre to the right scales both ways by e.
    UVControlStep s = PreviewControlStep(101, 100, 0, 200, 200, 300, 200, 400, 400, 1);
    EXPECT_NEAR(s.scaleU, std::exp(1.0f), 1e-5f);
    EXPECT_NEAR(s.scaleV, std::exp(1.0f), 1e-5f);
    // The U handle left of the centre: moving left grows the selection.
    s = PreviewControlStep(102, -10, 0, 200, 200, 150, 200, 400, 400, 1);
    EXPECT_GT(s.scaleU, 1);
    EXPECT_EQ(s.scaleV, 1);
    s = PreviewControlStep(102, -10, 0, 200, 200, 250, 200, 400, 400, 1);
    EXPECT_LT(s.scaleU, 1);
    // A move is in UV units: pixels over the scale and the zoom.
    s = PreviewControlStep(100, 100, -50, 0, 0, 0, 0, 400, 200, 2);
    EXPECT_FLOAT_EQ(s.du, 0.125f);
    EXPECT_FLOAT_EQ(s.dv, -0.125f);
    EXPECT_EQ(s.scaleU, 1);
    // A quarter turn about the centre, and no step without a movement.
    s = PreviewControlStep(104, -10, 10, 0, 0, 0, 10, 400, 400, 1);
    EXPECT_NEAR(std::fabs(s.angle), 1.5707964f, 1e-4f);
    s = PreviewControlStep(104, 0, 0, 0, 0, 5, 5, 400, 400, 1);
    EXPECT_EQ(s.angle, 0);
    EXPECT_EQ(s.scaleU, 1);
}

TEST(UVPreview, ControlNeedsAnElementSwitch) {
    UV_map_Tool& t = *GetUVMapTool();
    const bool kept[5] = {t.uvVerts, t.uvEdges, t.uvFaces, t.uvBody, t.uvManipulate};
    t.uvVerts = t.uvEdges = t.uvFaces = t.uvBody = false;
    t.uvManipulate = true;
    EXPECT_FALSE(PreviewShowsControl(t, 8, false, false));
    t.uvFaces = true;
    EXPECT_TRUE(PreviewShowsControl(t, 8, false, false));
    EXPECT_FALSE(PreviewShowsControl(t, 0, false, false));
    EXPECT_FALSE(PreviewShowsControl(t, 8, true, false));
    EXPECT_FALSE(PreviewShowsControl(t, 8, false, true));
    t.uvManipulate = false;
    EXPECT_FALSE(PreviewShowsControl(t, 8, false, false));
    t.uvVerts = kept[0], t.uvEdges = kept[1], t.uvFaces = kept[2], t.uvBody = kept[3], t.uvManipulate = kept[4];
}

TEST(UVPreview, LeavingTheToolSweepsItsWindow) {
    UV_map_Tool tool;
    ui::BaseWidget window;
    window.State |= ui::kStateVisible;
    tool.UVView = &window;
    tool.OnDeactivate();
    EXPECT_EQ(tool.UVView, nullptr);
    EXPECT_FALSE(window.IsVisible());
    EXPECT_TRUE(window.Dead);  // the sweep removes it; the next frame makes a new one
}

TEST(UVPreview, MappingFollowsTheTextureAspect) {
    UV_map_Tool& t = *GetUVMapTool();
    ui::BaseWidget window;
    window.ScreenX = 10, window.ScreenY = 20, window.Width = 400, window.Height = 404;
    ui::BaseWidget* kept = t.UVView;
    const int set = t.Mesh.CurUVSet;
    const float keptRect[4] = {UVViewRect[0], UVViewRect[1], UVViewRect[2], UVViewRect[3]};
    const float keptScale[2] = {UVViewScale[0], UVViewScale[1]}, keptZoom = UVViewZoom;
    const comms::cVec2 keptPan = UVViewPan;
    t.UVView = &window;
    t.Mesh.CurUVSet = scene::AppScene.UVSets.Count();
    auto* uv = new scene::RTUVSet;
    scene::AppScene.UVSets.Add(uv);
    UVViewZoom = 1;
    UVViewPan = comms::cVec2(0, 0);
    struct Case {
        int w, h;
        float scaleU, scaleV;
    };
    for (const Case& c : {Case{1024, 512, 400, 200}, Case{512, 1024, 200, 400}, Case{256, 256, 400, 400}}) {
        uv->TexSizeX = c.w, uv->TexSizeY = c.h;
        UpdateUVViewScale();
        EXPECT_FLOAT_EQ(UVViewScale[0], c.scaleU) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(UVViewScale[1], c.scaleV) << c.w << "x" << c.h;
        const comms::cVec2 corner = UVToScreen(1, 1), origin = UVToScreen(0, 0);
        EXPECT_FLOAT_EQ(origin.x, 10);
        EXPECT_FLOAT_EQ(origin.y, 20);
        EXPECT_FLOAT_EQ(corner.x, 10 + c.scaleU);
        const comms::cVec2 back = ScreenToUV(corner.x, corner.y);
        EXPECT_NEAR(back.x, 1, 1e-6f);
        EXPECT_NEAR(back.y, 1, 1e-6f);
    }
    scene::AppScene.UVSets.RemoveMember(scene::AppScene.UVSets.Count() - 1);
    t.Mesh.CurUVSet = set;
    t.UVView = kept;
    std::copy(keptRect, keptRect + 4, UVViewRect);
    std::copy(keptScale, keptScale + 2, UVViewScale);
    UVViewZoom = keptZoom;
    UVViewPan = keptPan;
    t.Mesh.UVAspect = 1;
}

TEST(UVPreview, IslandBlendShadesTowardsRed) {
    EXPECT_EQ(BlendColours(0x80FFFFFFu, 255, 0x80FF0000u, 0), 0x7FFEFEFEu);
    EXPECT_EQ(BlendColours(0x80FFFFFFu, 0, 0x80FF0000u, 255), 0x7FFE0000u);
    EXPECT_EQ(BlendColours(0xFFFFFFFFu, 900, 0, -5), 0xFEFEFEFEu);  // weights clamped
}

TEST(UVPreview, PanningMovesTheLayoutWithThePointer) {
    const float keptRect[4] = {UVViewRect[0], UVViewRect[1], UVViewRect[2], UVViewRect[3]};
    const float keptScale[2] = {UVViewScale[0], UVViewScale[1]}, keptZoom = UVViewZoom;
    const comms::cVec2 keptPan = UVViewPan;
    UVViewRect[0] = 10, UVViewRect[1] = 20;
    UVViewScale[0] = 400, UVViewScale[1] = 200;
    UVViewZoom = 2;
    UVViewPan = comms::cVec2(0, 0);
    const comms::cVec2 before = UVToScreen(0.3f, 0.7f);
    PanUVView(80, -40);
    const comms::cVec2 after = UVToScreen(0.3f, 0.7f);
    EXPECT_NEAR(after.x - before.x, 80, 1e-3f);
    EXPECT_NEAR(after.y - before.y, -40, 1e-3f);
    EXPECT_NEAR(UVViewPan.x, -0.1f, 1e-6f);
    EXPECT_NEAR(UVViewPan.y, 0.1f, 1e-6f);
    std::copy(keptRect, keptRect + 4, UVViewRect);
    std::copy(keptScale, keptScale + 2, UVViewScale);
    UVViewZoom = keptZoom;
    UVViewPan = keptPan;
}

TEST(UVPreview, KeptFacePickFollowsEdits) {
    const int shape = paint::ShapeMode;
    paint::ShapeMode = 0;
    ClusteredMesh m;
    fixture::Grid(m, 2, 1, true);
    m.Changed = false;
    EXPECT_EQ(CachedUVFacePick(m, 0.3f, 0.6f), 0);
    EXPECT_EQ(CachedUVFacePick(m, 1.3f, 0.6f), 1);
    // The layout moves under a still pointer: an edit raises Changed.
    for (UVVertex& t : m.UVVerts) t.TexU += 1;
    EXPECT_EQ(CachedUVFacePick(m, 1.3f, 0.6f), 1);  // kept: nothing said the layout changed
    m.Changed = true;
    EXPECT_EQ(CachedUVFacePick(m, 1.3f, 0.6f), 0);
    m.Changed = false;
    m.CurUVSet = 1;
    EXPECT_EQ(CachedUVFacePick(m, 1.3f, 0.6f), -1);
    paint::ShapeMode = shape;
}

// The preview window in the widget kit: a dock space and the main window
// widget, the tool column's width set by each case.
class PreviewWindowPlace : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        root = new ui::DockSpace;
        root->Width = 1000;
        root->Height = 800;
        ui::AddTopLevelWidget(root);
        ui::DockRoot() = root;
        main = new ui::BaseWidget;
        main->ScreenX = main->ScreenY = 0;
        main->Width = 1000;
        main->Height = 800;
        ui::AddTopLevelWidget(main);
        ui::MainWindowWidget() = main;
        keptColumn = ui::ToolPanel().width;
        keptRetopoMode = GlobalRetopoTool().UV_WorkMode;
    }
    void TearDown() override {
        GlobalRetopoTool().ClosePreviewWindow();
        GlobalRetopoTool().UV_WorkMode = keptRetopoMode;
        ui::ToolPanel().width = keptColumn;
        ui::ClearTopLevelWidgets();
        KitFixture::TearDown();
    }
    // The live preview panels and the windows they stand in.
    void Previews(const ui::BaseWidget* under, std::vector<const ui::BaseWidget*>& out) const {
        for (const ui::BaseWidget* c : under->Children) {
            if (!c || c->Dead) continue;
            if (c->Name == "UV_PREV" && c->GetWidgetTypeId() != ui::kTypeDockableHeader) out.push_back(c);
            Previews(c, out);
        }
    }
    std::vector<const ui::BaseWidget*> Previews() const {
        std::vector<const ui::BaseWidget*> out;
        Previews(main, out);
        Previews(root, out);
        return out;
    }
    // The left edge of the preview's window on the screen, once laid out.
    float WindowLeft(const ui::BaseWidget* preview) const {
        main->ArrangeChildren();
        const ui::BaseWidget* window = preview;
        while (window->GetParentWidget() && window->GetParentWidget() != main) window = window->GetParentWidget();
        return window->ScreenX;
    }
    ui::DockSpace* root = nullptr;
    ui::BaseWidget* main = nullptr;
    int keptColumn = 0, keptRetopoMode = 3;
};

TEST_F(PreviewWindowPlace, FollowsTheToolColumnMeasuredAfterItWasMadeUntilThePersonMovesIt) {
    // Made by a column of 97 pixels (the room before), then the room's own
    // column of 155 is measured: an untouched window moves 58 pixels right
    // with it; one the person dragged stays where it was put.
    const struct {
        const char* name;
        bool moved;
        float left;
    } cases[] = {{"untouched", false, 155}, {"moved by the person", true, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UV_map_Tool tool;
        tool.UV_WorkMode = 1;
        ui::ToolPanel().width = 97;
        tool.CreatePreviewWindow();
        ASSERT_NE(tool.UVView, nullptr);
        EXPECT_EQ(WindowLeft(tool.UVView), 97);
        ui::BaseWidget* window = tool.UVView->GetParentWidget();
        ASSERT_EQ(window->GetWidgetTypeId(), ui::kTypeDockableHeader);
        if (c.moved) window->X = 300;  // as the title drag leaves it
        ui::ToolPanel().width = 155;
        tool.CreatePreviewWindow();
        tool.CreatePreviewWindow();  // the frames after: no further move
        EXPECT_EQ(WindowLeft(tool.UVView), c.left);
        EXPECT_EQ(Previews().size(), 1u);
        tool.ClosePreviewWindow();
        ui::DestroyDeadWidgets();
    }
}

TEST_F(PreviewWindowPlace, TheRetopologyToolsPreviewGoesWithItAndTheUVRoomMakesItsOwn) {
    // The retopology room (column 124) made its preview, hidden in its
    // select mode; the room is left and the UV room (column 141) makes the
    // preview of the UV tool.
    RetopoTool& retopology = GlobalRetopoTool();
    retopology.UV_WorkMode = 3;
    ui::ToolPanel().width = 124;
    retopology.CreatePreviewWindow();
    ASSERT_NE(retopology.UVView, nullptr);
    ui::BaseWidget* old = retopology.UVView->GetParentWidget();
    EXPECT_FALSE(old->IsVisible());
    retopology.OnDeactivate();
    EXPECT_EQ(retopology.UVView, nullptr);
    EXPECT_TRUE(old->Dead);  // the window goes with its panel

    UV_map_Tool uv;
    uv.UV_WorkMode = 1;
    ui::ToolPanel().width = 141;
    uv.CreatePreviewWindow();
    uv.ShowPreviewWindow(true);
    ASSERT_NE(uv.UVView, nullptr);
    EXPECT_NE(uv.UVView->GetParentWidget(), old);
    const std::vector<const ui::BaseWidget*> previews = Previews();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0], uv.UVView);
    EXPECT_EQ(WindowLeft(uv.UVView), 141);
    uv.ClosePreviewWindow();
}

}  // namespace
}  // namespace retopo
