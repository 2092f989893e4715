// A painted scene with a texel store saved and opened again: the file and the
// store that the open rebuilds from the faces (texels, margin links across
// the seams, layer entries) must stay byte for byte as they were when this
// scene was first written and opened (the digests below), whatever the open
// does on how many workers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup/app_main.h"
#include "paint/layers/layers.h"
#include "scene/file/scene_chunks.h"
#include "scene/file/scene_files.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/fingerprint.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/temp_files.h"

namespace scene {
namespace {

using scene_testing::Fingerprint;

// 40 x 40 quads, each with corners of its own (so every inner edge is a seam
// with a twin), two layers and a 256 x 256 store with painted tiles.
void BuildPaintedScene(PaintScene& p) {
    scene_testing::BuildQuadGrid(p, 40);
    // Every fifth quad's texture square shrunk about its centre: margins
    // around those islands, whose texels take their values across the seams;
    // the other quads meet without a seam where they are neighbours.
    std::vector<uint8_t> moved(size_t(p.Corners.NValues), 0);
    for (int f = 0; f < p.Faces.NValues; f += 5) {
        DynArray<int> corners;
        p.GetFaceCorners(f, corners);
        float cu = 0, cv = 0;
        for (int c : corners) cu += p.Corners[c].U / float(corners.NValues), cv += p.Corners[c].V / float(corners.NValues);
        for (int c : corners) {
            if (moved[size_t(c)]) continue;
            moved[size_t(c)] = 1;
            p.Corners[c].U = cu + 0.7f * (p.Corners[c].U - cu);
            p.Corners[c].V = cv + 0.7f * (p.Corners[c].V - cv);
        }
    }
    for (const SceneVertex& v : p.Vertices) p.Bounds.Extend(v.Position);
    paint::AddLayer(p, true, -1, 0);
    paint::AddLayer(p, false, -1, 1);
    auto* rt = new MRenderTarget();
    rt->rtSizeX = rt->rtSizeY = 256;
    p.RenderTargets.Add(rt);
    for (FacePatch& f : p.Faces) f.RenderTarget = f.TextureSet = 0, f.Material = 0;
    auto* m = new OneMaterial();
    m->Name.Set("Painted");
    p.Materials.Add(m);
    rt->Grid = new MicroVertexGrid();
    rt->Grid->Init(256, 256);
    rt->Grid->Scene = &p;
    rt->UseExternalTexture = true;
    OneLayerInfo* layers[2] = {p.GetLayerById(0), p.GetLayerById(1)};
    for (int ty = 0; ty < 16; ty += 3)
        for (int tx = 0; tx < 16; tx += 2) {
            TileCursor cursor;
            rt->Grid->GetTile(cursor, tx * 16, ty * 16, true, false, false);
            MicroVertexTile* tile = rt->Grid->TileAt(tx, ty);
            for (int l = 0; l < 2; ++l) {
                TileLayerEntry* e = tile->FindLayer(p, layers[l], true);
                for (int k = 0; k < 256; ++k) {
                    e->Texels[k].Depth = 0.01f * float(k + l);
                    e->Texels[k].Colour = 0xFF000000u | uint32_t(k * 977 + tx * 31 + ty);
                }
            }
        }
}

uint64_t StoreDigest(const MicroVertexGrid& grid) {
    std::vector<std::tuple<int, int, uint64_t>> tiles;
    grid.ForEachTile([&](int x, int y, MicroVertexTile* tile) {
        Fingerprint d;
        d.Bytes(tile->Texels, sizeof tile->Texels);
        // The workers append links in the order they finish: the lists are
        // compared as sets.
        for (const DynArray<GridLink>* list : {&tile->SourceLinks, &tile->NearLinks}) {
            std::vector<std::string> links;
            for (const GridLink& l : *list) links.emplace_back(reinterpret_cast<const char*>(&l), sizeof l);
            std::sort(links.begin(), links.end());
            for (const std::string& l : links) d.Bytes(l.data(), l.size());
            d.Value(links.size());
        }
        for (const TileLayerEntry* e : tile->Entries) {
            d.Value(e->LayerID);
            d.Bytes(e->Texels, sizeof e->Texels);
        }
        tiles.emplace_back(x, y, d.h);
    });
    std::sort(tiles.begin(), tiles.end());
    Fingerprint all;
    for (const auto& [x, y, h] : tiles) all.Value(x), all.Value(y), all.Value(h);
    all.Value(tiles.size());
    return all.h;
}

uint64_t FileDigest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Fingerprint d;
    d.Bytes(bytes.data(), bytes.size());
    d.Value(bytes.size());
    return d.h;
}

TEST(ReopenedScene, FileAndRebuiltTexelStoreStayAsFirstWritten) {
    const std::string folder = testing_support::MakeTempDir("quil_reopen_");
    app::SetUserDataFolderForTesting(folder.c_str());
    RegisterPaintSceneClasses();
    const std::string path = folder + "/painted.qx";
    {
        PaintScene s;
        BuildPaintedScene(s);
        ASSERT_TRUE(SaveSceneFile(s, path.c_str()));
        s.Clear(true);
    }
    PaintScene loaded;
    ASSERT_TRUE(LoadSceneFile(loaded, path.c_str()));
    ASSERT_EQ(loaded.RenderTargets.NValues, 1);
    ASSERT_NE(loaded.RenderTargets[0]->Grid, nullptr);
    int links = 0;  // the seams between the quads give margin texels their sources
    loaded.RenderTargets[0]->Grid->ForEachTile(
        [&](int, int, MicroVertexTile* tile) { links += tile->SourceLinks.NValues + tile->NearLinks.NValues; });
    EXPECT_GT(links, 0);
    EXPECT_EQ(FileDigest(path), 0x51e8be3ec73be16cull) << std::hex << FileDigest(path);
    EXPECT_EQ(StoreDigest(*loaded.RenderTargets[0]->Grid), 0xb5a0f92c30d9257aull)
        << std::hex << StoreDigest(*loaded.RenderTargets[0]->Grid);
    // The tables the open derives from the faces: seams and corner directions.
    Fingerprint derived;
    for (const FacePatch& f : loaded.Faces) derived.Value(f.SeamMask), derived.Value(f.NeighbourLeft);
    for (const FaceCorner& c : loaded.Corners) derived.Bytes(c.Direction, sizeof c.Direction);
    EXPECT_EQ(derived.h, 0x46887fb1a036a895ull) << std::hex << derived.h;
    int seamed = 0, whole = 0;
    for (const FacePatch& f : loaded.Faces) (f.SeamMask ? seamed : whole) += 1;
    EXPECT_GT(seamed, 0);
    EXPECT_GT(whole, 0);
    loaded.Clear(true);
    app::SetUserDataFolderForTesting("");
    testing_support::RemoveTree(folder);
}


std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The offset of the first chunk with the tag, walking the chunk headers
// after the file's 8-byte header; -1 when there is none.
int64_t ChunkOffset(const std::vector<char>& bytes, uint32_t tag) {
    size_t at = 8;
    while (at + 8 <= bytes.size()) {
        uint32_t t, size;
        std::memcpy(&t, bytes.data() + at, 4);
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (t == tag) return int64_t(at);
        at += 8 + size_t(size);
    }
    return -1;
}

// What the open derives from the geometry and the store, bit for bit.
uint64_t DerivedDigest(const PaintScene& s) {
    Fingerprint d;
    for (const FaceCorner& c : s.Corners) d.Value(c.Tangent), d.Value(c.Bitangent);
    for (const comms::cVec3& n : s.Normals) d.Value(n);
    d.Value(StoreDigest(*s.RenderTargets[0]->Grid));
    return d.h;
}

TEST(ReopenedScene, CornerFramesMadeWhileTheEdgesAreBuiltAreTheStoreBuildsOwn) {
    // The open makes the corner frames while it builds the edge table when
    // the texel store's chunk follows the geometry's; a chunk of another
    // tool between the two has the store's build make them, as it always
    // did. Both opens give the same frames, normals and store, made afresh
    // (the file holds frames that no build gives), and saved at once they
    // give the same geometry and store chunks.
    const std::string folder = testing_support::MakeTempDir("quil_frames_");
    app::SetUserDataFolderForTesting(folder.c_str());
    RegisterPaintSceneClasses();
    const std::string direct = folder + "/direct.qx", apart = folder + "/apart.qx";
    const comms::cVec3 plantedT(0.25f, 0.5f, 2.0f), plantedB(-1.0f, 3.0f, 0.5f);
    {
        PaintScene s;
        BuildPaintedScene(s);
        for (FaceCorner& c : s.Corners) c.Tangent = plantedT, c.Bitangent = plantedB;
        ASSERT_TRUE(SaveSceneFile(s, direct.c_str()));
        s.Clear(true);
    }
    std::vector<char> bytes = FileBytes(direct);
    const int64_t geometry = ChunkOffset(bytes, chunk::kSar7), store = ChunkOffset(bytes, chunk::kMaq2);
    ASSERT_GE(geometry, 0);
    ASSERT_GT(store, geometry);
    uint32_t geometrySize;
    std::memcpy(&geometrySize, bytes.data() + geometry + 4, 4);
    ASSERT_EQ(int64_t(geometry) + 8 + int64_t(geometrySize), store) << "the store's chunk follows the geometry's";
    const char tool[12] = {'Z', 'Z', 'Z', 'Z', 4, 0, 0, 0, 1, 2, 3, 4};
    bytes.insert(bytes.begin() + store, tool, tool + sizeof tool);
    WriteBytes(apart, bytes);

    uint64_t digests[2] = {}, saved[2] = {};
    const std::string paths[2] = {direct, apart};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(paths[i]);
        PaintScene loaded;
        ASSERT_TRUE(LoadSceneFile(loaded, paths[i].c_str()));
        ASSERT_EQ(loaded.RenderTargets.NValues, 1);
        ASSERT_NE(loaded.RenderTargets[0]->Grid, nullptr);
        int planted = 0;
        for (const FaceCorner& c : loaded.Corners) {
            planted += std::memcmp(&c.Tangent, &plantedT, sizeof plantedT) == 0;
            // The sheet lies in the xy plane with u along x and v along y.
            EXPECT_NEAR(c.Tangent.x, 1.0f, 1e-5f);
            EXPECT_NEAR(c.Bitangent.y, 1.0f, 1e-5f);
        }
        EXPECT_EQ(planted, 0);
        digests[i] = DerivedDigest(loaded);
        const std::string again = folder + "/again" + std::to_string(i) + ".qx";
        ASSERT_TRUE(SaveSceneFile(loaded, again.c_str()));
        // From the geometry on: the chunks before name the file opened.
        const std::vector<char> out = FileBytes(again);
        const int64_t from = ChunkOffset(out, chunk::kSar7);
        ASSERT_GE(from, 0);
        Fingerprint tail;
        tail.Bytes(out.data() + from, out.size() - size_t(from));
        saved[i] = tail.h;
        loaded.Clear(true);
    }
    EXPECT_EQ(digests[0], digests[1]);
    EXPECT_EQ(saved[0], saved[1]);
    app::SetUserDataFolderForTesting("");
    testing_support::RemoveTree(folder);
}

}  // namespace
}  // namespace scene
