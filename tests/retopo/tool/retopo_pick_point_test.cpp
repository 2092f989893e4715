// The point the view turns around in the retopology room: the mesh's
// hovered element, the last drawn stroke, nothing in the stroke mode.
#include <gtest/gtest.h>

#include <cmath>

#include "retopo/tool/retopo_room_tool.h"
#include "scene/picks/surface_pick.h"
#include "scene/model/uv_tool_records.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/uv/retopo_view.h"
#include "voxel/data/cursor_point.h"
#include "voxel/extensions/screen_depth.h"

namespace retopo {
namespace {

using comms::cVec2;
using comms::cVec3;
using namespace fixture;

class RetopoPickPoint : public testing::RetopoView {
protected:
    void SetUp() override {
        RetopoView::SetUp();
        savedMode = tool.UV_WorkMode;
        tool.Mesh.Clear();
        tool.ClearStrokes();
    }
    void TearDown() override {
        tool.Mesh.Clear();
        tool.ClearStrokes();
        tool.UV_WorkMode = savedMode;
        RetopoView::TearDown();
    }
    // The pointer position (y up) over a world point.
    cVec2 Pointer(const cVec3& p) const {
        const comms::cVec4 s = camera.worldToPixel.TransformPoint(p);
        return {s.x / s.w, s.y / s.w};
    }
    // The pick's answer as the paint scene's cursor record takes it.
    bool Pick(const cVec2& at, cVec3& point) {
        tool.PickAt(at.x, at.y);
        scene::SurfacePick record;
        if (!voxel::ReportVoxelPick(record)) return false;
        point = record.Point;
        return true;
    }
    void AddStroke(const cVec3& last) {
        auto* s = new scene::OneDrawnStroke();
        s->Points.Add(scene::DrawnStrokePoint{cVec3(0, 0, 0), cVec3(0, 0, 1)});
        s->Points.Add(scene::DrawnStrokePoint{last, cVec3(0, 0, 1)});
        tool.Strokes.StrokeList.Add(s);
    }
    RetopoTool& tool = GlobalRetopoTool();
    int savedMode = 3;
};

TEST_F(RetopoPickPoint, TheDepthOfTheReferenceUnderThePointer) {
    const cVec2 at = Pointer(cVec3(3, 1, 0));
    cVec3 p;
    ASSERT_TRUE(voxel::ProjectScreenPointToDepth(cVec3(-2, 4, -7), at.x, at.y, p));
    EXPECT_NEAR(p.z, -7.0f, 1e-3f);
    const cVec2 back = Pointer(p);
    EXPECT_NEAR(back.x, at.x, 0.01f);
    EXPECT_NEAR(back.y, at.y, 0.01f);
}

TEST_F(RetopoPickPoint, RulesInTheirOrder) {
    const cVec3 hit(1, 2, -5), strokeEnd(-1, 0, 4);
    const cVec2 at = Pointer(cVec3(3, 1, 0));
    struct Case {
        const char* what;
        int mode;
        int hoverVertex, hoverFace, strokes;
        bool found;
        float depth;  // z of the answer
        bool exact;   // the hovered point itself
    } cases[] = {
        {"hovered vertex", 3, 4, 0, 2, true, -5, true},
        {"hovered face", 3, -1, 0, 2, true, -5, false},
        {"strokes in the polygon mode", 3, -1, -1, 2, true, 4, false},
        {"strokes in the quads mode", 4, -1, -1, 2, true, 4, false},
        {"one stroke only, empty mesh", 3, -1, -1, 1, false, 0, false},
        {"strokes in another mode, empty mesh", 13, -1, -1, 2, false, 0, false},
        {"stroke mode, nothing hovered", 12, -1, -1, 2, false, 0, false},
    };
    for (const Case& c : cases) {
        tool.ClearStrokes();
        for (int i = 0; i < c.strokes; ++i) AddStroke(i + 1 == c.strokes ? strokeEnd : cVec3(9, 9, 9));
        tool.UV_WorkMode = c.mode;
        tool.Mesh.Hover = RetopoPick();
        tool.Mesh.Hover.Position = hit;
        tool.Mesh.Hover.Vertex = c.hoverVertex;
        tool.Mesh.Hover.Face = c.hoverFace;
        cVec3 p;
        ASSERT_EQ(Pick(at, p), c.found) << c.what;
        if (!c.found) continue;
        EXPECT_NEAR(p.z, c.depth, 1e-3f) << c.what;
        if (c.exact) {
            EXPECT_EQ(p, hit) << c.what;
        } else {
            const cVec2 back = Pointer(p);
            EXPECT_NEAR(back.x, at.x, 0.01f) << c.what;
            EXPECT_NEAR(back.y, at.y, 0.01f) << c.what;
        }
    }
}

// Nothing hovered: the mesh's own ray pick under the pointer position, as the
// view's hover reads it, at the depth of the vertex found there (the hover
// is dropped again); nothing away from the mesh.
TEST_F(RetopoPickPoint, TheMeshsRayPickUnderThePointer) {
    ClusteredMesh& m = tool.Mesh;
    // Two quads off the view's centre, at depth -5, facing the camera.
    const int a = Vert(m, 3, 2, -5), b = Vert(m, 5, 2, -5), c = Vert(m, 5, 4, -5), d = Vert(m, 3, 4, -5);
    const int e = Vert(m, 7, 2, -5), f = Vert(m, 7, 4, -5);
    Face(m, {a, b, c, d});
    Face(m, {b, e, f, c});
    Finish(m);
    m.RetopoMode = true;
    m.UpdateVisibleVerts();
    m.BuildFaceTree();
    paint::PenRadius = 0.5f;
    tool.UV_WorkMode = 3;
    cVec3 p;
    ASSERT_TRUE(Pick(Pointer(cVec3(5.05f, 3.95f, -5)), p));
    EXPECT_NEAR(p.z, -5.0f, 1e-3f);
    EXPECT_EQ(m.Hover.Vertex, -1);
    m.Hover = RetopoPick();
    EXPECT_FALSE(Pick(Pointer(cVec3(-6, -3, -5)), p));
    // The stroke mode makes no pick of its own.
    tool.UV_WorkMode = 12;
    m.Hover = RetopoPick();
    EXPECT_FALSE(Pick(Pointer(cVec3(5.05f, 3.95f, -5)), p));
}

TEST_F(RetopoPickPoint, TheAddPointsModeKeepsThePreviousDepth) {
    tool.UV_WorkMode = 3;
    tool.Mesh.Hover.Position = cVec3(0, 0, -6);
    tool.Mesh.Hover.Vertex = 2;
    cVec3 p;
    ASSERT_TRUE(Pick(Pointer(cVec3(0, 0, -6)), p));
    // Over an empty mesh the point stays at the depth the mesh gave last.
    tool.Mesh.Hover = RetopoPick();
    tool.UV_WorkMode = 14;
    const cVec2 at = Pointer(cVec3(2, -1, 0));
    ASSERT_TRUE(Pick(at, p));
    EXPECT_NEAR(p.z, -6.0f, 1e-3f);
    tool.UV_WorkMode = 13;
    EXPECT_FALSE(Pick(at, p));
}

}  // namespace
}  // namespace retopo
