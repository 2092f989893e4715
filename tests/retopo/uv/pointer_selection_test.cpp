#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "paint/pens/selection_shapes.h"
#include "paint/pens/spline_points.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/clone_tool.h"
#include "paint/transform/rect_transform_tool.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/tools/tool_registry.h"
#include "retopo/tool/retopo_room_tool.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_view.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/uv/pointer_fixture.h"
#include "ui/kit/widget_tree.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

template <class T>
std::vector<T> Sorted(const DynArray<T>& list) {
    std::vector<T> out(list.begin(), list.end());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::pair<int, int>> Edges(const DynArray<IntPair>& list) {
    std::vector<std::pair<int, int>> out;
    for (const IntPair& e : list) out.emplace_back(e.a, e.b);
    std::sort(out.begin(), out.end());
    return out;
}

class Selection : public testing::PointerView {
protected:
    void SetUp() override {
        PointerView::SetUp();
        Grid(tool.Mesh, 2, 2, true);  // vertex 4 is the centre
        tool.Mesh.UpdateVisibleVerts();
        paint::PenRadius = 0.5f;
    }
    void Select(std::initializer_list<int> verts) {
        for (int v : verts) tool.Mesh.SelVerts.Add(v), tool.Mesh.SelWeights.Add(float(v) / 10);
    }
};

// The press in a selecting mode starts no pick while another tool's
// interaction holds the pointer.
TEST_F(Selection, ThePressStartsNoPickWhileAnotherToolHoldsThePointer) {
    ASSERT_NE(dynamic_cast<RetopoTool*>(&tool), nullptr) << "the selecting mode is the retopology tool's";
    tool.UV_WorkMode = 13;
    tool.TweakVerts = true;
    Cursor(cVec3(1, 1, 0));
    paint::PendingPointPick pick;
    for (const int lock : {1, 2, 4, 0}) {
        SCOPED_TRACE(lock);
        tool.SelectionDragActive = false;
        paint::RectState().leftHeld = lock == 1;
        paint::CloneTool::Picking = lock == 2;
        paint::SetPendingPointPick(lock == 4 ? &pick : nullptr);
        EXPECT_EQ(paint::InteractionLock(), lock);
        tool.OnLeftButtonDown();
        EXPECT_EQ(tool.SelectionDragActive, lock == 0);
        tool.OnLeftButtonUp();
    }
    paint::RectState().leftHeld = false;
    paint::CloneTool::Picking = false;
}

TEST_F(Selection, AClickOnNothingEmptiesOnlyWithoutModifiers) {
    ClusteredMesh& m = tool.Mesh;
    tool.TweakVerts = true;
    Cursor(cVec3(40, 40, 0));  // no vertex within the pen radius
    for (const int keysHeld : {1, 2, 0}) {
        SCOPED_TRACE(keysHeld);
        m.SelVerts.NValues = m.SelWeights.NValues = m.SelEdges.NValues = m.SelFaces.NValues = 0;
        Select({1});
        m.SelEdges.Add(IntPair{0, 1});
        m.SelFaces.Add(2);
        Modifiers(keysHeld == 1, keysHeld == 2);
        tool.SelectHovered(true);
        const int left = keysHeld ? 1 : 0;
        EXPECT_EQ(m.SelVerts.NValues, left);
        EXPECT_EQ(m.SelWeights.NValues, left);
        EXPECT_EQ(m.SelEdges.NValues, left);
        EXPECT_EQ(m.SelFaces.NValues, left);
    }
}

TEST_F(Selection, VerticesInThePenJoinAndCtrlTakesThemOutWithTheirWeights) {
    ClusteredMesh& m = tool.Mesh;
    tool.TweakVerts = true;
    // Nothing hovered: every visible vertex inside the radius.
    paint::PenRadius = 1.2f;
    Cursor(cVec3(0, 0, 0));
    tool.SelectHovered(true);
    EXPECT_EQ(Sorted(m.SelVerts), (std::vector<int>{0, 1, 3}));
    // Ctrl on vertex 1 removes it and its weight; the others keep theirs.
    m.SelVerts.NValues = m.SelWeights.NValues = 0;
    Select({0, 1, 2, 3});
    paint::PenRadius = 0.1f;
    Cursor(cVec3(1, 0, 0));
    m.Hover.Vertex = 1;
    Modifiers(false, true);
    tool.SelectHovered(false);
    ASSERT_EQ(m.SelVerts.NValues, 3);
    ASSERT_EQ(m.SelWeights.NValues, 3);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(m.SelWeights[i], float(m.SelVerts[i]) / 10);
}

TEST_F(Selection, TheAutomaticChoiceTakesEveryHoveredKind) {
    ClusteredMesh& m = tool.Mesh;
    tool.TweakAuto = true;
    m.Hover.Vertex = 4;
    m.Hover.Face = 0;
    Cursor(m.Positions[4]);
    tool.SelectHovered(true);
    EXPECT_FALSE(tool.TweakAuto);
    EXPECT_TRUE(tool.TweakVerts);
    EXPECT_TRUE(tool.TweakFaces);
    EXPECT_FALSE(tool.TweakEdges);
    EXPECT_EQ(Sorted(m.SelVerts), (std::vector<int>{4}));
    EXPECT_EQ(Sorted(m.SelFaces), (std::vector<int>{0}));
}

TEST_F(Selection, ConversionsCarryTheSelectionOver) {
    ClusteredMesh& m = tool.Mesh;
    using E = std::vector<std::pair<int, int>>;
    // Vertex 4 of valence 4 gives its four edges; an interior edge its two
    // faces; a face listed on both sides of a conversion once.
    m.SelVerts.Add(4), m.SelWeights.Add(0.5f);
    m.SelectionToEdges(true);
    EXPECT_EQ(Edges(m.SelEdges), (E{{1, 4}, {3, 4}, {4, 5}, {4, 7}}));
    EXPECT_EQ(m.SelVerts.NValues + m.SelWeights.NValues, 0);
    m.SelEdges.NValues = 0;
    m.SelEdges.Add(IntPair{1, 4});
    m.SelVerts.Add(0), m.SelWeights.Add(1);
    m.SelectionToFaces(true);
    EXPECT_EQ(Sorted(m.SelFaces), (std::vector<int>{0, 1}));
    EXPECT_EQ(m.SelEdges.NValues, 0);
    m.SelEdges.Add(IntPair{0, 1});
    m.SelectionToVertices(true);
    EXPECT_EQ(Sorted(m.SelVerts), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(m.SelWeights.NValues, 6);
    for (float w : m.SelWeights) EXPECT_EQ(w, 1.0f);
    EXPECT_EQ(Steps(), 3);
    // Nothing to convert: no list touched, no step.
    m.ClearSelections();
    m.SelEdges.Add(IntPair{0, 1});
    m.SelectionToEdges(true);
    m.SelectionToVertices(false);
    EXPECT_EQ(m.SelVerts.NValues, 2);
    m.SelVerts.NValues = m.SelWeights.NValues = 0;
    m.UVSelectionToFaces();
    m.UVSelectionToUVVertices();
    EXPECT_EQ(Steps(), 3);
    // The UV side: UV vertex 4 gives the four faces around it, then their
    // UV edges and back to their UV vertices.
    m.SelUVVerts.Add(4);
    m.UVSelectionToFaces();
    EXPECT_EQ(Sorted(m.SelFaces), (std::vector<int>{0, 1, 2, 3}));
    m.SelFaces.NValues = 0;
    m.SelFaces.Add(0);
    m.UVSelectionToUVEdges();
    EXPECT_EQ(Edges(m.SelUVEdges), (E{{0, 1}, {0, 3}, {1, 4}, {3, 4}}));
    m.UVSelectionToUVVertices();
    EXPECT_EQ(Sorted(m.SelUVVerts), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(Steps(), 6);
}

TEST_F(Selection, UVPicksFollowTheModifiersAndIslands) {
    ClusteredMesh& m = tool.Mesh;
    tool.uvSelect = true;
    tool.uvVerts = true;
    tool.uvEdges = tool.uvFaces = tool.uvBody = false;
    m.PickSelectUV(1.02f, 1.0f, true);  // UV vertex 4 within 0.05
    EXPECT_EQ(Sorted(m.SelUVVerts), (std::vector<int>{4}));
    Modifiers(true, false);
    m.PickSelectUV(0.0f, 0.03f, false);
    EXPECT_EQ(Sorted(m.SelUVVerts), (std::vector<int>{0, 4}));
    Modifiers(false, true);
    m.PickSelectUV(1.0f, 1.0f, false);
    EXPECT_EQ(Sorted(m.SelUVVerts), (std::vector<int>{0}));
    Modifiers(false, false);
    // The select-and-operate mode always takes whole islands.
    tool.UV_WorkMode = 13;
    m.PickSelectUV(0.3f, 0.6f, true);
    EXPECT_TRUE(tool.uvBody);
    EXPECT_FALSE(tool.uvVerts);
    EXPECT_EQ(Sorted(m.SelFaces), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(m.SelUVVerts.NValues, 0);
}

TEST_F(Selection, APlainFacePressOnEmptyUVSpaceClearsTheFaces) {
    ClusteredMesh& m = tool.Mesh;
    tool.uvSelect = tool.uvFaces = true;
    tool.uvVerts = tool.uvEdges = tool.uvBody = false;
    m.SelFaces.Add(1);
    Modifiers(true, false);  // Shift keeps what is there
    m.PickSelectUV(5.0f, 5.0f, true);
    EXPECT_EQ(m.SelFaces.NValues, 1);
    Modifiers(false, false);
    m.PickSelectUV(5.0f, 5.0f, false);  // a drag step over nothing
    EXPECT_EQ(m.SelFaces.NValues, 1);
    m.PickSelectUV(5.0f, 5.0f, true);  // the press itself
    EXPECT_EQ(m.SelFaces.NValues, 0);
}

TEST_F(Selection, AShapeOutsideTheUVPreviewChangesNothing) {
    const float rect[4] = {10, 10, 20, 20};
    tool.Mesh.SelFaces.Add(1);
    EXPECT_FALSE(tool.SelectUVByShape(rect));
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(tool.Mesh.SelFaces.NValues, 1);
}

// With a selection shape a press in the UV preview is the shape's: a lasso
// point, no undo step, no pick. The finished lasso selects the faces with
// a corner inside its outline (the outline is rasterised for the test).
TEST_F(Selection, ALassoInThePreviewSelectsWhatItCovers) {
    ClusteredMesh& m = tool.Mesh;
    for (UVVertex& t : m.UVVerts) t.TexU *= 0.5f, t.TexV *= 0.5f;  // the unit square
    ui::BaseWidget view;  // 400 pixels a UV unit from the origin
    view.ScreenX = view.ScreenY = 0;
    view.Width = view.Height = 400;
    view.State |= ui::kStateVisible;
    ui::BaseWidget* keptView = tool.UVView;
    const bool keptFromScene = tool.MeshFromScene;
    const float keptZoom = UVViewZoom;
    const comms::cVec2 keptPan = UVViewPan;
    const bool keptSwitches[4] = {tool.uvVerts, tool.uvEdges, tool.uvFaces, tool.uvBody};
    const int keptShape = paint::ShapeMode;
    tool.UVView = &view;
    tool.MeshFromScene = true;
    UVViewZoom = 1;
    UVViewPan = comms::cVec2(0, 0);
    tool.uvSelect = tool.uvFaces = true;
    tool.uvVerts = tool.uvEdges = tool.uvBody = false;
    Cursor(cVec3(0, 0, 0), false);
    paint::ShapeMode = paint::kShapeLasso;
    paint::StrokePointList.NValues = 0;

    // The lasso's corners clicked in the preview around UV (0, 0).
    const float corners[4][2] = {{-20, -20}, {60, -20}, {60, 60}, {-20, 60}};
    for (const auto& c : corners) {
        paint::SetShapePointerForTests(c);
        m.PressInUVPreview(0.25f, 0.25f);
    }
    paint::SetShapePointerForTests(nullptr);
    EXPECT_EQ(paint::StrokePointList.Count(), 4);
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(m.SelFaces.NValues, 0);

    // Finished: the shape's rectangle goes to the tool (the UV tool's hook;
    // the retopology tool's hands it on in the UV marking modes).
    tool.UV_map_Tool::DoDab(-20, -20, 80, 80);  // the UV room's hook
    EXPECT_EQ(Sorted(m.SelFaces), (std::vector<int>{0}));
    EXPECT_EQ(Steps(), 1);

    paint::StrokePointList.NValues = 0;
    paint::SelectionShapeBuffer.Free();
    paint::ShapeMode = keptShape;
    tool.uvVerts = keptSwitches[0], tool.uvEdges = keptSwitches[1], tool.uvFaces = keptSwitches[2];
    tool.uvBody = keptSwitches[3];
    UVViewZoom = keptZoom;
    UVViewPan = keptPan;
    tool.MeshFromScene = keptFromScene;
    tool.UVView = keptView;
}

// In the retopology room's own modes a lasso selects the vertices its
// outline covers, built from this shape's points, not from whatever outline
// the last shape left behind.
TEST_F(Selection, ALassoInTheViewSelectsTheVerticesItCovers) {
    ClusteredMesh& m = tool.Mesh;
    const int keptShape = paint::ShapeMode;
    const int keptMode = tool.UV_WorkMode;
    tool.UV_WorkMode = 13;
    tool.TweakVerts = true;
    paint::ShapeMode = paint::kShapeLasso;
    const float half = ScreenDistance(m.Positions[4], m.Positions[5]) / 3;  // a third of the spacing
    auto lassoAround = [&](int v) {
        cVec3 c = m.Positions[v];
        paint::WorldToScreen(c);
        paint::StrokePointList.NValues = 0;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& k : corners) {
            paint::StrokePoint q{};
            q.pt2D[0] = c.x + k[0] * half, q.pt2D[1] = c.y + k[1] * half;
            paint::StrokePointList.Add(q);
        }
    };
    // An earlier shape's outline around vertex 0 is still in the buffer.
    lassoAround(0);
    paint::SelectionShapeBuffer.Build(paint::StrokePointList, false);
    struct Case {
        int around;
        std::vector<int> selected;
        int mode;
    } cases[] = {{4, {4}, 13}, {8, {8}, 13},
                 // A UV marking mode: the shape lies in the view, away from
                 // the UV preview, so it selects the mesh's vertices too.
                 {4, {4}, 1}, {2, {2}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "around " << c.around << " mode " << c.mode);
        tool.UV_WorkMode = c.mode;
        m.SelVerts.NValues = m.SelWeights.NValues = 0;
        lassoAround(c.around);
        const paint::StrokePoint& first = paint::StrokePointList[0];
        tool.DoDab(first.pt2D[0], first.pt2D[1], 2 * half, 2 * half);  // the lasso's bounds
        EXPECT_EQ(Sorted(m.SelVerts), c.selected);
    }
    paint::StrokePointList.NValues = 0;
    paint::SelectionShapeBuffer.Free();
    paint::ShapeMode = keptShape;
    tool.UV_WorkMode = keptMode;
}

}  // namespace
}  // namespace retopo
