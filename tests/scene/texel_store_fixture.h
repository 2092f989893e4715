#pragma once
// A texel store of 40 x 24 texels (three by two tiles, the last column and
// row partial) on a scene of three layers 0, 1, 2 in that order, layer 0
// current. No renderer: the grid has no textures.

#include <vector>

#include <gtest/gtest.h>

#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"

namespace testing_texels {

struct GridFixture : ::testing::Test {
    scene::PaintScene scene;
    scene::MicroVertexGrid grid;
    std::vector<scene::OneLayerInfo*> layers;

    void SetUp() override {
        for (int id = 0; id < 3; ++id) AddLayer(id);
        scene.CurrentLayerId = 0;
        ASSERT_TRUE(grid.Init(40, 24));
        grid.Scene = &scene;
    }

    // Appends a layer to the scene's list (the list owns it).
    scene::OneLayerInfo* AddLayer(int id) {
        auto* layer = new scene::OneLayerInfo();
        layer->LayerID = id;
        scene.Layers.Add(layer);
        scene.RebuildLayerIndex();
        layers.push_back(layer);
        return layer;
    }

    // The tile of texel (x, y), created (with the current layer's entry) when
    // create is set.
    scene::MicroVertexTile* Tile(int x, int y, bool create = true) {
        scene::TileCursor c;
        grid.GetTile(c, x, y, create, false, false);
        return c.Tile;
    }

    // Texel (x, y) in a created tile.
    scene::GridTexel& Texel(int x, int y) {
        Tile(x, y);
        return *grid.TexelAt(x, y);
    }

    // Texel (x, y) covered by a face, with composited values.
    scene::GridTexel& Cover(int x, int y, float depth = 0.0f, uint32_t colour = 0, int specular = 0) {
        scene::GridTexel& t = Texel(x, y);
        t.State = scene::kTexelCovered << 28;
        t.LengthU = t.LengthV = 1.0f;
        t.Depth = depth;
        t.Colour = colour;
        t.Specular = specular;
        return t;
    }

    // The sample of texel (x, y) in its tile's entry of a layer (created).
    scene::TileLayerTexel& Sample(int x, int y, int layerIndex) {
        scene::MicroVertexTile* t = Tile(x, y);
        scene::TileLayerEntry* e = t->FindLayer(scene, layers[size_t(layerIndex)], true);
        return e->Texels[(scene::PositiveMod(y, grid.Height) & 15) * 16 + (scene::PositiveMod(x, grid.Width) & 15)];
    }

    // The texture position of texel (x, y)'s centre.
    float U(float x) const { return (x + 0.5f) / float(grid.Width); }
    float V(float y) const { return (y + 0.5f) / float(grid.Height); }
};

}  // namespace testing_texels
