// Building a texel store from faces: the texel lists and their wrap and
// clusters, the covered texels' records, the base layer's reset, and the
// margin texels of a cube cut into two UV islands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/mesh/surface_frames.h"
#include "comms/core/timer.h"
#include "voxel/brush/stage_timer.h"

namespace {

using comms::cVec3;
using scene::FaceTexel;
using scene::GridTexel;

struct BuildFixture : ::testing::Test {
    scene::PaintScene scene;
    scene::MicroVertexGrid* grid = nullptr;
    int side = 64;
    int height = 0;  // the store's height when it is not square

    void SetUp() override {
        for (int id = 0; id < 2; ++id) {
            auto* layer = new scene::OneLayerInfo();
            layer->LayerID = id;
            scene.Layers.Add(layer);
        }
        scene.RebuildLayerIndex();
        scene.CurrentLayerId = 0;
        auto* rt = new scene::MRenderTarget();
        grid = new scene::MicroVertexGrid();
        ASSERT_TRUE(grid->Init(side, height ? height : side));
        rt->Grid = grid;
        rt->UseExternalTexture = true;
        scene.RenderTargets.Add(rt);
        scene.Normals.Add(cVec3(0, 0, 1));
    }

    int Vertex(const cVec3& p) {
        scene::SceneVertex v{};
        v.Position = p;
        v.Weight = 1;
        return scene.Vertices.Add(v);
    }
    // A corner at texel position (x, y) of the store.
    int Corner(int vertex, float x, float y, int normal = 0) {
        scene::FaceCorner c{};
        c.VertexIndex = uint32_t(vertex);
        c.NormalIndex = uint32_t(normal);
        c.U = x / float(side);
        c.V = y / float(height ? height : side);
        c.Tangent = cVec3(1, 0.2f, 0.1f);
        c.Bitangent = cVec3(0.1f, 1, 0.2f);
        return scene.Corners.Add(c);
    }
    int Face(std::vector<int> corners) {
        const int f = scene.Faces.NValues;
        for (int c : corners) scene.FaceCorners.Add(f, c);
        scene.FaceCorners.Add(f, corners[0]);
        scene::FacePatch p;
        p.Material = 0x1203;
        p.SubObject = 0x0405;
        scene.Faces.Add(p);
        return f;
    }
    // A flat quad over texels x0..x1, y0..y1 of the store.
    int Rect(float x0, float y0, float x1, float y1) {
        const int a = Vertex(cVec3(x0, y0, 0)), b = Vertex(cVec3(x1, y0, 0));
        const int c = Vertex(cVec3(x1, y1, 0)), d = Vertex(cVec3(x0, y1, 0));
        return Face({Corner(a, x0, y0), Corner(b, x1, y0), Corner(c, x1, y1), Corner(d, x0, y1)});
    }
    const scene::FaceTexelList* List(int f) const { return scene.Faces[f].TexelList; }
    std::set<std::pair<int, int>> Texels(int f) const {
        std::set<std::pair<int, int>> out;
        const scene::FaceTexelList* l = List(f);
        for (int i = 0; l && i < l->Count; ++i) out.insert({l->Texels()[i].X, l->Texels()[i].Y});
        return out;
    }
};

TEST_F(BuildFixture, RastersStayWithinWhatTheStoreHolds) {
    // A face whose UVs span the store once over is built whole; a face that
    // reaches a thousand stores across (a raster of 64,000 x 5 texels, 16 MB
    // of records for a store of 4,096 texels) claims texels the store does
    // not have and is left without any, and the build goes on.
    const int whole = Rect(0, 0, float(side), float(side));
    const int far = Rect(0, 0, float(side) * 1000, 2);
    const int small = Rect(10, 10, 13, 12);
    EXPECT_TRUE(grid->Build(scene, 0, true));
    EXPECT_EQ(Texels(whole).size(), size_t(side) * size_t(side));
    EXPECT_EQ(List(far), nullptr);
    EXPECT_EQ(Texels(small).size(), 6u);

    // A store without a size builds nothing, and says so.
    scene::MicroVertexGrid none;
    EXPECT_FALSE(none.Init(65535, 65535));
    EXPECT_FALSE(none.Build(scene, 0, true));
}

double BuildClock = 0;
double BuildClockNow() { return BuildClock; }

TEST_F(BuildFixture, BuildStartsTheStageTimerOfSlotFour) {
    // Slot 4 started an hour before; the build starts it again, so a stage
    // stopped 12.5 ms after the build reads 12.50, not an hour.
    comms::SetTimeSource(BuildClockNow);
    BuildClock = 1000.0;
    voxel::StartStageTimer(4);
    BuildClock = 4600.0;
    Rect(10, 10, 13, 12);
    EXPECT_TRUE(grid->Build(scene, 0, true));
    BuildClock = 4600.0125;
    voxel::StageLog().Free();
    voxel::StopStageTimer("Store", 4);
    EXPECT_STREQ(voxel::StageLog().text, "Store : 12.50\n");
    voxel::StageLog().Free();
    comms::SetTimeSource(nullptr);
}

struct LargeStore : BuildFixture {
    LargeStore() { side = 2100; }
};

// Three overlapping quads: the whole store, its middle quarter, then its
// lower left quarter. Each face lists every texel its quad covers, and a
// texel that two faces cover is the later face's, as when the faces are
// built one after the other. A store of 16 x 16 texels is built in one pass,
// one of 256 x 256 in tasks.
void ExpectOverlapKeepsLaterFace(BuildFixture& t) {
    const float n = float(t.side);
    const int whole = t.Rect(0, 0, n, n), middle = t.Rect(n / 4, n / 4, 3 * n / 4, 3 * n / 4);
    const int corner = t.Rect(0, 0, n / 2, n / 2);
    t.scene.Faces[whole].Material = 0x21;
    t.scene.Faces[middle].Material = 0x43;
    t.scene.Faces[corner].Material = 0x65;
    ASSERT_TRUE(t.grid->Build(t.scene, 0, true));
    const auto inside = [&](int x, int y, int lo, int hi) { return x >= lo && x < hi && y >= lo && y < hi; };
    const int q = t.side / 4;
    const std::set<std::pair<int, int>> wholeTexels = t.Texels(whole), middleTexels = t.Texels(middle),
                                        cornerTexels = t.Texels(corner);
    EXPECT_EQ(wholeTexels.size(), size_t(16 * q * q));
    EXPECT_EQ(middleTexels.size(), size_t(4 * q * q));
    EXPECT_EQ(cornerTexels.size(), size_t(4 * q * q));
    for (int y = 0; y < t.side; ++y)
        for (int x = 0; x < t.side; ++x) {
            const GridTexel* g = t.grid->TexelAt(x, y);
            ASSERT_NE(g, nullptr) << x << ", " << y;
            ASSERT_TRUE(g->IsCovered()) << x << ", " << y;
            EXPECT_EQ(middleTexels.count({x, y}), inside(x, y, q, 3 * q) ? 1u : 0u) << x << ", " << y;
            EXPECT_EQ(cornerTexels.count({x, y}), inside(x, y, 0, 2 * q) ? 1u : 0u) << x << ", " << y;
            const int owner = inside(x, y, 0, 2 * q) ? 0x65 : inside(x, y, q, 3 * q) ? 0x43 : 0x21;
            EXPECT_EQ(g->Material, owner) << x << ", " << y;
        }
}

struct SmallOverlapStore : BuildFixture {
    SmallOverlapStore() { side = 16; }
};
struct LargeOverlapStore : BuildFixture {
    LargeOverlapStore() { side = 256; }
};

TEST_F(SmallOverlapStore, ATexelOfTwoFacesIsTheLaterOnes) { ExpectOverlapKeepsLaterFace(*this); }
TEST_F(LargeOverlapStore, ATexelOfTwoFacesIsTheLaterOnes) { ExpectOverlapKeepsLaterFace(*this); }

TEST_F(LargeStore, ARasterNeedsTheAreaOfItsFace) {
    // A face over the whole store is built (one at a time, after the
    // parallel pass); a face whose corners lie almost on the diagonal would
    // take a raster of 4.4 million records for the few texels it covers.
    const int whole = Rect(0, 0, float(side), float(side));
    const int a = Vertex(cVec3(0, 0, 0)), b = Vertex(cVec3(1, 1, 0)), c = Vertex(cVec3(1, 1.001f, 0));
    const int sliver = Face({Corner(a, 0, 0), Corner(b, 2090, 2090), Corner(c, 2090.5f, 2091)});
    EXPECT_TRUE(grid->Build(scene, 0, false));
    EXPECT_EQ(Texels(whole).size(), size_t(side) * size_t(side));
    EXPECT_EQ(List(sliver), nullptr);
}

// The largest textures the import offers or a model brings: a face over the
// whole store gets every texel once (its raster taken in bands of rows). The
// stores are built one after the other, each some gigabytes.
struct WholeStore : BuildFixture {
    void TestBody() override {}
};

TEST(LargestStores, AFaceOverTheWholeStoreGetsEveryTexel) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "each store is some gigabytes: under the address sanitizer's shadow memory the machine "
                    "running the suite in parallel would run short";
#endif
    for (const auto& [width, height] : {std::pair{8192, 8192}, std::pair{16384, 4096}}) {
        WholeStore f;
        f.side = width;
        f.height = height;
        f.SetUp();
        ASSERT_NE(f.grid, nullptr);
        const int whole = f.Rect(0, 0, float(width), float(height));
        EXPECT_TRUE(f.grid->Build(f.scene, 0, false));
        const scene::FaceTexelList* list = f.List(whole);
        ASSERT_NE(list, nullptr) << width << " x " << height;
        ASSERT_EQ(int64_t(list->Count), int64_t(width) * height);
        std::vector<bool> seen(size_t(width) * size_t(height), false);
        int twice = 0;
        for (int i = 0; i < list->Count; ++i) {
            const FaceTexel& t = list->Texels()[i];
            const size_t at = size_t(uint16_t(t.Y)) * size_t(width) + size_t(uint16_t(t.X));
            if (seen[at]) ++twice;
            seen[at] = true;
            // The face's points are the store's texel positions: each texel's
            // point lies at its centre.
            if (i % 4099 == 0) {
                ASSERT_NEAR(t.Position[0], float(uint16_t(t.X)) + 0.5f, 0.01f) << i;
                ASSERT_NEAR(t.Position[1], float(uint16_t(t.Y)) + 0.5f, 0.01f) << i;
            }
        }
        EXPECT_EQ(twice, 0);
        ASSERT_NE(list->Clusters(), nullptr);
        int grouped = 0;
        for (int g = 0; g < list->Clusters()->Count; ++g) grouped += list->Clusters()->Items()[g].Count;
        EXPECT_EQ(grouped, list->Count);
    }
}

// A figure of /proc/self/status in KB ("VmRSS:" now, "VmHWM:" the peak since
// ResetPeakResident).
int64_t ResidentKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field)));
    return -1;
}
bool ResetPeakResident() { return bool(std::ofstream("/proc/self/clear_refs") << "5"); }

// A face over a whole store of 2048 x 4096 texels is rasterised in bands of
// rows: its working records (52 bytes a texel) never take the face's whole
// raster at once, only a band of it, beside the texel list it makes (28
// bytes a texel) and the store. Taken whole, the records of a face over an
// 8192 x 8192 store came to 3.5 GB.
TEST(LargestStores, AFaceOverALargeStoreWorksInBands) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory counts in the resident figure";
#endif
    WholeStore f;
    f.side = 2048;
    f.height = 4096;
    f.SetUp();
    ASSERT_NE(f.grid, nullptr);
    const int whole = f.Rect(0, 0, 2048.0f, 4096.0f);
    if (!ResetPeakResident()) GTEST_SKIP() << "the peak resident memory cannot be reset here";
    const int64_t before = ResidentKb("VmRSS:");
    ASSERT_TRUE(f.grid->Build(f.scene, 0, false));
    const int64_t extraKb = ResidentKb("VmHWM:") - before;
    const scene::FaceTexelList* list = f.List(whole);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count, 2048 * 4096);
    // Measured: 775 MB (the store, its 235 MB list and a band of records);
    // with the whole raster's records at once (436 MB, against 109 MB for
    // a band) it was 1,097 MB.
    EXPECT_LT(extraKb, 900 * 1024) << "peak " << extraKb << " KB";
}

TEST_F(BuildFixture, TexelListsWrapAndCoverTexelCentres) {
    // Across u = 0: columns -2..1 wrap to W - 2, W - 1, 0, 1.
    const int wrapped = Rect(-2, 3, 2, 5);
    const int inside = Rect(10, 10, 13, 12);
    const int none = Rect(20.2f, 20.2f, 20.4f, 20.4f);  // no texel centre inside
    grid->Build(scene, 0, true);

    std::set<std::pair<int, int>> expected;
    for (int x : {side - 2, side - 1, 0, 1})
        for (int y : {3, 4}) expected.insert({x, y});
    EXPECT_EQ(Texels(wrapped), expected);
    EXPECT_EQ(Texels(inside).size(), 6u);
    ASSERT_NE(List(none), nullptr);
    EXPECT_EQ(List(none)->Count, 0);

    // The covered texels: state 1, the face's low material and sub-object
    // bytes, unit build frame directions and lengths 4 |grad u|.
    const GridTexel* t = grid->TexelAt(-1, 3);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsCovered());
    EXPECT_EQ(t->Material, 0x03);
    EXPECT_EQ(t->SubObject, 0x05);
    const scene::TexelBuildFrame frame = t->BuildFrame();
    const cVec3 tangent(frame.Tangent[0], frame.Tangent[1], frame.Tangent[2]);
    EXPECT_NEAR(tangent.Length(), 32767.0f, 3.0f);
    EXPECT_EQ(frame.Handedness, 1);
    // Positions are texels and u = x / 64: |grad u| = 1 / 64; the build
    // rebuilds the corner frames first, so the tangent is of unit length.
    EXPECT_NEAR(t->LengthU, 4.0f / 64.0f, 1e-5f);
    // Positions and normals on the surface.
    const FaceTexel& first = List(inside)->Texels()[0];
    EXPECT_NEAR(first.Position[0], 10.5f, 1e-3f);
    EXPECT_NEAR(first.Position[1], 10.5f, 1e-3f);
    EXPECT_FLOAT_EQ(first.Normal[2], 1.0f);
    EXPECT_TRUE(grid->Rebuilt);
}

TEST_F(BuildFixture, FacesAbove256TexelsListTheirTexelsByBlocks) {
    const int exact = Rect(0, 0, 16, 16);   // 256 texels
    const int more = Rect(20, 20, 37, 36);  // 17 x 16 = 272
    grid->Build(scene, 0, true);

    ASSERT_EQ(List(exact)->Count, 256);
    EXPECT_EQ(List(exact)->Groups, nullptr);
    const scene::FaceTexelList* l = List(more);
    ASSERT_EQ(l->Count, 272);
    const scene::TexelClusterList* clusters = l->Clusters();
    ASSERT_NE(clusters, nullptr);
    int sum = 0, next = 0;
    for (int c = 0; c < clusters->Count; ++c) {
        const scene::TexelCluster& cl = clusters->Items()[c];
        EXPECT_EQ(cl.First, next);
        // Every texel of the cluster lies in its block and within its radius.
        for (int i = cl.First; i < cl.First + cl.Count; ++i) {
            const FaceTexel& t = l->Texels()[i];
            EXPECT_EQ(t.X >> 4, cl.BlockX);
            EXPECT_EQ(t.Y >> 4, cl.BlockY);
            const cVec3 d(t.Position[0] - cl.Centre[0], t.Position[1] - cl.Centre[1], t.Position[2] - cl.Centre[2]);
            EXPECT_LE(d.Length(), cl.Radius + 1e-4f);
        }
        sum += cl.Count;
        next += cl.Count;
    }
    EXPECT_EQ(sum, 272);
    EXPECT_EQ(clusters->Count, 4);  // texels 20..36 x 20..35 span blocks 1..2 x 1..2
    EXPECT_EQ(Texels(more).size(), 272u);
}

TEST_F(BuildFixture, ResetGivesTheBaseLayerItsNeutralValueOnly) {
    const int f = Rect(2, 2, 6, 6);
    scene.CurrentLayerId = 1;
    grid->Build(scene, 0, true);
    scene::MicroVertexTile* tile = grid->TileAt(0, 0);
    ASSERT_NE(tile, nullptr);
    const scene::TileLayerEntry* base = tile->EntryOf(0);
    ASSERT_NE(base, nullptr);
    const int index = 3 * 16 + 3;
    EXPECT_EQ(base->Texels[index].Colour, 0xFF808080u);
    EXPECT_EQ(base->Texels[index].Depth, 0.0f);
    // The current layer stays clear and is current again in the tile.
    const scene::TileLayerEntry* upper = tile->EntryOf(1);
    if (upper) EXPECT_EQ(upper->Texels[index].Colour >> 24, 0u);
    EXPECT_EQ(tile->Current, upper);
    EXPECT_EQ(tile->Changed, 1);
    EXPECT_NE(grid->ChangedTiles.Get(UniKey2(0, 0)), nullptr);

    // A rebuild without reset keeps the paint but zeroes the freeze.
    tile->EntryOf(0)->Texels[index].Colour = 0xFF123456u;
    tile->Texels[index].Freeze = 999;
    grid->Build(scene, 0, false);
    EXPECT_EQ(tile->EntryOf(0)->Texels[index].Colour, 0xFF123456u);
    EXPECT_EQ(tile->Texels[index].Freeze, 0);
    EXPECT_EQ(scene.Faces[f].TexelList->Count, 16);
}

TEST_F(BuildFixture, TouchingAFaceSnapshotsEveryTileUnderIt) {
    const int large = Rect(20, 20, 37, 36);  // clusters over four tiles
    const int small = Rect(2, 2, 5, 4);
    grid->Build(scene, 0, true);
    for (int f : {large, small}) {
        grid->ChangedTiles.Reset();
        grid->SnapshotTaken = false;
        grid->TouchFaceTiles(f);
        std::set<std::pair<int, int>> tiles;
        for (const auto& [x, y] : Texels(f)) tiles.insert({x >> 4, y >> 4});
        EXPECT_EQ(grid->ChangedTiles.NodesInUse(), int(tiles.size()));
        for (const auto& [tx, ty] : tiles) {
            EXPECT_NE(grid->ChangedTiles.Get(UniKey2(uint32_t(tx), uint32_t(ty))), nullptr);
            EXPECT_NE(grid->TileAt(tx, ty)->StrokeSnapshot, nullptr);
            EXPECT_NE(grid->TileAt(tx, ty)->FreezeSnapshot, nullptr);
        }
        EXPECT_TRUE(grid->SnapshotTaken);
    }
}

// A store of 32 x 32 tiles: more tiles than a pass's memo of touched tiles
// has room for, so that tiles meet in its slots.
struct WideStoreFixture : BuildFixture {
    WideStoreFixture() { side = 512; }
};

TEST_F(WideStoreFixture, APassOverManyFacesTouchesEveryTileUnderThemOnce) {
    grid->Scene = &scene;
    // Face i lists two texels, in tiles far apart; 1500 faces come by
    // every tile of the store, most more than once, in no orderly way.
    std::set<std::pair<int, int>> expected;
    std::vector<int> faces;
    for (int i = 0; i < 1500; ++i) {
        const int f = Face({Corner(Vertex(cVec3(0, 0, 0)), 0, 0), Corner(Vertex(cVec3(1, 0, 0)), 1, 0),
                            Corner(Vertex(cVec3(1, 1, 0)), 1, 1)});
        scene.Faces[f].TexelList = scene::FaceTexelList::Alloc(2);
        const int xy[2][2] = {{(i * 37) % 512, (i * 91 + i / 7) % 512}, {(i * 211 + 5) % 512, (i * 13) % 512}};
        for (int k = 0; k < 2; ++k) {
            FaceTexel& t = scene.Faces[f].TexelList->Texels()[k];
            t = FaceTexel{};
            t.X = int16_t(xy[k][0]);
            t.Y = int16_t(xy[k][1]);
            expected.insert({xy[k][0] / 16, xy[k][1] / 16});
        }
        faces.push_back(f);
    }
    ASSERT_GT(expected.size(), 600u);
    scene::MicroVertexGrid::TouchMemo memo;
    for (int f : faces) grid->TouchFaceTiles(f, memo);
    std::set<std::pair<int, int>> changed;
    decltype(grid->ChangedTiles)::Iterator it;
    grid->ChangedTiles.Begin(it);
    while (const auto* node = grid->ChangedTiles.NextNode(it)) changed.insert({int(node->key.k1), int(node->key.k2)});
    EXPECT_EQ(changed, expected);
    int made = 0;
    for (int ty = 0; ty < 32; ++ty)
        for (int tx = 0; tx < 32; ++tx) {
            const scene::MicroVertexTile* tile = grid->TileAt(tx, ty);
            made += tile != nullptr;
            if (!expected.count({tx, ty})) continue;
            ASSERT_NE(tile, nullptr) << tx << "," << ty;
            EXPECT_NE(tile->StrokeSnapshot, nullptr) << tx << "," << ty;
            EXPECT_NE(tile->FreezeSnapshot, nullptr) << tx << "," << ty;
        }
    EXPECT_EQ(made, int(expected.size()));
    EXPECT_TRUE(grid->SnapshotTaken);

    // The memo belongs to its grid: in another store the same tiles are
    // touched afresh.
    auto* rt = new scene::MRenderTarget();
    auto* other = new scene::MicroVertexGrid();
    ASSERT_TRUE(other->Init(512, 512));
    other->Scene = &scene;
    rt->Grid = other;
    rt->UseExternalTexture = true;
    scene.RenderTargets.Add(rt);
    other->TouchFaceTiles(faces[1], memo);  // texels (37, 91) and (216, 13)
    EXPECT_EQ(other->ChangedTiles.NodesInUse(), 2);
    ASSERT_NE(other->TileAt(2, 5), nullptr);
    ASSERT_NE(other->TileAt(13, 0), nullptr);
    EXPECT_NE(other->TileAt(2, 5)->StrokeSnapshot, nullptr);
}

TEST_F(BuildFixture, UnusableTextureCoordinatesSkipTheFace) {
    const int bad = Rect(0, 0, 4, 4);
    scene.Corners[int(scene.Corners.NValues) - 1].U = NAN;
    const int huge = Rect(0, 0, 4, 4);
    scene.Corners[int(scene.Corners.NValues) - 2].U = 1e12f;
    const int good = Rect(8, 8, 10, 10);
    grid->Build(scene, 0, true);
    EXPECT_EQ(List(bad), nullptr);
    EXPECT_EQ(List(huge), nullptr);
    EXPECT_EQ(List(good)->Count, 4);
}

// A unit cube whose faces form two UV islands of three squares each (front,
// right, back in a row; bottom, left, top in a column), 12 texels a square.
struct CubeFixture : BuildFixture {
    std::vector<std::pair<int, int>> islandA, islandB;  // texel boxes: x0, x1 / y0, y1

    void BuildCube() {
        int v[8];
        for (int i = 0; i < 8; ++i) v[i] = Vertex(cVec3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
        for (int i = 0; i < 8; ++i)
            scene.Normals.Add((cVec3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)) - cVec3(0.5f, 0.5f, 0.5f))
                                  .Normalized());
        // Island A: corners by vertex at (x, y) texels.
        const auto cornerA = [&](int i, float x, float y) { return Corner(v[i], x, y, 1 + i); };
        const int a4 = cornerA(4, 4, 2), a5 = cornerA(5, 16, 2), a7 = cornerA(7, 16, 14), a6 = cornerA(6, 4, 14);
        const int a1 = cornerA(1, 28, 2), a3 = cornerA(3, 28, 14), a0 = cornerA(0, 40, 2), a2 = cornerA(2, 40, 14);
        Face({a4, a5, a7, a6});  // front
        Face({a5, a1, a3, a7});  // right
        Face({a1, a0, a2, a3});  // back
        // Island B.
        const int b0 = cornerA(0, 44, 30), b4 = cornerA(4, 56, 30), b6 = cornerA(6, 56, 42), b2 = cornerA(2, 44, 42);
        const int b7 = cornerA(7, 56, 54), b3 = cornerA(3, 44, 54), b1 = cornerA(1, 44, 18), b5 = cornerA(5, 56, 18);
        Face({b0, b4, b6, b2});  // left
        Face({b6, b7, b3, b2});  // top
        Face({b0, b1, b5, b4});  // bottom
    }
    static bool InA(int x, int y) { return x >= 2 && x < 42 && y >= 0 && y < 16; }
    static bool InB(int x, int y) { return x >= 42 && x < 58 && y >= 16 && y < 56; }
};

TEST_F(CubeFixture, MarginTexelsNameCoveredSourcesAcrossTheSeams) {
    BuildCube();
    // Relief offsets in a tile made before the build, which the build resets.
    grid->Scene = &scene;
    scene::TileCursor c;
    grid->GetTile(c, 20, 20, true, false, false);
    for (GridTexel& t : c.Tile->Texels) t.MapNormalX = 7;
    grid->Build(scene, 0, true);

    int margins = 0, crossing = 0;
    bool relief = true;
    grid->ForEachTile([&](int tx, int ty, scene::MicroVertexTile* tile) {
        for (int i = 0; i < scene::kTileTexels; ++i) {
            const GridTexel& t = tile->Texels[i];
            relief = relief && t.MapNormalX == 128 && t.MapNormalY == 128;
            if (t.Kind() != scene::kTexelMargin) continue;
            ++margins;
            EXPECT_EQ(t.State >> 28, 2u);
            const int sx = int(t.State & 0x3FFF), sy = int((t.State >> 14) & 0x3FFF);
            const GridTexel* source = grid->TexelAt(sx, sy);
            ASSERT_NE(source, nullptr);
            EXPECT_TRUE(source->IsCovered()) << "margin " << tx * 16 + (i & 15) << "," << ty * 16 + (i >> 4);
            const int x = tx * 16 + (i & 15), y = ty * 16 + (i >> 4);
            if ((InA(x, y) && InB(sx, sy)) || (InB(x, y) && InA(sx, sy))) ++crossing;
        }
    });
    EXPECT_TRUE(relief);
    EXPECT_GT(margins, 100);
    // The seams between the islands lead margin texels to the other island.
    EXPECT_GT(crossing, 10);
    // A margin texel's source link sits in its source's tile.
    int links = 0;
    grid->ForEachTile([&](int tx, int ty, scene::MicroVertexTile* tile) {
        for (const scene::GridLink& l : tile->SourceLinks) {
            EXPECT_EQ(l.SourceX >> 4, tx);
            EXPECT_EQ(l.SourceY >> 4, ty);
            ++links;
        }
    });
    EXPECT_EQ(links, margins);
}

}  // namespace

// ---------------------------------------------------------------- transfer

namespace {

struct TransferTest : BuildFixture {
    // The layer-0 sample of texel (x, y) of a store, or null.
    static scene::TileLayerTexel* Sample(scene::MicroVertexGrid& g, int x, int y) {
        scene::MicroVertexTile* t = g.TileAt(x >> 4, y >> 4);
        scene::TileLayerEntry* e = t ? t->EntryOf(0) : nullptr;
        return e ? &e->Texels[(y & 15) * 16 + (x & 15)] : nullptr;
    }
};

TEST_F(TransferTest, DoublingTheSizeSamplesTheOldStoreAtEachNewTexel) {
    Rect(8, 8, 24, 24);
    grid->Build(scene, 0, true);
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x) Sample(*grid, x, y)->Depth = float(x + 100 * y);

    scene::MicroVertexGrid bigger;
    ASSERT_TRUE(bigger.Init(128, 128));
    bigger.Build(scene, 0, true);
    grid->TransferLayersTo(bigger);
    // Each old texel feeds a 2 x 2 block: the new texel X samples the old
    // store at X / 2 - 0.25.
    for (int Y = 17; Y <= 46; ++Y)
        for (int X = 17; X <= 46; ++X) {
            const scene::TileLayerTexel* s = Sample(bigger, X, Y);
            ASSERT_NE(s, nullptr);
            EXPECT_NEAR(s->Depth, (X + 0.5f) / 2 - 0.5f + 100 * ((Y + 0.5f) / 2 - 0.5f), 2e-3f) << X << "," << Y;
        }
    EXPECT_EQ(bigger.TileAt(1, 1)->Changed, 1);
    EXPECT_NE(bigger.ChangedTiles.Get(UniKey2(1, 1)), nullptr);
}

TEST_F(TransferTest, AMovedIslandKeepsItsColours) {
    const int f = Rect(4, 4, 12, 10);
    grid->Build(scene, 0, true);
    for (int y = 4; y < 10; ++y)
        for (int x = 4; x < 12; ++x) Sample(*grid, x, y)->Colour = 0xFF000000u | uint32_t(x) << 8 | uint32_t(y);
    scene::RecordOldUVTriangles(scene);

    // The island moves 20 texels along u into a new store.
    UniHash<int, int>::Iterator it;
    scene.FaceCorners.BeginKey(f, it);
    std::set<int> moved;
    while (const int* c = scene.FaceCorners.NextValue(it))
        if (moved.insert(*c).second) scene.Corners[*c].U += 20.0f / float(side);
    std::unique_ptr<scene::MicroVertexGrid> old(grid);
    grid = new scene::MicroVertexGrid();
    ASSERT_TRUE(grid->Init(side, side));
    scene.RenderTargets[0]->Grid = grid;
    grid->Build(scene, 0, true);
    grid->TransferLayersTo(*grid);
    scene::oldUVTriangles.Free();

    for (int y = 4; y < 10; ++y)
        for (int x = 4; x < 12; ++x) {
            const scene::TileLayerTexel* s = Sample(*grid, x + 20, y);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->Colour, 0xFF000000u | uint32_t(x) << 8 | uint32_t(y)) << x << "," << y;
        }
}

}  // namespace

// ---------------------------------------------------------------- resize

namespace {

// A 64 x 64 store with one island over texels 4..59 enlarged to 256 x 256
// through the render target's resize, as Commands > Resize textures does.
struct ResizeRelief : BuildFixture {
    scene::MicroVertexGrid* after = nullptr;

    static scene::TileLayerTexel* Sample(scene::MicroVertexGrid& g, int x, int y) {
        scene::MicroVertexTile* t = g.TileAt(x >> 4, y >> 4);
        scene::TileLayerEntry* e = t ? t->EntryOf(0) : nullptr;
        return e ? &e->Texels[(y & 15) * 16 + (x & 15)] : nullptr;
    }
    // Paints layer 0 with depth(x) on the island's texels only, as a stroke
    // does, then enlarges the store four times.
    template <class F>
    void PaintAndEnlarge(F depth) {
        Rect(4, 4, 60, 60);
        grid->Scene = &scene;
        grid->Build(scene, 0, true);
        for (int y = 4; y < 60; ++y)
            for (int x = 4; x < 60; ++x) Sample(*grid, x, y)->Depth = depth(x);
        grid->MarkAllChanged();
        grid->CompositeChangedTiles();
        scene.RenderTargets[0]->rtSizeX = scene.RenderTargets[0]->rtSizeY = 256;
        scene.ResizeTexelGrid(0, false);
        after = scene.RenderTargets[0]->Grid;
        ASSERT_NE(after, grid);
        after->CompositeChangedTiles();
    }
    void TearDown() override {
        // The render target owns the new store; the old one is the fixture's.
        if (after) delete grid;
    }
};

// A flat layer stays flat up to the island's edge: no texel of the enlarged
// island takes depth from the empty texels beside it (a groove, drawn as a
// black notch along every seam).
TEST_F(ResizeRelief, AFlatLayerStaysFlatToTheIslandsEdge) {
    PaintAndEnlarge([](int) { return 0.5f; });
    int covered = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const GridTexel* t = after->TexelAt(x, y);
            if (!t || !t->IsCovered()) continue;
            ++covered;
            ASSERT_NEAR(t->Depth, 0.5f, 1e-5f) << x << "," << y;
            ASSERT_EQ(int(t->DepthNormalX), 128) << x << "," << y;
            ASSERT_EQ(int(t->DepthNormalY), 128) << x << "," << y;
        }
    EXPECT_EQ(covered, 224 * 224);
}

// A stroke's flank (depth rising 0.4 a texel over four texels): after the
// enlargement the relief follows the old normal map as a bilinear
// magnification of it shows it (what the screen drew before), without a
// step at every old texel.
TEST_F(ResizeRelief, TheEnlargedReliefHasNoStairSteps) {
    const auto flank = [](int x) { return 0.4f * float(std::clamp(x - 20, 0, 4)); };
    std::vector<int> oldNormal(64);
    PaintAndEnlarge(flank);
    // The resize leaves the old store as it was: its normals are the map the
    // screen drew before.
    for (int x = 0; x < 64; ++x) oldNormal[size_t(x)] = grid->TexelAt(x, 32)->DepthNormalX;
    int oldStep = 0;
    for (int x = 12; x < 40; ++x) oldStep = std::max(oldStep, std::abs(oldNormal[size_t(x + 1)] - oldNormal[size_t(x)]));
    ASSERT_GT(oldStep, 20);  // the flank's edges are sharp in the old map

    int newStep = 0;
    float worst = 0.0f;
    for (int X = 56; X < 150; ++X) {
        const float s = (float(X) + 0.5f) / 4.0f - 0.5f;
        const int i = int(std::floor(s));
        const float f = s - float(i);
        const float bilinear = (1 - f) * float(oldNormal[size_t(i)]) + f * float(oldNormal[size_t(i + 1)]);
        const int n = after->TexelAt(X, 128)->DepthNormalX;
        worst = std::max(worst, std::fabs(float(n) - bilinear));
        newStep = std::max(newStep, std::abs(int(after->TexelAt(X + 1, 128)->DepthNormalX) - n));
        // The depth itself: the old flank magnified, within one old texel's rise.
        const float depth = after->TexelAt(X, 128)->Depth;
        const float byHand = (1 - f) * flank(i) + f * flank(i + 1);
        EXPECT_NEAR(depth, byHand, 0.4f) << X;
    }
    EXPECT_LE(newStep, oldStep / 2) << "old step " << oldStep;
    EXPECT_LE(worst, float(oldStep) / 4) << "old step " << oldStep;
}

}  // namespace
