/*
 * Checks the edits that move selected vertices: relaxing, smoothing the whole mesh, moving by a
 * vector and snapping onto the paint scene. Each test builds a small grid, displaces vertices,
 * fills the selection and compares the resulting positions with values worked out by hand. The
 * fixture saves the global snapping, smoothing and symmetry settings before each test and restores
 * them afterwards. Mirror pairs are built while the grid is still symmetric, because they are
 * looked up by position but used by index later.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/snapping.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/mesh/clustered_mesh.h"
#include "scene/picks/cursor_pick.h"
#include "scene/model/paint_scene.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/scene/topology_fixture.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

// Snapping off, smoothing degree 1, symmetry off; all restored afterwards.
class VertexEdits : public ::testing::Test {
protected:
    // The old values are stored before any is changed; TearDown depends on that order.
    void SetUp() override {
        snap = AutoSnap, degree = paint::SmoothDegree, flags = paint::SymmetryFlags;
        centre = paint::SymmetryCentre, showMirrored = ui::opt::ShowMirrored;
        AutoSnap = false;
        paint::SmoothDegree = 1.0f;
        paint::SymmetryFlags = 0;
    }
    void TearDown() override {
        AutoSnap = snap, paint::SmoothDegree = degree, paint::SymmetryFlags = flags;
        paint::SymmetryCentre = centre, ui::opt::ShowMirrored = showMirrored;
    }
    // The two arrays run in parallel, one weight per selected vertex, so they have to grow
    // together.
    void Select(ClusteredMesh& m, int v, float weight = 1.0f) {
        m.SelVerts.Add(v);
        m.SelWeights.Add(weight);
    }
    bool snap;
    float degree;
    int flags;
    cVec3 centre;
    bool showMirrored;
};

TEST_F(VertexEdits, RelaxMovesTowardsTheRightNeighbours) {
    struct Case {
        const char* name;
        int vertex;          // in a 2 x 2 grid; 9 is a lone vertex
        cVec3 moved;         // where it is put before the relax
        bool fixBorders;
        float weight;
        cVec3 expected;
    };
    // The neighbours of vertex 4 average to (1, 1), so a blend of 0.7 takes x from 1.5 to 1.5 -
    // 0.7 * 0.5 = 1.15. With weight 0.5 the result is 1.25, a blend of 0.5, so the cap applies
    // after the weight. Border vertex 1 follows only its border neighbours 0 and 2: 1.4 - 0.7 *
    // 0.4 = 1.12, with y unchanged.
    const Case cases[] = {
        {"an inner vertex, blend capped at 0.7", 4, {1.5f, 1.2f, 0}, false, 1.0f, {1.15f, 1.06f, 0}},
        {"the weight scales the blend", 4, {1.5f, 1.0f, 0}, false, 0.5f, {1.25f, 1.0f, 0}},
        {"a border vertex slides along the border", 1, {1.4f, 0, 0}, false, 1.0f, {1.12f, 0, 0}},
        {"a fixed border stays", 1, {1.4f, 0, 0}, true, 1.0f, {1.4f, 0, 0}},
        {"a corner of the grid (only border edges) stays", 0, {0.2f, 0.1f, 0}, false, 1.0f, {0.2f, 0.1f, 0}},
        {"a lone vertex stays", 9, {5, 5, 0}, false, 1.0f, {5, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClusteredMesh m;
        Grid(m, 2, 2);
        // The grid takes indices 0 to 8, so this vertex without faces becomes 9.
        Vert(m, 5, 5);
        m.Positions[c.vertex] = c.moved;
        Select(m, c.vertex, c.weight);
        RelaxSelectedVertices(m, c.fixBorders, false);
        const cVec3 p = m.Positions[c.vertex];
        EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-5f);
    }
}

TEST_F(VertexEdits, RelaxOfALoneQuadCornerAndEmptySelectionChangeNothing) {
    ClusteredMesh m;
    Grid(m, 1, 1);
    m.Positions[0] = cVec3(0.1f, 0.2f, 0);
    // Copied after vertex 0 was displaced, so the test demands that the displaced position itself
    // survives.
    const std::vector<cVec3> before(m.Positions.begin(), m.Positions.end());
    RelaxSelectedVertices(m, false, false);  // nothing selected
    Select(m, 0);
    RelaxSelectedVertices(m, false, false);
    for (int v = 0; v < m.Positions.NValues; ++v) EXPECT_EQ(m.Positions[v].x, before[size_t(v)].x);
}

TEST_F(VertexEdits, CoincidentNeighboursGiveNoNaN) {
    ClusteredMesh m;
    Grid(m, 2, 2);
    // Puts all vertices on one point, so edges have no length and faces no area, and any unguarded
    // normalisation would divide by zero.
    for (int v = 0; v < m.Positions.NValues; ++v) m.Positions[v] = cVec3(1, 1, 0);
    m.UpdateNormals(true);
    for (int v = 0; v < m.Positions.NValues; ++v) Select(m, v);
    RelaxSelectedVertices(m, false, false);
    MoveSelectedVertices(m, cVec3(0, 0, 0));
    // The sum is finite only if no coordinate is NaN or infinite, so one check covers all three.
    for (const cVec3& p : m.Positions) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z));
}

TEST_F(VertexEdits, SmoothMeshRelaxesEveryVisibleVertexAndLeavesNoSelection) {
    ClusteredMesh m;
    Grid(m, 2, 2);
    m.Positions[4] = cVec3(1.5f, 1.5f, 0);
    // This earlier selection must neither limit the smoothing to vertex 0 nor survive it.
    Select(m, 0);
    SmoothMesh(m);
    EXPECT_NEAR(m.Positions[4].x, 1.15f, 1e-5f);
    EXPECT_EQ(m.SelVerts.NValues, 0);
    EXPECT_EQ(m.SelWeights.NValues, 0);
}

TEST_F(VertexEdits, MoveScalesByWeightAndMirrorsThePartner) {
    paint::SymmetryFlags = 1;
    paint::SymmetryCentre = cVec3(1, 0, 0);
    ui::opt::ShowMirrored = false;
    ClusteredMesh m;
    Grid(m, 2, 1);
    m.BuildMirrorVerts(true);
    ASSERT_EQ(m.GetMirrorVert(2), 0);
    Select(m, 2, 0.5f);
    MoveSelectedVertices(m, cVec3(0.4f, 0.2f, 0));
    // Half weight turns the step of 0.4 into 0.2, so vertex 2 reaches 2.2. Its unselected partner
    // goes to 2 - 2.2 = -0.2 in x, while its y follows unflipped.
    EXPECT_NEAR(m.Positions[2].x, 2.2f, 1e-6f);
    EXPECT_NEAR(m.Positions[0].x, -0.2f, 1e-6f);
    EXPECT_NEAR(m.Positions[0].y, 0.1f, 1e-6f);
}

// A plane z = 0 in the paint scene under a mirrored 2 x 1 grid lifted to
// z = 1 and pushed off its symmetry.
TEST_F(VertexEdits, SnapPassIsDeterministicAndExactlyMirrored) {
    scene::PaintScene& s = scene::AppScene;
    s.Clear(true);
    s.DisplayScale = 1.0f;
    const int q[4] = {s.AddVertex(-5, -5, 0), s.AddVertex(7, -5, 0), s.AddVertex(7, 7, 0), s.AddVertex(-5, 7, 0)};
    scene::test::AddFace(s, {q[0], q[1], q[2], q[3]});
    s.PutFacesInCells();
    scene::RefreshInvalidCellBoxes(s);
    // The fixture switched snapping off; this test needs it on. TearDown restores it, but the
    // snapping method is not among the saved settings and is put back by hand below.
    AutoSnap = true;
    const int method = ui::opt::SnappingMethod2;
    ui::opt::SnappingMethod2 = kSnapToNearestAlongNormal;
    paint::SymmetryFlags = 1;
    paint::SymmetryCentre = cVec3(1, 0, 0);
    ui::opt::ShowMirrored = false;

    std::vector<cVec3> first;
    for (int run = 0; run < 6; ++run) {
        ClusteredMesh m;
        Grid(m, 2, 1);
        m.BuildMirrorVerts(true);
        for (int v = 0; v < m.Positions.NValues; ++v) {
            // Each vertex gets a height of its own, from 1.0 to 1.5, so the pass has to move them
            // by different distances.
            m.Positions[v].z = 1.0f + 0.1f * float(v);
            Select(m, v);
        }
        m.Positions[0].x = 0.1f;  // partner of 2, which stays at x = 2
        m.Positions[5].x = 1.7f;  // partner of 3, which stays at x = 0
        // Saved after the displacement and before the snap, so the stored positions are the ones
        // the pass starts from.
        m.SaveSelPositions();
        SnapSelectedVertices(m, true, false);
        std::vector<cVec3> now(m.Positions.begin(), m.Positions.end());
        for (const cVec3& p : now) EXPECT_NEAR(p.z, 0.0f, 1e-5f);
        // The positive side leads its mirror partner.
        EXPECT_EQ(now[0].x, 2.0f - now[2].x);
        EXPECT_EQ(now[3].x, 2.0f - now[5].x);
        // Vertex 5 at 1.7 leads, so vertex 3 leaves x = 0 for 2 - 1.7 = 0.3.
        EXPECT_NEAR(now[3].x, 0.3f, 1e-5f);
        // The first run is the reference; later runs must match it byte for byte, which is
        // stricter than comparing floats, as 0 and -0 would differ.
        if (run == 0) first = now;
        else
            for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(std::memcmp(&now[i], &first[i], sizeof(cVec3)), 0);
    }
    ui::opt::SnappingMethod2 = method;
    s.Clear(true);
}

}  // namespace
}  // namespace retopo
