#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include <cmath>
#include <vector>

#include "scene/mesh/margin_links.h"
#include "scene/mesh/raster_op.h"
#include "tests/scene/texel_store_fixture.h"
#include "voxel/extensions/int_box_tree.h"

namespace {

using comms::cVec3;
using scene::GridLink;
using scene::GridTexel;

// The 40 x 24 store with rectangular islands of covered texels (face 0),
// each with its four border edges; texels get a build frame whose tangent is
// +u and bitangent +v.
struct MarginFixture : testing_texels::GridFixture {
    std::vector<int> owner;
    std::vector<UniKey2> edges;
    BoxEntryArray boxes;
    voxel::IntBoxIndex tree;
    UniHash<UniKey2, scene::SeamTransform> twins{31};
    scene::MarginLinkInputs in;

    void SetUp() override {
        GridFixture::SetUp();
        owner.assign(size_t(grid.Width * grid.Height), -1);
    }

    // Covers x0..x1-1, y0..y1-1 and adds the island's corners and edges
    // (counter-clockwise in UV); returns the index of its first edge.
    int Island(int x0, int y0, int x1, int y1) {
        const float u[4] = {float(x0), float(x1), float(x1), float(x0)};
        const float v[4] = {float(y0), float(y0), float(y1), float(y1)};
        const int first = scene.Corners.NValues;
        for (int k = 0; k < 4; ++k) {
            scene::FaceCorner c{};
            c.U = u[k] / float(grid.Width);
            c.V = v[k] / float(grid.Height);
            scene.Corners.Add(c);
        }
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                GridTexel& t = Cover(x, y);
                scene::TexelBuildFrame f{};
                f.Tangent[0] = 32767;
                f.Bitangent[1] = 32767;
                f.Handedness = 1;
                t.SetBuildFrame(f);
                owner[size_t(scene::PositiveMod(y, grid.Height) * grid.Width + scene::PositiveMod(x, grid.Width))] = 0;
            }
        const int firstEdge = int(edges.size());
        for (int k = 0; k < 4; ++k) {
            const int a = first + k, b = first + (k + 1) % 4;
            edges.push_back(UniKey2(uint32_t(a), uint32_t(b)));
            BoxEntry e;
            for (int c : {a, b})
                e.Box.Extend(IntVec3(scene::CellOf(float(grid.Width) * scene.Corners[c].U),
                                     scene::CellOf(float(grid.Height) * scene.Corners[c].V), 0));
            e.Value = int(edges.size()) - 1;
            boxes.Add(e);
        }
        return firstEdge;
    }

    // Edge `edge` maps onto `twin` by a shift of (dx, dy) texels.
    void Seam(int edge, int twin, float dx, float dy) {
        scene::SeamTransform t{};
        t.Matrix[0] = t.Matrix[5] = t.Matrix[10] = t.Matrix[15] = 1;
        t.Matrix[12] = dx / float(grid.Width);
        t.Matrix[13] = dy / float(grid.Height);
        t.TwinA = int32_t(edges[size_t(twin)].k1);
        t.TwinB = int32_t(edges[size_t(twin)].k2);
        twins.Add(edges[size_t(edge)], t);
    }

    void Run(const int* ownerMap = nullptr) {
        tree.Build(boxes.begin(), boxes.NValues);
        in.OwnerMap = ownerMap ? ownerMap : owner.data();
        in.Width = grid.Width;
        in.Height = grid.Height;
        in.Grid = &grid;
        in.Scene = &scene;
        in.EdgeIndex = &tree;
        in.BorderEdges = edges.data();
        in.BorderEdgeCount = int(edges.size());
        in.TwinEdges = &twins;
        for (int b = 0; b < in.BlockCount(); ++b) scene::MarginLinkJob(in, b);
    }

    uint32_t State(int x, int y) {
        const GridTexel* t = grid.TexelAt(x, y);
        return t ? t->State : 0;
    }
    // The links of a list of texel (x, y)'s tile that name margin texel (mx, my).
    std::vector<GridLink> Links(int x, int y, bool source, int mx, int my) {
        std::vector<GridLink> out;
        scene::MicroVertexTile* tile = grid.TileAt(x >> 4, y >> 4);
        if (!tile) return out;
        for (const GridLink& l : source ? tile->SourceLinks : tile->NearLinks)
            if (l.X == mx && l.Y == my) out.push_back(l);
        return out;
    }
    static bool IsIdentity(const GridLink& l, float tolerance = 0.0f) {
        for (int i = 0; i < 9; ++i)
            if (std::fabs(l.Matrix[i] - ((i % 4) == 0 ? 1.0f : 0.0f)) > tolerance) return false;
        return true;
    }
};

TEST_F(MarginFixture, BorderTexelsLinkToTheirOwnSideAndFarTexelsStayEmpty) {
    Island(10, 8, 20, 16);
    Run();
    // Left of the island, on a border without a twin: one near and one
    // source record, both naming the same own-side texel, and the state.
    EXPECT_EQ(State(9, 10), scene::MarginState(10, 10));
    ASSERT_EQ(Links(9, 10, false, 9, 10).size(), 1u);
    ASSERT_EQ(Links(10, 10, true, 9, 10).size(), 1u);
    const GridLink near = Links(9, 10, false, 9, 10)[0], source = Links(10, 10, true, 9, 10)[0];
    EXPECT_EQ(near.SourceX, 10);
    EXPECT_EQ(near.SourceY, 10);
    EXPECT_EQ(source.SourceX, 10);
    EXPECT_EQ(source.SourceY, 10);
    EXPECT_TRUE(IsIdentity(near));
    EXPECT_TRUE(IsIdentity(source));
    // Two texels out below the island (v border, horizontal): the own-side
    // search runs the offsets swapped, so (0, 2) comes before (2, 0).
    EXPECT_EQ(State(14, 6), scene::MarginState(14, 8));
    // Beyond the ring of 20 neighbours nothing happens.
    EXPECT_EQ(State(7, 10), 0u);
    EXPECT_EQ(State(30, 20), 0u);
    EXPECT_TRUE(Links(7, 10, false, 7, 10).empty());
    // Covered texels keep their kind.
    EXPECT_EQ(scene::TexelKindOf(State(10, 10)), scene::kTexelCovered);
    // Every margin texel lies within two texels of the island.
    for (int y = 0; y < grid.Height; ++y)
        for (int x = 0; x < grid.Width; ++x)
            if (scene::TexelKindOf(State(x, y)) == scene::kTexelMargin) {
                EXPECT_TRUE(x >= 8 && x < 22 && y >= 6 && y < 18) << x << "," << y;
            }
}

TEST_F(MarginFixture, NoBorderEdgeNearbyLeavesTheTexelEmpty) {
    Island(10, 8, 20, 16);
    edges.clear();
    boxes.Free();
    Run();
    EXPECT_EQ(State(9, 10), 0u);
    EXPECT_TRUE(Links(9, 10, false, 9, 10).empty());
}

TEST_F(MarginFixture, SeamsLinkAcrossWithTheFrameRotation) {
    const int a = Island(4, 4, 12, 12);   // right edge: a + 1
    const int b = Island(24, 4, 32, 12);  // left edge: b + 3
    Seam(a + 1, b + 3, 12, 0);
    Run();
    // (12, 6) is just right of island A; across the seam it is (24, 6).
    EXPECT_EQ(State(12, 6), scene::MarginState(24, 6));
    const auto across = Links(24, 6, true, 12, 6);
    ASSERT_EQ(across.size(), 1u);
    EXPECT_EQ(across[0].SourceX, 24);
    EXPECT_TRUE(IsIdentity(across[0], 1e-5f));
    // The near record still names the own side.
    const auto near = Links(12, 6, false, 12, 6);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0].SourceX, 11);
    // Two texels out the seam maps onto (25, 6)... covered too.
    EXPECT_EQ(State(13, 6), scene::MarginState(25, 6));
    // A seam whose far side is empty: the source is the covered neighbour
    // there, the link names the own side.
    twins.Free();
    Seam(a + 1, b + 3, 11, 0);  // (12, 8) -> (23, 8), beside B's first column
    for (int y = 0; y < grid.Height; ++y)
        for (int x = 0; x < grid.Width; ++x)
            if (GridTexel* t = grid.TexelAt(x, y); t && t->Kind() == scene::kTexelMargin) t->State = 0;
    grid.ForEachTile([](int, int, scene::MicroVertexTile* tile) {
        tile->SourceLinks.Free();
        tile->NearLinks.Free();
    });
    tree.Release();
    Run();
    EXPECT_EQ(State(12, 8), scene::MarginState(24, 8));  // (23, 8) empty; near8 (1, 0) first
    EXPECT_EQ(Links(11, 8, true, 12, 8).size(), 1u);
    EXPECT_TRUE(Links(24, 8, true, 12, 8).empty());
    // Nothing covered around the far side: the own-side texel.
    EXPECT_EQ(State(12, 10), scene::MarginState(24, 10));
    twins.Free();
    Seam(a + 1, b + 3, 6, 0);  // (12, 9) -> (18, 9), far from B
    for (int y = 0; y < grid.Height; ++y)
        if (GridTexel* t = grid.TexelAt(12, y); t && t->Kind() == scene::kTexelMargin) t->State = 0;
    tree.Release();
    Run();
    EXPECT_EQ(State(12, 9), scene::MarginState(11, 9));
}

TEST_F(MarginFixture, OffsetsWrapAroundTheTexture) {
    Island(0, 8, 4, 16);
    Run();
    // x = 39 sits left of column 0.
    EXPECT_EQ(State(39, 10), scene::MarginState(0, 10));
    EXPECT_EQ(Links(39, 10, false, 39, 10).size(), 1u);
    EXPECT_EQ(Links(0, 10, true, 39, 10).size(), 1u);
    // The partial last block (x 32..39) worked, and nothing beyond the width.
    EXPECT_EQ(State(38, 10), scene::MarginState(0, 10));
}

// A store one texel high: the ring of neighbours reaches past the store more
// than once over and wraps onto its one row. Before, the offsets of two
// wrapped to row 1 and row -1 and read outside the owner map (here a page
// between two pages that may not be read).
TEST_F(MarginFixture, AStoreOfOneRowWrapsTheNeighboursOntoIt) {
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    ASSERT_TRUE(grid.Init(int(page / sizeof(int)), 1));
    owner.assign(size_t(grid.Width), -1);
    Island(10, 0, 20, 1);
    void* block = ::mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    char* pages = static_cast<char*>(block);
    std::memcpy(pages + page, owner.data(), page);
    ASSERT_EQ(::mprotect(pages, page, PROT_NONE), 0);
    ASSERT_EQ(::mprotect(pages + 2 * page, page, PROT_NONE), 0);
    Run(reinterpret_cast<const int*>(pages + page));
    ::munmap(block, 3 * page);
    EXPECT_EQ(State(9, 0), scene::MarginState(10, 0));
    EXPECT_EQ(State(21, 0), scene::MarginState(19, 0));
    EXPECT_EQ(State(5, 0), 0u);
}

TEST(TexelFrameRotation, RotatesBetweenTheTwoBuildFrames) {
    scene::PaintScene s;
    scene::MicroVertexGrid g;
    ASSERT_TRUE(g.Init(32, 32));
    g.Scene = &s;
    scene::TileCursor own, source;
    g.GetTile(own, 1, 1, true, false, false);
    g.GetTile(source, 20, 20, true, false, false);
    auto set = [](scene::TileCursor& c, int tx, int ty, int bx, int by, uint8_t hand) {
        scene::TexelBuildFrame f{};
        f.Tangent[0] = int16_t(tx);
        f.Tangent[1] = int16_t(ty);
        f.Bitangent[0] = int16_t(bx);
        f.Bitangent[1] = int16_t(by);
        f.Handedness = hand;
        c.Texel().SetBuildFrame(f);
    };
    float m[9];
    set(own, 32767, 0, 0, 32767, 1);
    set(source, 32767, 0, 0, 32767, 1);
    scene::TexelFrameRotation(m, source, own);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-6f) << i;
    // The source frame turned a quarter about the normal.
    set(source, 0, 32767, -32767, 0, 1);
    scene::TexelFrameRotation(m, source, own);
    const float quarter[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], quarter[i], 1e-6f) << i;
    // A mirrored source (handedness 0) on the same axes: both in-plane axes
    // turn over.
    set(source, 32767, 0, 0, 32767, 0);
    scene::TexelFrameRotation(m, source, own);
    const float mirrored[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], mirrored[i], 1e-6f) << i;
}

// A seam edge gets a map onto its twin only when both faces give a frame
// for the edge; with a face whose corners all lie on the edge's line there
// is none and the edge is linked like a mesh border.
TEST(SeamEdgeTransform, NeedsAFrameOnBothSides) {
    scene::PaintScene s;
    const cVec3 p[6] = {cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(1, 1, 0), cVec3(0, 1, 0), cVec3(2, 0, 0), cVec3(2, 1, 0)};
    for (const cVec3& q : p) s.AddVertex(q.x, q.y, q.z);
    auto face = [&](int f, std::initializer_list<std::pair<int, comms::cVec2>> corners) {
        int first = -1;
        for (const auto& [v, uv] : corners) {
            scene::FaceCorner c{};
            c.VertexIndex = uint32_t(v);
            c.U = uv.x, c.V = uv.y;
            const int k = s.AddCorner(c);
            if (first < 0) first = k;
            s.AddFaceCorner(f, k);
        }
        s.AddFaceCorner(f, first);
    };
    // Face 0 over vertices 0 1 2 3 (corners 0-3); face 1 over 1 4 5 2
    // (corners 4-7) placed elsewhere in UV: edge (1, 2) of face 0 is a seam
    // whose twin is corners (7, 4) of face 1.
    face(0, {{0, {0.1f, 0.1f}}, {1, {0.2f, 0.1f}}, {2, {0.2f, 0.2f}}, {3, {0.1f, 0.2f}}});
    face(1, {{1, {0.6f, 0.6f}}, {4, {0.7f, 0.6f}}, {5, {0.7f, 0.7f}}, {2, {0.6f, 0.7f}}});
    scene::SeamTransform t{};
    ASSERT_TRUE(scene::SeamEdgeTransform(s, 0, 1, 2, 1, 7, 4, t));
    EXPECT_EQ(t.TwinA, 7);
    EXPECT_EQ(t.TwinB, 4);
    // Face 2 over vertices 1 2 only, its third corner on their line: no
    // frame, no map, and the record is left as it was.
    s.AddVertex(1, 2, 0);
    face(2, {{1, {0.3f, 0.3f}}, {6, {0.3f, 0.5f}}, {2, {0.3f, 0.4f}}});
    scene::SeamTransform kept{};
    kept.TwinA = kept.TwinB = -5;
    for (float& m : kept.Matrix) m = 9;
    EXPECT_FALSE(scene::SeamEdgeTransform(s, 0, 1, 2, 2, 10, 8, kept));
    EXPECT_FALSE(scene::SeamEdgeTransform(s, 2, 10, 8, 0, 1, 2, kept));
    EXPECT_EQ(kept.TwinA, -5);
    EXPECT_EQ(kept.Matrix[0], 9.0f);
}

TEST(FaceUVFrame, MapsTheUVPlaneOntoTheFace) {
    scene::PaintScene s;
    const cVec3 p[4] = {cVec3(1, 2, 3), cVec3(5, 2, 3), cVec3(5, 2, 9), cVec3(1, 2, 9)};
    const float uv[4][2] = {{0.1f, 0.1f}, {0.3f, 0.1f}, {0.3f, 0.4f}, {0.1f, 0.4f}};
    for (int k = 0; k < 4; ++k) {
        s.AddVertex(p[k].x, p[k].y, p[k].z);
        scene::FaceCorner c{};
        c.VertexIndex = uint32_t(k);
        c.U = uv[k][0];
        c.V = uv[k][1];
        s.AddFaceCorner(0, s.AddCorner(c));
    }
    s.AddFaceCorner(0, 0);
    comms::cMat4 m;
    ASSERT_TRUE(scene::FaceUVFrame(s, 0, 0, 1, m));
    for (int k = 0; k < 4; ++k) {
        comms::cVec4 r;
        m.Transform4(r, comms::cVec4(uv[k][0], uv[k][1], 0, 1));
        EXPECT_NEAR(r.x, p[k].x, 1e-4f);
        EXPECT_NEAR(r.y, p[k].y, 1e-4f);
        EXPECT_NEAR(r.z, p[k].z, 1e-4f);
    }
    // UV's z goes to the unit normal times the UV cross product's length.
    comms::cVec4 z;
    m.Transform4(z, comms::cVec4(0, 0, 1, 0));
    const float s2 = 0.2f * 0.3f;  // corner 2 or 3 span the same area with edge (0, 1)
    EXPECT_NEAR(std::fabs(z.y), s2, 1e-5f);
    EXPECT_NEAR(z.x, 0.0f, 1e-6f);
    EXPECT_NEAR(z.z, 0.0f, 1e-6f);

    // A face whose other corners all lie on the edge's line gives the
    // identity and false.
    scene::PaintScene flat;
    for (int k = 0; k < 3; ++k) {
        flat.AddVertex(float(k), 0, 0);
        scene::FaceCorner c{};
        c.VertexIndex = uint32_t(k);
        c.U = 0.1f * float(k);
        c.V = 0.2f * float(k * k);
        flat.AddFaceCorner(0, flat.AddCorner(c));
    }
    flat.AddFaceCorner(0, 0);
    EXPECT_FALSE(scene::FaceUVFrame(flat, 0, 0, 1, m));
    EXPECT_EQ(m.At(0, 0), 1.0f);
    EXPECT_EQ(m.At(3, 0), 0.0f);
}

}  // namespace
