/*
 * Checks the paths that carry UV layouts between a retopo mesh, its packed islands and a paint
 * scene. The mesh tests build a small grid or a few loose faces, run one operation and compare UVs
 * through the face rings, since a write-back may renumber the UV vertices. The island tests feed
 * hand-placed or freshly built islands to the write-back, and the chart tests unwrap again from a
 * one-face selection. The preview test follows a threaded job up to the frame step that takes its
 * result. The scene tests repack overlapping islands in place and count the corner records left
 * after mesh UVs are written to a scene.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "retopo/uv/chart_preview.h"
#include "retopo/uv/islands.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/paint_scene.h"
#include "tests/retopo/mesh_fixture.h"

namespace retopo {
namespace {

using namespace fixture;
using comms::cVec2;

// An island whose vertex i stands for mesh vertex sources[i], placed at
// placed[i], with the given triangles of one source face each.
OneCluster* Island(const std::vector<int>& sources, const std::vector<cVec2>& placed,
                   const std::vector<std::array<int, 4>>& triangles, bool active = true) {
    // The result is a raw allocation, which the tests hand on by pushing it into an IslandSet.
    OneCluster* island = new OneCluster();
    island->active = active;
    for (size_t i = 0; i < sources.size(); ++i) {
        IslandVertex v;
        v.sourceVertex = sources[i];
        v.packedX = placed[i].x;
        v.packedY = placed[i].y;
        island->AddVertex(v);
    }
    for (const auto& t : triangles) {
        IslandTriangle tri;
        // Corners index the island's own vertices, not the mesh's: for sources {4, 5, 6}, corner 0
        // stands for mesh vertex 4. The fourth number of each entry is the mesh face the triangle
        // was cut from.
        tri.Corner[0] = t[0], tri.Corner[1] = t[1], tri.Corner[2] = t[2];
        tri.SourceFace = t[3];
        island->AddTriangle(tri);
    }
    return island;
}

// The UV of every ring entry of every face.
std::vector<std::vector<cVec2>> FaceCornerUVs(const ClusteredMesh& m) {
    // Rings repeat their first entry at the end, so a quad yields five UVs and a face without UVs
    // an empty list.
    std::vector<std::vector<cVec2>> out(size_t(m.Faces.NValues));
    for (int f = 0; f < m.Faces.NValues; ++f)
        for (int t : Entries(m.FaceUVs, f)) out[size_t(f)].push_back(UVOf(m.UVVerts, t));
    return out;
}

// Both triangles of the quad start at corner 1, yet the expected ring is 0, 1, 2, 3, 0: the
// write-back has to join them by source face and begin at the face's own first vertex, or the UV
// ring would no longer line up with the vertex ring.
TEST(ApplyIslandUVs, AQuadOfTwoTrianglesBecomesOneRingFromTheFirstVertex) {
    ClusteredMesh m;
    for (int i = 0; i < 7; ++i) Vert(m, float(i), 0);
    Face(m, {0, 1, 2, 3});
    Face(m, {4, 5, 6});
    IslandSet set;
    // An atlas of size 1 marks the placements as finished UVs, which is why the second island may
    // lie at -5 and keep that value.
    set.width = set.height = 1;
    // The quad's triangles begin at its second corner.
    set.islands.push_back(Island({0, 1, 2, 3}, {cVec2(0, 0), cVec2(1, 0), cVec2(1, 1), cVec2(0, 1)},
                                 {{1, 2, 3, 0}, {1, 3, 0, 0}}));
    set.islands.push_back(Island({4, 5, 6}, {cVec2(-5, -5), cVec2(-4, -5), cVec2(-4, -4)}, {{0, 1, 2, 1}}));
    const float rect[4] = {0.5f, 0.5f, 2, 2};  // ignored for an atlas of width 1
    m.ApplyIslandUVs(set, rect);
    ASSERT_EQ(m.UVVerts.NValues, 7);
    EXPECT_EQ(Entries(m.FaceUVs, 0), (std::vector<int>{0, 1, 2, 3, 0}));
    // UV vertices are appended island after island, so the second island's corners 0 to 2 become 4
    // to 6, behind the four of the quad.
    EXPECT_EQ(Entries(m.FaceUVs, 1), (std::vector<int>{4, 5, 6, 4}));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(m.UVVerts[i].Vert, i);
    EXPECT_EQ(UVOf(m.UVVerts, 2), cVec2(1, 1));
    EXPECT_EQ(UVOf(m.UVVerts, 4), cVec2(-5, -5));  // copied unchanged
    EXPECT_TRUE(m.UVEdgeFaces.Get(EdgeKey(0, 1)) != nullptr);

    // Writing back an empty set removes the layout: the former UV vertices and the face rings go,
    // instead of staying behind as stale indices.
    IslandSet none;
    m.ApplyIslandUVs(none, rect);
    EXPECT_EQ(m.UVVerts.NValues, 0);
    EXPECT_TRUE(Entries(m.FaceUVs, 0).empty());
}

// The rectangle is origin x, origin y, width, height. One scale serves both axes, so the active
// island, 100 by 50 cells, keeps its proportions, while the inactive one keeps its raw numbers
// whichever rectangle is given.
TEST(ApplyIslandUVs, TheActiveIslandsFitTheRectangleAndInactiveOnesStay) {
    struct Case {
        float rect[4];
        int width, height;
        cVec2 expectedFar;  // where the active island's corner at (100, 50) lands
    };
    // In the second case the larger extent, 100, maps to 0.5, a scale of 0.005, so (100, 50) lands
    // at 0.25 + 0.5 and 0.5 + 0.25. A rectangle of zero size turns fitting off, and each axis is
    // divided by its atlas size instead.
    const Case cases[] = {
        {{0, 0, 1, 1}, 512, 512, cVec2(1, 0.5f)},         // the larger extent fills the rectangle
        {{0.25f, 0.5f, 0.5f, 0.5f}, 512, 512, cVec2(0.75f, 0.75f)},
        {{0, 0, 0, 0}, 512, 256, cVec2(100.0f / 512, 50.0f / 256)},  // cells to uv
    };
    for (const Case& c : cases) {
        ClusteredMesh m;
        for (int i = 0; i < 6; ++i) Vert(m, float(i), 0);
        Face(m, {0, 1, 2});
        Face(m, {3, 4, 5});
        IslandSet set;
        set.width = c.width, set.height = c.height;
        set.islands.push_back(Island({0, 1, 2}, {cVec2(0, 0), cVec2(100, 0), cVec2(100, 50)}, {{0, 1, 2, 0}}));
        set.islands.push_back(
            Island({3, 4, 5}, {cVec2(300, 300), cVec2(400, 300), cVec2(400, 400)}, {{0, 1, 2, 1}}, false));
        m.ApplyIslandUVs(set, c.rect);
        // UV vertex 2 is the active island's far corner. Vertex 4 is the second one of the
        // inactive island, whose vertices start at 3.
        const cVec2 far = UVOf(m.UVVerts, 2);
        EXPECT_NEAR(far.x, c.expectedFar.x, 1e-5) << c.rect[2];
        EXPECT_NEAR(far.y, c.expectedFar.y, 1e-5) << c.rect[2];
        EXPECT_EQ(UVOf(m.UVVerts, 4), cVec2(400, 300));
    }
}

// The third quad still shares mesh vertices with its neighbour, so finding two islands proves that
// connection is judged by UV vertices and not by mesh vertices.
TEST(BuildUVIslands, IslandsFollowUVEdgesAndTheCurrentUVSet) {
    ClusteredMesh m;
    Grid(m, 3, 1, true);  // three quads sharing UV edges
    // Cut the third quad off in UV: its own UV vertices.
    const int base = m.UVVerts.NValues;
    const std::vector<int> ring = Entries(m.FaceVerts, 2);
    // The copies name the same mesh vertices as the ring but are new UV vertices, moved 5 to the
    // right. They must exist before SetFaceUVs refers to them by index.
    for (int k = 0; k < 4; ++k) m.UVVerts.Add(UVVertex{ring[size_t(k)], 0, m.Positions[ring[size_t(k)]].x + 5, 0.0f});
    m.SetFaceUVs(2, Ring({base, base + 1, base + 2, base + 3}));
    m.Faces[2].UVSet = 1;
    // Taken after the cut, so that the round trip below is measured against the layout the islands
    // were built from.
    const auto before = FaceCornerUVs(m);

    IslandSet set;
    m.BuildUVIslands(&set);
    ASSERT_EQ(set.islands.size(), 2u);
    // Two quads give four triangles, and their eight corners less the two shared on the common
    // edge give six vertices.
    EXPECT_EQ(set.islands[0]->triangles.size(), 4u);
    EXPECT_EQ(set.islands[0]->vertices.size(), 6u);  // shared UV vertices once
    EXPECT_TRUE(set.islands[0]->active && set.islands[0]->wanted);
    // The cut quad was put in UV set 1, which is not the current one, so its island is built but
    // takes no part in packing.
    EXPECT_FALSE(set.islands[1]->active || set.islands[1]->wanted);
    // The quad is split as a fan from its first corner, so the second triangle is 0, 2, 3.
    const IslandTriangle& t = set.islands[1]->triangles[1];
    EXPECT_EQ(t.SourceFace, 2);
    EXPECT_EQ(t.Corner[0], 0);
    EXPECT_EQ(t.Corner[1], 2);
    EXPECT_EQ(t.Corner[2], 3);

    // Written back unpacked, the layout is the one it was.
    set.width = set.height = 1;
    const float rect[4] = {0, 0, 0, 0};
    // The comparison is exact, so BuildUVIslands must already have stored the present UVs as each
    // vertex's placement. Otherwise writing back without packing would move the layout.
    m.ApplyIslandUVs(set, rect);
    EXPECT_EQ(FaceCornerUVs(m), before);
}

// A 2 x 2 grid in one chart whose UVs are the positions scaled by (su, sv)
// and moved by (ou, ov).
void ChartGrid(ClusteredMesh& m, float su, float sv, float ou, float ov) {
    Grid(m, 2, 2, true);
    for (UVVertex& t : m.UVVerts) t.TexU = t.TexU * su + ou, t.TexV = t.TexV * sv + ov;
    // One shared cluster number makes the four quads a single chart.
    for (ClusteredFace& f : m.Faces) f.Cluster = 1;
}

struct Box {
    // The bounds start inverted, so the first point sets both ends. With no points at all, width
    // and height come out negative.
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    float Width() const { return hi[0] - lo[0]; }
    float Height() const { return hi[1] - lo[1]; }
};
// Points are gathered through the face rings, so UV vertices that no face uses don't widen the
// box.
Box UVBox(const ClusteredMesh& m) {
    Box b;
    for (const auto& face : FaceCornerUVs(m))
        for (const cVec2& p : face) {
            b.lo[0] = std::min(b.lo[0], p.x), b.hi[0] = std::max(b.hi[0], p.x);
            b.lo[1] = std::min(b.lo[1], p.y), b.hi[1] = std::max(b.hi[1], p.y);
        }
    return b;
}
float UVAreaSum(const ClusteredMesh& m) {
    float a = 0;
    for (int f = 0; f < m.Faces.NValues; ++f) a += m.GetFaceUVArea(f);
    return a;
}

// With SelFaces empty nothing may be flattened again, but the UV vertices may still be rebuilt and
// renumbered, hence the comparison corner by corner with a small tolerance.
TEST(UnwrapSelectedCharts, WithoutASelectionTheUVsAreOnlyRebuilt) {
    ClusteredMesh m;
    ChartGrid(m, 0.1f, 0.2f, 0.3f, 0.4f);
    const auto before = FaceCornerUVs(m);
    m.UnwrapSelectedCharts(0);
    const auto after = FaceCornerUVs(m);
    ASSERT_EQ(after.size(), before.size());
    for (size_t f = 0; f < after.size(); ++f) {
        ASSERT_EQ(after[f].size(), before[f].size());
        for (size_t k = 0; k < after[f].size(); ++k) {
            EXPECT_NEAR(after[f][k].x, before[f][k].x, 1e-6);
            EXPECT_NEAR(after[f][k].y, before[f][k].y, 1e-6);
        }
    }
}

TEST(UnwrapSelectedCharts, ASelectedChartKeepsItsAreaAndCentre) {
    // Each mode flattens differently scaled input onto the same former layout, so one set of
    // expectations covers all three.
    for (int mode : {0, 1, 2}) {
        ClusteredMesh m;
        // Former UVs: the square chart scaled and moved.
        ChartGrid(m, 0.15f, 0.15f, 0.3f, 0.4f);
        const float area = UVAreaSum(m);
        const Box before = UVBox(m);
        // One selected face stands for its whole chart; the other three quads are expected to
        // follow it.
        m.SelFaces.Add(0);
        m.UnwrapSelectedCharts(mode);
        const Box after = UVBox(m);
        EXPECT_NEAR(after.Width() / after.Height(), 1.0f, 0.02) << mode;
        EXPECT_NEAR(UVAreaSum(m), area, area * 0.02) << mode;
        EXPECT_NEAR((after.lo[0] + after.hi[0]) / 2, (before.lo[0] + before.hi[0]) / 2, 0.01) << mode;
        EXPECT_NEAR((after.lo[1] + after.hi[1]) / 2, (before.lo[1] + before.hi[1]) / 2, 0.01) << mode;
        // Four corners and the repeated first one: each ring must be closed again after the
        // unwrap.
        for (int f = 0; f < m.Faces.NValues; ++f) EXPECT_EQ(Entries(m.FaceUVs, f).size(), 5u);
    }
}

TEST(UnwrapSelectedCharts, TheTextureAspectStretchesTheFlattenedChart) {
    // A chart of a set without any layout yet is laid into the unit square;
    // a texture four times as high as wide doubles its u and halves its v,
    // so that the box's width over its height grows fourfold.
    Box boxes[2];
    const float aspects[2] = {1, 4};
    for (int k = 0; k < 2; ++k) {
        ClusteredMesh m;
        Grid(m, 2, 2, false);  // no former UVs to fit onto
        for (ClusteredFace& f : m.Faces) f.Cluster = 1;
        m.SelFaces.Add(0);
        m.UVAspect = aspects[k];
        m.UnwrapSelectedCharts(1);
        boxes[k] = UVBox(m);
    }
    ASSERT_GT(boxes[0].Height(), 0);
    ASSERT_GT(boxes[1].Height(), 0);
    // The plain chart's own ratio is the reference, so the check doesn't depend on the exact shape
    // the flattening gives.
    EXPECT_NEAR(boxes[1].Width() / boxes[1].Height(), 4 * boxes[0].Width() / boxes[0].Height(), 1e-3);
    // A start at 0.001 and a width of 0.998 leave a margin of 0.001 on either side of the unit
    // square.
    EXPECT_NEAR(boxes[0].lo[0], 0.001f, 1e-4);
    EXPECT_NEAR(boxes[0].Width(), 0.998f, 1e-4);
}

// Neither variant offers a usable ratio of UV area to surface area: one has no UVs, the other has
// UVs with zero area. A scale taken from such a ratio could become infinite or NaN and spread to
// every UV of the chart.
TEST(UnwrapSelectedCharts, AChartWithoutADensityToTakeStaysFinite) {
    for (bool mapped : {false, true}) {
        ClusteredMesh m;
        if (mapped) {
            ChartGrid(m, 0, 0, 0.5f, 0.5f);  // every UV on one point: no UV area in the set
        } else {
            Grid(m, 2, 2, false);  // no face has UVs yet
            for (ClusteredFace& f : m.Faces) f.Cluster = 1;
        }
        m.SelFaces.Add(0);
        m.UnwrapSelectedCharts(0);
        for (const UVVertex& t : m.UVVerts) EXPECT_TRUE(std::isfinite(t.TexU) && std::isfinite(t.TexV));
        for (int f = 0; f < m.Faces.NValues; ++f) EXPECT_EQ(Entries(m.FaceUVs, f).size(), 5u);
        // Unmapped, the chart keeps its flattened size; mapped onto one
        // point, the fit onto the former UVs draws it there.
        if (!mapped) EXPECT_GT(UVAreaSum(m), 0.1f);
    }
}

// The job's result reaches the mesh in the tool's frame step, not when the thread ends. Clearing
// Keep after the start must therefore still discard it, even if the work is already done.
TEST(ChartPreviewJob, TheFrameStepAdoptsAFinishedPreviewOnlyWhileItIsKept) {
    for (bool keep : {true, false}) {
        UV_map_Tool tool;
        Grid(tool.Mesh, 3, 3, true);
        for (ClusteredFace& f : tool.Mesh.Faces) f.Cluster = 1;
        tool.Mesh.Clusters.Add(ClusterRec{0, 1, nullptr});
        tool.PreviewJob.Start(1, &tool);
        tool.PreviewJob.Start(1, &tool);  // while one runs: nothing more
        if (!keep) tool.PreviewJob.Keep = false;
        // Waits for up to 2000 sleeps of a millisecond, so a job that hangs fails the assertion
        // below instead of blocking the run.
        for (int i = 0; i < 2000 && tool.PreviewJob.busy.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(tool.PreviewJob.busy.load());
        // The finished job still holds its thread number here, because ProcessInput has not yet
        // collected it.
        EXPECT_NE(tool.PreviewJob.thread, -1);
        tool.ProcessInput();
        ChartPreview* cache = tool.Mesh.Clusters[0].Cache;
        if (keep) {
            ASSERT_NE(cache, nullptr);
            // The 3 x 3 grid has nine quads, which make the 18 triangles counted here.
            EXPECT_EQ(cache->PreviewFaces.NValues, 5 * 18);
            float largest = 0;
            for (const ClusteredFace& f : tool.Mesh.Faces) largest = std::max(largest, f.PreviewStretch);
            // The stretch values are relative: the most stretched face gets 1.
            EXPECT_FLOAT_EQ(largest, 1.0f);
        } else {
            EXPECT_EQ(cache, nullptr);
        }
        // The cache hangs on the cluster record as a plain pointer, so it is released explicitly.
        // When the preview was dropped, that pointer is null.
        tool.Mesh.FreeClusterCaches();
    }
}

// ---- paint scene write-backs

class PaintUVs : public ::testing::Test {
protected:
    int Vertex(float x, float y) {
        scene::SceneVertex v{};
        v.Position = comms::cVec3(x, y, 0);
        v.Weight = 1;
        return s.Vertices.Add(v);
    }
    int Corner(int vertex, float u, float v) {
        scene::FaceCorner c{};
        c.VertexIndex = uint32_t(vertex);
        // The source UVs start equal to the working ones, so a corner begins without any
        // difference between the two.
        c.U = c.SourceU = u;
        c.V = c.SourceV = v;
        return s.Corners.Add(c);
    }
    int Face(const std::vector<int>& corners, int textureSet = 0) {
        // The count before the add is the index of the new face, and the rings are filed under it.
        const int f = s.Faces.Count();
        scene::FacePatch p;
        p.TextureSet = int16_t(textureSet);
        s.Faces.Add(p);
        for (int c : corners) s.FaceCorners.Add(f, c), s.PolygonCorners.Add(f, c);
        // Both rings are closed by repeating the first corner, and they must be complete before
        // AddFaceEdges, which derives the face's edges from its index alone. The corner list must
        // not be empty.
        s.FaceCorners.Add(f, corners[0]);
        s.PolygonCorners.Add(f, corners[0]);
        s.AddFaceEdges(f);
        return f;
    }
    // A quad of fresh vertices at (x, 0) .. (x + 1, 1) with uvs (u0, v0) .. (u1, v1).
    int Quad(float x, float u0, float v0, float u1, float v1, int textureSet = 0) {
        // Each quad gets its own vertices, so no two quads are connected and each forms an island
        // of its own.
        const int a = Corner(Vertex(x, 0), u0, v0), b = Corner(Vertex(x + 1, 0), u1, v0);
        const int c = Corner(Vertex(x + 1, 1), u1, v1), d = Corner(Vertex(x, 1), u0, v1);
        return Face({a, b, c, d}, textureSet);
    }
    std::vector<cVec2> FaceUVs(int f) const {
        std::vector<cVec2> out;
        std::vector<int> loop;
        ForEachRingEntry(s.FaceCorners, f, [&](int c) { loop.push_back(c); });
        // Leaves out the closing entry, giving four UVs for a quad. Writing the test as k + 1 <
        // size also copes with an empty ring, where size - 1 would wrap around.
        for (size_t k = 0; k + 1 < loop.size(); ++k) out.push_back(cVec2(s.Corners[loop[k]].U, s.Corners[loop[k]].V));
        return out;
    }
    scene::PaintScene s;
};

TEST_F(PaintUVs, OverlappingIslandsAreReLaidInsideTheUnitSquare) {
    s.UVSets.Add(new scene::RTUVSet());
    s.UVSets.Add(new scene::RTUVSet());
    Quad(0, 0, 0, 1, 1);
    Quad(2, 0, 0, 1, 1);      // on top of the first
    Quad(4, 2.5f, 3, 3, 3.5f);  // outside the unit square
    Quad(6, 0.1f, 0.1f, 0.4f, 0.4f, 1);  // another set, without problems
    const auto kept = FaceUVs(3);
    // Guards the setup: without a reported problem the repack would leave the set alone and the
    // later checks would prove nothing.
    ASSERT_TRUE(s.HasUVProblems(0));
    RepackOverlappingUVClusters(s);
    EXPECT_FALSE(s.HasUVProblems(0));
    // Sets are handled separately, so the quad in set 1 must keep its UVs exactly although set 0
    // is laid out anew.
    EXPECT_EQ(FaceUVs(3), kept);
    float hi[2] = {0, 0};
    std::vector<float> ratios;
    for (int f = 0; f < 3; ++f) {
        const auto uv = FaceUVs(f);
        ASSERT_EQ(uv.size(), 4u);
        for (const cVec2& p : uv) {
            EXPECT_TRUE(p.x >= 0 && p.x < 1 && p.y >= 0 && p.y < 1) << p.x << ", " << p.y;
            hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
        }
        // Every island is stretched alike: the squares keep one ratio.
        const float w = std::fabs(uv[1].x - uv[0].x) + std::fabs(uv[1].y - uv[0].y);
        const float h = std::fabs(uv[3].x - uv[0].x) + std::fabs(uv[3].y - uv[0].y);
        ratios.push_back(std::max(w, h) / std::min(w, h));
    }
    for (float r : ratios) EXPECT_NEAR(r, ratios[0], 0.02f);
    EXPECT_GT(std::max(hi[0], hi[1]), 0.99f);  // the largest packed value maps just below 1
}

// Set 0 is left alone because its islands neither overlap nor leave the unit square, set 1 because
// an island without area gives nothing to pack.
TEST_F(PaintUVs, ASetWithoutProblemsOrWithoutAreaStaysByteForByte) {
    s.UVSets.Add(new scene::RTUVSet());
    s.UVSets.Add(new scene::RTUVSet());
    Quad(0, 0.1f, 0.1f, 0.4f, 0.4f);
    Quad(2, 0.5f, 0.5f, 0.9f, 0.9f);
    Quad(4, 3, 3, 3, 3, 1);  // outside, yet every uv on one point
    Corner(Vertex(9, 9), std::nanf(""), 0);  // a corner no face uses
    std::vector<scene::FaceCorner> before(s.Corners.Values, s.Corners.Values + s.Corners.Count());
    RepackOverlappingUVClusters(s);
    ASSERT_EQ(s.Corners.Count(), int(before.size()));
    // Bytes are compared because the unused corner holds a NaN, which would differ from itself
    // under ==.
    EXPECT_EQ(std::memcmp(s.Corners.Values, before.data(), before.size() * sizeof(scene::FaceCorner)), 0);
}

TEST_F(PaintUVs, NonFiniteUVsDoNotStopTheRepack) {
    s.UVSets.Add(new scene::RTUVSet());
    Quad(0, 0, 0, 1, 1);
    Quad(2, 0, 0, 1, 1);
    // The last corner belongs to the second quad, so the first one has clean input and must still
    // end up inside the unit square. The second quad's UVs are not checked.
    s.Corners[s.Corners.Count() - 1].U = std::nanf("");
    RepackOverlappingUVClusters(s);
    const auto uv = FaceUVs(0);
    for (const cVec2& p : uv) EXPECT_TRUE(p.x >= 0 && p.x < 1 && p.y >= 0 && p.y < 1);
}

// Two face corners may share a record when vertex, UV vertex and winding all agree. The quads have
// eight corners: sharing both ends of the common edge leaves 6 records, while a seam or a mirrored
// neighbour prevents that and leaves 8.
TEST(ApplyUVsToScene, RecordsAreSharedPerVertexUVVertexAndWinding) {
    struct Case {
        const char* name;
        bool seam, mirrored;
        int records;
    };
    const Case cases[] = {{"shared", false, false, 6}, {"seam", true, false, 8}, {"mirrored", false, true, 8}};
    for (const Case& c : cases) {
        scene::PaintScene s;
        // Two quads over a shared edge (vertices 1 and 4), one corner record
        // per face corner.
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i) {
                scene::SceneVertex v{};
                v.Position = comms::cVec3(float(i), float(j), 0);
                s.Vertices.Add(v);
            }
        const int quads[2][4] = {{0, 1, 4, 3}, {1, 2, 5, 4}};
        for (int f = 0; f < 2; ++f) {
            scene::FacePatch p;
            s.Faces.Add(p);
            int first = -1;
            for (int v : quads[f]) {
                scene::FaceCorner corner{};
                corner.VertexIndex = uint32_t(v);
                const int k = s.Corners.Add(corner);
                if (first < 0) first = k;
                s.FaceCorners.Add(f, k);
                s.PolygonCorners.Add(f, k);
            }
            s.FaceCorners.Add(f, first);
            s.PolygonCorners.Add(f, first);
        }

        ClusteredMesh m;
        for (int v = 0; v < 6; ++v) Vert(m, float(v % 3), float(v / 3));
        // The grid spans u 0, 0.5, 1 and v 0 or 1; v / 3 is an integer division that gives the
        // row.
        for (int v = 0; v < 6; ++v) m.UVVerts.Add(UVVertex{v, 0, float(v % 3) / 2, float(v / 3)});
        int right[4] = {1, 2, 5, 4};
        if (c.seam) {
            m.UVVerts.Add(UVVertex{1, 0, 0.6f, 0});
            m.UVVerts.Add(UVVertex{4, 0, 0.6f, 1});
            // Six UV vertices exist already, so the two added get indices 6 and 7 and the right
            // quad's ring becomes 6, 2, 5, 7.
            right[0] = 6, right[3] = 7;
        }
        // The right quad now runs from u 0.5 back to 0, which reverses its winding while it still
        // uses UV vertices 1 and 4 of the left one.
        if (c.mirrored) m.UVVerts[2].TexU = 0, m.UVVerts[5].TexU = 0;  // folded back over the left quad
        Face(m, {0, 1, 4, 3}, {0, 1, 4, 3});
        Face(m, {1, 2, 5, 4}, {right[0], right[1], right[2], right[3]});
        ASSERT_TRUE(m.ApplyUVsToScene(s)) << c.name;
        EXPECT_EQ(s.Corners.Count(), c.records) << c.name;
        // Corner 0 of the right face takes UV vertex right[0] (v flipped back).
        const int* first = s.FaceCorners.Get(1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(s.Corners[*first].VertexIndex, 1u);
        EXPECT_FLOAT_EQ(s.Corners[*first].U, m.UVVerts[right[0]].TexU);
        EXPECT_FLOAT_EQ(s.Corners[*first].V, 1.0f - m.UVVerts[right[0]].TexV);
        EXPECT_EQ(Entries(s.FaceCorners, 1).size(), 5u);
        EXPECT_EQ(Entries(s.PolygonCorners, 1).size(), 5u);
        // The scene was filled by hand without AddFaceEdges, so this entry shows that the
        // write-back builds the edge table itself.
        EXPECT_NE(s.EdgeFaces.Get(UniKey2(1, 4)), nullptr);
    }
}

}  // namespace
}  // namespace retopo
