#include <gtest/gtest.h>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/mesh_symmetry.h"
#include "scene/file/undo_store.h"
#include "tests/retopo/mesh_fixture.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

class Symmetry : public ::testing::Test {
protected:
    void SetUp() override {
        flags = paint::SymmetryFlags;
        centre = paint::SymmetryCentre;
        shown = ui::opt::ShowMirrored;
        ui::opt::ShowMirrored = false;
        paint::SymmetryCentre = cVec3(0, 0, 0);
    }
    void TearDown() override {
        paint::SymmetryFlags = flags;
        paint::SymmetryCentre = centre;
        ui::opt::ShowMirrored = shown;
    }
    // nx by ny quads shifted so that x runs symmetrically about 0.
    void CentredGrid(ClusteredMesh& m, int nx, int ny) {
        Grid(m, nx, ny);
        for (auto& p : m.Positions) p.x -= float(nx) / 2;
    }
    int flags = 0;
    cVec3 centre{0, 0, 0};
    bool shown = false;
};

void ExpectVec(const cVec3& got, const cVec3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST_F(Symmetry, MirrorArithmetic) {
    paint::SymmetryFlags = 1 | 4;
    paint::SymmetryCentre = cVec3(1, 0, 0);
    cVec3 p(3, 2, 5), d(3, 2, 5);
    MirrorPoint(p);
    MirrorDirection(d);
    ExpectVec(p, cVec3(-1, 2, -5));
    ExpectVec(d, cVec3(-3, 2, -5));
    // With x and y flagged only the y plane decides.
    paint::SymmetryFlags = 1 | 2;
    paint::SymmetryCentre = cVec3(0, 0, 0);
    EXPECT_TRUE(SameSymmetrySide(cVec3(-5, 1, 0), cVec3(5, 2, 0)));
    EXPECT_FALSE(SameSymmetrySide(cVec3(5, -1, 0), cVec3(5, 2, 0)));
    paint::SymmetryFlags = 0;
    EXPECT_TRUE(SameSymmetrySide(cVec3(5, -1, 0), cVec3(5, 2, 0)));
}

TEST_F(Symmetry, PlaneConstraints) {
    ClusteredMesh m;
    struct Case {
        int kind;  // 0 snap, 1 clamp, 2 mirror and clamp
        int flags;
        cVec3 in, out;
        int result;
    };
    const Case cases[] = {
        {0, 1, {0.3f, 1, 1}, {0, 1, 1}, 2},  {0, 1, {0.5f, 1, 1}, {0.5f, 1, 1}, 1},
        {0, 0, {0.3f, 1, 1}, {0.3f, 1, 1}, 1}, {1, 1, {-2, 1, 1}, {0, 1, 1}, 0},
        {1, 1, {2, 1, 1}, {2, 1, 1}, 1},     {1, 1, {0.2f, 1, 1}, {0, 1, 1}, 2},
        {2, 1, {2, 1, 1}, {-2, 1, 1}, 1},    {2, 1, {0.3f, 1, 1}, {0, 1, 1}, 1},
        {2, 1, {-2, 1, 1}, {0, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        paint::SymmetryFlags = c.flags;
        cVec3 p = c.in;
        int r = 0;
        if (c.kind == 0) r = m.SnapToSymmetryPlane(p, false, 0.4f);
        if (c.kind == 1) r = m.ClampToSymmetryHalf(p, false, 0.4f);
        if (c.kind == 2) r = m.MirrorAndClamp(p, false, 0.4f) ? 1 : 0;
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " x " << c.in.x);
        EXPECT_EQ(r, c.result);
        ExpectVec(p, c.out);
    }
    paint::SymmetryFlags = 1;
    cVec3 p(0.3f, 1, 1), n(1, 1, 0);
    EXPECT_EQ(m.SnapToSymmetryPlane(p, false, 0.4f, &n), 2);
    ExpectVec(n, cVec3(0, 1, 0));
    // Flip exchanges the sides.
    cVec3 q(-2, 1, 1);
    EXPECT_EQ(m.ClampToSymmetryHalf(q, true, 0.4f), 1);
}

TEST_F(Symmetry, VertexPartners) {
    ClusteredMesh m;
    paint::SymmetryFlags = 1;
    paint::SymmetryCentre = cVec3(1, 0, 0);
    const int a = Vert(m, 3, 2, 1), b = Vert(m, 0.5f, 1, 0);
    EXPECT_EQ(m.GetMirrorVert(a), -1);  // no partner list yet
    const int r = m.AddMirrorVert(a);
    ASSERT_EQ(m.MirrorVerts.NValues, r + 1);
    EXPECT_EQ(m.MirrorVerts[b], -1);
    EXPECT_EQ(m.GetMirrorVert(r), a);
    EXPECT_EQ(m.GetMirrorVert(a), r);
    ExpectVec(m.Positions[r], cVec3(-1, 2, 1));
    m.Positions[a] = cVec3(4, 5, 6);
    m.MirrorVertPosition(a);
    ExpectVec(m.Positions[r], cVec3(-2, 5, 6));
    // Its own partner goes onto the plane.
    m.MirrorVerts[b] = b;
    m.MirrorVertPosition(b);
    ExpectVec(m.Positions[b], cVec3(1, 1, 0));
    paint::SymmetryFlags = 0;
    EXPECT_EQ(m.GetMirrorVert(a), -1);
    EXPECT_EQ(m.AddMirrorVert(a), -1);
}

TEST_F(Symmetry, PartnerMap) {
    ClusteredMesh m;
    CentredGrid(m, 3, 2);  // x at -1.5, -0.5, 0.5, 1.5: no vertex on the plane
    paint::SymmetryFlags = 1;
    m.BuildMirrorVerts(false);
    EXPECT_FLOAT_EQ(m.SymmetryMatch, 100.0f);
    for (int v = 0; v < m.Positions.NValues; ++v) {
        const int p = m.MirrorVerts[v];
        ASSERT_GE(p, 0);
        EXPECT_FLOAT_EQ(m.Positions[p].x, -m.Positions[v].x);
        EXPECT_FLOAT_EQ(m.Positions[p].y, m.Positions[v].y);
    }
    // No work while the stamp holds; an undo step changes it.
    m.MirrorVerts[0] = 77;
    m.BuildMirrorVerts(false);
    EXPECT_EQ(m.MirrorVerts[0], 77);
    scene::UndoStore().cursor += 1;
    m.BuildMirrorVerts(false);
    scene::UndoStore().cursor -= 1;
    EXPECT_NE(m.MirrorVerts[0], 77);
    // A face whose mirror lands in empty cells lowers the match.
    const int a = Vert(m, 40, 0), b = Vert(m, 41, 0), c = Vert(m, 41, 1);
    Face(m, {a, b, c});
    m.BuildMirrorVerts(false);
    EXPECT_EQ(m.MirrorVerts[a], -1);
    EXPECT_NEAR(m.SymmetryMatch, 12.0f * 100.0f / 15.0f, 1e-3f);
    // Symmetry off frees the map.
    paint::SymmetryFlags = 0;
    m.BuildMirrorVerts(false);
    EXPECT_EQ(m.MirrorVerts.NValues, 0);
    EXPECT_EQ(m.SymmetryMatch, 0.0f);
}

TEST_F(Symmetry, FacePartnersAndCaches) {
    ClusteredMesh m;
    CentredGrid(m, 2, 1);  // faces 0 (x < 0) and 1 (x > 0)
    EXPECT_EQ(m.GetMirrorFace(1), 1);
    EXPECT_EQ(m.FindMirrorFace(1), -1);
    paint::SymmetryFlags = 1;
    m.BuildMirrorVerts(true);
    EXPECT_EQ(m.FindMirrorFace(0), 1);
    EXPECT_EQ(m.GetMirrorFace(0), 1);
    ASSERT_NE(m.MirrorFaces.Get(1), nullptr);
    EXPECT_EQ(*m.MirrorFaces.Get(1), 0);
    // The refresh check: a forced refresh drops the caches and is cleared.
    m.CheckStateStamp();
    m.GetMirrorFace(0);
    m.CheckStateStamp();
    EXPECT_NE(m.MirrorFaces.Get(0), nullptr);
    m.ForceRefresh = true;
    m.CheckStateStamp();
    EXPECT_EQ(m.MirrorFaces.Get(0), nullptr);
    EXPECT_FALSE(m.ForceRefresh);
    // A corner without a partner stops the walk after the first edge.
    ClusteredMesh t;
    const int a = Vert(t, -1, 0), b = Vert(t, -1, 1), c = Vert(t, -2, 0);
    const int a2 = Vert(t, 1, 0), b2 = Vert(t, 1, 1), c2 = Vert(t, 3, 0);
    Face(t, {a, b, c});
    const int other = Face(t, {b2, a2, c2});
    Finish(t);
    t.MirrorVerts.AddCopies(-1, t.Positions.NValues);
    t.MirrorVerts[a] = a2, t.MirrorVerts[b] = b2;
    EXPECT_EQ(t.FindMirrorFace(0), other);
}

TEST_F(Symmetry, SelectedEdgesGainTheirMirrors) {
    ClusteredMesh m;
    CentredGrid(m, 2, 1);  // vertices (-1,0) 0, (0,0) 1, (1,0) 2, (-1,1) 3, (0,1) 4, (1,1) 5
    paint::SymmetryFlags = 1;
    m.BuildMirrorVerts(true);
    m.SelEdges.Add(IntPair{0, 1});
    m.SelEdges.Add(IntPair{0, 1});
    m.SymmetrizeSelEdges();
    // The far-side pair (x < 0 against (1000, ...)) goes; its mirror stays.
    ASSERT_EQ(m.SelEdges.NValues, 2);
    EXPECT_EQ(m.SelEdges[0], (IntPair{1, 2}));
    EXPECT_EQ(m.SelEdges[1], (IntPair{0, 1}));
    paint::SymmetryFlags = 0;
    m.SelEdges.Add(IntPair{3, 4});
    m.SymmetrizeSelEdges();
    EXPECT_EQ(m.SelEdges.NValues, 3);
}

TEST_F(Symmetry, MirroredUVCorners) {
    // A triangle and its mirror image about x = 0, UVs at the positions.
    ClusteredMesh m;
    const int a = Vert(m, 1, 0), b = Vert(m, 3, 0), c = Vert(m, 1, 2);
    const int a2 = Vert(m, -1, 0), b2 = Vert(m, -3, 0), c2 = Vert(m, -1, 2);
    UVsAtPositions(m);
    const int f = Face(m, {a, b, c}, {a, b, c});
    const int g = Face(m, {a2, c2, b2}, {a2, c2, b2});
    Finish(m);
    paint::SymmetryFlags = 1;
    MirrorUVLink link;
    m.MirrorUVCorner(a, g, f, link);
    ASSERT_EQ(link.MirrorUV, a2);
    // The edge to the next corner maps onto the mirror's edge to the previous.
    const float d[2] = {2, 0};  // a -> b
    EXPECT_NEAR(d[0] * link.Map[0] + d[1] * link.Map[2], -2, 1e-5f);
    EXPECT_NEAR(d[0] * link.Map[1] + d[1] * link.Map[3], 0, 1e-5f);
    EXPECT_FLOAT_EQ(link.Offset.x, 2);
    // A corner without area carries no move.
    m.UVVerts[b].TexU = m.UVVerts[a].TexU, m.UVVerts[b].TexV = m.UVVerts[a].TexV;
    m.UVVerts[c].TexU = m.UVVerts[a].TexU, m.UVVerts[c].TexV = m.UVVerts[a].TexV;
    m.MirrorUVCorner(a, g, f, link);
    EXPECT_EQ(link.MirrorUV, -1);
}

}  // namespace
}  // namespace retopo
