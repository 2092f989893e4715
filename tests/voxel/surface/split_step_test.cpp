// One refinement step of a dab over hand-made working meshes: what it marks
// in each mode, the limits (step, least edge length, crowded cells) and that
// the rim is never split.
#include <gtest/gtest.h>

#include "paint/pens/brush_dabs.h"
#include "tests/voxel/surface/hand_mesh.h"
#include "ui/options/option_values.h"

namespace voxel::testing {
namespace {

// Pins down the two globals a refinement step depends on, the dab list and the general pen's
// radius: SetUp gives both a known state, and TearDown empties the list and restores the radius. A
// test then builds a mesh by hand, adds a dab if it wants one, runs one step and compares the live
// triangle counts.
class SplitStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        paint::DabList.Clear();
        radius = ui::opt::GeneralPen.PenRadius;
        ui::opt::GeneralPen.PenRadius = 1.0f;
    }
    void TearDown() override {
        paint::DabList.Clear();
        ui::opt::GeneralPen.PenRadius = radius;
    }
    static void DabOverAll() {
        paint::BrushDab d;
        d.Place(comms::cVec3(0, 0, 0), 50.0f);
        paint::DabList.AddDab(d);
    }
    // The edge table is keyed by directed edge, so an inner edge is stored once in each direction.
    // An entry whose reverse is absent lies on the rim and adds one.
    static int OpenEdges(HandMesh& h) {
        int n = 0;
        UniHash<UniKey2, FaceRef>::Iterator it;
        h.mesh.edgeFaces.Begin(it);
        while (auto* e = h.mesh.edgeFaces.NextNode(it)) n += !h.mesh.edgeFaces.Get(UniKey2(e->key.k2, e->key.k1));
        return n;
    }
    float radius = 0;
};

TEST_F(SplitStepTest, LongEdgesUnderTheDabsSplit) {
    const struct {
        int step;
        bool dab;
        float penRadius, edgeLength;
        bool splits;
    } cases[] = {
        {0, true, 1.0f, 0.2f, true},     // 8 x 0.2 is below the torus's edges
        {7, true, 1.0f, 0.2f, false},    // past the last step
        {0, false, 1.0f, 0.2f, false},   // no dab holds an edge
        {0, true, 100.0f, 0.2f, false},  // raised to 1, 8 x 1 beyond every edge
    };
    for (const auto& c : cases) {
        HandMesh h;
        CellMesh& a = h.NewCell();
        CellMesh& b = h.NewCell();
        h.Grid(8, 8, a, b, 4, true);
        if (c.dab) DabOverAll();
        // The pen radius sets a floor under the requested edge length: at 1 the 0.2 stands, at 100
        // it is raised.
        ui::opt::GeneralPen.PenRadius = c.penRadius;
        const int before = LiveTriangles(h);
        EXPECT_EQ(h.mesh.SplitStep(c.step, c.edgeLength, 0, true), c.splits) << c.step;
        if (c.splits)
            EXPECT_GT(LiveTriangles(h), before);
        else
            EXPECT_EQ(LiveTriangles(h), before);
        ExpectConsistent(h, false);
        paint::DabList.Clear();
    }
}

TEST_F(SplitStepTest, LargeFacesSplitInFour) {
    HandMesh h;
    CellMesh& a = h.NewCell();
    CellMesh& b = h.NewCell();
    h.Grid(8, 8, a, b, 4, true);
    DabOverAll();
    const int before = LiveTriangles(h);
    EXPECT_TRUE(h.mesh.SplitStep(0, 0.05f, 1, true));
    // 8 x 8 quads of two triangles make 128, so 512 are due; one face left whole would break the
    // equality.
    EXPECT_EQ(LiveTriangles(h), 4 * before);
    ExpectConsistent(h, false);
}

TEST_F(SplitStepTest, TheRimIsNeverSplit) {
    HandMesh h;
    CellMesh& a = h.NewCell();
    h.Grid(4, 4, a, a, 4, false);
    DabOverAll();
    const int open = OpenEdges(h), before = LiveTriangles(h);
    EXPECT_TRUE(h.mesh.SplitStep(0, 0.05f, 0, true));
    EXPECT_GT(LiveTriangles(h), before);
    // Splitting a rim edge would turn one unpaired directed edge into two and raise this count;
    // inner splits leave it alone.
    EXPECT_EQ(OpenEdges(h), open);
    ExpectConsistent(h, false);
}

TEST_F(SplitStepTest, CrowdedCellsClearTheirMarks) {
    HandMesh h;
    CellMesh& a = h.NewCell();
    auto id = h.Grid(4, 4, a, a, 4, true);
    // These vertices belong to no triangle; they just crowd the cell until the step declines to
    // refine it.
    for (int i = 0; i < 20000; ++i) a.vertices.Add(CellVertex{{0, 0, 0}, {0, 0, 1}, kNoLatticeEdge, 0});
    for (const auto& column : id)
        for (VertexId v : column) SurfaceVertexTable::At(v).AddFlags(kStateSplitMark);
    DabOverAll();
    // The marks set above must be gone although nothing was split, so that none is left over for a
    // later step.
    EXPECT_FALSE(h.mesh.SplitStep(0, 0.05f, 0, true));
    for (const auto& column : id)
        for (VertexId v : column) EXPECT_FALSE(SurfaceVertexTable::At(v).Has(kStateSplitMark));
}

}  // namespace
}  // namespace voxel::testing
