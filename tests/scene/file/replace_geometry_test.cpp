// New geometry under the old paint: the layers stay the same objects in the
// same order, the texel stores keep their sizes and every painted texel, and
// a file that does not load or an import that is cancelled loses nothing.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "io/exchange/import_settings.h"
#include "paint/layers/layers.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/elements.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/options/option_values.h"

namespace scene {
namespace {

// n x n unit quads over the unit square of texture space.
std::string GridObj(int n) {
    std::string s;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            s += "v " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
            s += "vt " + std::to_string(float(i) / n) + " " + std::to_string(float(j) / n) + "\n";
        }
    s += "usemtl a\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
            s += "f";
            for (int k : {a, b, c, d}) s += " " + std::to_string(k) + "/" + std::to_string(k);
            s += "\n";
        }
    return s;
}

// What a test compares: the layers (pointer, id, name in order), the
// layer places and every texel of layer 2 in the one store.
struct Snapshot {
    std::vector<OneLayerInfo*> layers;
    std::vector<int> ids;
    std::vector<std::string> names;
    std::vector<int> places;
    int width = 0, height = 0, faces = 0;
    std::vector<uint32_t> paint;  // (tile key, texel, colour) flattened

    explicit Snapshot(PaintScene& s) {
        faces = s.Faces.Count();
        for (int i = 0; i < s.Layers.Count(); ++i) {
            layers.push_back(s.Layers[i]);
            ids.push_back(s.Layers[i]->LayerID);
            names.push_back(s.Layers[i]->Name.c_str());
        }
        places.assign(s.LayerIndex.Values, s.LayerIndex.Values + s.LayerIndex.NValues);
        MicroVertexGrid* grid = s.GetRenderTargetGrid(0);
        if (!grid) return;
        width = grid->Width, height = grid->Height;
        for (int ty = 0; ty * 16 < grid->Height; ++ty)
            for (int tx = 0; tx * 16 < grid->Width; ++tx) {
                MicroVertexTile* tile = grid->TileAt(tx, ty);
                const TileLayerEntry* e = tile ? tile->EntryOf(2) : nullptr;
                if (!e) continue;
                EXPECT_EQ(e->Layer, s.GetLayerById(2));
                for (int i = 0; i < kTileTexels; ++i)
                    if (!e->Texels[i].IsEmpty()) paint.insert(paint.end(), {uint32_t(tx << 16 | ty), uint32_t(i), e->Texels[i].Colour});
            }
    }
};

class ReplaceGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPaintSceneClasses();  // the layer records of the safety copy
        folder = testing_support::MakeTempDir("quil_replace_");
        app::SetUserDataFolderForTesting(folder.c_str());
        model = Write("grid.obj", GridObj(2));
        testing_support::ModalAnswers answers({1});
        answers.onAsk = [](const std::string&) {
            io::DPSettings& d = io::ImportSettings();
            for (int i = 0; i < d.UVSets.Count(); ++i) d.UVSets[i]->TEXTURE_SIZE_X = d.UVSets[i]->TEXTURE_SIZE_Y = 3;
        };
        ASSERT_TRUE(AppScene.ImportModel(nullptr, model.c_str()));
        MicroVertexGrid* grid = AppScene.GetRenderTargetGrid(0);
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->Width, 256);
        // Layer 2, "Paint", above the others, painted in a pattern on every
        // second texel of every tile the faces cover.
        paint::AddLayer(AppScene, true, -1, 2);
        AppScene.GetLayerById(2)->Name.Set("Paint");
        grid->SetCurrentLayer(2);
        grid->ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
            TileLayerEntry* e = tile->AddLayerEntry(AppScene, AppScene.GetLayerById(2));
            for (int i = 0; i < kTileTexels; i += 2) e->Texels[i].Colour = 0xFF000000u | uint32_t(tx * 977 + ty * 131 + i);
        });
    }
    void TearDown() override {
        AppScene.Clear(true);
        FreeUndoMakers();
        ui::opt::RecentFiles().ResetMembers(&ui::opt::RecentFiles());
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string folder, model;
};

TEST_F(ReplaceGeometry, TheSameFileKeepsEveryTexelAndTheLayers) {
    const Snapshot before(AppScene);
    ASSERT_GT(before.paint.size(), 1000u);
    ASSERT_EQ(before.names.back(), "Paint");
    {
        testing_support::ModalAnswers answers({1});
        EXPECT_TRUE(AppScene.ReplaceGeometry(model.c_str()));
    }
    const Snapshot after(AppScene);
    EXPECT_EQ(after.layers, before.layers);  // the same objects
    EXPECT_EQ(after.ids, before.ids);
    EXPECT_EQ(after.names, before.names);
    EXPECT_EQ(after.places, before.places);
    EXPECT_EQ(after.width, 256);  // the old size, not the material's
    EXPECT_EQ(after.height, 256);
    EXPECT_EQ(after.paint, before.paint);
    EXPECT_EQ(io::ForcedTextureSizes.Count(), 0);
}

TEST_F(ReplaceGeometry, NothingIsLostWhenTheFileOrTheImportFails) {
    const Snapshot before(AppScene);
    const std::string sceneName = CurrentSceneName.c_str();
    struct Case {
        const char* name;
        std::string path;
        std::vector<int> answers;
        bool sameObjects;  // refused before anything was touched
    } cases[] = {
        {"missing file", folder + "/missing.obj", {1}, true},
        {"no faces", Write("points.obj", "v 0 0 0\nv 1 0 0\n"), {1}, true},
        {"import cancelled", model, {2}, false},
    };
    for (const Case& c : cases) {
        testing_support::ModalAnswers answers(c.answers);
        EXPECT_FALSE(AppScene.ReplaceGeometry(c.path.c_str())) << c.name;
        const Snapshot after(AppScene);
        if (c.sameObjects) EXPECT_EQ(after.layers, before.layers) << c.name;
        EXPECT_EQ(after.faces, before.faces) << c.name;
        EXPECT_EQ(after.ids, before.ids) << c.name;
        EXPECT_EQ(after.names, before.names) << c.name;
        EXPECT_EQ(after.width, before.width) << c.name;
        EXPECT_EQ(after.paint, before.paint) << c.name;
        EXPECT_EQ(CurrentSceneName.c_str(), sceneName) << c.name;
        EXPECT_EQ(io::ForcedTextureSizes.Count(), 0) << c.name;
    }
}

}  // namespace
}  // namespace scene
