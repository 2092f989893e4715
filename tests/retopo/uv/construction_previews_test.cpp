#include <gtest/gtest.h>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/snapping.h"
#include "retopo/uv/uv_map_tool.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/uv/retopo_view.h"

namespace retopo {
namespace {

using comms::cVec3;

class Previews : public testing::RetopoView {
protected:
    void SetUp() override {
        RetopoView::SetUp();
        snap = AutoSnap;
        AutoSnap = false;  // corners stay where the preview puts them
    }
    void TearDown() override {
        AutoSnap = snap;
        RetopoView::TearDown();
    }
    static CutPoint At(const cVec3& p, int vertex = -1) {
        CutPoint c;
        c.Vertex = vertex;
        c.Position = p;
        return c;
    }
    // The quad of a strip on the base edge (0,0,0)-(1,0,0).
    void StartQuad(UV_map_Tool& tool) {
        tool.PendingChain.NValues = 0;
        for (const cVec3& p : {cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(9, 9, 9), cVec3(9, 9, 9), cVec3(0, 0, 0)})
            tool.PendingChain.Add(At(p));
    }
    bool snap = true;
};

void ExpectNear(const cVec3& a, const cVec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(Previews, TheQuadFollowsThePointerByItsMethod) {
    UV_map_Tool tool;
    paint::PenRadius = 5;
    const cVec3 h(0.5f, 2, 0);
    // Direct and parallel keep the base width; the trapezoid mirrors the
    // base ends through the plane halfway to the pointer.
    const struct {
        int method;
        cVec3 c1, c0;
    } cases[] = {{1, {1, 2, 0}, {0, 2, 0}}, {2, {1, 2, 0}, {0, 2, 0}}, {0, {1, 2, 0}, {0, 2, 0}}};
    for (const auto& c : cases) {
        tool.EdgeExtrudeMethod = c.method;
        StartQuad(tool);
        tool.UpdateQuadPreview(h);
        ExpectNear(tool.PendingChain[2].Position, c.c1);
        ExpectNear(tool.PendingChain[3].Position, c.c0);
    }
    // A trapezoid keeps a base end that lies beyond the halfway plane.
    tool.EdgeExtrudeMethod = 0;
    StartQuad(tool);
    tool.UpdateQuadPreview(cVec3(0.6f, 0, 0));
    ExpectNear(tool.PendingChain[2].Position, cVec3(1, 0, 0));
    ExpectNear(tool.PendingChain[3].Position, cVec3(1.1f, 0, 0));

    // The pen radius over the radius the strip started with scales the new
    // edge about its middle.
    tool.EdgeExtrudeMethod = 1;
    tool.ClosedQuadRadius = 2.5f;
    StartQuad(tool);
    tool.UpdateQuadPreview(h);
    ExpectNear(tool.PendingChain[2].Position, cVec3(1.5f, 2, 0));
    ExpectNear(tool.PendingChain[3].Position, cVec3(-0.5f, 2, 0));

    // The pointer on the base edge's middle changes nothing.
    StartQuad(tool);
    tool.UpdateQuadPreview(cVec3(0.5f, 0, 0));
    ExpectNear(tool.PendingChain[2].Position, cVec3(9, 9, 9));
}

TEST_F(Previews, TwoPointQuadSwapsToTheShorterPairing) {
    UV_map_Tool tool;
    tool.EdgeExtrudeMethod = 3;
    StartQuad(tool);
    // The corner next to P1 was fixed over P0: the pointer over P1 makes
    // the pairing cross, so the corners swap and the other one counts as fixed.
    tool.QuadCornerState = 1;
    tool.PendingChain[2].Position = cVec3(0, 1, 0);
    tool.UpdateQuadPreview(cVec3(1, 1, 0));
    EXPECT_EQ(tool.QuadCornerState, 2);
    ExpectNear(tool.PendingChain[2].Position, cVec3(1, 1, 0));
    ExpectNear(tool.PendingChain[3].Position, cVec3(0, 1, 0));
    // Already the shorter pairing: kept.
    tool.UpdateQuadPreview(cVec3(1, 1.2f, 0));
    EXPECT_EQ(tool.QuadCornerState, 2);
    ExpectNear(tool.PendingChain[3].Position, cVec3(0, 1, 0));
    ExpectNear(tool.PendingChain[2].Position, cVec3(1, 1.2f, 0));
}

TEST_F(Previews, TheFloatingPointClosesOnTheSecondAndFromTheFourthPoint) {
    UV_map_Tool tool;
    const cVec3 first(0, 0, 0), nearFirst(0.01f, 0, 0);
    // fixed points before the floating one -> closes
    const struct {
        int fixed;
        bool closes;
    } cases[] = {{1, true}, {2, false}, {3, true}, {4, true}};
    for (const auto& c : cases) {
        tool.PendingChain.NValues = 0;
        tool.PendingChain.Add(At(first));
        for (int i = 1; i < c.fixed; ++i) tool.PendingChain.Add(At(cVec3(float(i) * 3, 5, 0)));
        tool.PendingChain.Add(At(cVec3(9, 9, 0)));  // the floating point of the last frame
        tool.UpdateFloatingPoint(nearFirst);
        ASSERT_EQ(tool.PendingChain.NValues, c.fixed + 1);
        const cVec3 last = tool.PendingChain[c.fixed].Position;
        EXPECT_EQ(last.x == first.x, c.closes) << c.fixed;
    }
    // An empty chain takes the point.
    tool.PendingChain.NValues = 0;
    tool.UpdateFloatingPoint(cVec3(2, 2, 0));
    ASSERT_EQ(tool.PendingChain.NValues, 1);
    ExpectNear(tool.PendingChain[0].Position, cVec3(2, 2, 0));
}

TEST_F(Previews, AChainNamingARemovedVertexIsDropped) {
    render_testing::RecordingRenderer renderer;
    UV_map_Tool tool;
    fixture::Grid(tool.Mesh, 1, 1);
    tool.UV_WorkMode = 4;
    tool.PendingChain.Add(At(cVec3(0, 0, 0), 0));
    tool.PendingChain.Add(At(cVec3(0, 0, 0), 99));
    tool.DrawConstructionPreviews();
    EXPECT_EQ(tool.PendingChain.NValues, 0);
}

}  // namespace
}  // namespace retopo
