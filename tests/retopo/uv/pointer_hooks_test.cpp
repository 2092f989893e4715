#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "app/input/input_queries.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/mesh/ring_walk.h"
#include "ui/kit/widget_tree.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/uv/pointer_fixture.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

class Hooks : public testing::PointerView {
protected:
    static CutPoint On(const ClusteredMesh& m, int v) {
        CutPoint p;
        p.Vertex = v;
        p.Position = m.Positions[v];
        return p;
    }
    static CutPoint Free(const cVec3& p) {
        CutPoint c;
        c.Position = p;
        return c;
    }
    void Chain(std::initializer_list<CutPoint> points) {
        tool.PendingChain.NValues = 0;
        for (const CutPoint& p : points) tool.PendingChain.Add(p);
    }
};

TEST_F(Hooks, ThePressActsByWorkMode) {
    struct Case {
        const char* what;
        int mode;
        bool onSurface, consumed;
        int steps, faces;
    } cases[] = {
        {"marking a seam over a hovered face", 1, true, true, 2, 4},
        {"deleting the selected face", 5, true, false, 1, 3},
        {"a tweak drag", 6, true, true, 1, 4},
        {"a tweak press off the surface", 6, false, true, 0, 4},
        {"a slide drag", 11, true, true, 1, 4},
        {"collapsing the selected edge", 10, true, false, 1, 4},
        {"deleting the selected edge", 9, true, false, 1, 3},
        {"a polygon click", 3, true, false, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        const int before = Steps();
        Grid(tool.Mesh, 2, 2, true);
        tool.UV_WorkMode = c.mode;
        tool.Mesh.Hover.Face = 0;
        tool.Mesh.SelFaces.Add(0);
        tool.Mesh.SelEdges.Add(IntPair{1, 4});
        Cursor(cVec3(0.5f, 0.5f, 0), c.onSurface);
        EXPECT_EQ(tool.OnLeftButtonDown(), c.consumed);
        EXPECT_EQ(Steps() - before, c.steps);
        EXPECT_EQ(LiveFaces(), c.faces);
        EXPECT_EQ(tool.DragState, c.steps == 1 && (c.mode == 6 || c.mode == 11) ? 2 : 0);
    }
}

TEST_F(Hooks, APressDuringAPlacementNeverEdits) {
    Grid(tool.Mesh, 1, 1);
    tool.UV_WorkMode = 5;
    tool.Mesh.SelFaces.Add(0);
    tool.TransformingSelection = true;
    Cursor(cVec3(0.5f, 0.5f, 0));
    // Without a gizmo there is no placement to hand the press to.
    const bool gizmo = PlacementGizmo != nullptr;
    EXPECT_EQ(tool.OnLeftButtonDown(), gizmo);
    tool.TransformingSelection = false;
    if (gizmo) {
        EXPECT_EQ(LiveFaces(), 1);
    }
}

TEST_F(Hooks, ClicksBuildAPolygonAndCloseItOnTheFirstPoint) {
    tool.UV_WorkMode = 3;
    Cursor(cVec3(0, 0, 0));
    EXPECT_FALSE(tool.ChainClick());  // an empty chain appends nothing
    EXPECT_EQ(tool.PendingChain.NValues, 0);
    const cVec3 corners[] = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}};
    for (const cVec3& p : corners) {
        // The draw step keeps the last point under the cursor.
        if (tool.PendingChain.NValues == 0) tool.PendingChain.Add(Free(p));
        else tool.PendingChain[tool.PendingChain.NValues - 1] = Free(p);
        tool.ChainClick();
    }
    ASSERT_EQ(tool.PendingChain.NValues, 4);
    tool.PendingChain[3] = tool.PendingChain[0];
    tool.ChainClick();
    EXPECT_EQ(LiveFaces(), 1);
    EXPECT_EQ(tool.PendingChain.NValues, 0);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(Hooks, AQuadFromAnEdgeNeedsTwoClicksAndContinuesAsAStrip) {
    Grid(tool.Mesh, 1, 1);  // vertices 0 (0,0) 1 (1,0) 2 (0,1) 3 (1,1)
    ClusteredMesh& m = tool.Mesh;
    tool.UV_WorkMode = 4;
    m.SelEdges.Add(IntPair{2, 3});
    EXPECT_FALSE(tool.ChainClick());
    ASSERT_EQ(tool.PendingChain.NValues, 5);
    EXPECT_EQ(tool.PendingChain[0].Vertex, 2);
    EXPECT_EQ(tool.PendingChain[1].Vertex, 3);
    // The preview places the free corners; the first click fixes one of them.
    tool.PendingChain[2] = Free(cVec3(1, 2, 0));
    tool.PendingChain[3] = Free(cVec3(0, 2, 0));
    tool.ChainClick();
    EXPECT_EQ(tool.QuadCornerState, 1);
    EXPECT_EQ(LiveFaces(), 1);
    tool.ChainClick();
    EXPECT_EQ(LiveFaces(), 2);
    // Its far edge has one face: the next quad starts there.
    ASSERT_EQ(tool.PendingChain.NValues, 5);
    EXPECT_EQ(m.Positions[tool.PendingChain[0].Vertex].y, 2.0f);
    EXPECT_EQ(m.Positions[tool.PendingChain[1].Vertex].y, 2.0f);
    EXPECT_EQ(tool.PendingChain[4].Vertex, tool.PendingChain[0].Vertex);
    // With any other method the first click closes the quad.
    tool.EdgeExtrudeMethod = 1;
    tool.PendingChain[2] = Free(cVec3(1, 3, 0));
    tool.PendingChain[3] = Free(cVec3(0, 3, 0));
    tool.ChainClick();
    EXPECT_EQ(LiveFaces(), 3);
}

// The pointer held over a world point that lies on the sculpture, and one
// frame of the tool's draw step: the hover pick and the previews that the
// next press reads.
class ViewClicks : public Hooks {
protected:
    void SetUp() override {
        Hooks::SetUp();
        drawsScene = tool.DrawsScene;
        tool.DrawsScene = false;
    }
    void TearDown() override {
        tool.DrawsScene = drawsScene;
        app::SetCursorOverride(false, 0, 0);
        Hooks::TearDown();
    }
    void Frame(const cVec3& p) {
        const comms::cVec2 w = PointerPoint(p);
        app::SetCursorOverride(true, w.x, w.y);
        Cursor(p);
        tool.RenderScene();
    }
    void Click(const cVec3& p) {
        Frame(p);
        tool.OnLeftButtonDown();
        tool.OnLeftButtonUp();
    }
    render_testing::RecordingRenderer renderer;
    bool drawsScene = false;
};

TEST_F(ViewClicks, TheHoverPickFindsTheEdgeUnderThePointer) {
    Grid(tool.Mesh, 2, 1);
    tool.Mesh.UpdateVisibleVerts();
    // Off the middle of the view, where a pick mirrored top to bottom
    // would miss the mesh.
    for (int mode : {4, 9}) {
        SCOPED_TRACE(mode);
        tool.UV_WorkMode = mode;
        Frame(cVec3(1.5f, 0.95f, 0));
        EXPECT_EQ(tool.Mesh.Hover.EdgeA, 4);
        EXPECT_EQ(tool.Mesh.Hover.EdgeB, 5);
        ASSERT_EQ(tool.Mesh.SelEdges.NValues, 1);
        EXPECT_EQ(tool.Mesh.SelEdges[0], (IntPair{4, 5}));
    }
}

TEST_F(ViewClicks, ClicksOnTheModelBuildAQuadStripFromTheEdgeUnderThePointer) {
    ClusteredMesh& m = tool.Mesh;
    Grid(m, 1, 1);  // vertices 0 (0,0) 1 (1,0) 2 (0,1) 3 (1,1)
    m.UpdateVisibleVerts();
    tool.UV_WorkMode = 4;
    Click(cVec3(0.5f, 0.95f, 0));  // the top edge starts the quad
    ASSERT_EQ(tool.PendingChain.NValues, 5);
    // Corners farther than 8 pixels from the vertices (one unit is about
    // 3.5 pixels here).
    Click(cVec3(1, 5, 0));  // the corner next to vertex 3
    EXPECT_EQ(tool.QuadCornerState, 1);
    Click(cVec3(0, 5, 0));  // the corner next to vertex 2 closes it
    ASSERT_EQ(LiveFaces(), 2);
    DynArray<int> ring;
    m.GetFaceVertRing(1, ring);
    ASSERT_EQ(ring.NValues, 4);
    int high = 0;
    for (int v : ring) high += m.Positions[v].y == 5.0f;
    EXPECT_EQ(high, 2);
    // The strip goes on from the new far edge, also while the pointer still
    // rests on the corner just clicked, where the side edge meets it.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(tool.PendingChain.NValues, 5);
        EXPECT_EQ(m.Positions[tool.PendingChain[0].Vertex].y, 5.0f) << frame;
        EXPECT_EQ(m.Positions[tool.PendingChain[1].Vertex].y, 5.0f) << frame;
        Frame(cVec3(0, 5, 0));
    }

    // The new quad deleted, its corners are parked: the next frame drops
    // the chain that stood on them.
    m.DeleteFace(1, false);
    m.ValidateTopology(false);
    ASSERT_EQ(LiveFaces(), 1);
    ASSERT_GE(m.Positions[tool.PendingChain[0].Vertex].x, ClusteredMesh::kParkedX);
    Frame(cVec3(1, 8, 0));
    EXPECT_EQ(tool.PendingChain.NValues, 0);
}

TEST_F(Hooks, AChainOnAParkedVertexBuildsNothing) {
    ClusteredMesh& m = tool.Mesh;
    Grid(m, 2, 1);
    m.DeleteFace(1, false);  // vertices 2 and 5 lose their last face
    m.ValidateTopology(false);
    ASSERT_GE(m.Positions[2].x, ClusteredMesh::kParkedX);
    tool.UV_WorkMode = 3;
    Chain({On(m, 2), Free(cVec3(3, 3, 0)), Free(cVec3(1, 3, 0)), On(m, 2)});
    EXPECT_FALSE(tool.ChainClick());
    EXPECT_EQ(LiveFaces(), 1);
    EXPECT_EQ(tool.PendingChain.NValues, 0);
    EXPECT_EQ(Steps(), 0);
}

TEST_F(Hooks, CutsThroughAFaceAndAFailedEdgeCutTakesItsSplitsBack) {
    Grid(tool.Mesh, 2, 1);  // a row of two quads
    ClusteredMesh& m = tool.Mesh;
    tool.UV_WorkMode = 3;
    // Vertex to vertex across face 0 (corners 0 and 4).
    Chain({On(m, 0), Free(cVec3(0.5f, 0.5f, 0)), On(m, 4)});
    EXPECT_TRUE(tool.ChainClick());
    EXPECT_EQ(LiveFaces(), 3);
    EXPECT_EQ(tool.PendingChain.NValues, 0);
    // From the middle of edge 1-2 to the middle of edge 0-1 of another
    // face: no face holds both ends, so the splits are undone.
    const int verts = m.Positions.NValues, steps = Steps();
    CutPoint a = Free(cVec3(1.5f, 0, 0)), b = Free(cVec3(0, 0.5f, 0));
    a.EdgeA = 1, a.EdgeB = 2;
    b.EdgeA = 0, b.EdgeB = 3;
    Chain({a, Free(cVec3(5, 5, 0)), b});
    EXPECT_FALSE(tool.ChainClick());
    EXPECT_EQ(LiveFaces(), 3);
    EXPECT_EQ(m.Positions.NValues, verts);
    ASSERT_EQ(tool.PendingChain.NValues, 4);  // kept, plus the new cursor point
    EXPECT_EQ(tool.PendingChain[0].EdgeA, 1);
    EXPECT_EQ(tool.PendingChain[2].EdgeA, 0);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(Hooks, TheBoundaryPathSearchKeepsToItsDepth) {
    Grid(tool.Mesh, 3, 1);  // border around a row of three quads
    ClusteredMesh& m = tool.Mesh;
    DynArray<CutPoint> chain;
    EXPECT_EQ(BoundaryPathSearch(m, 0, 3, chain, 0, 0), FLT_MAX);
    EXPECT_EQ(chain.NValues, 0);
    // Three bottom edges, or five round the top: the shorter wins, and the
    // inner edges (between two faces) are never walked.
    EXPECT_FLOAT_EQ(BoundaryPathSearch(m, 0, 3, chain, 5, 0), 3.0f);
    ASSERT_EQ(chain.NValues, 3);
    EXPECT_EQ(chain[2].Vertex, 3);
    chain.NValues = 0;
    EXPECT_LT(BoundaryPathSearch(m, 1, 5, chain, 5, 0), FLT_MAX);
    EXPECT_GT(chain.NValues, 1);
    // At the last level the first neighbour that is not the target ends
    // the search, although a later one is the target.
    int first = -1;
    ForEachRingEntry(m.VertNeighbours, 0, [&](int w) {
        if (first < 0) first = w;
    });
    const int other = first == 1 ? 4 : 1;
    chain.NValues = 0;
    EXPECT_EQ(BoundaryPathSearch(m, 0, other, chain, 0, 0), FLT_MAX);
    EXPECT_FLOAT_EQ(BoundaryPathSearch(m, 0, first, chain, 0, 0), 1.0f);
}

TEST_F(Hooks, ADraggedVertexLandsOnANearVertexAndWelds) {
    ClusteredMesh& m = tool.Mesh;
    Grid(m, 2, 1);
    tool.UV_WorkMode = 6;
    m.SelVerts.Add(2), m.SelWeights.Add(1);
    const float near = PixelsToUnits(10);
    m.Positions[2] = m.Positions[5] + cVec3(near, 0, 0);
    m.Hover.Vertex = 5;
    tool.DragState = 2;
    tool.OnLeftButtonUp();
    EXPECT_EQ(tool.DragState, 0);
    // Vertex 2 sits exactly on vertex 5, which merged into it.
    EXPECT_EQ(m.Positions[2].x, 2.0f);
    EXPECT_EQ(m.Positions[2].y, 1.0f);
    int uses = 0;
    for (int f = 0; f < m.Faces.NValues; ++f)
        for (int v : VertRing(m, f)) uses += v == 5;
    EXPECT_EQ(uses, 0);
}

TEST_F(Hooks, ADragEndsAtTheSecondMoveWithoutButtons) {
    Grid(tool.Mesh, 1, 1);
    tool.UV_WorkMode = 6;
    tool.DragState = 2;
    tool.DragAnchor = cVec3(0, 0, 0);
    tool.OnMouseMove();
    EXPECT_EQ(tool.DragState, 1);
    tool.OnMouseMove();
    EXPECT_EQ(tool.DragState, 0);
}

// A release over the UV preview, its edges included, leaves a running drag
// alone; just outside the preview the release ends it.
TEST_F(Hooks, AReleaseOverThePreviewEdgesLeavesTheDrag) {
    Grid(tool.Mesh, 1, 1);
    tool.UV_WorkMode = 6;
    ui::BaseWidget view;
    view.ScreenX = 100, view.ScreenY = 50;
    view.Width = 400, view.Height = 300;
    view.State |= ui::kStateVisible;
    ui::BaseWidget* keptView = tool.UVView;
    const bool keptFromScene = tool.MeshFromScene;
    const float keptPointer[2] = {app::Frame().pointer[0], app::Frame().pointer[1]};
    tool.UVView = &view;
    tool.MeshFromScene = true;
    struct Case {
        float x, y;
        bool over;
    } cases[] = {{100, 50, true},  {500, 350, true}, {500, 200, true},  {300, 350, true},
                 {501, 200, false}, {300, 351, false}, {99, 200, false}, {300, 49, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        app::Frame().pointer[0] = c.x, app::Frame().pointer[1] = c.y;
        tool.DragState = 2;
        EXPECT_EQ(tool.OnLeftButtonUp(), c.over);
        EXPECT_EQ(tool.DragState, c.over ? 2 : 0);
    }
    tool.DragState = 0;
    app::Frame().pointer[0] = keptPointer[0], app::Frame().pointer[1] = keptPointer[1];
    tool.MeshFromScene = keptFromScene;
    tool.UVView = keptView;
}

}  // namespace
}  // namespace retopo
