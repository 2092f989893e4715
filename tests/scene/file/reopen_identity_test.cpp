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

}  // namespace
}  // namespace scene
