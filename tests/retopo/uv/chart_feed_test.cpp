/*
 * Checks the path of a UV chart: faces sharing a Cluster id are gathered from a ClusteredMesh into
 * an UnwrapCluster, which is then prepared and unwrapped, aligned to earlier UVs, or flattened
 * into a preview. The faces need their Cluster id before the chart is filled, as the fill selects
 * by it. A second group calls the geometry helpers directly with small inputs whose answers can be
 * worked out by hand. Each test builds its own meshes, so the tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/retopo/mesh_fixture.h"
#include "retopo/uv/abf/unwrap_chart.h"
#include "retopo/uv/chart_preview.h"
#include "retopo/uv/segments2d.h"
#include "retopo/uv/uv_geometry.h"

using namespace retopo;
using namespace retopo::fixture;
using comms::cVec2;
using comms::cVec3;

namespace {

void AllInChart(ClusteredMesh& m, int id = 1) {
    for (int f = 0; f < m.Faces.NValues; ++f) m.Faces[f].Cluster = id;
}

}  // namespace

TEST(ChartFeed, SeamsSplitVerticesAndPolygonsFan) {
    // Two quads 0-1-4-3 and 1-2-5-4; the second has its own UV vertices for
    // 1 and 4 (u + 10).
    ClusteredMesh m;
    Grid(m, 2, 1, true);
    const int u1 = m.UVVerts.Add(UVVertex{1, 0, 11, 0}), u4 = m.UVVerts.Add(UVVertex{4, 0, 11, 1});
    // The UV ring runs in the same corner order as the face's vertex ring 1-2-5-4, so u1 and u4
    // stand in for corners 1 and 4.
    m.SetFaceUVs(1, Ring({u1, 2, 5, u4}));
    m.Faces[1].UVSet = 2;
    AllInChart(m);

    UnwrapCluster whole;
    EXPECT_TRUE(FillUnwrapCluster(m, 1, whole));
    // Different UV vertices alone do not split a vertex: the two quads still share 1 and 4, which
    // leaves 6 vertices, and each quad fans into 2 triangles.
    EXPECT_EQ(whole.vertices.count, 6);
    EXPECT_EQ(whole.faces.count, 4);
    EXPECT_EQ(whole.uvSet, 2);

    // Marking the shared edge as a seam doubles both its ends, so 6 vertices become 8 and the
    // quads no longer touch.
    m.SeamEdges.Add(EdgeKey(1, 4), 1);
    UnwrapCluster cut;
    EXPECT_TRUE(FillUnwrapCluster(m, 1, cut));
    ASSERT_EQ(cut.vertices.count, 8);
    int copies = 0;
    float far = 0;
    for (int i = 0; i < cut.vertices.count; ++i)
        if (cut.vertices[i].sourceVertex == 1) ++copies, far = std::max(far, cut.vertices[i].uv.x);
    EXPECT_EQ(copies, 2);
    // One copy of vertex 1 must carry the second quad's own u of 11, so the larger u of the copies
    // shows that the split kept both UVs.
    EXPECT_EQ(far, 11.0f);
    EXPECT_TRUE(cut.Prepare());
    // The seam opened the chart: no vertex is interior.
    for (int i = 0; i < cut.vertices.count; ++i) EXPECT_FALSE(cut.vertices[i].interior);

    // A pentagon gives three triangles; a face of two corners is no part of
    // the chart; another chart's faces stay out.
    ClusteredMesh p;
    for (int k = 0; k < 5; ++k) Vert(p, std::cos(1.2566371f * float(k)), std::sin(1.2566371f * float(k)));
    Face(p, {0, 1, 2, 3, 4});
    const int two = p.Faces.Add(ClusteredFace());
    // Three corners but only two different vertices, so this ring encloses nothing.
    for (int v : {0, 1, 0}) p.FaceVerts.Add(two, v);
    Face(p, {0, 2, 3});
    AllInChart(p);
    // Has to follow AllInChart, which would overwrite the id.
    p.Faces[2].Cluster = 2;
    UnwrapCluster pent;
    EXPECT_TRUE(FillUnwrapCluster(p, 1, pent));
    // Only the pentagon counts: 5 corners fan into 5 - 2 = 3 triangles.
    EXPECT_EQ(pent.faces.count, 3);
    EXPECT_EQ(pent.vertices.count, 5);
}

TEST(ChartFeed, PolygonsWithCoincidentCornersKeepEveryCornerInATriangle) {
    // A quad and a pentagon with two corners at one point (an unwelded pole)
    // at each place in the ring: every expected triangle is set, every chart
    // vertex is used, and the conformal solve places all of them.
    struct Case {
        int corners, twin;  // the corner that repeats the one before it
    };
    for (const Case c : {Case{4, 1}, Case{4, 2}, Case{4, 3}, Case{5, 1}, Case{5, 3}, Case{5, 4}}) {
        SCOPED_TRACE(testing::Message() << c.corners << " corners, corner " << c.twin << " repeated");
        ClusteredMesh m;
        std::vector<int> ring;
        for (int k = 0; k < c.corners; ++k) {
            // With 4 corners and twin 2, k = 0..3 gives at = 0, 1, 1, 2, so the angles are 0, 120,
            // 120 and 240 degrees. The circle is divided by corners - 1 because that is how many
            // different places there are.
            const int at = k < c.twin ? k : k - 1;  // the twin sits on its predecessor
            const float a = 6.2831853f * float(at) / float(c.corners - 1);
            ring.push_back(Vert(m, std::cos(a), std::sin(a)));
        }
        const int f = m.Faces.Add(ClusteredFace());
        DynArray<int> r;
        for (int v : ring) r.Add(v);
        m.SetFaceVerts(f, r);
        Finish(m);
        AllInChart(m);
        UnwrapCluster chart;
        EXPECT_TRUE(FillUnwrapCluster(m, 1, chart));
        // A triangle of zero area still counts, so the number depends on the corners and not on
        // the shape.
        EXPECT_EQ(chart.faces.count, c.corners - 2);
        EXPECT_TRUE(chart.Prepare());
        ASSERT_TRUE(chart.UnwrapConformal(false));
        for (int i = 0; i < chart.vertices.count; ++i) {
            EXPECT_TRUE(std::isfinite(chart.vertices[i].uv.x) && std::isfinite(chart.vertices[i].uv.y)) << i;
            EXPECT_NE(chart.vertices[i].edge, nullptr) << i;
        }
        // Finite uvs would also pass if the chart had shrunk to a point; a positive area rules
        // that out.
        EXPECT_GT(chart.GetUVArea(), 0.0f);
    }
}

TEST(ChartFeed, ChartLandsBackOnItsPreviousUVs) {
    ClusteredMesh m;
    Grid(m, 3, 2, true);
    AllInChart(m);
    UnwrapCluster chart;
    ASSERT_TRUE(FillUnwrapCluster(m, 1, chart));
    chart.Prepare();
    // A similarity of the previous layout, then the same mirrored.
    const float c = std::cos(0.7f) * 0.3f, s = std::sin(0.7f) * 0.3f;
    for (bool mirrored : {false, true}) {
        for (int i = 0; i < chart.vertices.count; ++i) {
            const UVVertex& prev = m.UVVerts[chart.vertices[i].sourceVertex];
            const float u = mirrored ? -prev.TexU : prev.TexU;
            // Turns by 0.7 radians, scales by 0.3 and shifts by (5, -2). A previous uv of (1, 0)
            // lands near (5.23, -1.81), or near (4.77, -2.19) when mirrored. Turning, scaling and
            // shifting cannot undo a mirror, so the second round passes only if the alignment can
            // also flip the chart.
            chart.vertices[i].uv = cVec2(c * u - s * prev.TexV + 5, s * u + c * prev.TexV - 2);
        }
        chart.AlignToPreviousUV(m);
        for (int i = 0; i < chart.vertices.count; ++i) {
            const UVVertex& prev = m.UVVerts[chart.vertices[i].sourceVertex];
            EXPECT_NEAR(chart.vertices[i].uv.x, prev.TexU, 1e-4f) << mirrored << i;
            EXPECT_NEAR(chart.vertices[i].uv.y, prev.TexV, 1e-4f) << mirrored << i;
        }
    }

    // All chart uvs at one point: singular, the chart is kept.
    for (int i = 0; i < chart.vertices.count; ++i) chart.vertices[i].uv = cVec2(3, 3);
    chart.AlignToPreviousUV(m);
    EXPECT_EQ(chart.vertices[0].uv.x, 3.0f);

    // Previous uvs all at one point: every vertex collapses onto it.
    for (int i = 0; i < chart.vertices.count; ++i) chart.vertices[i].uv = cVec2(float(i), float(i % 3));
    // The chart's own uvs are spread out here, so the fit can be solved; its best scale is zero,
    // which leaves only the shift to (0.25, 0.5).
    for (int t = 0; t < m.UVVerts.NValues; ++t) m.UVVerts[t].TexU = 0.25f, m.UVVerts[t].TexV = 0.5f;
    chart.AlignToPreviousUV(m);
    for (int i = 0; i < chart.vertices.count; ++i) {
        EXPECT_NEAR(chart.vertices[i].uv.x, 0.25f, 1e-5f);
        EXPECT_NEAR(chart.vertices[i].uv.y, 0.5f, 1e-5f);
    }
}

// A chart's preview as the preview job makes it: flattened away from the
// mesh, the stretches then written into it.
static ChartPreview* Preview(ClusteredMesh& m, int chartId, UnwrapCluster& chart) {
    std::vector<FaceStretch> stretch;
    // The caller owns the returned preview; the tests hold it in a unique_ptr.
    ChartPreview* preview = FlattenChartPreview(chart, CountChartFaces(m, chartId), stretch);
    ApplyPreviewStretch(m, chartId, stretch);
    return preview;
}

TEST(ChartFeed, PreviewIsNormalisedWithRelativeStretch) {
    ClusteredMesh m;
    Grid(m, 4, 2, true);
    AllInChart(m, 3);
    UnwrapCluster chart;
    ASSERT_TRUE(FillUnwrapCluster(m, 3, chart));
    std::unique_ptr<ChartPreview> preview(Preview(m, 3, chart));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->PreviewVerts.NValues, 15);
    // The 4 x 2 grid has 5 x 3 = 15 vertices and 8 quads, so 16 triangles, each taking five
    // entries of the flat list.
    EXPECT_EQ(preview->PreviewFaces.NValues, 16 * 5);
    EXPECT_EQ(preview->PreviewFaces[0], 3);
    float hi[2] = {0, 0};
    for (const ChartPreviewVertex& v : preview->PreviewVerts) {
        EXPECT_GE(v.U, -1e-6f);
        EXPECT_GE(v.V, -1e-6f);
        hi[0] = std::max(hi[0], v.U), hi[1] = std::max(hi[1], v.V);
    }
    // The 4 x 2 box: the long side 1, the short one half of it.
    EXPECT_NEAR(std::max(hi[0], hi[1]), 1.0f, 1e-4f);
    // Comparing the larger and the smaller extent lets the box lie either way round.
    EXPECT_NEAR(std::min(hi[0], hi[1]), 0.5f, 1e-3f);
    EXPECT_NEAR(std::max(preview->Width, preview->Height), 2 * std::min(preview->Width, preview->Height), 1e-3f);
    // A flat grid unwraps without distortion, so every face has the neutral stretch of 1.
    for (int f = 0; f < m.Faces.NValues; ++f) EXPECT_NEAR(m.Faces[f].PreviewStretch, 1.0f, 1e-3f);

    // Too large a chart is not previewed.
    ClusteredMesh big;
    // 73 x 137 quads are 10001 faces. The refusal shows as a preview with no vertices, not as a
    // null pointer.
    Grid(big, 73, 137);
    AllInChart(big);
    UnwrapCluster bigChart;
    std::unique_ptr<ChartPreview> none(Preview(big, 1, bigChart));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->PreviewVerts.NValues, 0);
}

TEST(UVGeometry, SegmentIntersectionTable) {
    // p holds both ends of the first segment, then of the second; s and t are the fractions along
    // them. In the first row the second segment climbs from y = -1 to 3 and meets y = 0 at t =
    // 1/4, where s = 0.5 / 2. A start belongs to its segment and an end does not.
    struct Row {
        float p[8];
        bool crosses;
        float s, t;
    } rows[] = {
        {{0, 0, 2, 0, 0.5f, -1, 0.5f, 3}, true, 0.25f, 0.25f},
        {{0, 0, 2, 0, 0, 0, 0, 5}, true, 0, 0},         // at both starts
        {{0, 0, 2, 0, 2, -1, 2, 1}, false, 1, 0.5f},     // at the end of the first
        {{0, 0, 2, 0, 1, 1, 1, 0}, false, 0.5f, 1},      // at the end of the second
        {{0, 0, 2, 0, 0, 1, 2, 1}, false, 0, 0},         // parallel
        {{0, 0, 2, 2, 2, 0, 0, 2}, true, 0.5f, 0.5f},
        {{0, 0, 1, 0, 3, -1, 3, 1}, false, 3, 0.5f},     // beyond the first
    };
    for (const Row& r : rows) {
        cVec2 out(-9, -9);
        float s = -9, t = -9;
        const bool got = IntersectSegments2D(r.p[0], r.p[1], r.p[2], r.p[3], r.p[4], r.p[5], r.p[6], r.p[7], out, s, t);
        EXPECT_EQ(got, r.crosses) << r.p[4];
        EXPECT_EQ(got, SegmentsCross2D(r.p[0], r.p[1], r.p[2], r.p[3], r.p[4], r.p[5], r.p[6], r.p[7]));
        // The parallel row is recognised by its second segment starting at (0, 1); a new row
        // starting there would also skip this check.
        if (r.p[4] != 0 || r.p[5] != 1) {  // parallel: s is not computed
            EXPECT_NEAR(s, r.s, 1e-6f);
        }
        if (got) {
            EXPECT_NEAR(t, r.t, 1e-6f);
            EXPECT_NEAR(out.x, r.p[4] + r.t * (r.p[6] - r.p[4]), 1e-6f);
            EXPECT_NEAR(out.y, r.p[5] + r.t * (r.p[7] - r.p[5]), 1e-6f);
        }
    }
}

TEST(UVGeometry, DistancesAmountsAndSolve) {
    const cVec3 n(0, 0, 1);
    EXPECT_FLOAT_EQ(ViewWeightedDistance(cVec3(1, 1, 2), cVec3(1, 1, 0), n), 2.0f);
    // An offset across the normal weighs less than one along it: 2 units count as the root of 2
    // here, but in full above.
    EXPECT_FLOAT_EQ(ViewWeightedDistance(cVec3(2, 0, 0), cVec3(0, 0, 0), n), std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(TriangleArea(cVec3(0, 0, 0), cVec3(2, 0, 0), cVec3(0, 3, 0)), 3.0f);

    // A pointer that has not moved gives exactly 0, not 100 * exp(0).
    EXPECT_EQ(DragAmountTo(1, 10, 10, 0, 0, 10, 10), 0.0f);
    // The pointer moved by (50, 50), and the exponent is (50 + 50) / 100.
    EXPECT_FLOAT_EQ(DragAmountTo(1, 10, 10, 0, 0, 60, 60), 100 * std::exp(1.0f));
    // The move is +50 in x, but left of the centre its sign turns, giving -0.5.
    EXPECT_FLOAT_EQ(DragAmountTo(2, 10, 10, 100, 0, 60, 10), 100 * std::exp(-0.5f));  // left of the centre
    EXPECT_FLOAT_EQ(DragAmountTo(3, 10, 10, 0, 0, 10, 60), 100 * std::exp(0.5f));
    // A quarter turn about the centre, in degrees; fabs leaves the direction open.
    EXPECT_NEAR(std::fabs(DragAmountTo(4, 10, 0, 0, 0, 0, 10)), 90.0f, 1e-3f);
    EXPECT_EQ(DragAmountTo(7, 10, 0, 0, 0, 0, 10), 0.0f);

    // The rows read 2a + d = 3, 3b = 6, 4c = 8 and a + 2d = 3, which gives (1, 2, 2, 1).
    const float a[16] = {2, 0, 0, 1, 0, 3, 0, 0, 0, 0, 4, 0, 1, 0, 0, 2};
    const float b[4] = {3, 6, 8, 3};
    float x[4];
    ASSERT_TRUE(Solve4x4(a, b, x));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(x[k], k == 0 || k == 3 ? 1.0f : 2.0f, 1e-6f);
    const float singular[16] = {1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_FALSE(Solve4x4(singular, b, x));

    int p[3] = {1, 2, 3}, q[3] = {4, 5, 6};
    SwapInt3(p, q);
    EXPECT_EQ(p[2], 6);
    EXPECT_EQ(q[0], 1);
}

TEST(UVGeometry, SmoothVertsFollowsTheVertexRule) {
    ClusteredMesh grid;
    Grid(grid, 2, 2);
    grid.SmoothVerts();
    // Vertex 4 is the middle of the grid with its neighbours evenly around it, so smoothing leaves
    // it in place.
    EXPECT_FLOAT_EQ(grid.Positions[4].x, 1.0f);
    EXPECT_FLOAT_EQ(grid.Positions[4].y, 1.0f);

    ClusteredMesh cube;
    Cube(cube);
    const int loose = Vert(cube, 7, 7, 7);
    cube.SmoothVerts();
    const cVec3 centre(0.5f, 0.5f, 0.5f);
    EXPECT_LT(cube.Positions[0].Distance(centre), cVec3(0, 0, 0).Distance(centre));
    EXPECT_EQ(cube.Positions[loose].x, 7.0f);  // no faces: kept
}

TEST(UVGeometry, EdgeMarkAndMappedEdgeLists) {
    DynArray<scene::EdgeMark> marks;
    for (const scene::EdgeMark& m : {scene::EdgeMark{1, 2, 0.5f}, scene::EdgeMark{3, 4, 0.999f},
                                     scene::EdgeMark{1, 2, 0.3f}, scene::EdgeMark{2, 1, 0.4f},
                                     scene::EdgeMark{5, 6, 0.001f}, scene::EdgeMark{7, 8, 0.002f}})
        marks.Add(m);
    // Marks at 0.999 and 0.001 go as too near an end, while 0.002 stays. The repeated (1, 2) loses
    // to the first one, but (2, 1) counts as a different edge.
    CleanEdgeMarks(marks);
    ASSERT_EQ(marks.NValues, 3);
    EXPECT_EQ(marks[0].t, 0.5f);
    EXPECT_EQ(marks[1].a, 2);
    EXPECT_EQ(marks[2].a, 7);

    DynArray<scene::FaceCorner> corners;
    for (uint32_t v : {10u, 11u, 12u, 10u}) {
        scene::FaceCorner c{};
        c.VertexIndex = v;
        corners.Add(c);
    }
    DynArray<MappedEdge> in, out;
    for (const MappedEdge& e : {MappedEdge{0, 1, 5}, MappedEdge{3, 1, 6}, MappedEdge{1, 0, 7}, MappedEdge{2, 9, 8}})
        in.Add(e);
    // Corner numbers become vertex numbers: (0, 1) and (3, 1) both turn into (10, 11), so the
    // second is dropped. Corner 9 is beyond the four corners and becomes -1, yet its edge is kept.
    CollectMappedEdges(corners, in, out);
    ASSERT_EQ(out.NValues, 3);
    EXPECT_EQ(out[0].c, 5);
    EXPECT_EQ(out[1].a, 11);  // (11, 10) differs from (10, 11)
    EXPECT_EQ(out[2].b, -1);
}
